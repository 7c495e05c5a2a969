/*
 * Tests RadarImage, which paints each facet cell's radar colour as a square of 1 to 5 pixels,
 * against the facet's own radarColor. initTestCase writes map, statics and colour files into a
 * temporary directory and opens a shared facet on them. Each test builds its own RadarImage over a
 * facet and checks, through verifyImage, that every pixel matches the colour of its cell and that
 * the back copy equals the image. Other tests count cellsComputed around rebuild, resize, shift
 * and moveTo to prove that only newly exposed cells are computed. The remaining tests cover the
 * scroll limits, the corner choice, the pixel-to-cell mapping and the clamping of the scale.
 */
#include "data/radarcol.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "data/tile.h"
#include "facet/mapblock.h"
#include "mapfilewriter.h"
#include "patchwriter.h"
#include "radar/radarimage.h"
#include "radarcolwriter.h"
#include "staticswriter.h"
#include "testenvironment.h"
#include "tiledatawriter.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// A facet of 20 x 512 blocks (160 x 4096 cells) whose cells carry land ids
// that vary from cell to cell, one static on cell (3, 4), and a radar colour
// table giving every id its own colour.
class TestRadarImage : public QObject
{
    Q_OBJECT

public:
    // QtTest calls initMain before the application object and the test object exist, so the
    // settings are isolated before any test runs.
    static void initMain() { TestEnvironment::isolateSettings(); }

private:
    static constexpr int BlocksWide = 20;
    static constexpr int BlocksHigh = 512;
    // cellColours expects this static's radar index to be 0x4000 + 77.
    static constexpr quint16 StaticId = 77;

    QTemporaryDir m_dir;
    TileData m_tileData;
    RadarCol m_colors;
    std::unique_ptr<Facet> m_facet;

    // The ids run from 1 to 400, so none is 0. Neighbouring cells differ by 7 across and 13 down,
    // so a pixel drawn one cell off fails the comparison; for example, (2, 4) gives 1 + (14 + 52)
    // % 400 = 67.
    static quint16 landId(int x, int y) { return quint16(1 + (x * 7 + y * 13) % 400); }
    // The mask keeps 15 bits, which argb in cellColours splits into three 5-bit channels; for
    // example, index 0 gives 17, which is pure blue at 17 * 8 = 136.
    static quint16 colorOf(int index) { return quint16((index * 2731 + 17) & 0x7FFF); }

    QString colorPath() const { return m_dir.filePath(QStringLiteral("radarcol.mul")); }

    // Takes a plain function pointer, so the lambda passed in rebuildShowsReloadedColours must
    // capture nothing. Every table entry from 0 to EntryCount - 1 is set before writing.
    static bool writeColors(const QString &path, quint16 (*color)(int))
    {
        RadarColWriter writer;
        for (int i = 0; i < RadarColWriter::EntryCount; ++i)
            writer.setColor(i, color(i));
        return writer.write(path);
    }

    // Every pixel of the image holds the facet's colour of its cell.
    void verifyImage(RadarImage &radar, QSize widget)
    {
        const QImage &image = radar.image();
        const int scale = radar.scale();
        // The image covers whole cells, so it can be wider than the widget; for example, 100 px at
        // scale 3 gives 34 cells and 102 px.
        QCOMPARE(image.width(), RadarImage::visibleCount(widget.width(), scale) * scale);
        QCOMPARE(image.height(), RadarImage::visibleCount(widget.height(), scale) * scale);
        for (int py = 0; py < image.height(); ++py) {
            // Reading a scan line as QRgb needs a 32-bit format, which rebuildAtScale checks.
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(py));
            for (int px = 0; px < image.width(); ++px) {
                // Integer division maps each square of scale x scale pixels back to one cell,
                // counted from the view's corner.
                const int x = radar.left() + px / scale;
                const int y = radar.top() + py / scale;
                const QRgb expected = m_facet->radarColor(x, y, 0);
                if (line[px] != expected) {
                    // Stops at the first wrong pixel and reports both colours in hex.
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 of cell %3,%4: %5 instead of %6")
                                         .arg(px).arg(py).arg(x).arg(y)
                                         .arg(line[px], 0, 16).arg(expected, 0, 16)));
                }
            }
        }
        // The second buffer kept by RadarImage must stay identical after every operation.
        QCOMPARE(radar.backCopy(), image);
    }

private slots:
    void initTestCase()
    {
        // Every file of this facet lives in this directory, which is removed with the test object.
        QVERIFY(m_dir.isValid());
        MapFileWriter map(BlocksWide, BlocksHigh);
        for (int x = 0; x < BlocksWide * 8; ++x) {
            // Land is written only on rows 0 to 399; the rows below keep whatever MapFileWriter
            // puts there.
            for (int y = 0; y < 400; ++y)
                map.setCell(x, y, landId(x, y), 0);
        }
        StaticsWriter statics(BlocksWide, BlocksHigh);
        // The single static on cell (3, 4) has altitude 5, above the land at 0.
        statics.addStatic(3, 4, StaticId, 5);
        QVERIFY(map.write(m_dir.filePath(QStringLiteral("map2.mul"))));
        QVERIFY(statics.write(m_dir.filePath(QStringLiteral("staidx2.mul")),
                              m_dir.filePath(QStringLiteral("statics2.mul"))));
        QVERIFY(writeColors(colorPath(), colorOf));
        // The facet keeps a pointer to m_colors, so a later reload of this table changes what the
        // facet reports.
        QVERIFY(m_colors.load(colorPath()));
        // The map index 2 matches the "2" in the file names written above.
        m_facet = std::make_unique<Facet>(m_dir.path(), 2, &m_tileData, &m_colors);
        QVERIFY(m_facet->isValid());
    }

    void cellColours()
    {
        // The colour bytes are the table's 5-bit values times 8, behind an
        // alpha of 0xFE; the static outranks the land under it.
        const auto argb = [](quint16 c) {
            // For example, c = 17 has red 0, green 0 and blue 17 * 8 = 136, so the result is
            // 0xFE000088.
            return (0xFEu << 24) | (((c >> 10) & 0x1F) * 8u << 16) | (((c >> 5) & 0x1F) * 8u << 8)
                | ((c & 0x1F) * 8u);
        };
        RadarImage radar(m_facet.get(), 0);
        // With the default corner at (0, 0) and scale 1, row 4 of the image is cell row 4 and
        // pixel 3 is cell column 3.
        radar.rebuild(QSize(10, 10));
        const QRgb *row4 = reinterpret_cast<const QRgb *>(radar.image().constScanLine(4));
        // The static cell takes its colour from entry 0x4000 + id, while the land cell next to it
        // takes entry landId(2, 4) directly.
        QCOMPARE(row4[3], argb(colorOf(0x4000 + StaticId)));
        QCOMPARE(row4[2], argb(colorOf(landId(2, 4))));
        verifyImage(radar, QSize(10, 10));
    }

    // The radar of the whole facet, built through the cache, equals the
    // colours of a facet that keeps no block: each block read from the files
    // once, cell by cell.
    void wholeFacetMatchesBlockByBlock()
    {
        RadarImage radar(m_facet.get(), 0);
        // 160 x 4096 pixels at scale 1, so the view shows every cell of the facet.
        const QSize whole(BlocksWide * 8, BlocksHigh * 8);
        radar.rebuild(whole);
        Facet uncached(m_dir.path(), 2, &m_tileData, &m_colors);
        // A budget of 0 lets this facet keep no block, so each radarColor call reads its block
        // from the files.
        uncached.setCacheBudget(0);
        QImage expected(whole, radar.image().format());
        // The expected image is filled block by block, one 8 x 8 group of cells at a time.
        for (int bx = 0; bx < BlocksWide; ++bx) {
            for (int by = 0; by < BlocksHigh; ++by) {
                for (int x = bx * 8; x < bx * 8 + 8; ++x) {
                    for (int y = by * 8; y < by * 8 + 8; ++y)
                        expected.setPixel(x, y, uncached.radarColor(x, y, 0));
                }
            }
        }
        QCOMPARE(radar.image(), expected);
    }

    // Blocks the facet does not cache are coloured from their bytes, edited
    // ones from the facet: every cell must show the tile its built block
    // ranks highest. Cells hold up to three statics that differ in altitude,
    // height and background flag; one block's terrain and another's statics
    // come from patches; edits stay in the cache or are spilled from it.
    void drawOrderPatchesAndEdits_data()
    {
        // Each row runs the same edits with a different cache budget on the facet.
        QTest::addColumn<qint64>("cacheBudget");
        QTest::newRow("edits cached") << Facet::DefaultCacheBudget;
        QTest::newRow("edits spilled") << qint64(0);
    }

    void drawOrderPatchesAndEdits()
    {
        QFETCH(qint64, cacheBudget);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        constexpr int Wide = 2;
        constexpr int High = 512;
        // Only the top 64 rows, 8 blocks in each block column, get land and statics; the radar
        // below checks exactly this strip.
        constexpr int Filled = 64;
        TileDataWriter tiles;
        // Background flat, background tall, foreground flat, foreground tall.
        tiles.setItem(100, 1, 0, QStringLiteral("a"));
        tiles.setItem(101, 1, 5, QStringLiteral("b"));
        tiles.setItem(102, 0, 0, QStringLiteral("c"));
        tiles.setItem(103, 0, 3, QStringLiteral("d"));
        MapFileWriter map(Wide, High);
        StaticsWriter statics(Wide, High);
        for (int x = 0; x < Wide * 8; ++x) {
            for (int y = 0; y < Filled; ++y) {
                // Land altitudes run from -4 to 4.
                map.setCell(x, y, landId(x, y), qint8((x * 5 + y * 3) % 9 - 4));
                // Each cell gets (x + y) % 4 statics, so 0 to 3, with ids cycling through 100 to
                // 103 and altitudes from -5 to 3.
                for (int k = 0; k < (x + y) % 4; ++k)
                    statics.addStatic(x, y, quint16(100 + (x + y + k) % 4), qint8((x * 3 + y + k * 2) % 9 - 5));
            }
        }
        PatchWriter patch;
        // Replaces all terrain bytes of block 3 with 0x07.
        patch.addMapBlock(3, QByteArray(MapBlock::MapBytes, '\x07'));
        // Adds two statics at cell (2, 2) of block 5, ids 103 and 100, at altitudes 20 and 21.
        patch.addStatics(5, StaticsWriter::record(103, 2, 2, 20) + StaticsWriter::record(100, 2, 2, 21));
        QVERIFY(tiles.write(dir.filePath(QStringLiteral("tiledata.mul"))));
        QVERIFY(map.write(dir.filePath(QStringLiteral("map2.mul"))));
        QVERIFY(statics.write(dir.filePath(QStringLiteral("staidx2.mul")),
                              dir.filePath(QStringLiteral("statics2.mul"))));
        QVERIFY(patch.write(dir.path(), 2));
        TileData tileData;
        QVERIFY(tileData.load(dir.filePath(QStringLiteral("tiledata.mul"))));
        Facet facet(dir.path(), 2, &tileData, &m_colors);
        QVERIFY(facet.isValid());
        facet.setCacheBudget(cacheBudget);

        // A tall item at altitude 40, well above anything written to cell (9, 9), so it must
        // become that cell's top tile.
        Tile raised(101, 0, 40, TileKind::Static, &tileData);
        raised.x = 9;
        raised.y = 9;
        QVERIFY(facet.placeTile(9, 9, raised, 0));
        // A terrain tile at altitude 60 replaces the land of cell (4, 20).
        Tile terrain(2, 0, 60, TileKind::Terrain, &tileData);
        terrain.x = 4;
        terrain.y = 20;
        QVERIFY(facet.placeTile(terrain.x, terrain.y, terrain, 0));
        // Cell (3, 2) was written with (3 + 2) % 4 = 1 static, so the list is not empty.
        const QList<Tile> crowded = facet.block(3, 2, 0)->statics(3, 2);
        QVERIFY(!crowded.isEmpty());
        QVERIFY(facet.removeTile(3, 2, crowded.constLast(), 0));
        // With no budget, asking for another block spills the last edited one.
        facet.block(0, 40, 0);

        RadarImage radar(&facet, 0);
        // The view is 16 x 64 pixels, which covers both block columns and every filled row at
        // scale 1.
        radar.rebuild(QSize(Wide * 8, Filled));
        QCOMPARE(radar.image().pixel(9, 9), facet.radarColor(9, 9, 0));
        // The raised static is at the top of cell (9, 9), with radar index 0x4000 + 101.
        QCOMPARE(MapBlock::radarIndex(facet.block(9, 9, 0)->topAt(9, 9)), 0x4000 + 101);
        for (int y = 0; y < Filled; ++y) {
            for (int x = 0; x < Wide * 8; ++x) {
                if (radar.image().pixel(x, y) != facet.radarColor(x, y, 0))
                    QFAIL(qPrintable(QStringLiteral("cell %1,%2 differs").arg(x).arg(y)));
            }
        }
    }

    void visibleCount_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("cells");
        // The count is pixels divided by scale, rounded up: 100 / 3 = 33.3 gives 34, 121 / 5 gives
        // 25, and 0 gives 0.
        QTest::newRow("100 px at 3") << 100 << 3 << 34;
        QTest::newRow("50 px at 3") << 50 << 3 << 17;
        QTest::newRow("whole cells") << 120 << 5 << 24;
        QTest::newRow("one pixel more") << 121 << 5 << 25;
        QTest::newRow("one pixel") << 1 << 4 << 1;
        QTest::newRow("empty") << 0 << 2 << 0;
    }

    void visibleCount()
    {
        QFETCH(int, pixels);
        QFETCH(int, scale);
        QFETCH(int, cells);
        QCOMPARE(RadarImage::visibleCount(pixels, scale), cells);
    }

    void rebuildAtScale()
    {
        RadarImage radar(m_facet.get(), 0);
        radar.setScale(3);
        const qint64 before = radar.cellsComputed();
        radar.rebuild(QSize(100, 50));
        // 100 x 50 px at scale 3 gives 34 x 17 cells, drawn as 102 x 51 px.
        QCOMPARE(radar.image().size(), QSize(102, 51));
        QCOMPARE(radar.image().format(), QImage::Format_ARGB32_Premultiplied);
        // Each visible cell is computed once: 34 * 17 = 578.
        QCOMPARE(radar.cellsComputed() - before, qint64(34 * 17));
        verifyImage(radar, QSize(100, 50));
    }

    void shift_data()
    {
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<qint64>("computed");
        // The view is 40 x 30 pixels.
        QTest::addColumn<bool>("rebuilds");
        QTest::newRow("right by 5") << true << 1 << 10 << 15 << qint64(5 * 30) << false;
        QTest::newRow("left by 5") << true << 1 << 15 << 10 << qint64(5 * 30) << false;
        // A move by the full 40 columns keeps no column, so everything is rebuilt: 40 * 30 cells.
        QTest::newRow("right by the width") << true << 1 << 10 << 50 << qint64(40 * 30) << true;
        // A move of 39 keeps one column, so it counts as a shift and computes 39 columns of 30
        // rows.
        QTest::newRow("left by 39") << true << 1 << 50 << 11 << qint64(39 * 30) << false;
        // At scale 4, the 30 px height holds 8 rows (7.5 rounded up), so 3 new columns cost 3 * 8
        // = 24 cells.
        QTest::newRow("right by 3 at scale 4") << true << 4 << 20 << 23 << qint64(3 * 8) << false;
        QTest::newRow("down by 5") << false << 1 << 10 << 15 << qint64(40 * 5) << false;
        // At scale 2 the view holds 20 columns, so 7 new rows cost 20 * 7 = 140 cells.
        QTest::newRow("up by 7 at scale 2") << false << 2 << 30 << 23 << qint64(20 * 7) << false;
        QTest::newRow("down by the height") << false << 1 << 0 << 30 << qint64(40 * 30) << true;
        QTest::newRow("no move") << false << 1 << 10 << 10 << qint64(0) << false;
    }

    void shift()
    {
        QFETCH(bool, horizontal);
        QFETCH(int, scale);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(qint64, computed);
        QFETCH(bool, rebuilds);
        const QSize widget(40, 30);
        RadarImage radar(m_facet.get(), 0);
        radar.setScale(scale);
        // The first resize builds the view, and the first shift then moves the corner to `from`,
        // so only the second shift is measured.
        radar.resize(widget);
        if (horizontal)
            radar.shiftHorizontal(from, widget);
        else
            radar.shiftVertical(from, widget);
        // The prediction is asked before the shift and must agree with what the shift then does.
        QCOMPARE(horizontal ? radar.shiftRebuildsHorizontally(to) : radar.shiftRebuildsVertically(to), rebuilds);
        const qint64 before = radar.cellsComputed();
        if (horizontal)
            radar.shiftHorizontal(to, widget);
        else
            radar.shiftVertical(to, widget);
        QCOMPARE(radar.cellsComputed() - before, computed);
        QCOMPARE(horizontal ? radar.left() : radar.top(), to);
        verifyImage(radar, widget);
    }

    void resize_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::addColumn<qint64>("computed");
        QTest::newRow("wider by 10") << 1 << QSize(50, 40) << QSize(60, 40) << qint64(10 * 40);
        QTest::newRow("taller by 10") << 1 << QSize(50, 40) << QSize(50, 50) << qint64(50 * 10);
        QTest::newRow("both") << 1 << QSize(50, 40) << QSize(60, 45) << qint64(10 * 40 + 60 * 5);
        QTest::newRow("smaller") << 1 << QSize(50, 40) << QSize(30, 20) << qint64(0);
        // The dropped rows cost nothing; the 20 new columns are computed only for the 30 rows that
        // remain: 600 cells.
        QTest::newRow("wider, lower") << 1 << QSize(50, 40) << QSize(70, 30) << qint64(20 * 30);
        // At scale 3, 30 px hold 10 columns and 31 px hold 11, so the new, partly visible column
        // costs its 10 cells.
        QTest::newRow("partly visible cell at 3") << 3 << QSize(30, 30) << QSize(31, 30) << qint64(10);
    }

    void resize()
    {
        QFETCH(int, scale);
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        QFETCH(qint64, computed);
        RadarImage radar(m_facet.get(), 0);
        radar.setScale(scale);
        radar.resize(from);
        // The corner is moved to (7, 9) first, so kept pixels must be placed relative to an origin
        // other than (0, 0).
        radar.shiftHorizontal(7, from);
        radar.shiftVertical(9, from);
        // Once a view exists, a resize reuses what it can and never rebuilds everything.
        QVERIFY(!radar.resizeRebuilds(to));
        const qint64 before = radar.cellsComputed();
        radar.resize(to);
        QCOMPARE(radar.cellsComputed() - before, computed);
        verifyImage(radar, to);
    }

    void firstResizeBuildsTheView()
    {
        RadarImage radar(m_facet.get(), 0);
        QVERIFY(radar.image().isNull());
        // A view of zero width has nothing to build, so it does not count as a rebuild.
        QVERIFY(!radar.resizeRebuilds(QSize(0, 15)));
        // With no image yet, the first non-empty resize and any shift must build everything.
        QVERIFY(radar.resizeRebuilds(QSize(25, 15)));
        QVERIFY(radar.shiftRebuildsHorizontally(3));
        radar.resize(QSize(25, 15));
        QCOMPARE(radar.cellsComputed(), qint64(25 * 15));
        verifyImage(radar, QSize(25, 15));
    }

    void moveToComputesNothing()
    {
        const QSize widget(25, 15);
        RadarImage radar(m_facet.get(), 0);
        radar.resize(widget);
        const qint64 before = radar.cellsComputed();
        // moveTo only sets the corner and drops the image, without computing any cell.
        radar.moveTo(40, 700);
        QCOMPARE(radar.cellsComputed(), before);
        QVERIFY(radar.image().isNull());
        QCOMPARE(QPoint(radar.left(), radar.top()), QPoint(40, 700));
        // Nothing of the old corner's pixels may be moved into the new view.
        QVERIFY(radar.resizeRebuilds(widget));
        radar.rebuild(widget);
        QCOMPARE(radar.cellsComputed() - before, qint64(25 * 15));
        verifyImage(radar, widget);
    }

    void limits()
    {
        RadarImage radar(m_facet.get(), 0);
        QCOMPARE(radar.facetWidth(), 160);
        QCOMPARE(radar.facetHeight(), 4096);
        radar.setScale(2);
        // At scale 2, 200 x 100 px show 100 columns and 50 rows, so the corner can go up to 160 -
        // 100 = 60 and 4096 - 50 = 4046.
        QCOMPARE(radar.horizontalLimit(QSize(200, 100)), 160 - 100);
        QCOMPARE(radar.verticalLimit(QSize(200, 100)), 4096 - 50);
        // A view wider than the facet stays at its left edge.
        radar.setScale(1);
        // 400 columns exceed the 160-cell width, so the limit clamps to 0 instead of going
        // negative.
        QCOMPARE(radar.horizontalLimit(QSize(400, 100)), 0);
    }

    void cornerFor_data()
    {
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<QPoint>("corner");
        // The corner is the cell minus half the columns and rows: (500 - 50, 300 - 25).
        QTest::newRow("inside") << QPoint(500, 300) << QPoint(450, 275);
        QTest::newRow("near the origin") << QPoint(10, 10) << QPoint(0, 0);
        // 30 - 50 = -20 clamps to 0, while the row is not affected.
        QTest::newRow("near the left edge") << QPoint(30, 300) << QPoint(0, 275);
    }

    void cornerFor()
    {
        QFETCH(QPoint, cell);
        QFETCH(QPoint, corner);
        // Scale 2 in a 200 x 100 pixel view: 100 columns and 50 rows.
        RadarImage radar(m_facet.get(), 0);
        radar.setScale(2);
        QCOMPARE(radar.cornerFor(cell, QSize(200, 100)), corner);
        // Choosing a corner computes no cell.
        QCOMPARE(radar.cellsComputed(), qint64(0));
    }

    void cellUnderPixel()
    {
        RadarImage radar(m_facet.get(), 0);
        radar.setScale(2);
        radar.resize(QSize(200, 100));
        radar.shiftHorizontal(10, QSize(200, 100));
        // Pixel (5, 7) at scale 2 falls in cell (2, 3) of the view, and the corner at column 10
        // makes it (12, 3).
        QCOMPARE(radar.cellAt(QPoint(5, 7)), QPoint(12, 3));
        // contains accepts columns 0 to 159 and rows 0 to 4095, and nothing outside them.
        QVERIFY(radar.contains(QPoint(159, 4095)));
        QVERIFY(!radar.contains(QPoint(160, 0)));
        QVERIFY(!radar.contains(QPoint(0, 4096)));
        QVERIFY(!radar.contains(QPoint(-1, 0)));
    }

    void scaleIsClamped()
    {
        RadarImage radar(m_facet.get(), 0);
        radar.setScale(9);
        QCOMPARE(radar.scale(), 5);
        radar.setScale(0);
        QCOMPARE(radar.scale(), 1);
    }

    void cellsBeyondTheFacetAreTransparent()
    {
        RadarImage radar(m_facet.get(), 0);
        // The view is 200 columns wide but the facet only 160, so columns 160 to 199 lie outside
        // it.
        radar.resize(QSize(200, 10));
        const QRgb *line = reinterpret_cast<const QRgb *>(radar.image().constScanLine(0));
        QCOMPARE(line[159], m_facet->radarColor(159, 0, 0));
        QCOMPARE(line[160], QRgb(0));
        // Cells outside the facet are left transparent without being computed, so only 160 * 10
        // count.
        QCOMPARE(radar.cellsComputed(), qint64(160 * 10));
    }

    void rebuildShowsReloadedColours()
    {
        RadarImage radar(m_facet.get(), 0);
        radar.resize(QSize(30, 20));
        const QRgb before = reinterpret_cast<const QRgb *>(radar.image().constScanLine(0))[0];

        QTemporaryDir other;
        const QString path = other.filePath(QStringLiteral("radarcol.mul"));
        QVERIFY(writeColors(path, [](int index) { return quint16((index * 911 + 5) & 0x7FFF); }));
        // Reloads the shared table in place, so the facet sees the new colours without being
        // reopened.
        QVERIFY(m_colors.load(path));
        radar.rebuild(QSize(30, 20));
        QVERIFY(reinterpret_cast<const QRgb *>(radar.image().constScanLine(0))[0] != before);
        verifyImage(radar, QSize(30, 20));
        // Restores the first table for the tests that run after this one.
        QVERIFY(m_colors.load(colorPath()));
    }

    void facetWithoutFiles()
    {
        QTemporaryDir empty;
        // The directory holds no file for map 3, so the facet is invalid.
        Facet facet(empty.path(), 3, &m_tileData, &m_colors);
        QVERIFY(!facet.isValid());
        RadarImage radar(&facet, 0);
        radar.resize(QSize(20, 20));
        radar.shiftVertical(5, QSize(20, 20));
        // An invalid facet yields no computed cells, yet the image still takes the widget's size
        // and stays transparent.
        QCOMPARE(radar.cellsComputed(), qint64(0));
        QCOMPARE(radar.image().size(), QSize(20, 20));
        QCOMPARE(radar.image().pixel(3, 3), QRgb(0));
        QCOMPARE(radar.horizontalLimit(QSize(20, 20)), 0);
    }
};

QTEST_GUILESS_MAIN(TestRadarImage)
#include "tst_radarimage.moc"
