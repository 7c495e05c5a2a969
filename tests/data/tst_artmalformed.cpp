/*
 * Builds damaged art and texture-map file sets with ArtWriter and TexMapWriter, loads each set
 * with Art, and checks that readers and converters either return data or refuse it. Each slot
 * writes into its own numbered subfolder of one temporary directory, so cases never share files.
 * exercise() drives every reader and converter on an id and ignores the results. The slots then
 * compare null or non-null results against the row's expected flag. hostileStatics also bounds the
 * time taken and how far the process's peak memory grows.
 */
#include "artwriter.h"
#include "data/art.h"
#include "testenvironment.h"
#include "texmapwriter.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

// Damaged art and texture-map files: every reader and converter must answer
// (an image or none) without reading or writing outside a buffer. The test
// command runs this under AddressSanitizer as well.
class TestArtMalformed : public QObject
{
    Q_OBJECT

public:
    // QTest calls initMain before it constructs the application object and before any slot runs.
    static void initMain() { TestEnvironment::isolateSettings(); }

private:
    // Removed with its contents when the test object is destroyed. m_set numbers the subfolders:
    // each slot increments it before use, so the first folder is "1".
    QTemporaryDir m_dir;
    int m_set = 0;

    struct Run {
        qint16 skip;
        qint16 length;
    };

    // A static with a raw header, raw row table and raw row words after it.
    static QByteArray rawStatic(quint16 width, quint16 height, const QList<qint16> &table,
                                const QList<qint16> &words)
    {
        QByteArray data;
        QDataStream out(&data, QIODevice::WriteOnly);
        // QDataStream defaults to big-endian, so this switch is what writes each 16-bit value low
        // byte first.
        out.setByteOrder(QDataStream::LittleEndian);
        // The 32-bit zero plus width and height form an 8-byte header. Table entries and words
        // follow unchecked, so rawStatic(2, 1, {0}, {0, 0}) is 8 + 2 + 4 = 14 bytes.
        out << qint32(0) << width << height;
        for (qint16 v : table)
            out << v;
        for (qint16 v : words)
            out << v;
        return data;
    }

    // Return values are discarded. Only running every path with both colour choices, both flags
    // and two alpha masks matters here. Callers check the outcomes themselves.
    static void exercise(Art &art, int id)
    {
        int w = 0, h = 0, tw = 0, th = 0, size = 0;
        quint16 hue[32] = {};
        art.readStatic(id, w, h);
        art.readLand(id);
        art.readTexmap(id, size);
        // Runs the converters twice: once with no colour table and once with a 32-entry table of
        // zeros.
        for (const quint16 *colors : {static_cast<const quint16 *>(nullptr), static_cast<const quint16 *>(hue)}) {
            art.staticPixels(id, tw, th, w, h, colors, true, 0xFF000000);
            art.landPixels(id, tw, th, w, h, colors, false, 0xC8000000);
            art.texmapPixels(id, tw, th, w, h, colors, false, 0xFF000000);
            art.staticImage(id, colors, false);
            art.landImage(id, colors, true);
        }
    }

private slots:
    void statics_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("image");

        // Five bytes, three short of the 8-byte header that rawStatic writes.
        QTest::newRow("header cut") << QByteArray("\0\0\0\0\x05", 5) << false;
        QTest::newRow("no row table") << rawStatic(4, 2, {}, {}) << false;
        // Height 3 needs three row-table entries; only two are present.
        QTest::newRow("row table cut") << rawStatic(4, 3, {0, 2}, {}) << false;
        QTest::newRow("width 0") << rawStatic(0, 1, {0}, {0, 0}) << false;
        QTest::newRow("height 0") << rawStatic(1, 0, {}, {0, 0}) << false;
        QTest::newRow("absurd sides") << rawStatic(0xFFFF, 0xFFFF, {0, 0, 0, 0}, {0, 0}) << false;
        QTest::newRow("width 1025") << rawStatic(1025, 1, {0}, {0, 0}) << false;
        QTest::newRow("row start past the end") << rawStatic(2, 1, {0x7FFF}, {0, 0}) << false;
        QTest::newRow("row start before the table") << rawStatic(2, 1, {-100}, {0, 0}) << false;
        // Read as 16 unsigned bits, -1 is 0xFFFF, far past the 4 data words.
        QTest::newRow("row start at 0xFFFF words") << rawStatic(2, 2, {-1, 0}, {0, 0}) << false;
        QTest::newRow("run past the end") << rawStatic(2, 1, {0}, {0, 1000, 5, 5}) << false;
        QTest::newRow("no row end") << rawStatic(2, 1, {0}, {0, 1, 5}) << false;
        // Words read as skip 1, length 3, three pixels, then 0, 0 ending the row. With width 2
        // only the pixel at x = 1 fits, and an image is still expected.
        QTest::newRow("run beyond the width is cut") << rawStatic(2, 1, {0}, {1, 3, 5, 5, 5, 0, 0})
                                                     << true;
        QTest::newRow("skip beyond the width") << rawStatic(2, 1, {0}, {5000, 2, 5, 5, 0, 0}) << true;
        QTest::newRow("negative skip") << rawStatic(2, 1, {0}, {-3, 4, 1, 2, 3, 4, 0, 0}) << true;
        QTest::newRow("negative run length") << rawStatic(2, 1, {0}, {2, -1, 0, 1, 7, 0, 0}) << true;
        // All 4000 words are 16000, so no 0, 0 row end ever appears.
        QTest::newRow("many skips without end") << rawStatic(2, 1, {0}, QList<qint16>(4000, 16000))
                                                << false;
    }

    void statics()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, image);
        ArtWriter writer;
        // Static 1 lives at index entry 0x4000 + 1: statics are indexed after the 0x4000 land
        // entries, as readStatic(1) below shows.
        writer.setRaw(0x4000 + 1, data);
        const QString folder = m_dir.filePath(QString::number(++m_set));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writer.write(folder + QStringLiteral("/artidx.mul"), folder + QStringLiteral("/art.mul")));
        // An empty texture set, so every path passed to load exists.
        QVERIFY(TexMapWriter().write(folder + QStringLiteral("/texidx.mul"),
                                     folder + QStringLiteral("/texmaps.mul")));
        Art art;
        QVERIFY(art.load(folder + QStringLiteral("/artidx.mul"), folder + QStringLiteral("/art.mul"),
                         folder + QStringLiteral("/texidx.mul"), folder + QStringLiteral("/texmaps.mul")));
        exercise(art, 1);
        int w = 0, h = 0;
        // readStatic and staticImage must agree: both give a result or neither does.
        QCOMPARE(art.readStatic(1, w, h) != nullptr, image);
        QCOMPARE(art.staticImage(1, nullptr, false).isNull(), !image);
    }

    // Statics built to cost time or memory: decoding stays linear in the
    // image size however the row table points into the runs, and an entry
    // longer than the largest valid static is refused without being read.
    void hostileStatics_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint64>("claimed"); // the entry's length; 0 for the data's own
        QTest::addColumn<qint64>("fileSize"); // the sparse art file's size; 0 for the data's own
        QTest::addColumn<bool>("image");

        constexpr int Side = Art::MaxStaticSide;
        // Header 8 bytes, the row table 2 bytes per row, and per row Side runs of 3 words (6
        // bytes) plus the 4-byte 0, 0 end. For Side = 2 that is 8 + 4 + 2 * 16 = 44.
        const qint64 largest = 8 + 2 * Side + qint64(Side) * (6 * Side + 4);
        // Every row starts at run word 0, so all rows decode the same words.
        const QList<qint16> table(Side, 0);
        // Every pixel a run of its own: the longest valid row.
        QList<qint16> row;
        for (int x = 0; x < Side; ++x)
            row << 0 << 1 << qint16(x);
        row << 0 << 0;
        const QByteArray shared = rawStatic(Side, Side, table, row);
        // Only one row's runs are stored, far fewer bytes than largest, yet all Side rows read it.
        QTest::newRow("every row at the start of the longest valid row") << shared << qint64(0) << qint64(0) << true;

        // Run words that fit when the entry fills largest bytes, less the 2 words of the closing
        // 0, 0.
        const qsizetype runWords = (largest - 8 - 2 * Side) / 2 - 2;
        QList<qint16> endless;
        // Each pair skips one pixel and draws none, so the row passes its width after Side pairs
        // while its 0, 0 end lies at the far end of the data.
        while (endless.size() + 2 <= runWords)
            endless << 1 << 0;
        endless << 0 << 0;
        QTest::newRow("every row at the start, the row end 6 MB on")
            << rawStatic(Side, Side, table, endless) << qint64(0) << qint64(0) << false;

        QList<qint16> overlapping;
        while (overlapping.size() + 1002 <= runWords) {
            // Steps back 999 and draws 1000 pixels, a net advance of one pixel per 1002 words,
            // with every run drawing over the previous one.
            overlapping << -999 << 1000;
            overlapping.append(QList<qint16>(1000, 0x1F));
        }
        overlapping << 0 << 0;
        QTest::newRow("every row at the start, 6 MB of runs over each other")
            << rawStatic(Side, Side, table, overlapping) << qint64(0) << qint64(0) << false;

        // The art and texture files are grown sparse to 2 GiB, so the claimed range lies inside
        // the file and must be refused by its length alone.
        QTest::newRow("0x7fffffff bytes claimed in a sparse 2 GiB file")
            << shared << qint64(0x7fffffff) << (qint64(2) << 30) << false;
        // The next two rows bracket the limit: largest bytes load, largest + 1 do not, both within
        // 8 MiB files.
        QTest::newRow("one byte longer than the largest static")
            << shared << largest + 1 << (qint64(8) << 20) << false;
        QTest::newRow("as long as the largest static") << shared << largest << (qint64(8) << 20) << true;
    }

    void hostileStatics()
    {
        QFETCH(QByteArray, data);
        QFETCH(qint64, claimed);
        QFETCH(qint64, fileSize);
        QFETCH(bool, image);
        ArtWriter writer;
        writer.setRaw(0x4000 + 1, data);
        if (claimed > 0) {
            // The land tile and texture map claim as much of the same file.
            writer.setEntry(0x4000 + 1, {writer.files().entry(0x4000 + 1).offset, qint32(claimed), 0});
            writer.setEntry(1, {0, qint32(claimed), 0});
        }
        TexMapWriter tex;
        if (claimed > 0)
            tex.setEntry(1, {0, qint32(claimed), 1});
        const QString folder = m_dir.filePath(QString::number(++m_set));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writer.write(folder + QStringLiteral("/artidx.mul"), folder + QStringLiteral("/art.mul")));
        QVERIFY(tex.write(folder + QStringLiteral("/texidx.mul"), folder + QStringLiteral("/texmaps.mul")));
        for (const char *name : {"/art.mul", "/texmaps.mul"}) {
            QFile file(folder + QLatin1String(name));
            // A size of 0 keeps the file as written; otherwise resize pads it with zero bytes up
            // to fileSize.
            QVERIFY(fileSize == 0 || file.resize(fileSize));
        }

        // ru_maxrss is the process's peak resident size so far, so the difference counts only how
        // far this case raised the peak.
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        QElapsedTimer timer;
        timer.start();
        Art art;
        QVERIFY(art.load(folder + QStringLiteral("/artidx.mul"), folder + QStringLiteral("/art.mul"),
                         folder + QStringLiteral("/texidx.mul"), folder + QStringLiteral("/texmaps.mul")));
        exercise(art, 1);
        int w = 0, h = 0;
        QCOMPARE(art.readStatic(1, w, h) != nullptr, image);
        QCOMPARE(art.staticImage(1, nullptr, false).isNull(), !image);
        // The 5000 ms limit covers loading, exercise() and the checks.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        const long grownKiB = after.ru_maxrss - before.ru_maxrss;
        // 200 * 1024 KiB is 200 MiB.
        QVERIFY2(grownKiB < 200 * 1024, qPrintable(QStringLiteral("%1 KiB more at the peak").arg(grownKiB)));
    }

    void entries_data()
    {
        QTest::addColumn<qint32>("offset");
        QTest::addColumn<qint32>("length");
        QTest::addColumn<qint32>("extra");
        QTest::addColumn<bool>("land");

        QTest::newRow("offset past the end") << qint32(1 << 30) << qint32(2024) << 0 << false;
        QTest::newRow("length past the end") << qint32(0) << qint32(0x7FFFFFFF) << 0 << false;
        // 0x7FFFFFF0 + 0x7FFFFFF0 exceeds the signed 32-bit range.
        QTest::newRow("offset plus length overflows") << qint32(0x7FFFFFF0) << qint32(0x7FFFFFF0) << 1 << false;
        QTest::newRow("negative offset") << qint32(-5) << qint32(10) << 0 << false;
        QTest::newRow("negative length") << qint32(0) << qint32(-1) << 0 << false;
        QTest::newRow("too short for a land tile or texture") << qint32(0) << qint32(100) << 0 << false;
        // Per the row's name, extra 1 marks a 128 x 128 texture needing 128 * 128 * 2 = 32768
        // bytes; only 8192 = 64 * 64 * 2 exist. Only the land tile is expected to load from these
        // bytes.
        QTest::newRow("64 x 64 data for a 128 x 128 texture") << qint32(0) << qint32(8192) << 1 << true;
    }

    // Every entry points into data files of 8192 bytes; their static header
    // claims 0x1111 x 0x1111 pixels.
    void entries()
    {
        QFETCH(qint32, offset);
        QFETCH(qint32, length);
        QFETCH(qint32, extra);
        QFETCH(bool, land);
        ArtWriter art;
        art.setRaw(0, QByteArray(8192, '\x11'));
        // Land 0 and static 0 (index 0x4000) get the same entry, so both readers face each bad
        // range.
        art.setEntry(0, {offset, length, extra});
        art.setEntry(0x4000, {offset, length, extra});
        TexMapWriter tex;
        tex.setRaw(0, QByteArray(8192, '\x22'), 0);
        tex.setEntry(0, {offset, length, extra});
        const QString folder = m_dir.filePath(QString::number(++m_set));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(art.write(folder + QStringLiteral("/i"), folder + QStringLiteral("/a")));
        QVERIFY(tex.write(folder + QStringLiteral("/ti"), folder + QStringLiteral("/t")));
        Art reader;
        QVERIFY(reader.load(folder + QStringLiteral("/i"), folder + QStringLiteral("/a"),
                            folder + QStringLiteral("/ti"), folder + QStringLiteral("/t")));
        exercise(reader, 0);
        int size = 0, w = 0, h = 0;
        QCOMPARE(reader.readLand(0) != nullptr, land);
        // Texture 0 and static 0 are expected to fail in every row; only the land result varies.
        QVERIFY(!reader.readTexmap(0, size));
        QVERIFY(!reader.readStatic(0, w, h));
    }

    void truncatedIndexes_data()
    {
        QTest::addColumn<int>("artIndexBytes");
        QTest::addColumn<int>("texIndexBytes");
        QTest::newRow("empty") << 0 << 0;
        // Index entries are 12 bytes, so 0x4000 * 12 + 5 keeps every land entry whole and cuts
        // static 0's entry after 5 bytes. The texture index ends 7 bytes into entry 0.
        QTest::newRow("cut inside entries") << 0x4000 * 12 + 5 << 7;
        // Static 0's entry ends one byte short. The texture index keeps entry 0 whole (12 bytes)
        // and cuts entry 1 at 11 of its 12.
        QTest::newRow("cut inside static 0") << 0x4000 * 12 + 11 << 23;
    }

    void truncatedIndexes()
    {
        QFETCH(int, artIndexBytes);
        QFETCH(int, texIndexBytes);
        ArtWriter art;
        art.setStatic(0, 1, 1, {5});
        art.setLand(0, QVector<quint16>(44 * 44, 3));
        TexMapWriter tex;
        tex.setTexmap(0, 64, QVector<quint16>(64 * 64, 1));
        tex.setTexmap(1, 64, QVector<quint16>(64 * 64, 1));
        const QString folder = m_dir.filePath(QString::number(++m_set));
        QVERIFY(QDir().mkpath(folder));
        // Fails if the file cannot be opened or fewer bytes than given are written.
        const auto writeCut = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        QVERIFY(writeCut(folder + QStringLiteral("/i"), art.files().indexBytes().left(artIndexBytes)));
        QVERIFY(writeCut(folder + QStringLiteral("/a"), art.files().data()));
        QVERIFY(writeCut(folder + QStringLiteral("/ti"), tex.files().indexBytes().left(texIndexBytes)));
        QVERIFY(writeCut(folder + QStringLiteral("/t"), tex.files().data()));
        Art reader;
        QVERIFY(reader.load(folder + QStringLiteral("/i"), folder + QStringLiteral("/a"),
                            folder + QStringLiteral("/ti"), folder + QStringLiteral("/t")));
        for (int id : {0, 1})
            exercise(reader, id);
        int w = 0, h = 0, size = 0;
        QVERIFY(!reader.readStatic(0, w, h));
        QVERIFY(!reader.readTexmap(1, size));
        // Land 0's entry is whole in every row except the empty index.
        QCOMPARE(reader.readLand(0) != nullptr, artIndexBytes > 0);
        // Texture 0 loads once its whole 12-byte entry is present, as in the third row.
        QCOMPARE(reader.readTexmap(0, size) != nullptr, texIndexBytes >= 12);
    }

    // A static wider and taller than the largest texture converts only the
    // part that fits the 512 x 512 texture.
    void staticLargerThanTexture()
    {
        const int width = 700, height = 600;
        // The diagonal and the last column, so the rows stay small.
        QVector<quint16> pixels(width * height, 0);
        for (int y = 0; y < height; ++y) {
            pixels[y * width + y] = 0x1F;
            pixels[y * width + width - 1] = 0x1F;
        }
        ArtWriter writer;
        writer.setStatic(3, width, height, pixels);
        const QString folder = m_dir.filePath(QString::number(++m_set));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writer.write(folder + QStringLiteral("/i"), folder + QStringLiteral("/a")));
        QVERIFY(TexMapWriter().write(folder + QStringLiteral("/ti"), folder + QStringLiteral("/t")));
        Art art;
        QVERIFY(art.load(folder + QStringLiteral("/i"), folder + QStringLiteral("/a"),
                         folder + QStringLiteral("/ti"), folder + QStringLiteral("/t")));
        int tw = 0, th = 0, w = 0, h = 0;
        const quint32 *px = art.staticPixels(3, tw, th, w, h, nullptr, false, 0xFF000000);
        // 700 x 600 is cut to 512 x 512: columns 512 to 699 and rows 512 to 599 are dropped.
        QCOMPARE(QList<int>({tw, th, w, h}), QList<int>({512, 512, 512, 512}));
        // The last pixel is row 511, column 511, on the diagonal: 0x1F becomes 31 * 8 = 248 in
        // bits 16 to 23, with alpha 0xFF from the mask passed in.
        QCOMPARE(px[512 * 512 - 1], quint32(0xFF000000u | (31 * 8) << 16));
        // Column 510 of row 511 is blank and comes out as 0, with no alpha.
        QCOMPARE(px[512 * 512 - 2], 0u);
        // staticImage is not bound to the texture size and keeps the full 700 x 600.
        QCOMPARE(art.staticImage(3, nullptr, false).size(), QSize(width, height));
    }
};

// Builds main around a QCoreApplication, since the test needs no GUI.
QTEST_GUILESS_MAIN(TestArtMalformed)
#include "tst_artmalformed.moc"
