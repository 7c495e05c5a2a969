/*
 * Tests GLWidget's drawing by building a tiny world through Rig, painting it and comparing
 * framebuffer pixels with the flat colours ViewWorld assigns to each tile, texture map, static and
 * hue. Each slot passes Rig a lambda that writes map cells and statics, waits for the view to be
 * exposed, grabs a frame, and reads pixels with rig.at, whose offsets are taken from the view's
 * middle with y growing upward. Some slots change view settings between grabs to test terrain,
 * statics, grid, clip range, flat mode, rubber band, status text, view extents, queried settings
 * and texture sharing.
 */
#include "app/glformat.h"
#include "testenvironment.h"
#include "viewrig.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Drops the alpha byte so expected colours compare equal to grabbed pixels, which are also masked
// to their RGB part.
QRgb rgb(quint16 color)
{
    return ViewWorld::rgb(color) & 0xFFFFFF;
}
// Colour that shows wherever nothing is drawn, kept without alpha to match masked pixels.
const QRgb Background = 0xC0C0C0;
}

class TestGLWidget : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN runs this before the application object exists, so isolated settings and the
    // default GL format are in place before any widget is created.
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private slots:
    void flatLandCellAtItsScreenPosition()
    {
        // Only the centre cell (5, 100) exists, as land 4 at altitude 0, so it is drawn flat.
        Rig rig([](MapFileWriter &map, StaticsWriter &) { map.setCell(5, 100, 4, 0); });
        QVERIFY(rig.exposed());
        rig.grab();
        // The diamond of the centre cell: top vertex at (0, 0), 44 wide and tall.
        QCOMPARE(rig.at(0, -22), rgb(ViewWorld::Land4Color));
        // At y -22 the diamond is 44 wide, so x ±20 lies 2 pixels inside its left and right
        // corners.
        QCOMPARE(rig.at(-20, -22), rgb(ViewWorld::Land4Color));
        QCOMPARE(rig.at(20, -22), rgb(ViewWorld::Land4Color));
        // Points 2 and 1 pixels inside the top and bottom vertices.
        QCOMPARE(rig.at(0, -2), rgb(ViewWorld::Land4Color));
        QCOMPARE(rig.at(0, -43), rgb(ViewWorld::Land4Color));
        // Outside the diamond the transparent corners of the texture show the
        // background.
        QCOMPARE(rig.at(0, 5), Background);
        // At y -3 the diamond is only 3 pixels either side of x 0, so x -18 lies outside it.
        QCOMPARE(rig.at(-18, -3), Background);
        // Beyond the right corner at x 22.
        QCOMPARE(rig.at(30, -22), Background);
    }

    void raisedCellMovesUp()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &) {
            // All four corners of the centre cell are raised, so it stays flat but moves up 4
            // pixels per unit: z 10 lifts its top vertex from 0 to 40 and its bottom vertex to -4.
            map.setCell(5, 100, 4, 10);
            map.setCell(6, 100, 4, 10);
            map.setCell(5, 101, 4, 10);
            map.setCell(6, 101, 4, 10);
        });
        QVERIFY(rig.exposed());
        rig.grab();
        // Just below the raised top vertex at 40, while y 42 lies above it.
        QCOMPARE(rig.at(0, 38), rgb(ViewWorld::Land4Color));
        QCOMPARE(rig.at(0, 42), Background);
    }

    void slopedCellWithTextureMapIsStretched()
    {
        // Land 3 has texture map 5; its east neighbour 5 steps higher slopes it.
        Rig rig([](MapFileWriter &map, StaticsWriter &) {
            map.setCell(5, 100, 3, 0);
            // The neighbour is 5 units higher: 5 × 4 = 20 pixels, lifting the right corner from
            // -22 to -2.
            map.setCell(6, 100, 2, 5);
        });
        QVERIFY(rig.exposed());
        rig.grab();
        // A sloped cell is drawn from its texture map, not its land art.
        QCOMPARE(rig.at(-8, -22), rgb(ViewWorld::Texmap5Color));
        // The right corner is lifted to (22, -2): a point above the flat
        // diamond's right edge is covered.
        QCOMPARE(rig.at(14, -6), rgb(ViewWorld::Texmap5Color));

        // Flat mode ignores the slope, so the cell goes back to land 3 art and the lifted area is
        // empty again.
        rig.view.setFlat(true);
        rig.grab();
        QCOMPARE(rig.at(-8, -22), rgb(ViewWorld::Land3Color));
        QCOMPARE(rig.at(14, -6), Background);
    }

    void groundWithoutSeams_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("scaleStep");
        QTest::newRow("even size") << QSize(200, 200) << 0;
        QTest::newRow("odd width") << QSize(201, 200) << 0;
        QTest::newRow("odd height") << QSize(200, 201) << 0;
        QTest::newRow("odd size") << QSize(201, 201) << 0;
        QTest::newRow("scale 0.5, odd size") << QSize(201, 201) << 2;
    }

    void groundWithoutSeams()
    {
        // Ground of land 3 everywhere with a few raised cells: cells next to
        // them are stretched texture maps, the others flat land art. Where
        // flat and stretched cells meet, and where flat diamonds meet at
        // their corners, nothing of the background may show through, also
        // when the widget's middle falls inside a pixel (odd sizes).
        QFETCH(QSize, size);
        // Scale step 2 means scale 0.5, which the data row names.
        QFETCH(int, scaleStep);
        Rig rig([](MapFileWriter &map, StaticsWriter &) {
            for (int x = 0; x < 16; ++x) {
                for (int y = 80; y < 120; ++y)
                    map.setCell(x, y, 3, 0);
            }
            // Each raised cell turns the cells that share its corners into sloped, stretched
            // quads.
            map.setCell(5, 100, 3, 5);
            map.setCell(6, 100, 3, 3);
            map.setCell(3, 98, 3, -4);
            map.setCell(8, 103, 3, 2);
        });
        rig.view.resize(size);
        rig.view.setScale(scaleStep);
        QVERIFY(rig.exposed());
        // Resizing reaches the view geometry only after events are processed, so the check waits
        // for it before grabbing.
        QTRY_COMPARE(rig.view.viewGeometry().width(), size.width());
        QTRY_COMPARE(rig.view.viewGeometry().height(), size.height());
        rig.grab();
        int stretched = 0;
        int flat = 0;
        // 60 world units around the centre lie on the ground.
        const double scale = rig.view.scale();
        // At scale 0.5 the reach is 30 pixels, so the scanned square is 60 pixels wide around the
        // middle.
        const int reach = int(60 * scale);
        // With an odd width such as 201 the middle is 100, and the true centre falls inside a
        // pixel.
        const int middleX = size.width() / 2;
        const int middleY = size.height() / 2;
        for (int py = middleY - reach; py < middleY + reach; ++py) {
            for (int px = middleX - reach; px < middleX + reach; ++px) {
                const QRgb c = rig.image.pixel(px, py) & 0xFFFFFF;
                if (c == Background)
                    QFAIL(qPrintable(QStringLiteral("background at %1,%2").arg(px).arg(py)));
                stretched += c == rgb(ViewWorld::Texmap5Color) ? 1 : 0;
                flat += c == rgb(ViewWorld::Land3Color) ? 1 : 0;
            }
        }
        // Thresholds scale with area: at scale 0.5 each colour needs more than 250 pixels, so both
        // stretched and flat cells are proven to lie in the window.
        QVERIFY(stretched > 1000 * scale * scale);
        QVERIFY(flat > 1000 * scale * scale);
    }

    void staticStandsOnItsCellAfterTheTerrain()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(5, 100, 4, 0);
            // Static 1300 on the centre cell at z 0 with hue 0.
            statics.addStatic(5, 100, 1300, 0, 0);
        });
        QVERIFY(rig.exposed());
        rig.grab();
        // The 20 x 30 image stands centred on the bottom vertex (0, -44).
        QCOMPARE(rig.at(0, -30), rgb(ViewWorld::Static1300Color));
        // Near the bottom-left of the image, which spans x -10..10 and y -44..-14.
        QCOMPARE(rig.at(-9, -43), rgb(ViewWorld::Static1300Color));
        QCOMPARE(rig.at(9, -15), rgb(ViewWorld::Static1300Color));
        // Just above the image's top edge at -14, and in 150 beyond its left edge at -10, the land
        // under it shows.
        QCOMPARE(rig.at(0, -13), rgb(ViewWorld::Land4Color));
        QCOMPARE(rig.at(-12, -30), rgb(ViewWorld::Land4Color));
        // Below the bottom vertex nothing is drawn.
        QCOMPARE(rig.at(0, -46), Background);
    }

    void selectedStaticDrawnInHue53()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(5, 100, 4, 0);
            // The static carries hue 7.
            statics.addStatic(5, 100, 1300, 0, 7);
        });
        QVERIFY(rig.exposed());
        // Edit mode is switched to statics before the static is put into the selection.
        rig.view.setEditStatics(true);
        rig.view.setEditTerrain(false);
        rig.view.selection().add(rig.staticAt(5, 100));
        rig.grab();
        // A selected static is drawn in the hue colour instead of its art.
        QCOMPARE(rig.at(0, -30), rgb(ViewWorld::HueColor));
        QCOMPARE(rig.at(0, -13), rgb(ViewWorld::Land4Color));

        // Unselected it takes its own hue 7 again, all black in this world.
        rig.view.selection().clear(Selection::Both);
        rig.grab();
        QCOMPARE(rig.at(0, -30), QRgb(0));
    }

    void gridLinesInTheGridColour()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &) { map.setCell(5, 100, 4, 0); });
        QVERIFY(rig.exposed());
        // The grid colour is shared by all views, so it is saved and restored after the grab to
        // keep it from leaking into other tests.
        const QColor previous = GLWidget::gridColor();
        GLWidget::setGridColor(QColor(0, 0, 255));
        rig.view.setGrid(true);
        rig.grab();
        GLWidget::setGridColor(previous);

        // Count grid pixels along the upper-left edge of the centre cell and
        // along the same edge of the never-drawn cell north-west of it: the
        // grid outlines every terrain cell, drawn or not.
        auto gridPixelsNear = [&rig](int wx, int wy) {
            // Searching a 3 × 3 neighbourhood tolerates a line falling one pixel off the computed
            // point.
            int count = 0;
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy)
                    count += rig.at(wx + dx, wy + dy) == 0x0000FF ? 1 : 0;
            }
            return count;
        };
        // (-11, -11) is the midpoint of the edge from the top vertex (0, 0) to the left corner
        // (-22, -22).
        QVERIFY(gridPixelsNear(-11, -11) > 0);
        // The same edge shifted 44 up belongs to the north-west neighbour, which has no land
        // drawn.
        QVERIFY(gridPixelsNear(-11, 33) > 0);
        // The grid outlines cells but leaves their inside in land colour.
        QCOMPARE(rig.at(0, -22), rgb(ViewWorld::Land4Color));

        rig.view.setGrid(false);
        rig.grab();
        // With the grid off no grid pixel is left near the edge.
        QCOMPARE(gridPixelsNear(-11, -11), 0);
    }

    void clipRangeAndFlatMode()
    {
        // Centre cell: land 4 at z 10, with static 1300 at z 11. West cell
        // (4, 101) at (-44, 0): never-drawn land 2 at z -1.
        Rig rig([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(5, 100, 4, 10);
            map.setCell(6, 100, 4, 10);
            map.setCell(5, 101, 4, 10);
            map.setCell(6, 101, 4, 10);
            map.setCell(4, 101, 2, -1);
            statics.addStatic(5, 100, 1300, 11);
        });
        QVERIFY(rig.exposed());
        // The flat static point (0, -30) moved up 44 pixels, which is z 11 at 4 pixels per unit.
        const QPoint staticPoint(0, -30 + 44);
        // Inside the raised centre diamond, which spans y -4..40.
        const QPoint terrainPoint(-12, 18);
        // The west cell's diamond moved down 4 for z -1, so it spans y -4..-48 and -26 lies inside
        // it.
        const QPoint westPoint(-44, -26);

        rig.grab();
        QCOMPARE(rig.at(staticPoint.x(), staticPoint.y()), rgb(ViewWorld::Static1300Color));
        QCOMPARE(rig.at(terrainPoint.x(), terrainPoint.y()), rgb(ViewWorld::Land4Color));
        QCOMPARE(rig.at(westPoint.x(), westPoint.y()), Background);

        // Clipping to 0..10 hides the static at z 11, so the land below shows at its point.
        rig.view.setMinAlt(0);
        rig.view.setMaxAlt(10);
        rig.view.setAltCheck(true);
        rig.grab();
        QCOMPARE(rig.at(staticPoint.x(), staticPoint.y()), rgb(ViewWorld::Land4Color));
        QCOMPARE(rig.at(terrainPoint.x(), terrainPoint.y()), rgb(ViewWorld::Land4Color));

        // Flat mode draws the never-drawn land at altitude 0, except where the
        // clip range still hides it.
        rig.view.setFlat(true);
        rig.grab();
        // westPoint plus 4 is -22, where the west cell lies once it is flattened to altitude 0.
        QCOMPARE(rig.at(westPoint.x(), westPoint.y() + 4), Background);
        rig.view.setAltCheck(false);
        rig.grab();
        QCOMPARE(rig.at(westPoint.x(), -22), rgb(ViewWorld::Land2Color));
        // Flattened, the centre cell and its static return to their altitude 0 positions.
        QCOMPARE(rig.at(-15, -22), rgb(ViewWorld::Land4Color));
        QCOMPARE(rig.at(0, -30), rgb(ViewWorld::Static1300Color));

        rig.view.setStatics(false);
        rig.grab();
        QCOMPARE(rig.at(0, -30), rgb(ViewWorld::Land4Color));
        // Turning statics off also leaves no statics picks, and in 251 turning terrain off leaves
        // no terrain picks while cell picks remain.
        QVERIFY(rig.view.staticsPicks().isEmpty());
        rig.view.setTerrain(false);
        rig.grab();
        QCOMPARE(rig.at(0, -22), Background);
        QVERIFY(rig.view.terrainPicks().isEmpty());
        QVERIFY(!rig.view.cellPicks().isEmpty());
    }

    void rubberBandDrawnDashed()
    {
        Rig rig([](MapFileWriter &, StaticsWriter &) {});
        QVERIFY(rig.exposed());
        // Band corners are given in the same offsets as rig.at, so its left edge runs along x -50
        // from y 40 to -60.
        rig.view.setRubberBand(true, -50, 40, 30, -60);
        rig.grab();
        int black = 0;
        int background = 0;
        // Rows -55..35 stay 5 pixels inside the band's top and bottom edges.
        for (int wy = -55; wy <= 35; ++wy) {
            const QRgb left = rig.at(-50, wy);
            black += left == 0 ? 1 : 0;
            background += left == Background ? 1 : 0;
        }
        // A stippled line: dashes with gaps between them.
        QVERIFY(black > 20);
        QVERIFY(background > 20);
        // The band is an outline; its inside stays empty.
        QCOMPARE(rig.at(-10, -10), Background);

        rig.view.setRubberBand(false);
        rig.grab();
        for (int wy = -55; wy <= 35; ++wy)
            QCOMPARE(rig.at(-50, wy), Background);
    }

    void statusTextAfterMoving()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &) { map.setCell(5, 100, 4, 3); });
        QVERIFY(rig.exposed());
        rig.grab();
        // The spy is created after the first grab, so it records only what the moves below emit.
        QSignalSpy status(&rig.view, &GLWidget::statusBarText);

        // Over the centre cell the text names the tile drawn there.
        QCursor::setPos(rig.view.mapToGlobal(QPoint(100, 100 + 10)));
        // The cursor moves through the windowing system, so the test waits until the widget sees
        // it.
        QTRY_COMPARE(rig.view.mapFromGlobal(QCursor::pos()), QPoint(100, 110));
        rig.view.gotoPoint(QPoint(5, 100));
        // The location includes the cell's z of 3, and the tile under the cursor is named.
        QCOMPARE(status.takeLast().at(0).toString(),
                 QStringLiteral("Location: 5,100,3                              Terrain: 4 Hue: 0"));

        // Far from every drawn quad it names the new centre.
        QCursor::setPos(rig.view.mapToGlobal(QPoint(100, 100)) + QPoint(1500, 900));
        QTRY_VERIFY(rig.view.mapFromGlobal(QCursor::pos()).x() > 1000);
        rig.view.gotoPoint(QPoint(7, 9));
        QCOMPARE(status.takeLast().at(0).toString(), QStringLiteral("Location: 7,9"));
    }

    void viewExtentsOf800x600()
    {
        Rig rig([](MapFileWriter &, StaticsWriter &) {});
        rig.view.resize(800, 600);
        QVERIFY(rig.exposed());
        QTRY_COMPARE(rig.view.viewGeometry().width(), 800);
        // Scale step 2 halves the scale, so the same 800 × 600 pixels hold twice as many columns
        // and rows.
        QCOMPARE(rig.view.viewGeometry().columns(), 29);
        QCOMPARE(rig.view.viewGeometry().rows(), 79);
        rig.view.setScale(2);
        QCOMPARE(rig.view.viewGeometry().columns(), 58);
        QCOMPARE(rig.view.viewGeometry().rows(), 158);
    }

    void scaleAndQuery()
    {
        Rig rig([](MapFileWriter &, StaticsWriter &) {});
        QSignalSpy scale(&rig.view, &GLWidget::myScale);
        QSignalSpy grid(&rig.view, &GLWidget::myGrid);
        QSignalSpy lower(&rig.view, &GLWidget::lowerAlt);
        QSignalSpy higher(&rig.view, &GLWidget::higherAlt);
        QSignalSpy editTerrain(&rig.view, &GLWidget::editTerrain);

        rig.view.setScale(3);
        // Step 3 gives scale 0.25, while step 7 in 327 gives 1.0 and query then reports step 0.
        QCOMPARE(rig.view.scale(), 0.25);
        rig.view.query();
        QCOMPARE(scale.takeFirst().at(0).toInt(), 3);
        rig.view.setScale(7);
        QCOMPARE(rig.view.scale(), 1.0);
        rig.view.setGrid(true);
        rig.view.query();
        QCOMPARE(scale.takeFirst().at(0).toInt(), 0);
        QCOMPARE(grid.takeLast().at(0).toBool(), true);
        // With nothing changed, query reports the altitude range -128..127 and terrain editing on.
        QCOMPARE(lower.takeFirst().at(0).toInt(), -128);
        QCOMPARE(higher.takeFirst().at(0).toInt(), 127);
        QCOMPARE(editTerrain.takeFirst().at(0).toBool(), true);
    }

    void moreThanOneViewShareTextures()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &) { map.setCell(5, 100, 4, 0); });
        QVERIFY(rig.exposed());
        rig.grab();
        const int made = rig.textures.textureCount();
        QVERIFY(made > 0);

        // The second view takes the same texture manager as the rig's view.
        GLWidget second(&rig.world.art, &rig.world.tileData, rig.world.facet.get(), 0,
                        &rig.textures);
        second.resize(200, 200);
        second.gotoPoint(QPoint(5, 100));
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        const QImage image = second.grabFramebuffer();
        // Pixel (100, 122) of a 200 × 200 view is rig.at(0, -22), inside the centre diamond.
        QCOMPARE(image.pixel(100, 122) & 0xFFFFFF, rgb(ViewWorld::Land4Color));
        // The second view reuses the textures the first one made, so the count does not grow.
        QCOMPARE(rig.textures.textureCount(), made);

        // After a cleanup outside any paint the views make new textures.
        rig.textures.cleanup();
        QCOMPARE(rig.textures.textureCount(), 0);
        rig.grab();
        QCOMPARE(rig.at(0, -22), rgb(ViewWorld::Land4Color));
        QCOMPARE(rig.textures.textureCount(), made);
    }
};

// Creates the application, calls initMain first and runs every private slot.
QTEST_MAIN(TestGLWidget)
#include "tst_glwidget.moc"
