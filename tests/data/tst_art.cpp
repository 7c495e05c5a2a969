/*
 * Tests Art, which loads the artidx.mul/art.mul pair or an art package together with
 * texidx.mul/texmaps.mul, and hands out land tiles, statics and texmaps as raw 16-bit words,
 * 32-bit pixel buffers and QImages, with hues and caches. Each test builds files with ArtWriter
 * and TexMapWriter into a fresh numbered subfolder of one temporary folder, loads them and checks
 * what the reads return. Covered cases include bad index entries, item count limits, package
 * preference and fallback, texture sizing, cache eviction and failed reloads. MessageRecorder
 * captures the messages Art raises on errors.
 */
#include "artwriter.h"
#include "data/art.h"
#include "messagerecorder.h"
#include "testenvironment.h"
#include "texmapwriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Packs 5-bit channels with red in bits 10-14, green in 5-9 and blue in 0-4, bit 15 clear; rgb(1,
// 2, 3) is 1024 + 64 + 3 = 0x0443.
quint16 rgb(int r, int g, int b)
{
    return quint16(r << 10 | g << 5 | b);
}

// Reads the little-endian 16-bit word at a word index; for a raw static, words 0 and 1 hold width
// and height.
quint16 pixelOf(const QByteArray &raw, qsizetype index)
{
    return qFromLittleEndian<quint16>(raw.constData() + 2 * index);
}

// 44 x 44 words where the pixel at (x, y) is rgb(x % 32, y % 32, 1).
QVector<quint16> landPattern()
{
    // Blue is 1 everywhere, so every pattern pixel is non-zero and any zero in a read land tile
    // comes from outside the diamond.
    QVector<quint16> pixels(44 * 44);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x)
            pixels[y * 44 + x] = rgb(x % 32, y % 32, 1);
    return pixels;
}

// Row y < 22 of the 44 by 44 diamond has 2(y + 1) pixels starting at 21 - y, and row 22 + k has 44
// - 2k pixels starting at k; rows 0 and 43 both cover x 21..22.
bool insideDiamond(int x, int y)
{
    if (y < 22)
        return x >= 21 - y && x < 21 - y + 2 * (y + 1);
    const int k = y - 22;
    return x >= k && x < 44 - k;
}

}

class TestArt : public QObject
{
    Q_OBJECT

public:
    // Called by the test main before any test runs, so settings used during the tests are kept
    // apart from the user's own.
    static void initMain() { TestEnvironment::isolateSettings(); }

private:
    QTemporaryDir m_dir;
    // Incremented for each folder so files of different tests never share a folder; the package
    // and damaged folders use it too.
    int m_set = 0;

    struct Paths {
        QString artIdx, artMul, texIdx, texMaps;
    };

    // Writes both pairs into a fresh folder.
    Paths write(const ArtWriter &art, const TexMapWriter &tex)
    {
        const QString folder = m_dir.filePath(QString::number(++m_set));
        QDir().mkpath(folder);
        Paths p{folder + QStringLiteral("/artidx.mul"), folder + QStringLiteral("/art.mul"),
                folder + QStringLiteral("/texidx.mul"), folder + QStringLiteral("/texmaps.mul")};
        if (!art.write(p.artIdx, p.artMul) || !tex.write(p.texIdx, p.texMaps))
            return {};
        return p;
    }

    // The default TexMapWriter gives an empty texmap pair, still written because the load needs
    // all four files.
    bool load(Art &art, const ArtWriter &artWriter, const TexMapWriter &texWriter = TexMapWriter())
    {
        const Paths p = write(artWriter, texWriter);
        return !p.artIdx.isEmpty() && art.load(p.artIdx, p.artMul, p.texIdx, p.texMaps);
    }

private slots:
    void invalidIndexEntries_data()
    {
        QTest::addColumn<qint32>("offset");
        QTest::addColumn<qint32>("length");
        QTest::newRow("offset -1") << qint32(-1) << qint32(2024);
        QTest::newRow("length 0") << qint32(0) << qint32(0);
        QTest::newRow("negative length") << qint32(0) << qint32(-2024);
    }

    void invalidIndexEntries()
    {
        QFETCH(qint32, offset);
        QFETCH(qint32, length);
        // Valid land and static data sits at offset 0 for every entry to point at.
        ArtWriter writer;
        writer.setLand(1, landPattern());
        // Entry 0 is land 0 and entry 0x4000 is static 0, and both get the bad entry, while land 1
        // stays valid.
        writer.setEntry(0, {offset, length, 0});
        writer.setEntry(0x4000, {offset, length, 0});
        Art art;
        QVERIFY(load(art, writer));
        QVERIFY(art.readLand(1));
        QVERIFY(!art.readLand(0));
        int w = -1, h = -1;
        // A failed static read sets width and height to 0 rather than leaving the -1 passed in.
        QVERIFY(!art.readStatic(0, w, h));
        QCOMPARE(w, 0);
        QCOMPARE(h, 0);
        QVERIFY(art.landImage(0, nullptr, false).isNull());
    }

    void indexIsCutAt0x8000Entries()
    {
        // With 0x10000 entries, lands use 0..0x3FFF and static s uses entry 0x4000 + s, so statics
        // 0x4000 and 0x7FFF sit at entries 0x8000 and 0xBFFF, beyond the default item count.
        ArtWriter writer(0x10000);
        const QVector<quint16> dot{rgb(1, 2, 3)};
        writer.setLand(0x3FFF, landPattern());
        writer.setStatic(0x3FFF, 1, 1, dot);
        writer.setStatic(0x4000, 1, 1, dot); // entry 0x8000: never read
        writer.setStatic(0x7FFF, 1, 1, dot);
        Art art;
        QVERIFY(load(art, writer));
        int w = 0, h = 0;
        QVERIFY(art.readLand(0x3FFF));
        QVERIFY(art.readStatic(0x3FFF, w, h));
        QVERIFY(!art.readStatic(0x4000, w, h));
        QVERIFY(!art.readStatic(0x7FFF, w, h));
        QVERIFY(!art.readLand(0x4000)); // a static's entry, not a land tile
        QVERIFY(!art.readStatic(-1, w, h));
    }

    void staticIdsFollowTheItemCount_data()
    {
        QTest::addColumn<int>("itemCount");
        QTest::addColumn<int>("expected");
        QTest::newRow("classic") << 0x4000 << 0x4000;
        QTest::newRow("0x8000 items") << 0x8000 << 0x8000;
        QTest::newRow("0x10000 items") << 0x10000 << 0x10000;
        // Counts below 0x4000 are raised to it, and counts above 0x10000 are cut to it.
        QTest::newRow("below the classic count") << 0 << 0x4000;
        QTest::newRow("above 0x10000") << 0x20000 << 0x10000;
    }

    void staticIdsFollowTheItemCount()
    {
        QFETCH(int, itemCount);
        QFETCH(int, expected);
        ArtWriter writer(ArtWriter::NewerEntryCount);
        const QList<int> ids{0x3FFF, 0x4000, 0x7FFF, 0x8000, 0xFFFE};
        for (const int id : ids)
            writer.setStatic(id, 1, 1, {rgb(1, 2, 3)});
        // The largest static needs a 512 x 256 texture.
        writer.setStatic(0xFFFF, 300, 129, QVector<quint16>(300 * 129, 5));
        Art art;
        QVERIFY(load(art, writer));
        // A load starts at 0x4000 items whatever the size of the index.
        QCOMPARE(art.itemCount(), 0x4000);
        art.setItemCount(itemCount);
        QCOMPARE(art.itemCount(), expected);
        int w = 0, h = 0;
        for (const int id : ids)
            QVERIFY2(bool(art.readStatic(id, w, h)) == (id < expected), qPrintable(QString::number(id, 16)));
        QCOMPARE(bool(art.readStatic(0xFFFF, w, h)), expected == 0x10000);
        // Static 0xFFFF reads only at 0x10000 items, and only then does the scratch buffer grow to
        // 512 by 256 for it.
        QCOMPARE(art.scratchSize() == qsizetype(512 * 256), expected == 0x10000);
        QVERIFY(!art.readStatic(0x10000, w, h));

        // Going back to fewer items forgets the statics beyond them, cached or not.
        art.setItemCount(0x4000);
        QVERIFY(!art.readStatic(0x4000, w, h));
        QVERIFY(!art.readStatic(0xFFFF, w, h));
        QVERIFY(art.readStatic(0x3FFF, w, h));
    }

    void packageEntryNames()
    {
        QCOMPARE(Art::packageEntryName(0), QByteArray("build/artlegacymul/00000000.tga"));
        // The entry number, static id plus 0x4000, is written as eight decimal digits: 0x4000 +
        // 0xFFFF = 81919.
        QCOMPARE(Art::packageEntryName(0x4000 + 0xFFFF), QByteArray("build/artlegacymul/00081919.tga"));
    }

    // The art package gives the same images as art.mul with the same entries,
    // wherever it lies and whatever the case of its name; beside art.mul it is
    // preferred.
    void packageSources_data()
    {
        QTest::addColumn<QString>("packageName");
        QTest::addColumn<bool>("compress");
        QTest::addColumn<bool>("withMul");
        // With this column set, the package's own path is passed where the art.mul path would go.
        QTest::addColumn<bool>("artMulNamesPackage");
        QTest::newRow("package alone") << "artLegacyMUL.uop" << false << false << false;
        QTest::newRow("package named directly") << "artLegacyMUL.uop" << false << false << true;
        QTest::newRow("package beside art.mul") << "artLegacyMUL.uop" << false << true << false;
        QTest::newRow("upper-case name") << "ARTLEGACYMUL.UOP" << false << true << false;
        QTest::newRow("compressed entries") << "artlegacymul.uop" << true << false << false;
    }

    void packageSources()
    {
        QFETCH(QString, packageName);
        QFETCH(bool, compress);
        QFETCH(bool, withMul);
        QFETCH(bool, artMulNamesPackage);
        ArtWriter content(ArtWriter::NewerEntryCount);
        content.setLand(3, landPattern());
        content.setStatic(5, 3, 2, {rgb(1, 0, 0), 0, rgb(0, 1, 0), 0x8000, rgb(0, 0, 1), 0});
        content.setStatic(0x4000, 1, 1, {rgb(4, 4, 4)});
        content.setStatic(0xFFFF, 2, 2, {rgb(5, 5, 5), 0, 0, rgb(6, 6, 6)});
        Art reference;
        QVERIFY(load(reference, content));
        // The reference reads the same content from a .mul pair, so any difference comes from the
        // package reader.
        reference.setItemCount(0x10000);

        const QString folder = m_dir.filePath(QStringLiteral("package%1").arg(++m_set));
        QVERIFY(QDir().mkpath(folder));
        const QString package = folder + QLatin1Char('/') + packageName;
        QVERIFY(content.writePackage(package, compress));
        const QString artIdx = folder + QStringLiteral("/artidx.mul");
        const QString artMul = folder + QStringLiteral("/art.mul");
        if (withMul) {
            ArtWriter other;
            // This art.mul holds a different static 5, 7 by 1, so getting the reference's 3 by 2
            // shows the package was read.
            other.setStatic(5, 7, 1, QVector<quint16>(7, 2));
            QVERIFY(other.write(artIdx, artMul));
        }
        TexMapWriter tex;
        const QString texIdx = folder + QStringLiteral("/texidx.mul");
        const QString texMaps = folder + QStringLiteral("/texmaps.mul");
        QVERIFY(tex.write(texIdx, texMaps));

        Art art;
        MessageRecorder messages;
        QVERIFY(art.load(artIdx, artMulNamesPackage ? package : artMul, texIdx, texMaps));
        QVERIFY(messages.messages().isEmpty());
        // artPackagePath names the package in every row, whichever path was passed and whatever
        // case its name has.
        QCOMPARE(art.artPackagePath(), package);
        art.setItemCount(0x10000);
        QCOMPARE(*art.readLand(3), *reference.readLand(3));
        for (const int id : {5, 0x4000, 0xFFFF}) {
            int w = 0, h = 0, rw = 0, rh = 0;
            const QByteArray *image = art.readStatic(id, w, h);
            QVERIFY2(image, qPrintable(QString::number(id, 16)));
            const QByteArray copy = *image;
            QCOMPARE(copy, *reference.readStatic(id, rw, rh));
            QCOMPARE(w, rw);
        }
        int w = 0, h = 0;
        // Ids that the content never set read as missing from the package too.
        QVERIFY(!art.readStatic(6, w, h));
        QVERIFY(!art.readLand(4));
    }

    void damagedPackage_data()
    {
        QTest::addColumn<bool>("withMul");
        QTest::newRow("beside art.mul: art.mul is read") << true;
        QTest::newRow("alone: the load fails") << false;
    }

    void damagedPackage()
    {
        QFETCH(bool, withMul);
        const QString folder = m_dir.filePath(QStringLiteral("damaged%1").arg(++m_set));
        QVERIFY(QDir().mkpath(folder));
        const QString package = folder + QStringLiteral("/artLegacyMUL.uop");
        QFile file(package);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A package header cut after its version.
        file.write(QByteArray("MYP\0\x05\0\0\0", 8));
        file.close();
        const QString artIdx = folder + QStringLiteral("/artidx.mul");
        const QString artMul = folder + QStringLiteral("/art.mul");
        if (withMul) {
            ArtWriter mul;
            mul.setStatic(5, 7, 1, QVector<quint16>(7, 2));
            QVERIFY(mul.write(artIdx, artMul));
        }
        const QString texIdx = folder + QStringLiteral("/texidx.mul");
        const QString texMaps = folder + QStringLiteral("/texmaps.mul");
        QVERIFY(TexMapWriter().write(texIdx, texMaps));

        Art art;
        MessageRecorder messages;
        // An unreadable package falls back to art.mul when one is there; alone, the load fails.
        QCOMPARE(art.load(artIdx, artMul, texIdx, texMaps), withMul);
        int w = 0, h = 0;
        QCOMPARE(bool(art.readStatic(5, w, h)), withMul);
        // A package that failed is not reported as the art source.
        QVERIFY(art.artPackagePath().isEmpty());
        if (withMul) {
            QVERIFY(messages.messages().isEmpty());
        } else {
            QCOMPARE(messages.messages().size(), 1);
            QVERIFY(messages.texts().first().startsWith(QStringLiteral("Unable to open ") + package));
        }
    }

    void shortIndexLeavesEntriesEmpty()
    {
        // An index of 0x4001 entries has only static 0's entry after the 0x4000 land entries, so
        // static 1 has none.
        ArtWriter writer(0x4001);
        writer.setStatic(0, 1, 1, {rgb(1, 1, 1)});
        Art art;
        QVERIFY(load(art, writer));
        int w = 0, h = 0;
        QVERIFY(art.readStatic(0, w, h));
        QVERIFY(!art.readStatic(1, w, h));
    }

    void staticRunsAndGaps()
    {
        // 5 x 3 with a gap inside row 0, an empty row 1 and a run at the row's end.
        const quint16 a = rgb(31, 0, 0), b = rgb(0, 31, 0), c = rgb(0, 0, 31);
        const QVector<quint16> pixels{a, 0, b, b, 0, //
                                      0, 0, 0, 0, 0, //
                                      0, 0, 0, c, 0x8000};
        ArtWriter writer;
        writer.setStatic(9, 5, 3, pixels);
        Art art;
        QVERIFY(load(art, writer));
        int w = 0, h = 0;
        const QByteArray *raw = art.readStatic(9, w, h);
        QVERIFY(raw);
        QCOMPARE(w, 5);
        QCOMPARE(h, 3);
        // Two words of width and height, then one word for each of the 15 pixels.
        QCOMPARE(raw->size(), 4 + 2 * 15);
        QCOMPARE(pixelOf(*raw, 0), quint16(5));
        QCOMPARE(pixelOf(*raw, 1), quint16(3));
        for (int i = 0; i < 15; ++i) {
            // Zero pixels stay 0 and every other pixel comes back with bit 15 set; 0x8000 is
            // non-zero, so it reads as 0x8000 and not as a gap.
            const quint16 expected = pixels.at(i) ? (pixels.at(i) | 0x8000) : 0;
            QCOMPARE(pixelOf(*raw, 2 + i), expected);
        }
    }

    void staticRowEndingAtFirstPair()
    {
        // A hand-made static whose only row starts with the pair (0, 0) and
        // carries pixel data after it that must be ignored.
        QByteArray data;
        QDataStream out(&data, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        out << qint32(0) << quint16(4) << quint16(1) << qint16(0);
        out << qint16(0) << qint16(0) << qint16(0) << qint16(2) << quint16(0x7FFF) << quint16(0x7FFF);
        ArtWriter writer;
        // The bytes go in unchanged as static 3's entry, 0x4000 + 3.
        writer.setRaw(0x4000 + 3, data);
        Art art;
        QVERIFY(load(art, writer));
        int tw = 0, th = 0, w = 0, h = 0;
        // The width still reads as 4, yet every texture pixel must be zero: nothing after the
        // ending pair is drawn.
        const quint32 *px = art.staticPixels(3, tw, th, w, h, nullptr, false, 0xFF000000);
        QCOMPARE(w, 4);
        for (int i = 0; i < tw * th; ++i)
            QCOMPARE(px[i], 0u);
    }

    void staticTextureSizes()
    {
        QVector<quint16> pixels(45 * 10);
        // Pixels with i % 7 == 3 are transparent; the rest cycle red with i.
        for (int i = 0; i < pixels.size(); ++i)
            pixels[i] = (i % 7 == 3) ? 0 : rgb(i % 32, 5, 30);
        ArtWriter writer;
        writer.setStatic(100, 45, 10, pixels);
        Art art;
        QVERIFY(load(art, writer));
        int tw = 0, th = 0, w = 0, h = 0;
        const quint32 *px = art.staticPixels(100, tw, th, w, h, nullptr, false, 0xFF000000);
        // textureSide rounds 45 up to 64 and 10 up to 32; pixels outside 45 by 10 are 0.
        QCOMPARE(tw, 64);
        QCOMPARE(th, 32);
        QCOMPARE(w, 45);
        QCOMPARE(h, 10);
        for (int y = 0; y < th; ++y) {
            for (int x = 0; x < tw; ++x) {
                quint32 expected = 0;
                if (x < 45 && y < 10 && pixels.at(y * 45 + x)) {
                    const quint16 p = pixels.at(y * 45 + x);
                    // Each 5-bit channel is scaled by 8, red into the low byte, green into the
                    // next, blue into the third, and the alpha is taken from the last argument of
                    // staticPixels.
                    expected = ((p >> 10) & 31) << 3 | (((p >> 5) & 31) << 3) << 8
                               | ((p & 31) << 3) << 16 | 0xFF000000u;
                }
                QCOMPARE(px[y * tw + x], expected);
            }
        }

        const QImage image = art.staticImage(100, nullptr, false);
        QCOMPARE(image.size(), QSize(45, 10));
        // Pixel 0 is rgb(0, 5, 30), so green 40 and blue 240; pixel 3 is one of the transparent
        // ones.
        QCOMPARE(image.pixel(0, 0), qRgba(0, 40, 240, 255));
        QCOMPARE(image.pixel(3, 0), qRgba(0, 0, 0, 0));
    }

    void textureSide_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("texture");
        // The side is the next power of two that holds the size, never below 32 and never above
        // 512, so 513 and 1024 both give 512.
        for (auto [s, t] : {std::pair{1, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 128}, {128, 128},
                            {129, 256}, {256, 256}, {257, 512}, {512, 512}, {513, 512}, {1024, 512}})
            QTest::addRow("%d", s) << s << t;
    }

    void textureSide()
    {
        QFETCH(int, side);
        QFETCH(int, texture);
        QCOMPARE(Art::textureSide(side), texture);
    }

    void landDiamond()
    {
        ArtWriter writer;
        writer.setLand(7, landPattern());
        // 2024 bytes is the 1012 diamond pixels at two bytes each.
        QCOMPARE(writer.files().entry(7).length, 2024);
        Art art;
        QVERIFY(load(art, writer));
        const QByteArray *raw = art.readLand(7);
        QVERIFY(raw);
        // Read back, the tile is the full 44 by 44 square: 0 outside the diamond, the pattern with
        // bit 15 set inside.
        QCOMPARE(raw->size(), 44 * 44 * 2);
        const QVector<quint16> pattern = landPattern();
        for (int y = 0; y < 44; ++y)
            for (int x = 0; x < 44; ++x)
                QCOMPARE(pixelOf(*raw, y * 44 + x),
                         insideDiamond(x, y) ? quint16(pattern.at(y * 44 + x) | 0x8000) : quint16(0));

        int tw = 0, th = 0, w = 0, h = 0;
        const quint32 *px = art.landPixels(7, tw, th, w, h, nullptr, false, 0xC8000000);
        QCOMPARE(QList<int>({tw, th, w, h}), QList<int>({64, 64, 44, 44}));
        // px[21] is (21, 0), the first diamond pixel of row 0, rgb(21, 0, 1): red 168 in the low
        // byte, blue 8 in the third, and the 0xC8 alpha passed in.
        QCOMPARE(px[21], quint32(0xC8000000u | (1 * 8) << 16 | (21 * 8)));
        QCOMPARE(px[0], 0u);
        // Corners of the 64 by 64 texture are outside both the diamond and the 44 by 44 tile.
        QCOMPARE(px[63 * 64 + 63], 0u);

        const QImage image = art.landImage(7, nullptr, false);
        QCOMPARE(image.size(), QSize(44, 44));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        // The image is opaque inside the diamond, not carrying the 0xC8 alpha given to landPixels.
        QCOMPARE(image.pixel(21, 0), qRgba(21 * 8, 0, 8, 255));
    }

    void missingLandGivesZeroSizes()
    {
        Art art;
        QVERIFY(load(art, ArtWriter()));
        // The sizes start at 1 so the test sees each call set them to 0.
        int tw = 1, th = 1, w = 1, h = 1;
        // For a missing land tile the buffer pointer is still non-null.
        QVERIFY(art.landPixels(12, tw, th, w, h, nullptr, false, 0xFF000000));
        QCOMPARE(QList<int>({tw, th, w, h}), QList<int>({0, 0, 0, 0}));
        tw = th = w = h = 1;
        art.staticPixels(12, tw, th, w, h, nullptr, false, 0xFF000000);
        QCOMPARE(QList<int>({tw, th, w, h}), QList<int>({0, 0, 0, 0}));
        tw = th = w = h = 1;
        art.texmapPixels(12, tw, th, w, h, nullptr, false, 0xFF000000);
        QCOMPARE(QList<int>({tw, th, w, h}), QList<int>({0, 0, 0, 0}));
        QVERIFY(art.staticImage(12, nullptr, false).isNull());
    }

    void texmaps()
    {
        QVector<quint16> small(64 * 64), large(128 * 128);
        for (int i = 0; i < small.size(); ++i)
            small[i] = quint16(i & 0x7FFF);
        for (int i = 0; i < large.size(); ++i)
            large[i] = quint16((i * 3) & 0x7FFF);
        TexMapWriter tex;
        tex.setTexmap(2, 64, small);
        tex.setTexmap(5, 128, large);
        Art art;
        QVERIFY(load(art, ArtWriter(), tex));

        int size = 0;
        const QByteArray *raw = art.readTexmap(2, size);
        QVERIFY(raw);
        QCOMPARE(size, 64);
        QCOMPARE(pixelOf(*raw, 0), quint16(0x8000)); // black, but opaque
        QCOMPARE(pixelOf(*raw, 4095), quint16(4095 | 0x8000));

        for (int round = 0; round < 2; ++round) { // the second lookup is a cache hit
            QVERIFY(art.readTexmap(5, size));
            QCOMPARE(size, 128);
        }
        int tw = 0, th = 0, w = 0, h = 0;
        const quint32 *px = art.texmapPixels(5, tw, th, w, h, nullptr, false, 0xFF000000);
        QCOMPARE(QList<int>({tw, th, w, h}), QList<int>({128, 128, 128, 128}));
        const quint16 last = large.last();
        // Texmap pixels order their channels like statics: red in the low byte, blue in the third.
        QCOMPARE(px[128 * 128 - 1], quint32(0xFF000000u | ((last & 31) << 3) << 16
                                             | (((last >> 5) & 31) << 3) << 8 | ((last >> 10) & 31) << 3));

        QVERIFY(!art.readTexmap(6, size)); // past the end of texidx.mul
        QCOMPARE(size, 0);
        QVERIFY(!art.readTexmap(0, size)); // inside, but never set
        QVERIFY(!art.readTexmap(-1, size));
    }

    void hueApplication_data()
    {
        QTest::addColumn<int>("pixel");
        QTest::addColumn<bool>("hued");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<int>("expected");

        // With a hue, a pixel with bit 15 set becomes 0x8000 | hue[red]; partial hues change only
        // pixels whose three channels are equal. Grey rgb(10, 10, 10) takes hue[10] = 1010 and red
        // 31 takes 1031.
        const int grey = 0x8000 | rgb(10, 10, 10);
        const int tinted = 0x8000 | rgb(10, 9, 10);
        QTest::newRow("no hue") << grey << false << false << grey;
        QTest::newRow("full hue, grey") << grey << true << false << (0x8000 | 1010);
        QTest::newRow("full hue, tinted: red selects") << tinted << true << false << (0x8000 | 1010);
        QTest::newRow("partial hue, grey") << grey << true << true << (0x8000 | 1010);
        QTest::newRow("partial hue, tinted kept") << tinted << true << true << tinted;
        QTest::newRow("transparent stays") << 0 << true << false << 0;
        QTest::newRow("bit 15 clear stays") << int(rgb(10, 10, 10)) << true << false << int(rgb(10, 10, 10));
        QTest::newRow("red 31") << (0x8000 | rgb(31, 0, 0)) << true << false << (0x8000 | 1031);
    }

    void hueApplication()
    {
        QFETCH(int, pixel);
        QFETCH(bool, hued);
        QFETCH(bool, partial);
        QFETCH(int, expected);
        quint16 hue[32];
        for (int i = 0; i < 32; ++i)
            hue[i] = quint16(1000 + i);
        // A null hue table returns the pixel unchanged.
        QCOMPARE(int(Art::applyHue(quint16(pixel), hued ? hue : nullptr, partial)), expected);
    }

    void huedConversions()
    {
        const QVector<quint16> pixels{rgb(10, 10, 10), rgb(10, 9, 10), 0, rgb(3, 3, 3)};
        ArtWriter writer;
        writer.setStatic(1, 4, 1, pixels);
        Art art;
        QVERIFY(load(art, writer));
        quint16 hue[32];
        for (int i = 0; i < 32; ++i)
            hue[i] = rgb(31 - i, 0, i);

        int tw = 0, th = 0, w = 0, h = 0;
        // Partial hueing: the grey pixels 0 and 3 are hued, while the tinted pixel 1 keeps its own
        // colour.
        const quint32 *px = art.staticPixels(1, tw, th, w, h, hue, true, 0xFF000000);
        QCOMPARE(px[0], quint32(0xFF000000u | (21 * 8) | (10 * 8) << 16));
        QCOMPARE(px[1], quint32(0xFF000000u | (10 * 8) | (9 * 8) << 8 | (10 * 8) << 16));
        QCOMPARE(px[2], 0u);
        QCOMPARE(px[3], quint32(0xFF000000u | (28 * 8) | (3 * 8) << 16));

        // Without partial, the tinted pixel 1 is hued too, to hue[10].
        const QImage image = art.staticImage(1, hue, false);
        QCOMPARE(image.pixel(1, 0), qRgba(21 * 8, 0, 10 * 8, 255));
        QCOMPARE(image.pixel(2, 0), qRgba(0, 0, 0, 0));
    }

    void cacheLimits_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("limit");
        QTest::newRow("statics") << 0 << 20;
        QTest::newRow("land") << 1 << 10;
        QTest::newRow("texmaps") << 2 << 10;
    }

    // After limit + 1 reads and the data file emptied in place, the most recent
    // images still come from the cache and the first one is gone.
    void cacheLimits()
    {
        QFETCH(int, kind);
        QFETCH(int, limit);
        ArtWriter writer;
        TexMapWriter tex;
        // limit + 1 ids of each kind are written, one more than the cache holds.
        for (int id = 0; id <= limit; ++id) {
            writer.setStatic(id, 2, 2, {1, 2, 3, 4});
            writer.setLand(id, landPattern());
            tex.setTexmap(id, 64, QVector<quint16>(64 * 64, 7));
        }
        const Paths p = write(writer, tex);
        Art art;
        QVERIFY(art.load(p.artIdx, p.artMul, p.texIdx, p.texMaps));
        const auto read = [&](int id) -> bool {
            int a = 0, b = 0;
            switch (kind) {
            case 0: return art.readStatic(id, a, b);
            case 1: return art.readLand(id);
            default: return art.readTexmap(id, a);
            }
        };
        for (int id = 0; id <= limit; ++id)
            QVERIFY(read(id));
        // Emptying the data file makes every uncached read fail, so any id that still reads came
        // from the cache.
        QFile data(kind == 2 ? p.texMaps : p.artMul);
        QVERIFY(data.open(QIODevice::ReadWrite));
        QVERIFY(data.resize(0));
        data.close();
        // Ids are read from newest to oldest; only id 0, the first one read, must have been
        // dropped.
        for (int id = limit; id >= 1; --id)
            QVERIFY2(read(id), qPrintable(QString::number(id)));
        QVERIFY(!read(0));
    }

    void reloadReadsNewFiles()
    {
        ArtWriter first;
        first.setStatic(5, 3, 2, QVector<quint16>(6, 1));
        Art art;
        QVERIFY(load(art, first));
        int w = 0, h = 0;
        QVERIFY(art.readStatic(5, w, h));
        QCOMPARE(w, 3);

        ArtWriter second;
        second.setStatic(5, 7, 1, QVector<quint16>(7, 2));
        // A second load replaces the static 5 that was read from the first files with the new
        // file's 7 by 1.
        QVERIFY(load(art, second));
        QVERIFY(art.readStatic(5, w, h));
        QCOMPARE(w, 7);
        QCOMPARE(h, 1);
    }

    void scratchHoldsLargestTexture()
    {
        ArtWriter writer;
        writer.setStatic(1, 32, 32, QVector<quint16>(32 * 32, 5));
        TexMapWriter tex;
        tex.setTexmap(1, 128, QVector<quint16>(128 * 128, 9));
        Art art;
        QVERIFY(load(art, writer, tex));
        // After the load, scratch holds at least the 128 by 128 texmap, the largest texture among
        // the loaded files.
        QVERIFY(art.scratchSize() >= 128 * 128);
        int tw = 0, th = 0, w = 0, h = 0;
        const quint32 *px = art.texmapPixels(1, tw, th, w, h, nullptr, false, 0xFF000000);
        QCOMPARE(tw, 128);
        QCOMPARE(px[128 * 128 - 1], quint32(0xFF000000u | (9 * 8) << 16));

        ArtWriter big;
        big.setStatic(2, 300, 129, QVector<quint16>(300 * 129, 5));
        QVERIFY(load(art, big, tex));
        // The 300 by 129 static needs a 512 by 256 texture, and the reload sizes scratch to
        // exactly that.
        QCOMPARE(art.scratchSize(), qsizetype(512 * 256));
    }

    void failedLoads_data()
    {
        QTest::addColumn<int>("missing"); // 0 artidx, 1 art.mul, 2 texidx, 3 texmaps
        QTest::newRow("art.mul") << 1;
        QTest::newRow("texmaps.mul") << 3;
        QTest::newRow("artidx.mul") << 0;
        QTest::newRow("texidx.mul") << 2;
    }

    void failedLoads()
    {
        QFETCH(int, missing);
        ArtWriter writer;
        writer.setStatic(4, 1, 1, {1});
        writer.setStatic(5, 1, 1, {1});
        Paths p = write(writer, TexMapWriter());
        Art art;
        QVERIFY(art.load(p.artIdx, p.artMul, p.texIdx, p.texMaps));
        QVERIFY(art.isLoaded());
        int w = 0, h = 0;
        QVERIFY(art.readStatic(4, w, h));

        // Adding .missing to one of the four paths makes that file absent.
        QString *paths[] = {&p.artIdx, &p.artMul, &p.texIdx, &p.texMaps};
        *paths[missing] += QStringLiteral(".missing");
        MessageRecorder messages;
        QVERIFY(!art.load(p.artIdx, p.artMul, p.texIdx, p.texMaps));
        QVERIFY(!art.isLoaded());
        // The failed load raises exactly one critical message titled Error, naming the missing
        // path.
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Unable to open ") + *paths[missing]});
        QCOMPARE(messages.messages().first().title, QStringLiteral("Error"));
        QCOMPARE(messages.messages().first().kind, Messages::Critical);
        // Static 5 was never read before, so after the failed load it cannot be read.
        QVERIFY(!art.readStatic(5, w, h));
        QVERIFY(art.readStatic(4, w, h)); // cached images survive a failed load
        int size = 0;
        // Texmap 0 was never set in the first files either.
        QVERIFY(!art.readTexmap(0, size));
    }
};

QTEST_GUILESS_MAIN(TestArt)
#include "tst_art.moc"
