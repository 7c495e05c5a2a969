/*
 * Drives a GLWidget built by the Rig helper through paint mode with real mouse, wheel, modifier
 * and drag-and-drop events, then checks the map, the undo stack, the cursor and the paste buffer.
 * Each test builds a small map in the Rig callback and waits for the view to be exposed. It
 * switches the edit layer when needed, then calls startPaint with a PaletteTile built by single or
 * composite. Clicks go through clickCell so the view sees a hover first, and paintedIds reads back
 * the tile ids the preview holds. initMain isolates settings and sets the default GL format before
 * the application object exists.
 */
#include "app/glformat.h"
#include "palette/palettetile.h"
#include "testenvironment.h"
#include "view/undomgr.h"
#include "viewrig.h"

#include "view/mimemgr.h"
#include "view/tilegroup.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

namespace {

// Builds a one-tile palette entry of the given id. The layer defaults to static, so terrain
// entries must pass TileKind::Terrain, or a statics view refuses them.
PaletteTile single(int id, TileKind tileType = TileKind::Static)
{
    PaletteTile e;
    e.kind = PaletteTile::SingleTile;
    e.id = id;
    e.tileType = tileType;
    return e;
}

// Builds a group entry whose kind is one of PaletteTile's group kinds (Random or List here). Its
// own tileType is always static, and the children are stored in the order given.
PaletteTile composite(int kind, const QList<PaletteTile> &children)
{
    PaletteTile e;
    e.kind = kind;
    e.tileType = TileKind::Static;
    e.children = children;
    return e;
}

// Gives cells x 3 to 8 of row y 100 terrain id 3 at altitude 0, so clicks in that row land on
// ground. clickPaintsTerrain relies on id 3 coming back after undo.
void grassRow(MapFileWriter &map)
{
    for (int x = 3; x <= 8; ++x)
        map.setCell(x, 100, 3, 0);
}

// Turns terrain editing off and statics editing on, then calls grab before any input is sent.
void editStatics(Rig &rig)
{
    rig.view.setEditTerrain(false);
    rig.view.setEditStatics(true);
    rig.grab();
}

// Hovers over cell (x, y), coming from a nearby point so that the view sees
// a move even when the pointer was already there, and clicks it.
void clickCell(Rig &rig, int x, int y)
{
    QTest::mouseMove(&rig.view, rig.cellPoint(x, y) + QPoint(2, 1));
    QTest::mouseMove(&rig.view, rig.cellPoint(x, y));
    QTest::mouseClick(&rig.view, Qt::LeftButton, {}, rig.cellPoint(x, y));
}

// Sends one wheel notch; true when the view took it.
bool turnWheel(Rig &rig, int delta)
{
    // Always aims at cell (5, 100). The sign of delta picks the direction, and 120 is one standard
    // notch.
    const QPointF at = rig.cellPoint(5, 100);
    QWheelEvent event(at, rig.view.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers synchronously, so isAccepted already holds what the view's handler
    // decided.
    QCoreApplication::sendEvent(&rig.view, &event);
    return event.isAccepted();
}

// Flattens every cell of the paste buffer into one list of ids, in the buffer's cell order. While
// painting, the buffer holds what the next click places, so a single-tile entry gives a
// one-element list.
QList<int> paintedIds(const GLWidget &view)
{
    QList<int> ids;
    for (const QList<Tile> &cell : view.pasteBuffer().cells()) {
        for (const Tile &t : cell)
            ids.append(t.id);
    }
    return ids;
}

}

class TestGLWidgetPaint : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before creating the application, so settings and the surface format
    // are fixed before any widget exists.
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private slots:
    // Paint mode shows a preview and a pointing-hand cursor. Each click adds one static and one
    // undo step, and painting stays on after a click. stopPaint restores the arrow cursor and
    // plain selection.
    void clickPaintsStaticOneUndoStepEach()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &) { grassRow(map); });
        QVERIFY(rig.exposed());
        editStatics(rig);
        rig.view.startPaint(single(1300));
        QVERIFY(rig.view.isPainting());
        QVERIFY(rig.view.isPreviewShown());
        QCOMPARE(rig.view.cursor().shape(), Qt::PointingHandCursor);

        // First click: one static of id 1300 at (5, 100) and an undo stack of size 1.
        clickCell(rig, 5, 100);
        QCOMPARE(rig.statics(5, 100).size(), 1);
        QCOMPARE(rig.staticAt(5, 100).id, quint16(1300));
        QCOMPARE(rig.view.undoManager()->undoStack().size(), 1);
        QVERIFY(rig.view.isPainting());
        // A click on the same cell paints again.
        clickCell(rig, 5, 100);
        QCOMPARE(rig.statics(5, 100).size(), 2);
        QCOMPARE(rig.view.undoManager()->undoStack().size(), 2);

        // Undo takes back only the second paint, so 2 statics become 1.
        rig.view.undo();
        QCOMPARE(rig.statics(5, 100).size(), 1);
        rig.view.stopPaint();
        QVERIFY(!rig.view.isPainting());
        QVERIFY(!rig.view.isPreviewShown());
        QCOMPARE(rig.view.cursor().shape(), Qt::ArrowCursor);
        // Clicks select again once painting has ended.
        rig.grab();
        // staticPoint aims at the drawn static rather than the bare cell. The count staying at 1
        // shows that this click selected instead of painting.
        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, rig.staticPoint(5, 100));
        QCOMPARE(rig.statics(5, 100).size(), 1);
        QVERIFY(rig.view.selection().contains(rig.staticAt(5, 100)));
    }

    // The view starts in terrain editing here (no editStatics), so a terrain entry is accepted.
    // One click turns id 3 into 4, and undo brings back 3.
    void clickPaintsTerrain()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &) { grassRow(map); });
        QVERIFY(rig.exposed());
        rig.grab();
        rig.view.startPaint(single(4, TileKind::Terrain));
        QVERIFY(rig.view.isPainting());
        clickCell(rig, 6, 100);
        QCOMPARE(rig.terrain(6, 100).id, quint16(4));
        QCOMPARE(rig.view.undoManager()->undoStack().size(), 1);
        rig.view.undo();
        QCOMPARE(rig.terrain(6, 100).id, quint16(3));
    }

    // Ground at (5, 100) is 10 and the entry's offsetZ is 3. A plain or Shift click gives 10 + 3 =
    // 13. noHeight on the top entry, or Ctrl, keeps the static on the ground at 10.
    void paintedAltitude_data()
    {
        QTest::addColumn<bool>("noHeight");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("expected");

        QTest::newRow("over the ground") << false << Qt::KeyboardModifiers() << 13;
        QTest::newRow("noHeight keeps the ground") << true << Qt::KeyboardModifiers() << 10;
        QTest::newRow("shift changes nothing") << false << Qt::KeyboardModifiers(Qt::ShiftModifier) << 13;
        QTest::newRow("ctrl puts it on the ground") << false << Qt::KeyboardModifiers(Qt::ControlModifier) << 10;
    }

    void paintedAltitude()
    {
        QFETCH(bool, noHeight);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, expected);

        Rig rig([](MapFileWriter &map, StaticsWriter &) {
            grassRow(map);
            // Raises only cell (5, 100) to altitude 10; the rest of the row stays at 0.
            map.setCell(5, 100, 3, 10);
        });
        QVERIFY(rig.exposed());
        editStatics(rig);
        PaletteTile entry = single(1300);
        entry.offsetZ = 3;
        // The entry that painting started with decides, not the chosen item.
        entry.noHeight = !noHeight;
        // The Random group has this one child, so the placed tile is always entry. Its noHeight is
        // the opposite of the group's, so the expected values show that the group's flag is the
        // one applied.
        PaletteTile top = composite(PaletteTile::Random, {entry});
        top.noHeight = noHeight;
        rig.view.startPaint(top);
        // Passes the ground altitude 10 so the point lies on the raised cell.
        const QPoint at = rig.cellPoint(5, 100, 10);
        QTest::mouseMove(&rig.view, at + QPoint(2, 1));
        QTest::mouseMove(&rig.view, at);
        // The modifier state is handed to the view directly as well as carried on the click event.
        rig.view.setModifiers(modifiers);
        QTest::mouseClick(&rig.view, Qt::LeftButton, modifiers, at);
        QCOMPARE(rig.statics(5, 100).size(), 1);
        QCOMPARE(int(rig.staticAt(5, 100).z), expected);
    }

    // A key press or release repaints the view only when the modifiers move
    // a preview.
    void modifiersRepaintOnlyAPreview()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &) { grassRow(map); });
        QVERIFY(rig.exposed());
        editStatics(rig);
        // Counts swapped frames as the measure of repaints.
        QSignalSpy frames(&rig.view, &QOpenGLWidget::frameSwapped);
        // Waits 100 ms for earlier repaints to settle, clears the count, changes the modifiers,
        // and counts the frames drawn in the next 200 ms.
        const auto framesAfter = [&](Qt::KeyboardModifiers modifiers) {
            QTest::qWait(100);
            frames.clear();
            rig.view.setModifiers(modifiers);
            QTest::qWait(200);
            return frames.count();
        };
        // Without painting there is no preview, so pressing and releasing Shift draws nothing.
        QCOMPARE(framesAfter(Qt::ShiftModifier), 0);
        QCOMPARE(framesAfter(Qt::NoModifier), 0);
        rig.view.startPaint(single(1300));
        QTest::mouseMove(&rig.view, rig.cellPoint(5, 100));
        // With a preview under the pointer, Ctrl changes it and one frame is drawn. Setting Ctrl
        // again changes nothing and draws nothing.
        QCOMPARE(framesAfter(Qt::ControlModifier), 1);
        QCOMPARE(framesAfter(Qt::ControlModifier), 0);
    }

    // In statics editing a terrain entry is refused: startPaint leaves painting off, and the click
    // changes neither terrain id 3 nor the empty undo stack.
    void entryOfTheOtherLayerIsRefused()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &) { grassRow(map); });
        QVERIFY(rig.exposed());
        editStatics(rig);
        rig.view.startPaint(single(4, TileKind::Terrain));
        QVERIFY(!rig.view.isPainting());
        clickCell(rig, 5, 100);
        QCOMPARE(rig.terrain(5, 100).id, quint16(3));
        QVERIFY(rig.view.undoManager()->undoStack().isEmpty());
    }

    // Before each click the buffer holds one child drawn from the three, and the click must place
    // exactly that id. The choice is therefore made before the click and shown in the preview. Six
    // clicks give six undo steps.
    void randomPlacesOneOfItsChildren()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &) { grassRow(map); });
        QVERIFY(rig.exposed());
        editStatics(rig);
        const QList<int> choices{1300, 1301, 1302};
        rig.view.startPaint(composite(PaletteTile::Random,
                                      {single(choices[0]), single(choices[1]), single(choices[2])}));
        for (int x = 3; x <= 8; ++x) {
            const QList<int> next = paintedIds(rig.view);
            QCOMPARE(next.size(), 1);
            QVERIFY(choices.contains(next.first()));
            clickCell(rig, x, 100);
            QCOMPARE(rig.statics(x, 100).size(), 1);
            QCOMPARE(int(rig.staticAt(x, 100).id), next.first());
        }
        QCOMPARE(rig.view.undoManager()->undoStack().size(), 6);
    }

    // A held-button drag over cells 4, 5, 5, 6 paints 4, 5 and 6 once each. The repeated 5 adds
    // nothing, cell 7 is never reached, and there is one undo step per painted cell.
    void dragPaintsEachNewCellOnce()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &) { grassRow(map); });
        QVERIFY(rig.exposed());
        editStatics(rig);
        rig.view.startPaint(single(1300));
        QTest::mouseMove(&rig.view, rig.cellPoint(4, 100));
        QTest::mousePress(&rig.view, Qt::LeftButton, {}, rig.cellPoint(4, 100));
        for (int x : {4, 5, 5, 6}) {
            // Moves are sent by hand with LeftButton in the buttons state, so each move reports
            // the button as still held.
            QMouseEvent move(QEvent::MouseMove, rig.cellPoint(x, 100), rig.view.mapToGlobal(rig.cellPoint(x, 100)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&rig.view, &move);
        }
        QTest::mouseRelease(&rig.view, Qt::LeftButton, {}, rig.cellPoint(6, 100));
        for (int x : {4, 5, 6})
            QCOMPARE(rig.statics(x, 100).size(), 1);
        QVERIFY(rig.statics(7, 100).isEmpty());
        QCOMPARE(rig.view.undoManager()->undoStack().size(), 3);
    }

    // With the altitude check on and a range of -10 to 10, cell (6, 100) at ground 0 is painted.
    // Cell (5, 100), raised to 20, lies outside the range and stays empty, leaving one undo step.
    void clipRangeKeepsCellsOutside()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &) {
            grassRow(map);
            map.setCell(5, 100, 3, 20);
        });
        QVERIFY(rig.exposed());
        editStatics(rig);
        rig.view.setMinAlt(-10);
        rig.view.setMaxAlt(10);
        rig.view.setAltCheck(true);
        rig.grab();
        rig.view.startPaint(single(1300));
        clickCell(rig, 6, 100);
        QCOMPARE(rig.statics(6, 100).size(), 1);
        // Aims at the raised ground at 20, where the clip range refuses the paint.
        QTest::mouseMove(&rig.view, rig.cellPoint(5, 100, 20));
        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, rig.cellPoint(5, 100, 20));
        QVERIFY(rig.statics(5, 100).isEmpty());
        QCOMPARE(rig.view.undoManager()->undoStack().size(), 1);
    }

    // A List entry starts at its first child. A -120 notch steps forward and +120 steps back.
    void wheelStepsAList()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &) { grassRow(map); });
        QVERIFY(rig.exposed());
        editStatics(rig);
        rig.view.startPaint(
            composite(PaletteTile::List, {single(1300), single(1301), single(1302), single(1)}));
        QCOMPARE(paintedIds(rig.view), QList<int>{1300});

        // Towards the user: the next child; a second notch within 250 ms does
        // nothing but is still taken by the view.
        QVERIFY(turnWheel(rig, -120));
        QCOMPARE(paintedIds(rig.view), QList<int>{1301});
        QVERIFY(!turnWheel(rig, -120));
        QCOMPARE(paintedIds(rig.view), QList<int>{1301});

        // Waits past the 250 ms window so the next notch counts again.
        QTest::qWait(300);
        QVERIFY(turnWheel(rig, 120));
        QCOMPARE(paintedIds(rig.view), QList<int>{1300});
        QTest::qWait(300);
        // Stepping back from the first child wraps around to the last one, id 1.
        QVERIFY(turnWheel(rig, 120));
        QCOMPARE(paintedIds(rig.view), QList<int>{1});

        clickCell(rig, 5, 100);
        QCOMPARE(rig.staticAt(5, 100).id, quint16(1));
        // The list position stays after a paint step.
        QCOMPARE(paintedIds(rig.view), QList<int>{1});
    }

    // The wheel stays unaccepted when the view is not painting and when the entry is a single
    // tile, so the event can go on to other handlers. The single tile stays in the buffer.
    void wheelIsPassedOnWhenItHasNothingToStep()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &) { grassRow(map); });
        QVERIFY(rig.exposed());
        editStatics(rig);
        QVERIFY(!turnWheel(rig, -120));
        rig.view.startPaint(single(1300));
        QVERIFY(!turnWheel(rig, -120));
        QCOMPARE(paintedIds(rig.view), QList<int>{1300});
    }

    // A drag of copied statics that enters the view pauses painting. The drop places the dragged
    // static, and then painting resumes with the palette entry back in the buffer.
    void dropWhilePaintingPlacesTheDragThenPaintsOn()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &statics) {
            grassRow(map);
            statics.addStatic(7, 100, 1301, 0);
        });
        QVERIFY(rig.exposed());
        editStatics(rig);
        // The drag payload is the statics group of the selection, encoded through the view's MIME
        // manager before painting begins.
        rig.view.selection().add(rig.staticAt(7, 100));
        std::unique_ptr<QMimeData> data(
            rig.view.mimeManager()->encode(TileKind::Static,
                                           rig.view.selection().group(Selection::Statics, rig.world.facet.get(), 0)));
        rig.view.startPaint(single(1300));

        const QPoint point = rig.cellPoint(4, 100);
        QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(&rig.view, &enter);
        // Entering with statics data is accepted and turns painting off for the length of the
        // drag.
        QVERIFY(enter.isAccepted());
        QVERIFY(!rig.view.isPainting());
        QDragMoveEvent move(point, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(&rig.view, &move);
        QDropEvent drop(point, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(&rig.view, &drop);
        // The drop at (4, 100) places the dragged id 1301 there, not the palette's 1300.
        QCOMPARE(rig.staticAt(4, 100).id, quint16(1301));

        // After the drop, the preview is back to the palette entry, and the next click paints
        // 1300.
        QVERIFY(rig.view.isPainting());
        QVERIFY(rig.view.isPreviewShown());
        QCOMPARE(paintedIds(rig.view), QList<int>{1300});
        clickCell(rig, 5, 100);
        QCOMPARE(rig.statics(5, 100).size(), 1);
        QCOMPARE(rig.staticAt(5, 100).id, quint16(1300));

        // A drag that only passes over the view leaves painting as it was.
        QDragEnterEvent again(point, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(&rig.view, &again);
        // A leave without a drop ends the drag, and painting and the buffer are as they were
        // before it entered.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(&rig.view, &leave);
        QVERIFY(rig.view.isPainting());
        QCOMPARE(paintedIds(rig.view), QList<int>{1300});
    }

    // cancel ends painting and hides the preview but keeps the selection made before painting.
    // Changing the edit layer also ends painting.
    void cancelEndsPaintingButKeepsTheSelection()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &statics) {
            grassRow(map);
            statics.addStatic(7, 100, 1300, 0);
        });
        QVERIFY(rig.exposed());
        editStatics(rig);
        // A plain click before painting selects the static at (7, 100).
        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, rig.staticPoint(7, 100));
        QVERIFY(rig.view.selection().contains(rig.staticAt(7, 100)));
        rig.view.startPaint(single(1301));
        rig.view.cancel();
        QVERIFY(!rig.view.isPainting());
        QVERIFY(!rig.view.isPreviewShown());
        QVERIFY(rig.view.selection().contains(rig.staticAt(7, 100)));
        // Changing the edit layer also ends painting.
        rig.view.startPaint(single(1301));
        rig.view.setEditTerrain(true);
        rig.view.setEditStatics(false);
        QVERIFY(!rig.view.isPainting());
    }
};

QTEST_MAIN(TestGLWidgetPaint)
#include "tst_glwidgetpaint.moc"
