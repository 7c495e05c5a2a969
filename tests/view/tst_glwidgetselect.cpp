/*
 * Checks how GLWidget selects tiles under real mouse input: which static a pixel picks, Ctrl and
 * Shift clicks, the rubber band, right and middle clicks, terrain picks, and what switching the
 * layer or cancel does to the selection. Each test builds a map through the Rig callback, waits
 * for exposure and, for statics, calls editStatics. selectedCells turns the statics selection into
 * sorted points, so results compare regardless of selection order. lastClick holds the anchor that
 * Shift ranges start from, and a middle click sets it without selecting.
 */
#include "app/glformat.h"
#include "testenvironment.h"
#include "viewrig.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Statics 1300 standing in the cells (5, 100), (6, 100), (5, 101), (6, 101)
// and (7, 100).
void fiveStatics(MapFileWriter &, StaticsWriter &statics)
{
    for (const QPoint &c : {QPoint(5, 100), QPoint(6, 100), QPoint(5, 101), QPoint(6, 101),
                            QPoint(7, 100)})
        statics.addStatic(c.x(), c.y(), 1300, 0);
}

// Collects the (x, y) of each selected static, one entry per tile, so two statics in one cell
// appear twice.
QList<QPoint> selectedCells(GLWidget &view)
{
    QList<QPoint> cells;
    const auto tiles = view.selection().tiles(Selection::Statics);
    for (const QList<Tile> &cell : tiles) {
        for (const Tile &t : cell)
            cells.append(QPoint(t.x, t.y));
    }
    // Sorting by x, then y, gives (5, 100), (5, 101), (6, 100) and so on, which is the order the
    // expected lists use.
    std::sort(cells.begin(), cells.end(),
              [](QPoint a, QPoint b) { return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y()); });
    return cells;
}

// Turns terrain editing off and statics editing on, then grabs, as in the paint tests.
void editStatics(Rig &rig)
{
    rig.view.setEditTerrain(false);
    rig.view.setEditStatics(true);
    rig.grab();
}
}

class TestGLWidgetSelect : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private slots:
    // Picking follows drawn pixels: a transparent pixel of the later-drawn pane falls through to
    // the block behind it.
    void transparentPartPicksTheStaticBehind()
    {
        // The pane (z 1) is drawn after the block (z 0) and overlaps it; its
        // left half is transparent.
        Rig rig([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(5, 100, 4, 0);
            statics.addStatic(5, 100, 1300, 0);
            statics.addStatic(5, 100, 1302, 1);
        });
        QVERIFY(rig.exposed());
        editStatics(rig);
        QSignalSpy status(&rig.view, &GLWidget::statusBarText);

        // A point on the pane's transparent left half, where the block shows through.
        const QPoint transparent = Rig::pixel(-5, -25);
        QTest::mouseMove(&rig.view, transparent);
        // Hovering alone already reports the block, id 1300, in the status text.
        QCOMPARE(status.takeLast().at(0).toString(),
                 QStringLiteral("Location: 5,100,0                              Static: 1300 Hue: 0"));
        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, transparent);
        auto selected = rig.view.selection().tiles(Selection::Statics);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.begin()->size(), 1);
        QCOMPARE(selected.begin()->first().id, quint16(1300));

        // Where both are opaque the one drawn later wins.
        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, Rig::pixel(5, -25));
        selected = rig.view.selection().tiles(Selection::Statics);
        QCOMPARE(selected.begin()->size(), 1);
        QCOMPARE(selected.begin()->first().id, quint16(1302));

        // A click where no static is empties the layer.
        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, Rig::pixel(60, 60));
        QVERIFY(rig.view.selection().isEmpty(Selection::Statics));
    }

    // A Ctrl click adds a static, or removes one that is already selected. A plain click replaces
    // the whole statics selection.
    void ctrlClickTogglesOneStatic()
    {
        Rig rig(fiveStatics);
        QVERIFY(rig.exposed());
        editStatics(rig);
        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, rig.staticPoint(5, 100));
        QTest::mouseClick(&rig.view, Qt::LeftButton, Qt::ControlModifier, rig.staticPoint(7, 100));
        QCOMPARE(selectedCells(rig.view), (QList<QPoint>{{5, 100}, {7, 100}}));
        QTest::mouseClick(&rig.view, Qt::LeftButton, Qt::ControlModifier, rig.staticPoint(5, 100));
        QCOMPARE(selectedCells(rig.view), (QList<QPoint>{{7, 100}}));
        // A plain click replaces the selection.
        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, rig.staticPoint(5, 100));
        QCOMPARE(selectedCells(rig.view), (QList<QPoint>{{5, 100}}));
    }

    // A Shift click selects every static in the rectangle between lastClick and the clicked cell.
    // A middle click only moves lastClick, and Ctrl+Shift removes the range instead of adding it.
    void shiftClickAfterMiddleClickSelectsTheCellsBetween()
    {
        Rig rig(fiveStatics);
        QVERIFY(rig.exposed());
        editStatics(rig);
        // A Shift click before any click has no range.
        QTest::mouseClick(&rig.view, Qt::LeftButton, Qt::ShiftModifier, rig.cellPoint(6, 101));
        QVERIFY(rig.view.selection().isEmpty(Selection::Statics));
        // (-1, -1) stands for no anchor yet.
        QCOMPARE(rig.view.lastClick(), QPoint(-1, -1));

        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, rig.staticPoint(7, 100));
        // The middle click at (5, 100) moves the anchor there but keeps the selection at (7, 100).
        QTest::mouseClick(&rig.view, Qt::MiddleButton, {}, rig.cellPoint(5, 100));
        QCOMPARE(rig.view.lastClick(), QPoint(5, 100));
        QCOMPARE(selectedCells(rig.view), (QList<QPoint>{{7, 100}}));

        // The range (5, 100)-(6, 101) adds its four statics to (7, 100), and the clicked cell
        // becomes the new anchor.
        QTest::mouseClick(&rig.view, Qt::LeftButton, Qt::ShiftModifier, rig.cellPoint(6, 101));
        QCOMPARE(selectedCells(rig.view),
                 (QList<QPoint>{{5, 100}, {5, 101}, {6, 100}, {6, 101}, {7, 100}}));
        QCOMPARE(rig.view.lastClick(), QPoint(6, 101));

        // With the anchor at (6, 100), Ctrl+Shift on (6, 101) removes that column's two statics
        // and keeps the rest.
        QTest::mouseClick(&rig.view, Qt::MiddleButton, {}, rig.cellPoint(6, 100));
        QTest::mouseClick(&rig.view, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier,
                          rig.cellPoint(6, 101));
        QCOMPARE(selectedCells(rig.view), (QList<QPoint>{{5, 100}, {5, 101}, {7, 100}}));
    }

    // With the altitude range -5 to 5, a Shift range skips the static at z 20 in (6, 100) and
    // selects only (5, 100).
    void shiftClickSkipsClippedTiles()
    {
        Rig rig([](MapFileWriter &, StaticsWriter &statics) {
            statics.addStatic(5, 100, 1300, 0);
            statics.addStatic(6, 100, 1300, 20);
        });
        QVERIFY(rig.exposed());
        editStatics(rig);
        rig.view.setMinAlt(-5);
        rig.view.setMaxAlt(5);
        rig.view.setAltCheck(true);
        rig.grab();
        QTest::mouseClick(&rig.view, Qt::MiddleButton, {}, rig.cellPoint(5, 100));
        QTest::mouseClick(&rig.view, Qt::LeftButton, Qt::ShiftModifier, rig.cellPoint(6, 100));
        QCOMPARE(selectedCells(rig.view), (QList<QPoint>{{5, 100}}));
    }

    // Starting with (5, 100) selected, the band covers (6, 100) and (7, 100). Alone it replaces
    // the selection; with Ctrl it adds to it.
    void rubberBand_data()
    {
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QList<QPoint>>("selected");
        QTest::newRow("replaces") << false << QList<QPoint>{{6, 100}, {7, 100}};
        QTest::newRow("with ctrl adds") << true << QList<QPoint>{{5, 100}, {6, 100}, {7, 100}};
    }

    void rubberBand()
    {
        QFETCH(bool, ctrl);
        QFETCH(QList<QPoint>, selected);
        Rig rig(fiveStatics);
        QVERIFY(rig.exposed());
        editStatics(rig);
        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, rig.staticPoint(5, 100));

        // From above (6, 100)'s static to below (7, 100)'s, clear of the
        // statics of column x = 0.
        const Qt::KeyboardModifiers modifiers = ctrl ? Qt::ControlModifier : Qt::NoModifier;
        // A press and two moves grow the band, and the grab after them captures it while the
        // button is still down.
        QTest::mousePress(&rig.view, Qt::LeftButton, modifiers, Rig::pixel(12, -30));
        QTest::mouseMove(&rig.view, Rig::pixel(40, -60));
        QTest::mouseMove(&rig.view, Rig::pixel(60, -95));
        rig.grab();
        // The band is drawn (dashed) while the button is held.
        int black = 0;
        // Counts black pixels in a 3-pixel strip along the band's left edge at x 12, which is 56
        // rows by 3 = 168 pixels. More than 10 must be black, which leaves room for the gaps
        // between dashes.
        for (int wy = -90; wy <= -35; ++wy) {
            for (int wx = 11; wx <= 13; ++wx)
                black += rig.at(wx, wy) == 0 ? 1 : 0;
        }
        QVERIFY(black > 10);
        QTest::mouseRelease(&rig.view, Qt::LeftButton, modifiers, Rig::pixel(60, -95));
        QCOMPARE(selectedCells(rig.view), selected);

        // A band that hits nothing changes nothing.
        QTest::mousePress(&rig.view, Qt::LeftButton, {}, Rig::pixel(60, 80));
        QTest::mouseMove(&rig.view, Rig::pixel(75, 90));
        QTest::mouseMove(&rig.view, Rig::pixel(90, 95));
        QTest::mouseRelease(&rig.view, Qt::LeftButton, {}, Rig::pixel(90, 95));
        QCOMPARE(selectedCells(rig.view), selected);
    }

    // A right click recentres the view on the clicked cell, leaving lastClick and the selection as
    // the left click set them.
    void rightClickCentresWithoutChangingTheLastClick()
    {
        Rig rig(fiveStatics);
        QVERIFY(rig.exposed());
        editStatics(rig);
        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, rig.staticPoint(5, 100));
        QCOMPARE(rig.view.lastClick(), QPoint(5, 100));
        QTest::mouseClick(&rig.view, Qt::RightButton, {}, rig.cellPoint(7, 100));
        QCOMPARE(rig.view.position(), QPoint(7, 100));
        QCOMPARE(rig.view.lastClick(), QPoint(5, 100));
        QCOMPARE(selectedCells(rig.view), (QList<QPoint>{{5, 100}}));
    }

    // Without editStatics the view edits terrain, so a click on the static selects the ground tile
    // at (5, 100) and no static.
    void terrainClickSelectsTheCell()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(5, 100, 4, 2);
            statics.addStatic(5, 100, 1300, 2);
        });
        QVERIFY(rig.exposed());
        rig.grab();
        // Terrain editing picks the terrain even under a static.
        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, rig.staticPoint(5, 100, 2));
        QVERIFY(rig.view.selection().isEmpty(Selection::Statics));
        const auto terrain = rig.view.selection().tiles(Selection::Terrain);
        QCOMPARE(terrain.size(), 1);
        QCOMPARE(terrain.begin()->first(), rig.terrain(5, 100));
    }

    // Whichever layer editing is switched to, both the terrain and the statics selections are
    // emptied.
    void switchingTheEditLayerEmptiesBoth()
    {
        Rig rig(fiveStatics);
        QVERIFY(rig.exposed());
        rig.view.selection().add(rig.terrain(5, 100));
        rig.view.selection().add(rig.staticAt(5, 100));
        rig.view.setEditStatics(true);
        QVERIFY(rig.view.selection().isEmpty(Selection::Both));

        rig.view.selection().add(rig.terrain(5, 100));
        rig.view.selection().add(rig.staticAt(5, 100));
        rig.view.setEditTerrain(true);
        QVERIFY(rig.view.selection().isEmpty(Selection::Both));
    }

    // cancel empties only the layer being edited (terrain by default here) and keeps the statics
    // selection.
    void cancelEmptiesOnlyTheEditLayer()
    {
        Rig rig(fiveStatics);
        QVERIFY(rig.exposed());
        rig.view.selection().add(rig.terrain(5, 100));
        rig.view.selection().add(rig.staticAt(5, 100));
        rig.view.cancel();
        QVERIFY(rig.view.selection().isEmpty(Selection::Terrain));
        QVERIFY(!rig.view.selection().isEmpty(Selection::Statics));
    }
};

QTEST_MAIN(TestGLWidgetSelect)
#include "tst_glwidgetselect.moc"
