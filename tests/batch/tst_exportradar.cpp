/*
 * Creates one shared temporary data folder in initTestCase, with radar colours, maps 0 and 2, and
 * a patch for map 0. Each case then runs export-radar as a child process and compares its PNG with
 * what a RadarScroll panel shows for the same region and scale. The panel side reads the same
 * folder in-process through Facet, using the TileData and RadarCol loaded once here. Other slots
 * check the default whole-facet size and that failures exit 1, name the reason or the file, and
 * leave any existing output untouched. QTEST_MAIN is used because the panel has to be shown.
 */
#include "app/glformat.h"
#include "batchrun.h"
#include "data/radarcol.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "gamedatafiles.h"
#include "mapfilewriter.h"
#include "patchwriter.h"
#include "radar/radar.h"
#include "radar/radarscroll.h"
#include "radarcolwriter.h"
#include "staticswriter.h"
#include "testenvironment.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

// export-radar run as a program without a display, compared pixel by pixel
// with what the radar panel shows of the same cells.
class TestExportRadar : public QObject
{
    Q_OBJECT

public:
    // QtTest calls initMain before the application object exists, so settings isolation and the
    // default GL format are in place before any widget is created.
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private:
    static constexpr int BlocksWide = 4;
    static constexpr int BlocksHigh = 512;
    // Cells and statics are written only in rows 0 to 95 of the 4096.
    static constexpr int PaintedRows = 96;

    // Shared by all slots, so the files written in initTestCase stay until the test object is
    // destroyed.
    QTemporaryDir m_dir;
    TileData m_tileData;
    RadarCol m_colors;

    static BatchRun run(const QStringList &arguments)
    {
        return BatchRun::run(QStringLiteral(TESSARON_PROGRAM), arguments);
    }

    bool writeMap(int mapIndex, int seed)
    {
        MapFileWriter map(BlocksWide, BlocksHigh);
        StaticsWriter statics(BlocksWide, BlocksHigh);
        for (int x = 0; x < BlocksWide * 8; ++x) {
            for (int y = 0; y < PaintedRows; ++y)
                map.setCell(x, y, quint16(1 + (x * 7 + y * 13 + seed) % 900), qint8(y % 5));
        }
        for (int i = 0; i < 40; ++i)
            statics.addStatic((i * 5) % (BlocksWide * 8), (i * 11) % PaintedRows, GameDataFiles::StaticId, 20);
        const QString digit = QString::number(mapIndex);
        return map.write(m_dir.filePath(QStringLiteral("map") + digit + QStringLiteral(".mul")))
               && statics.write(m_dir.filePath(QStringLiteral("staidx") + digit + QStringLiteral(".mul")),
                                m_dir.filePath(QStringLiteral("statics") + digit + QStringLiteral(".mul")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(GameDataFiles(m_dir.path()).write());
        RadarColWriter colors;
        for (int i = 0; i < RadarColWriter::EntryCount; ++i)
            colors.setColor(i, quint16((i * 2731 + 17) & 0x7FFF));
        QVERIFY(colors.write(m_dir.filePath(QStringLiteral("radarcol.mul"))));
        // Only maps 0 and 2 get files; the "facet without files" row relies on map 3 having none.
        QVERIFY(writeMap(0, 0));
        QVERIFY(writeMap(2, 300));
        // Trammel (map 0's second patch set) differs from Felucca in block 1.
        MapFileWriter patched(BlocksWide, BlocksHigh);
        for (int x = 0; x < 8; ++x) {
            for (int y = 8; y < 16; ++y)
                patched.setCell(x, y, quint16(500 + x + y), 0);
        }
        PatchWriter trammel;
        // Only block 1 is copied into the patch, written as patch set 1, which the Trammel row
        // reads with patchSet 1.
        trammel.addMapBlock(1, patched.block(1));
        QVERIFY(trammel.write(m_dir.path(), 1));
        QVERIFY(m_tileData.load(m_dir.filePath(QStringLiteral("tiledata.mul"))));
        QVERIFY(m_colors.load(m_dir.filePath(QStringLiteral("radarcol.mul"))));
    }

    void matchesRadarPanel_data()
    {
        QTest::addColumn<QString>("facetName");
        QTest::addColumn<int>("mapIndex");
        QTest::addColumn<int>("patchSet");
        QTest::addColumn<QRect>("region");
        QTest::addColumn<int>("scale");
        // "ilshenar" in lower case must be accepted as well. Ilshenar reads map 2, while Felucca
        // and Trammel both read map 0, with patch sets 0 and 1.
        QTest::newRow("Ilshenar scale 1") << QStringLiteral("ilshenar") << 2 << 0 << QRect(0, 0, 32, 200) << 1;
        QTest::newRow("Ilshenar scale 3 inside") << QStringLiteral("Ilshenar") << 2 << 0 << QRect(5, 9, 20, 40) << 3;
        QTest::newRow("Felucca scale 2") << QStringLiteral("Felucca") << 0 << 0 << QRect(0, 0, 16, 32) << 2;
        QTest::newRow("Trammel patch scale 5") << QStringLiteral("Trammel") << 0 << 1 << QRect(0, 0, 16, 32) << 5;
        // Rows 50 to 139 run past row 95, where the written cells stop.
        QTest::newRow("Felucca across bands") << QStringLiteral("Felucca") << 0 << 0 << QRect(3, 50, 25, 90) << 4;
    }

    void matchesRadarPanel()
    {
        QFETCH(QString, facetName);
        QFETCH(int, mapIndex);
        QFETCH(int, patchSet);
        QFETCH(QRect, region);
        QFETCH(int, scale);

        const QString out = m_dir.filePath(QStringLiteral("radar.png"));
        const BatchRun result = run({QStringLiteral("export-radar"), QStringLiteral("--data"), m_dir.path(),
                                     QStringLiteral("--facet"), facetName, QStringLiteral("--region"),
                                     QStringLiteral("%1,%2,%3,%4").arg(region.x()).arg(region.y())
                                         .arg(region.width()).arg(region.height()),
                                     QStringLiteral("--scale"), QString::number(scale), out});
        QVERIFY(!result.crashed);
        QVERIFY2(result.exitCode == 0, result.err.constData());
        // Not a terminal: no progress line.
        QVERIFY(result.err.isEmpty());
        const QImage exported(out);
        // The picture is the region multiplied by the scale; for example, 20×40 at scale 3 gives
        // 60×120.
        QCOMPARE(exported.size(), region.size() * scale);

        Facet facet(m_dir.path(), mapIndex, &m_tileData, &m_colors);
        QVERIFY(facet.isValid());
        RadarScroll panel(&facet, patchSet);
        panel.radar()->setScale(scale);
        // The panel is exactly the region's size at this scale and is scrolled in cells, as the
        // check on radarImage's left and top confirms.
        panel.radar()->setFixedSize(region.size() * scale);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.horizontalBar()->setValue(region.x());
        panel.verticalBar()->setValue(region.y());
        QCOMPARE(QPoint(panel.radar()->radarImage().left(), panel.radar()->radarImage().top()), region.topLeft());
        // The panel's own pixels are the picture's, made opaque.
        const QImage radarPixels = panel.radar()->radarImage().image();
        QCOMPARE(radarPixels.size(), exported.size());
        // Both sides are converted to RGB32, and the panel's own image is OR-ed with 0xFF000000,
        // so only the colour channels are compared.
        const QImage picture = exported.convertToFormat(QImage::Format_RGB32);
        const QImage shown = panel.radar()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), exported.size());
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb pixel = picture.pixel(x, y);
                QCOMPARE(pixel, radarPixels.pixel(x, y) | 0xFF000000u);
                // On screen the radar colours, whose alpha is 254, let the
                // background through by at most one step.
                const QRgb screen = shown.pixel(x, y);
                QVERIFY(qAbs(qRed(pixel) - qRed(screen)) <= 1 && qAbs(qGreen(pixel) - qGreen(screen)) <= 1
                        && qAbs(qBlue(pixel) - qBlue(screen)) <= 1);
            }
        }
        // The picture is removed so later rows start without it.
        QFile::remove(out);
    }

    void wholeFacetByDefault()
    {
        const QString out = m_dir.filePath(QStringLiteral("whole.png"));
        const BatchRun result = run({QStringLiteral("export-radar"), QStringLiteral("--data"), m_dir.path(),
                                     QStringLiteral("--facet"), QStringLiteral("Ilshenar"), out});
        QVERIFY2(result.exitCode == 0, result.err.constData());
        // Without --region the whole 32×4096-cell facet is exported, and the size shows the scale
        // is 1.
        QCOMPARE(QImage(out).size(), QSize(BlocksWide * 8, BlocksHigh * 8));
        QFile::remove(out);
    }

    // A failing export names the file and the reason, exits 1 and leaves an
    // earlier picture of the same name as it was.
    void failureWritesNothing_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("reason");
        // Region 30,0,8,8 reaches x 38, but the facet is 32 cells wide.
        QTest::newRow("region past the facet")
            << QStringList{QStringLiteral("--facet"), QStringLiteral("Ilshenar"), QStringLiteral("--region"),
                           QStringLiteral("30,0,8,8")}
            << QStringLiteral("not inside Ilshenar");
        // The message must refer to map 3, the index read for Malas, whose files were never
        // written.
        QTest::newRow("facet without files")
            << QStringList{QStringLiteral("--facet"), QStringLiteral("Malas")} << QStringLiteral("map 3");
    }

    void failureWritesNothing()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, reason);
        // A placeholder file is written first, so the test can tell whether a failed export
        // replaced or truncated an existing file.
        const QString out = m_dir.filePath(QStringLiteral("kept.png"));
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier picture");
        old.close();
        const BatchRun result =
            run(QStringList{QStringLiteral("export-radar"), QStringLiteral("--data"), m_dir.path()} + options
                + QStringList{out});
        QVERIFY(!result.crashed);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(QString::fromLocal8Bit(result.err).contains(reason), result.err.constData());
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("earlier picture"));
        old.close();
        QVERIFY(old.remove());
    }

    void unwritableTargetIsNamed()
    {
        // The parent folder does not exist, so the write fails; the message must contain the full
        // output path.
        const QString out = m_dir.filePath(QStringLiteral("no-such-folder/radar.png"));
        const BatchRun result = run({QStringLiteral("export-radar"), QStringLiteral("--data"), m_dir.path(),
                                     QStringLiteral("--facet"), QStringLiteral("Ilshenar"), out});
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(QString::fromLocal8Bit(result.err).contains(out), result.err.constData());
        QVERIFY(!QFileInfo::exists(out));
    }
};

QTEST_MAIN(TestExportRadar)
#include "tst_exportradar.moc"
