/*
 * Drives ViewInteraction, the state machine behind a view's mouse, wheel, drag and edit modes,
 * through a host that writes each request down as text. Each test then checks the mode the
 * interaction ends in and the requests it made. A Rig ties a real ViewGeometry and the
 * RecordingHost to one interaction and turns widget pixels into Input values, so the tests press,
 * move, drag and release in pixels. paste, startPaint, dragEnter, cancel and changeLayer move the
 * view between Idle, RubberBand, Pasting, Painting and DragPreview. dragEnd gives back what a drag
 * passing over the view interrupted, unless something in between ended it.
 */
#include "testenvironment.h"
#include "view/viewgeometry.h"
#include "view/viewinteraction.h"

#include <QSet>
#include <QtTest>

#include <functional>

using Mode = ViewInteraction::Mode;
using Input = ViewInteraction::Input;

namespace {

// Cells print as "x,y", the form the expected call lists use.
QString cellText(QPoint p)
{
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

// A selection request made with Control held gets a trailing " ctrl".
QString withCtrl(const QString &call, bool ctrl)
{
    return ctrl ? call + QStringLiteral(" ctrl") : call;
}

// A view whose cells are 10 x 10 pixel squares from the widget's top left
// corner; it writes down every edit the interaction asks of it.
class RecordingHost : public ViewInteraction::Host
{
public:
    // Negative pixels give (-1, -1), which paintable rejects through its negative x.
    QPoint cellAt(QPoint point) const override
    {
        if (point.x() < 0 || point.y() < 0)
            return {-1, -1};
        // Integer division makes each cell 10 pixels square, so (35, 45) is cell (3, 4).
        return {point.x() / 10, point.y() / 10};
    }
    bool selectedAt(QPoint point) const override { return selected.contains(cellAt(point)); }
    bool paintable(QPoint cell) const override { return cell.x() >= 0 && !unpaintable.contains(cell); }
    // In the tests below, a 2-pixel move from a press starts nothing and a 4-pixel move starts a
    // drag.
    int dragDistance() const override { return 4; }

    void modeChanged() override { ++modeChanges; }
    void redraw() override { ++redraws; }
    // duringDrag lets a test act while startDrag is still running, as a drag's own event loop
    // would.
    void startDrag() override
    {
        calls.append(QStringLiteral("startDrag"));
        if (duringDrag)
            duringDrag();
    }
    void placePaste() override { calls.append(QStringLiteral("placePaste")); }
    void preparePaint() override { calls.append(QStringLiteral("preparePaint")); }
    // The step records the interaction's hover cell at that moment, so the lists show where each
    // paint landed.
    void paintStep() override { calls.append(QStringLiteral("paintStep ") + cellText(hoverCell())); }
    void selectAt(QPoint point, bool ctrl) override
    {
        calls.append(withCtrl(QStringLiteral("selectAt ") + cellText(cellAt(point)), ctrl));
    }
    void selectRange(QPoint from, QPoint to, bool ctrl) override
    {
        calls.append(withCtrl(QStringLiteral("selectRange ") + cellText(from) + QLatin1Char(' ') + cellText(to), ctrl));
    }
    void selectRect(const ViewInteraction::RubberBand &band, bool ctrl) override
    {
        calls.append(withCtrl(
            QStringLiteral("selectRect %1,%2,%3,%4").arg(band.x1).arg(band.y1).arg(band.x2).arg(band.y2), ctrl));
    }
    void clearSelection() override { calls.append(QStringLiteral("clearSelection")); }
    void centreOn(QPoint cell) override { calls.append(QStringLiteral("centreOn ") + cellText(cell)); }

    // Set by Rig to read the interaction's hover cell, which the host cannot reach on its own.
    std::function<QPoint()> hoverCell;
    std::function<void()> duringDrag;
    QSet<QPoint> selected;
    QSet<QPoint> unpaintable;
    QStringList calls;
    int modeChanges = 0;
    int redraws = 0;
};

// The interaction of a 200 x 200 view at scale 1.0: world point (wx, wy) lies
// at widget pixel (100 + wx, 100 - wy).
class Rig
{
public:
    // interaction is declared after view and host, so both exist when it receives their addresses.
    // The lambda captures this, so the Rig must stay where it was built.
    Rig()
        : interaction(&view, &host)
    {
        view.setSize(200, 200);
        host.hoverCell = [this] { return interaction.hoverCell(); };
    }

    // buttons are the ones held during the event, and button is the one whose state changed; the
    // cell comes from the host, as the widget would supply it.
    Input at(QPoint point, Qt::MouseButtons buttons = Qt::NoButton, Qt::MouseButton button = Qt::NoButton,
             Qt::KeyboardModifiers modifiers = {}) const
    {
        return {point, host.cellAt(point), modifiers, buttons, button};
    }
    // A press reports its button both as held and as the one that changed.
    void press(QPoint point, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        interaction.press(at(point, button, button, modifiers));
    }
    // At a release no button is held any more; only the released one is named.
    void release(QPoint point, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        interaction.release(at(point, Qt::NoButton, button, modifiers));
    }
    // The move first puts the hover cell under the click, so paint steps and selections see the
    // clicked cell.
    void click(QPoint point, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        interaction.move(at(point, Qt::NoButton, Qt::NoButton, modifiers));
        press(point, button, modifiers);
        release(point, button, modifiers);
    }
    // A move with the left button held is how both a drag and a paint stroke are fed.
    void drag(QPoint point) { interaction.move(at(point, Qt::LeftButton)); }

    ViewGeometry view;
    RecordingHost host;
    ViewInteraction interaction;
};

// The modes that Escape and a change of edit layer meet, and how the view
// gets there.
enum class Start { Idle, RubberBand, Pasting, Painting, DragPreview, DragOverPainting, EscapedDragOverPainting };

// Each case reaches its start mode through the calls a user would make. The rubber band comes from
// a 40-pixel drag starting at cell (2, 2), which the host does not count as selected.
void enter(Rig &rig, Start start)
{
    switch (start) {
    case Start::Idle:
        break;
    case Start::RubberBand:
        rig.press({20, 20});
        rig.drag({60, 50});
        break;
    case Start::Pasting:
        rig.interaction.paste();
        break;
    case Start::Painting:
        rig.interaction.startPaint();
        break;
    case Start::DragPreview:
        rig.interaction.dragEnter({3, 4});
        break;
    case Start::DragOverPainting:
        rig.interaction.startPaint();
        rig.interaction.dragEnter({3, 4});
        break;
    // The first Escape ends the preview, yet painting still comes back at dragEnd unless a layer
    // change follows.
    case Start::EscapedDragOverPainting:
        rig.interaction.startPaint();
        rig.interaction.dragEnter({3, 4});
        rig.interaction.cancel();
        break;
    }
}

}

// Start and Mode must be metatypes to serve as QTest data columns.
Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(ViewInteraction::Mode)

class TestViewInteraction : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    // Escape and a change of edit layer in every mode: what ends, what the
    // view is asked to do, whether a left click then selects, and what a
    // drag still over the view leaves behind when it ends.
    void endingEveryMode_data()
    {
        QTest::addColumn<Start>("start");
        QTest::addColumn<bool>("layerChange");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<Mode>("modeAfterDrag");

        // Ending a paste, a paint or a preview asks nothing of the host; in Idle or a rubber band,
        // the same key clears the selection instead.
        const QStringList none;
        const QStringList clears{QStringLiteral("clearSelection")};
        for (const bool layer : {false, true}) {
            const char *command = layer ? "layer change" : "Escape";
            QTest::addRow("%s when idle", command) << Start::Idle << layer << Mode::Idle << clears << Mode::Idle;
            // The rectangle stays until the release.
            QTest::addRow("%s in a rubber band", command)
                << Start::RubberBand << layer << Mode::RubberBand << clears << Mode::RubberBand;
            QTest::addRow("%s while pasting", command) << Start::Pasting << layer << Mode::Idle << none << Mode::Idle;
            QTest::addRow("%s while painting", command) << Start::Painting << layer << Mode::Idle << none << Mode::Idle;
            QTest::addRow("%s in a drag preview", command)
                << Start::DragPreview << layer << Mode::Idle << none << Mode::Idle;
            // Painting of the old layer's tiles does not come back.
            QTest::addRow("%s in a drag over painting", command)
                << Start::DragOverPainting << layer << Mode::Idle << none << (layer ? Mode::Idle : Mode::Painting);
            // The first Escape already left the view Idle, so a second Escape or a layer change
            // only clears the selection, and no mode change is counted.
            QTest::addRow("%s after Escape in a drag over painting", command)
                << Start::EscapedDragOverPainting << layer << Mode::Idle << clears
                << (layer ? Mode::Idle : Mode::Painting);
        }
    }

    void endingEveryMode()
    {
        QFETCH(Start, start);
        QFETCH(bool, layerChange);
        QFETCH(Mode, mode);
        QFETCH(QStringList, calls);
        QFETCH(Mode, modeAfterDrag);

        Rig rig;
        enter(rig, start);
        // before lets the check below expect one modeChanged exactly when the mode really changed.
        const Mode before = rig.interaction.mode();
        rig.host.calls.clear();
        rig.host.modeChanges = 0;
        rig.host.redraws = 0;
        if (layerChange)
            rig.interaction.changeLayer();
        else
            rig.interaction.cancel();
        QCOMPARE(rig.interaction.mode(), mode);
        QCOMPARE(rig.host.calls, calls);
        QCOMPARE(rig.host.modeChanges, before == mode ? 0 : 1);
        // Every ending redraws once, whatever the mode.
        QCOMPARE(rig.host.redraws, 1);
        QCOMPARE(rig.interaction.previewShown(), false);

        rig.host.calls.clear();
        // A dragEnd with no drag passing leaves an idle view alone, while painting interrupted by
        // a drag resumes with preparePaint.
        rig.interaction.dragEnd();
        QCOMPARE(rig.interaction.mode(), modeAfterDrag);
        QCOMPARE(rig.host.calls, modeAfterDrag == Mode::Painting ? QStringList{QStringLiteral("preparePaint")}
                                                                  : QStringList{});
        if (modeAfterDrag != Mode::Idle)
            return;
        // Once it has all ended, a left click selects.
        rig.host.calls.clear();
        rig.click({35, 45});
        QCOMPARE(rig.host.calls, QStringList{QStringLiteral("selectAt 3,4")});
        QCOMPARE(rig.interaction.lastClick(), QPoint(3, 4));
    }

    // Painting, then a paste: the paste ends painting for good, its click
    // places the group once, and the next click selects.
    void paintThenPaste()
    {
        Rig rig;
        rig.interaction.startPaint();
        QCOMPARE(rig.interaction.mode(), Mode::Painting);
        QVERIFY(rig.interaction.previewShown());
        rig.click({55, 55});
        // startPaint already asked for preparePaint; the click then paints the hovered cell (5, 5)
        // once.
        QCOMPARE(rig.host.calls, (QStringList{QStringLiteral("preparePaint"), QStringLiteral("paintStep 5,5")}));

        rig.host.calls.clear();
        rig.interaction.paste();
        QCOMPARE(rig.interaction.mode(), Mode::Pasting);
        QVERIFY(rig.interaction.previewShown());
        // While pasting, the view accepts no paint, startPaint and stopPaint change nothing, no
        // wheel step is handed out, and the host hears none of it.
        QVERIFY(!rig.interaction.acceptsPaint());
        rig.interaction.startPaint();
        rig.interaction.stopPaint();
        QVERIFY(!rig.interaction.takeWheelStep());
        QCOMPARE(rig.interaction.mode(), Mode::Pasting);
        QVERIFY(rig.host.calls.isEmpty());

        // The modifiers at the release decide where the group lands.
        rig.interaction.move(rig.at({75, 55}));
        rig.press({75, 55});
        rig.release({75, 55}, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(rig.host.calls, QStringList{QStringLiteral("placePaste")});
        QCOMPARE(rig.interaction.modifiers(), Qt::ShiftModifier);
        QCOMPARE(rig.interaction.mode(), Mode::Idle);
        QVERIFY(!rig.interaction.previewShown());
        // lastClick is the pressed cell (7, 5), the point a later Shift click would range from.
        QCOMPARE(rig.interaction.lastClick(), QPoint(7, 5));

        rig.host.calls.clear();
        rig.click({95, 55});
        // A drag passing over after the paste does not bring painting back, so the view stays
        // Idle.
        rig.interaction.dragEnter({1, 1});
        rig.interaction.dragEnd();
        QCOMPARE(rig.host.calls, QStringList{QStringLiteral("selectAt 9,5")});
        QCOMPARE(rig.interaction.mode(), Mode::Idle);
    }

    // A drag passing over a painting view shows its own tiles until it
    // leaves or drops, and painting takes up again with tiles of its own;
    // what happens meanwhile decides what comes after.
    void dragOverAPaintingView_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("dropPlaces");
        QTest::addColumn<Mode>("modeAfter");
        QTest::addColumn<QStringList>("callsAfter");

        const QStringList resumes{QStringLiteral("preparePaint")};
        // dropPlaces tells whether a drop would still place the dragged tiles; only a paste in the
        // meantime takes that away.
        QTest::newRow("nothing") << QString() << true << Mode::Painting << resumes;
        QTest::newRow("Escape hides only the preview") << QStringLiteral("cancel") << true << Mode::Painting << resumes;
        QTest::newRow("stop painting") << QStringLiteral("stopPaint") << true << Mode::Idle << QStringList{};
        QTest::newRow("a new entry") << QStringLiteral("startPaint") << true << Mode::Painting << resumes;
        QTest::newRow("a paste takes over") << QStringLiteral("paste") << false << Mode::Pasting << QStringList{};
        QTest::newRow("a layer change") << QStringLiteral("changeLayer") << true << Mode::Idle << QStringList{};
    }

    void dragOverAPaintingView()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, dropPlaces);
        QFETCH(Mode, modeAfter);
        QFETCH(QStringList, callsAfter);

        Rig rig;
        rig.interaction.startPaint();
        rig.host.calls.clear();
        rig.interaction.dragEnter({3, 4});
        // While the preview lasts, the drag's cell sets the hover cell, not the mouse.
        QCOMPARE(rig.interaction.mode(), Mode::DragPreview);
        QVERIFY(rig.interaction.previewShown());
        QCOMPARE(rig.interaction.hoverCell(), QPoint(3, 4));
        // The wheel and the mouse no longer paint.
        QVERIFY(!rig.interaction.takeWheelStep());
        // dragMove moves the hover cell and takes over the drag's modifiers.
        rig.interaction.dragMove({6, 7}, Qt::ControlModifier);
        QCOMPARE(rig.interaction.hoverCell(), QPoint(6, 7));
        QCOMPARE(rig.interaction.modifiers(), Qt::ControlModifier);
        // Presses and moves with the button held paint nothing during the preview.
        rig.press({60, 60});
        rig.drag({90, 90});
        QCOMPARE(rig.interaction.mode(), Mode::DragPreview);
        QVERIFY(rig.host.calls.isEmpty());

        if (meanwhile == QLatin1String("cancel"))
            rig.interaction.cancel();
        else if (meanwhile == QLatin1String("stopPaint"))
            rig.interaction.stopPaint();
        else if (meanwhile == QLatin1String("startPaint"))
            rig.interaction.startPaint();
        else if (meanwhile == QLatin1String("paste"))
            rig.interaction.paste();
        else if (meanwhile == QLatin1String("changeLayer"))
            rig.interaction.changeLayer();
        // None of the calls made in the meantime reaches the host while the preview is up; their
        // effect shows only at dragEnd.
        QVERIFY(rig.host.calls.isEmpty());
        QCOMPARE(rig.interaction.dropPlaces(), dropPlaces);

        rig.interaction.dragEnd();
        QCOMPARE(rig.interaction.mode(), modeAfter);
        QCOMPARE(rig.host.calls, callsAfter);
        // The preview stays up only when a mode that shows one follows.
        QCOMPARE(rig.interaction.previewShown(), modeAfter != Mode::Idle);
        // A second end, as a drop after a leave would be, changes nothing.
        rig.host.calls.clear();
        rig.interaction.dragEnd();
        QCOMPARE(rig.interaction.mode(), modeAfter);
        QVERIFY(rig.host.calls.isEmpty());
    }

    // A drag entering a pasting view ends the paste: its tiles take the
    // buffer, and nothing is pasted once it has passed.
    void dragOverAPastingView()
    {
        Rig rig;
        rig.interaction.paste();
        rig.interaction.dragEnter({3, 4});
        QCOMPARE(rig.interaction.mode(), Mode::DragPreview);
        QVERIFY(rig.interaction.dropPlaces());
        // The drag's tiles would be placed on a drop, but at dragEnd the paste does not come back,
        // unlike painting.
        rig.interaction.dragEnd();
        QCOMPARE(rig.interaction.mode(), Mode::Idle);
        QVERIFY(!rig.interaction.previewShown());
        rig.click({35, 45});
        QCOMPARE(rig.host.calls, QStringList{QStringLiteral("selectAt 3,4")});
    }

    // A stroke places tiles in every new cell it crosses, once, starting
    // where the pointer first moved far enough; the release then places
    // nothing more. A click places at the pressed cell, again and again.
    void paintStrokesAndClicks()
    {
        Rig rig;
        // Cell (8, 5) refuses paint, so the stroke skips it.
        rig.host.unpaintable.insert({8, 5});
        rig.interaction.startPaint();
        rig.host.calls.clear();
        rig.interaction.move(rig.at({52, 55}));
        rig.press({52, 55});
        // The 1- and 3-pixel moves stay under dragDistance. The pressed cell (5, 5) and (6, 5) are
        // each painted once, although the pointer stays in them for several moves. The refused (8,
        // 5) is skipped, and (9, 5) follows.
        for (const QPoint p : {QPoint(53, 55), QPoint(55, 55), QPoint(65, 55), QPoint(67, 55), QPoint(85, 55),
                               QPoint(95, 55)})
            rig.drag(p);
        rig.release({95, 55});
        QCOMPARE(rig.host.calls, (QStringList{QStringLiteral("paintStep 5,5"), QStringLiteral("paintStep 6,5"),
                                              QStringLiteral("paintStep 9,5")}));
        // The release after a stroke still counts as a click for Shift clicks.
        QCOMPARE(rig.interaction.lastClick(), QPoint(5, 5));

        rig.host.calls.clear();
        rig.click({45, 55});
        rig.click({45, 55});
        rig.click({85, 55});
        // Each click paints its cell anew, even the same cell twice; the click on the refused (8,
        // 5) paints nothing, and painting goes on.
        QCOMPARE(rig.host.calls, (QStringList{QStringLiteral("paintStep 4,5"), QStringLiteral("paintStep 4,5")}));
        QCOMPARE(rig.interaction.mode(), Mode::Painting);
        // A stroke without the button held paints nothing.
        rig.host.calls.clear();
        rig.interaction.move(rig.at({25, 25}));
        QVERIFY(rig.host.calls.isEmpty());
    }

    void selectionClicks_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("earlierClick");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QPoint>("lastClick");

        // The earlier click is a middle click at (15, 25), cell (1, 2). It asks nothing of the
        // host but sets lastClick, the point Shift clicks range from.
        const Qt::KeyboardModifiers none;
        const QPoint first(1, 2);
        const QPoint here(3, 4);
        QTest::newRow("click") << Qt::LeftButton << none << false << QStringList{QStringLiteral("selectAt 3,4")}
                               << here;
        QTest::newRow("ctrl click") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << false
                                    << QStringList{QStringLiteral("selectAt 3,4 ctrl")} << here;
        // Without an earlier click, lastClick is (-1, -1) and a Shift click does nothing, leaving
        // it there.
        QTest::newRow("shift click without an earlier click")
            << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << false << QStringList{} << QPoint(-1, -1);
        QTest::newRow("shift click") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << true
                                     << QStringList{QStringLiteral("selectRange 1,2 3,4")} << here;
        QTest::newRow("ctrl shift click")
            << Qt::LeftButton << (Qt::ShiftModifier | Qt::ControlModifier) << true
            << QStringList{QStringLiteral("selectRange 1,2 3,4 ctrl")} << here;
        QTest::newRow("middle click") << Qt::MiddleButton << none << true << QStringList{} << here;
        // A right click centres on its cell. Like the other button below, and unlike the middle
        // click, it leaves lastClick at the earlier click.
        QTest::newRow("right click") << Qt::RightButton << none << true << QStringList{QStringLiteral("centreOn 3,4")}
                                     << first;
        QTest::newRow("other button") << Qt::BackButton << none << true << QStringList{} << first;
    }

    void selectionClicks()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, earlierClick);
        QFETCH(QStringList, calls);
        QFETCH(QPoint, lastClick);

        Rig rig;
        if (earlierClick)
            rig.click({15, 25}, Qt::MiddleButton);
        rig.host.calls.clear();
        rig.click({35, 45}, button, modifiers);
        QCOMPARE(rig.host.calls, calls);
        QCOMPARE(rig.interaction.lastClick(), lastClick);
        QCOMPARE(rig.interaction.mode(), Mode::Idle);
    }

    // A left drag from a selected tile drags the selection; from anywhere
    // else it draws a rubber band that selects at the release.
    void dragsAndRubberBands()
    {
        Rig rig;
        rig.host.selected.insert({2, 2});
        // The drag's own event loop may drop on this view before it returns.
        rig.host.duringDrag = [&rig] {
            rig.interaction.dragEnter({7, 7});
            rig.interaction.dragEnd();
        };
        rig.press({25, 25});
        // 2 pixels across and 1 down stay below dragDistance 4, so nothing starts; 4 pixels across
        // at (29, 25) start the drag.
        rig.drag({27, 26});
        QCOMPARE(rig.interaction.mode(), Mode::Idle);
        rig.drag({29, 25});
        QCOMPARE(rig.host.calls, QStringList{QStringLiteral("startDrag")});
        // startDrag returned with the drop already handled, so the later move and the release add
        // nothing and the view stays Idle.
        rig.drag({60, 60});
        rig.release({60, 60});
        QCOMPARE(rig.interaction.mode(), Mode::Idle);
        QCOMPARE(rig.host.calls, QStringList{QStringLiteral("startDrag")});

        rig.host.calls.clear();
        rig.press({80, 60});
        // The press (80, 60) is world (-20, 40), and (120, 30) is world (20, 70). The band keeps
        // x1 as its left, y1 as its top, x2 as its right and y2 as its bottom, in world units.
        rig.drag({120, 30});
        QCOMPARE(rig.interaction.mode(), Mode::RubberBand);
        QCOMPARE(rig.interaction.rubberBand(), (ViewInteraction::RubberBand{-20, 70, 20, 40}));
        rig.drag({40, 90});
        QCOMPARE(rig.interaction.rubberBand(), (ViewInteraction::RubberBand{-60, 40, -20, 10}));
        // Moves without the button leave it where it is.
        rig.interaction.move(rig.at({10, 10}));
        QCOMPARE(rig.interaction.rubberBand(), (ViewInteraction::RubberBand{-60, 40, -20, 10}));
        rig.release({40, 90}, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(rig.host.calls, QStringList{QStringLiteral("selectRect -60,40,-20,10 ctrl")});
        QCOMPARE(rig.interaction.mode(), Mode::Idle);
        // Neither the band's press nor its release moved lastClick, which still holds (2, 2) from
        // the first press.
        QCOMPARE(rig.interaction.lastClick(), QPoint(2, 2));
    }

    void rubberBandFromOutside()
    {
        Rig rig;
        // showRubberBand takes world corners from outside the mouse handling; from Idle it
        // switches the mode, and hideRubberBand switches it back.
        rig.interaction.showRubberBand({-50, 40, 30, -60});
        QCOMPARE(rig.interaction.mode(), Mode::RubberBand);
        rig.interaction.hideRubberBand();
        QCOMPARE(rig.interaction.mode(), Mode::Idle);
        // A preview keeps the view's mode.
        rig.interaction.paste();
        rig.interaction.showRubberBand({-50, 40, 30, -60});
        rig.interaction.hideRubberBand();
        QCOMPARE(rig.interaction.mode(), Mode::Pasting);
    }

    void wheelStepsWhilePaintingOnlyOnceUntilReset()
    {
        Rig rig;
        QVERIFY(!rig.interaction.takeWheelStep());
        rig.interaction.startPaint();
        // Painting hands out a single wheel step until resetWheel, and the idle view handed out
        // none.
        QVERIFY(rig.interaction.takeWheelStep());
        QVERIFY(!rig.interaction.takeWheelStep());
        rig.interaction.resetWheel();
        QVERIFY(rig.interaction.takeWheelStep());
    }

    void modifiersReportAChange()
    {
        Rig rig;
        // setModifiers returns true only on a change: NoModifier to NoModifier is false, to Shift
        // is true, and Shift again is false.
        QVERIFY(!rig.interaction.setModifiers(Qt::NoModifier));
        QVERIFY(rig.interaction.setModifiers(Qt::ShiftModifier));
        QVERIFY(!rig.interaction.setModifiers(Qt::ShiftModifier));
        // A move off every cell keeps the modifiers and the hover cell.
        rig.interaction.move(rig.at({30, 40}));
        // (-5, -5) has the cell (-1, -1), and its Control is not taken.
        rig.interaction.move(rig.at({-5, -5}, Qt::NoButton, Qt::NoButton, Qt::ControlModifier));
        QCOMPARE(rig.interaction.modifiers(), Qt::NoModifier);
        QCOMPARE(rig.interaction.hoverCell(), QPoint(3, 4));
    }
};

QTEST_GUILESS_MAIN(TestViewInteraction)
#include "tst_viewinteraction.moc"
