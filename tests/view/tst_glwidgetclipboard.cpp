/*
 * Drives a GLWidget through a test rig to check clipboard copy, cut and paste of map tiles, drag
 * and drop within and between views, XML copies and picture capture. Each test builds a small map
 * of terrain cells and statics in a Rig and switches the view to the layer it needs. It then acts
 * through the view's public calls or through synthesized mouse, key and drag events. Afterwards it
 * reads back the map, the selection, the undo stack, recorded messages and emitted signals. The
 * helpers in the anonymous namespace build raw clipboard payloads and replay a whole drag, so each
 * test only states its cells and expectations.
 */
#include "app/glformat.h"
#include "messagerecorder.h"
#include "testenvironment.h"
#include "view/mimemgr.h"
#include "view/tilegroup.h"
#include "view/undomgr.h"
#include "viewrig.h"

#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

namespace {
// Pixel value expected where nothing is drawn; previewFollowsThePointerUntilCancelled compares
// against it to tell whether the paste preview is on screen.
const QRgb Background = 0xC0C0C0;

// Leaves the view editing statics only and grabs a frame after the switch; tests call it before
// selecting statics, since cut, paste and drops act only on the layer being edited.
void editStatics(Rig &rig)
{
    rig.view.setEditTerrain(false);
    rig.view.setEditStatics(true);
    rig.grab();
}

// Moves the pointer to point; a move to where the pointer already is would
// not reach the view.
void hover(Rig &rig, QPoint point)
{
    QTest::mouseMove(&rig.view, point + QPoint(2, 1));
    QTest::mouseMove(&rig.view, point);
}

// One QDataStream string as raw bytes: little-endian byte count, UTF-16LE.
QByteArray str(const QString &text)
{
    // Reserves four zero bytes for the count, which is written in place so the characters can then
    // be appended. For "ab" the result is the count 4 (two characters of two bytes each) followed
    // by 'a', 0, 'b', 0.
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(quint32(text.size() * 2), bytes.data());
    for (const QChar c : text) {
        // Low byte first, then high byte, for each UTF-16 code unit; a character outside the basic
        // plane is two code units and so counts as four bytes in the header.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

QMimeData *rawMime(const QString &type, const QByteArray &bytes)
{
    // The caller owns the returned object: the clipboard takes it over in
    // malformedClipboardPlacesNothing, while dragIsDecodedOncePerDrag holds it in a unique_ptr.
    auto *mime = new QMimeData;
    mime->setData(type, bytes);
    return mime;
}

// Sends a drag entering the view at point, moving there and dropping;
// returns the drop event's accepted action (IgnoreAction when refused).
Qt::DropAction dropAt(QWidget *view, QPoint point, const QMimeData *data, Qt::DropActions actions,
                      Qt::KeyboardModifiers modifiers = {})
{
    // The events are built on the stack and sent synchronously, so the view handles each one
    // before the next is made; all carry the same point, actions, data and modifiers.
    QDragEnterEvent enter(point, actions, data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(view, &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    // Reached only after the view accepted the enter event; a refused enter returns IgnoreAction
    // without any move or drop being sent.
    QDragMoveEvent move(point, actions, data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(view, &move);
    QDropEvent drop(point, actions, data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(view, &drop);
    // An ignored drop reports IgnoreAction whatever action it carries, so callers only need to
    // compare against IgnoreAction.
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}
}

class TestGLWidgetClipboard : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before the application object is created, so isolated settings and the
    // GL format defaults are in place before any view is made.
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private slots:
    // Each row gives the keyboard modifiers held on the placing click, whether fixed height is on,
    // and the altitude expected for each of the two pasted statics.
    void pastePlacesTheCopiedGroup_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("fixHeight");
        QTest::addColumn<int>("firstZ");
        QTest::addColumn<int>("secondZ");

        // Copied on ground 3 at (10, 20, z 5) and (12, 21, z 8); pasted with
        // its corner on (5, 100), ground 10, the second landing on (7, 101),
        // ground 1.
        QTest::newRow("on the ground under the pointer") << 0 << false << 12 << 15;
        // The row above adds each static's height over the copied ground 3 (5 - 3 = 2 and 8 - 3 =
        // 5) to ground 10, giving 12 and 15; with shift the copied altitudes 5 and 8 stay as they
        // are.
        QTest::newRow("shift keeps the copied altitudes") << int(Qt::ShiftModifier) << false << 5 << 8;
        // With control each static lands on the ground of its own target cell, 10 at (5, 100) and
        // 1 at (7, 101); fixed height puts both at 40 whatever the ground.
        QTest::newRow("ctrl puts each on its own ground") << int(Qt::ControlModifier) << false << 10 << 1;
        QTest::newRow("fixed height") << 0 << true << 40 << 40;
    }

    void pastePlacesTheCopiedGroup()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, fixHeight);
        QFETCH(int, firstZ);
        QFETCH(int, secondZ);
        // The second static keeps its offset of (2, 1) from the first, which is why it is expected
        // at (7, 101) when the first lands on (5, 100); its hue 1150 checks that hues survive the
        // round trip.
        Rig rig([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(10, 20, 4, 3);
            map.setCell(5, 100, 4, 10);
            map.setCell(7, 101, 4, 1);
            statics.addStatic(10, 20, 1300, 5);
            statics.addStatic(12, 21, 1301, 8, 1150);
        });
        QVERIFY(rig.exposed());
        editStatics(rig);
        rig.view.selection().add(rig.staticAt(10, 20));
        rig.view.selection().add(rig.staticAt(12, 21));
        rig.view.copy();
        // Fixed height is set after the copy, so only the placement, not the copied data, can
        // account for the altitude of 40.
        if (fixHeight)
            rig.view.setFixHeight(true, 40);

        rig.view.paste();
        // Paste only loads the buffer and waits; nothing is placed until the click below.
        QVERIFY(rig.view.isPasting());
        QCOMPARE(rig.view.pasteBuffer().tileCount(), 2);
        // hoverCell must report (5, 100) before the click, otherwise the paste would be anchored
        // on some other cell.
        hover(rig, rig.cellPoint(5, 100, 10));
        QCOMPARE(rig.view.hoverCell(), QPoint(5, 100));
        QTest::mouseClick(&rig.view, Qt::LeftButton, Qt::KeyboardModifiers(modifiers),
                          rig.cellPoint(5, 100, 10));
        QVERIFY(!rig.view.isPasting());
        QCOMPARE(rig.statics(5, 100).size(), 1);
        QCOMPARE(rig.staticAt(5, 100).z, qint16(firstZ));
        QCOMPARE(rig.statics(7, 101).size(), 1);
        QCOMPARE(rig.staticAt(7, 101).z, qint16(secondZ));
        QCOMPARE(rig.staticAt(7, 101).hue, quint16(1150));
        // The copies are the selection now; the originals stay.
        QVERIFY(rig.view.selection().contains(rig.staticAt(5, 100)));
        QVERIFY(rig.view.selection().contains(rig.staticAt(7, 101)));
        QCOMPARE(rig.statics(10, 20).size(), 1);
        // Both pasted statics form a single undo step, so the one undo below removes them
        // together.
        QCOMPARE(rig.view.undoManager()->undoStack().size(), 1);
        rig.view.undo();
        QVERIFY(rig.statics(5, 100).isEmpty());
        QVERIFY(rig.statics(7, 101).isEmpty());
    }

    // Placed on ground 10 by the default rule of the first paste row, the static at 120 would pass
    // the top of a signed byte; it is expected to stop at 127.
    void pastedAltitudeStopsAt127()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(5, 100, 4, 10);
            statics.addStatic(10, 20, 1300, 120);
        });
        QVERIFY(rig.exposed());
        editStatics(rig);
        rig.view.selection().add(rig.staticAt(10, 20));
        rig.view.copy();
        rig.view.paste();
        hover(rig, rig.cellPoint(5, 100, 10));
        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, rig.cellPoint(5, 100, 10));
        QCOMPARE(rig.staticAt(5, 100).z, qint16(127));
    }

    void previewFollowsThePointerUntilCancelled()
    {
        Rig rig([](MapFileWriter &, StaticsWriter &statics) { statics.addStatic(10, 20, 1300, 0); });
        QVERIFY(rig.exposed());
        editStatics(rig);
        rig.view.selection().add(rig.staticAt(10, 20));
        rig.view.copy();
        rig.view.paste();
        // Hovering (7, 100) moves the preview there; the cell still has no statics, because the
        // preview only draws and places nothing until a click.
        hover(rig, rig.cellPoint(7, 100));
        rig.grab();
        // A pixel a little above the cell's screen position is where the preview's art appears; it
        // must differ from the background while pasting and match it again after cancel.
        const QPoint s = rig.view.viewGeometry().cellPosition(7, 100);
        QVERIFY(rig.at(s.x(), s.y() - 29) != Background);
        QVERIFY(rig.statics(7, 100).isEmpty());
        QCOMPARE(rig.view.cursor().shape(), Qt::PointingHandCursor);

        // Cancel ends the paste and restores the arrow cursor but leaves the statics selection in
        // place, as the last check confirms.
        rig.view.cancel();
        QVERIFY(!rig.view.isPasting());
        QCOMPARE(rig.view.cursor().shape(), Qt::ArrowCursor);
        rig.grab();
        QCOMPARE(rig.at(s.x(), s.y() - 29), Background);
        // The selection is still there for the next cancel.
        QVERIFY(!rig.view.selection().isEmpty(Selection::Statics));
    }

    void pasteOfTheOtherLayersTypeDoesNothing()
    {
        Rig rig([](MapFileWriter &, StaticsWriter &statics) { statics.addStatic(5, 100, 1300, 0); });
        QVERIFY(rig.exposed());
        // The view starts out editing terrain, so this copy puts terrain data on the clipboard,
        // which the next check confirms by its format.
        rig.view.selection().add(rig.terrain(5, 100));
        rig.view.copy();
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("qx/terrain")));
        editStatics(rig);
        // Statics editing refuses a terrain payload, so paste does not even start.
        rig.view.paste();
        QVERIFY(!rig.view.isPasting());

        rig.view.selection().add(rig.staticAt(5, 100));
        rig.view.copy();
        // The reverse case: a statics copy pasted while editing terrain is refused the same way.
        rig.view.setEditTerrain(true);
        rig.view.setEditStatics(false);
        rig.view.paste();
        QVERIFY(!rig.view.isPasting());
    }

    void malformedClipboardPlacesNothing()
    {
        Rig rig([](MapFileWriter &, StaticsWriter &) {});
        QVERIFY(rig.exposed());
        editStatics(rig);
        // The clipboard takes ownership of the object from rawMime; the bytes sit under the
        // statics format but cannot be decoded into a group.
        QGuiApplication::clipboard()->setMimeData(
            rawMime(QStringLiteral("qx/statics"), QByteArray("\x06\x00\x00\x00\x31\x00\x2e\x00", 8)));
        MessageRecorder messages;
        rig.view.paste();
        QVERIFY(!rig.view.isPasting());
        QVERIFY(!rig.view.isPreviewShown());
        // Exactly one message is shown, made of a fixed lead followed by the Malformed reason
        // text.
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("Nothing was pasted. ")
                             + MimeMgr::refusalText(MimeMgr::Refusal::Malformed)});
        // A click afterwards must neither start nor finish a paste: no statics appear and no undo
        // step exists.
        hover(rig, rig.cellPoint(5, 100));
        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, rig.cellPoint(5, 100));
        QVERIFY(!rig.view.isPasting());
        QVERIFY(rig.statics(5, 100).isEmpty());
        QVERIFY(!rig.view.undoManager()->canUndo());
    }

    // A group that could not be pasted back is not put on the clipboard, and
    // a cut of it leaves the tiles where they are; the user is told why.
    void crowdedCellIsNotCopied()
    {
        // The loop gives MaxTilesPerCell + 1 statics on (5, 100): i = 0 is 1300 at -100, i = 199
        // is 1300 at 99, and i = 200 is 1301 at -100, so no two share both id and altitude.
        Rig rig([](MapFileWriter &, StaticsWriter &statics) {
            // Tiles that differ, since the selection holds each tile once.
            for (int i = 0; i <= MimeMgr::MaxTilesPerCell; ++i)
                statics.addStatic(5, 100, quint16(1300 + i / 200), qint8(i % 200 - 100));
            statics.addStatic(6, 100, 1300, 0);
        });
        QVERIFY(rig.exposed());
        editStatics(rig);
        const QList<Tile> crowded = rig.statics(5, 100);
        QCOMPARE(crowded.size(), MimeMgr::MaxTilesPerCell + 1);
        for (const Tile &t : crowded)
            rig.view.selection().add(t);
        rig.view.selection().add(rig.staticAt(6, 100));
        // Known text on the clipboard shows afterwards whether the copy or the cut replaced it.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        MessageRecorder messages;
        const QString why = MimeMgr::refusalText(MimeMgr::Refusal::CrowdedCell);

        rig.view.copy();
        rig.view.cut();
        // Copy and cut each report one message titled after the command and ending in the
        // CrowdedCell reason.
        QCOMPARE(messages.messages().size(), 2);
        QCOMPARE(messages.messages().at(0).title, QStringLiteral("Copy"));
        QCOMPARE(messages.messages().at(1).title, QStringLiteral("Cut"));
        for (const Messages::Request &m : messages.messages())
            QVERIFY2(m.text.endsWith(why), qPrintable(m.text));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        // The cut was refused as a whole: the crowded cell, the other cell and the empty undo
        // stack are all as before.
        QCOMPARE(rig.statics(5, 100).size(), MimeMgr::MaxTilesPerCell + 1);
        QCOMPARE(rig.statics(6, 100).size(), 1);
        QVERIFY(!rig.view.undoManager()->canUndo());

        // Short of the limit, the same cell travels.
        messages.clear();
        // With one tile removed, the cell holds exactly MaxTilesPerCell, which is allowed; the
        // buffer then has MaxTilesPerCell tiles from (5, 100) plus the one from (6, 100), hence
        // MaxTilesPerCell + 1.
        rig.view.selection().remove(crowded.first());
        rig.view.copy();
        QVERIFY(messages.messages().isEmpty());
        rig.view.paste();
        QCOMPARE(rig.view.pasteBuffer().tileCount(), MimeMgr::MaxTilesPerCell + 1);
    }

    // A drag's data is decoded when it first enters the view; leaving and
    // entering again reuses it. Data that cannot be pasted is refused with
    // a word in the status bar.
    void dragIsDecodedOncePerDrag()
    {
        Rig rig([](MapFileWriter &, StaticsWriter &statics) { statics.addStatic(5, 100, 1300, 0); });
        QVERIFY(rig.exposed());
        editStatics(rig);
        rig.view.selection().add(rig.staticAt(5, 100));
        // Encodes the selection directly instead of going through the clipboard, so the drag
        // payload is owned by the test.
        std::unique_ptr<QMimeData> data(rig.view.mimeManager()->encode(
            TileKind::Static, rig.view.selection().group(Selection::Statics, rig.world.facet.get(), 0)));
        // Baseline for the parse counter; only the difference after the drag is checked.
        const qint64 parsed = rig.view.mimeManager()->payloadsParsed();
        const QPoint point = rig.cellPoint(6, 101);
        // Three enters and leaves with the same data: each enter shows the preview and each leave
        // hides it.
        for (int i = 0; i < 3; ++i) {
            QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, {});
            QCoreApplication::sendEvent(&rig.view, &enter);
            QVERIFY(enter.isAccepted());
            QVERIFY(rig.view.isPreviewShown());
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(&rig.view, &leave);
            QVERIFY(!rig.view.isPreviewShown());
        }
        QVERIFY(dropAt(&rig.view, point, data.get(), Qt::CopyAction) != Qt::IgnoreAction);
        // The three enters and the drop together parsed the payload only once.
        QCOMPARE(rig.view.mimeManager()->payloadsParsed() - parsed, qint64(1));
        QCOMPARE(rig.statics(6, 101).size(), 1);

        // A hand-built statics payload: two header strings, then one tile string repeated
        // MaxTilesPerCell + 1 times, more tiles than one cell may hold.
        QByteArray crowded = str(QStringLiteral("1.0")) + str(QStringLiteral("0:0:0"));
        crowded += str(QStringLiteral("1300:0:0:0:0:1:1")).repeated(MimeMgr::MaxTilesPerCell + 1);
        std::unique_ptr<QMimeData> refused(rawMime(QStringLiteral("qx/statics"), crowded));
        QSignalSpy status(&rig.view, &GLWidget::statusBarText);
        // The refusal shows as a single status bar text and leaves the earlier drop's static and
        // its one undo step unchanged.
        QCOMPARE(dropAt(&rig.view, point, refused.get(), Qt::CopyAction), Qt::IgnoreAction);
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first().first().toString(),
                 QStringLiteral("Drop refused: ") + MimeMgr::refusalText(MimeMgr::Refusal::CrowdedCell));
        QVERIFY(!rig.view.isPreviewShown());
        QCOMPARE(rig.statics(6, 101).size(), 1);
        QCOMPARE(rig.view.undoManager()->undoStack().size(), 1);
    }

    void cutOnlyInStaticsEditing()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(5, 100, 4, 2);
            statics.addStatic(5, 100, 1300, 6);
        });
        QVERIFY(rig.exposed());
        // Terrain editing is the start state, so this cut leaves the terrain, the clipboard text
        // and the undo stack alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        rig.view.selection().add(rig.terrain(5, 100));
        rig.view.cut();
        QCOMPARE(rig.terrain(5, 100).id, quint16(4));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        QVERIFY(!rig.view.undoManager()->canUndo());

        editStatics(rig);
        rig.view.selection().add(rig.staticAt(5, 100));
        rig.view.cut();
        QVERIFY(rig.statics(5, 100).isEmpty());
        QCOMPARE(rig.view.undoManager()->undoStack().size(), 1);
        // A separate MimeMgr decodes what the statics cut put on the clipboard and reports the
        // group's anchor in x, y and z.
        MimeMgr mime(&rig.world.tileData);
        int x = 0;
        int y = 0;
        qint16 z = 0;
        const PasteBuffer buffer = mime.decode(TileKind::Static, QGuiApplication::clipboard()->mimeData(), x, y, z);
        QCOMPARE(QPoint(x, y), QPoint(5, 100));
        // The anchor z is the ground 2 of (5, 100), and the static is stored 4 = 6 - 2 above it.
        QCOMPARE(z, qint16(2));
        QCOMPARE(buffer.tileCount(), 1);
        QCOMPARE(buffer.at(0).first().z, qint16(4));
    }

    void draggingStaticsWithinTheViewMovesThem()
    {
        Rig rig([](MapFileWriter &, StaticsWriter &statics) {
            statics.addStatic(5, 100, 1300, 0);
            statics.addStatic(6, 100, 1301, 0);
        });
        QVERIFY(rig.exposed());
        editStatics(rig);
        // A click selects (5, 100) and a control-click adds (6, 100), so both statics move
        // together.
        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, rig.staticPoint(5, 100));
        QTest::mouseClick(&rig.view, Qt::LeftButton, Qt::ControlModifier, rig.staticPoint(6, 100));

        // The drag runs its own event loop: the drop is sent from inside it,
        // then Escape ends it.
        bool dragging = false;
        Qt::DropAction action = Qt::IgnoreAction;
        const QPoint target = rig.cellPoint(6, 101);
        // Runs inside the drag's loop; if no QDrag child exists yet, the drop is skipped and
        // dragging stays false, which fails the check below.
        QTimer::singleShot(50, [&] {
            auto *drag = rig.view.findChild<QDrag *>();
            dragging = drag != nullptr;
            if (drag)
                action = dropAt(&rig.view, target, drag->mimeData(), Qt::MoveAction);
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&rig.view, &escape);
        });
        const QPoint start = rig.staticPoint(5, 100);
        // Press, a 20-pixel move and release on a selected static start the drag; the drag's loop
        // keeps these calls from returning until the timer's Escape ends it.
        QTest::mousePress(&rig.view, Qt::LeftButton, {}, start);
        QTest::mouseMove(&rig.view, start + QPoint(20, 0));
        QTest::mouseRelease(&rig.view, Qt::LeftButton, {}, start + QPoint(20, 0));
        QVERIFY(dragging);
        QCOMPARE(action, Qt::MoveAction);

        // Both statics shift by (1, 1), the offset from (5, 100) to the drop cell (6, 101): 1300
        // goes to (6, 101) and 1301 to (7, 101), all in one undo step.
        QVERIFY(rig.statics(5, 100).isEmpty());
        QVERIFY(rig.statics(6, 100).isEmpty());
        QCOMPARE(rig.staticAt(6, 101).id, quint16(1300));
        QCOMPARE(rig.staticAt(7, 101).id, quint16(1301));
        QCOMPARE(rig.view.undoManager()->undoStack().size(), 1);
        rig.view.undo();
        QCOMPARE(rig.staticAt(5, 100).id, quint16(1300));
        QCOMPARE(rig.staticAt(6, 100).id, quint16(1301));
        QVERIFY(rig.statics(6, 101).isEmpty());
        QVERIFY(rig.statics(7, 101).isEmpty());
    }

    void droppingStaticsIntoAnotherViewCopiesThem()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(6, 101, 4, 5);
            statics.addStatic(5, 100, 1300, 2);
        });
        QVERIFY(rig.exposed());
        editStatics(rig);
        rig.view.selection().add(rig.staticAt(5, 100));
        std::unique_ptr<QMimeData> data(rig.view.mimeManager()->encode(
            TileKind::Static, rig.view.selection().group(Selection::Statics, rig.world.facet.get(), 0)));

        // A second view on the same world data, with its own undo manager; it is moved to (5, 100)
        // and set to statics editing before the drop.
        GLWidget other(&rig.world.art, &rig.world.tileData, rig.world.facet.get(), 0, &rig.textures);
        other.resize(200, 200);
        other.gotoPoint(QPoint(5, 100));
        other.setEditTerrain(false);
        other.setEditStatics(true);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.grabFramebuffer();
        // A proposed move from elsewhere is still a copy.
        QVERIFY(dropAt(&other, rig.cellPoint(6, 101, 5), data.get(), Qt::MoveAction) != Qt::IgnoreAction);
        // The source static stays at 2, the copy stands at 7 on the ground 5 of (6, 101), and only
        // the receiving view records the step.
        QCOMPARE(rig.staticAt(5, 100).z, qint16(2));
        QCOMPARE(rig.staticAt(6, 101).z, qint16(7));
        QCOMPARE(other.undoManager()->undoStack().size(), 1);
        QVERIFY(!rig.view.undoManager()->canUndo());
        QVERIFY(!other.isPreviewShown());
    }

    // The drag's tiles take the paste buffer, so the paste waiting for its
    // click ends: a later click places neither group again.
    void dropOnAPastingViewEndsThePaste()
    {
        Rig rig([](MapFileWriter &, StaticsWriter &statics) {
            statics.addStatic(10, 20, 1300, 0);
            statics.addStatic(11, 20, 1301, 0);
        });
        QVERIFY(rig.exposed());
        editStatics(rig);
        // The clipboard gets the static at (10, 20) while the drag carries the one at (11, 20), so
        // the placed id tells which group was used.
        rig.view.selection().add(rig.staticAt(10, 20));
        rig.view.copy();
        rig.view.selection().clear(Selection::Both);
        rig.view.selection().add(rig.staticAt(11, 20));
        std::unique_ptr<QMimeData> data(rig.view.mimeManager()->encode(
            TileKind::Static, rig.view.selection().group(Selection::Statics, rig.world.facet.get(), 0)));
        rig.view.paste();
        QVERIFY(rig.view.isPasting());

        QVERIFY(dropAt(&rig.view, rig.cellPoint(6, 101), data.get(), Qt::CopyAction) != Qt::IgnoreAction);
        QCOMPARE(rig.staticAt(6, 101).id, quint16(1301));
        QVERIFY(!rig.view.isPasting());
        QVERIFY(!rig.view.isPreviewShown());
        QCOMPARE(rig.view.cursor().shape(), Qt::ArrowCursor);

        // A click after the drop places nothing; the undo stack still holds only the drop.
        hover(rig, rig.cellPoint(4, 100));
        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, rig.cellPoint(4, 100));
        QVERIFY(rig.statics(4, 100).isEmpty());
        QCOMPARE(rig.view.undoManager()->undoStack().size(), 1);
    }

    void draggingTerrainCopiesIt()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &) {
            map.setCell(5, 100, 4, 6);
            map.setCell(6, 101, 3, 0);
        });
        QVERIFY(rig.exposed());
        rig.grab();
        rig.view.selection().add(rig.terrain(5, 100));
        std::unique_ptr<QMimeData> data(rig.view.mimeManager()->encode(
            TileKind::Terrain, rig.view.selection().group(Selection::Terrain, rig.world.facet.get(), 0)));
        // Dropping terrain copies the source's id onto the target cell but keeps the target's
        // altitude 0; the source keeps id 4 at 6.
        QVERIFY(dropAt(&rig.view, rig.cellPoint(6, 101), data.get(), Qt::CopyAction) != Qt::IgnoreAction);
        QCOMPARE(rig.terrain(5, 100).id, quint16(4));
        QCOMPARE(rig.terrain(5, 100).z, qint16(6));
        QCOMPARE(rig.terrain(6, 101).id, quint16(4));
        QCOMPARE(rig.terrain(6, 101).z, qint16(0));
        QCOMPARE(rig.view.undoManager()->undoStack().size(), 1);
        // Undo returns the target cell to its old id 3.
        rig.view.undo();
        QCOMPARE(rig.terrain(6, 101).id, quint16(3));
    }

    void dragOfTheOtherTypeIsRefused()
    {
        Rig rig([](MapFileWriter &, StaticsWriter &statics) { statics.addStatic(5, 100, 1300, 0); });
        QVERIFY(rig.exposed());
        rig.grab();
        rig.view.selection().add(rig.staticAt(5, 100));
        std::unique_ptr<QMimeData> data(rig.view.mimeManager()->encode(
            TileKind::Static, rig.view.selection().group(Selection::Statics, rig.world.facet.get(), 0)));
        // The view is still in its starting terrain mode, so a statics drag is refused at entry
        // and leaves no preview, tile or step.
        QCOMPARE(dropAt(&rig.view, rig.cellPoint(6, 101), data.get(), Qt::CopyAction), Qt::IgnoreAction);
        QVERIFY(!rig.view.isPreviewShown());
        QVERIFY(rig.statics(6, 101).isEmpty());
        QVERIFY(!rig.view.undoManager()->canUndo());
    }

    void copyAsXmlOfTheSelection()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(5, 100, 4, 2);
            statics.addStatic(5, 100, 1300, 5, 1150);
        });
        QVERIFY(rig.exposed());
        editStatics(rig);
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        // Without a selection, copyAsXML leaves the clipboard untouched.
        rig.view.copyAsXML();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

        rig.view.selection().add(rig.staticAt(5, 100));
        rig.view.copyAsXML();
        // The static at 5 on ground 2 gives offsetZ 3; its id names both the image and the tile,
        // and its hue is kept.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("<multiTile image=\"1300\" name=\"new static\">\n"
                                "\t<tile id=\"1300\" offsetX=\"0\" offsetY=\"0\" offsetZ=\"3\" hue=\"1150\"/>\n"
                                "</multiTile>\n"));

        rig.view.setEditTerrain(true);
        rig.view.setEditStatics(false);
        rig.view.selection().add(rig.terrain(5, 100));
        rig.view.copyAsXML();
        // Terrain output has neither offsetZ nor hue.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("<multiTile image=\"4\" name=\"new terrain\">\n"
                                "\t<tile id=\"4\" offsetX=\"0\" offsetY=\"0\"/>\n"
                                "</multiTile>\n"));
    }

    // existing says whether a file already has the target name, answer is the reply queued for the
    // replace question (NoButton queues none), and written says whether a picture is expected
    // there afterwards.
    void captureSavesThePictureUnderTheChosenFormat_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("new file") << false << int(Messages::NoButton) << true;
        QTest::newRow("existing file kept") << true << int(Messages::No) << false;
        QTest::newRow("existing file replaced") << true << int(Messages::Yes) << true;
    }

    void captureSavesThePictureUnderTheChosenFormat()
    {
        QFETCH(bool, existing);
        QFETCH(int, answer);
        QFETCH(bool, written);
        Rig rig([](MapFileWriter &map, StaticsWriter &) { map.setCell(5, 100, 4, 0); });
        QVERIFY(rig.exposed());
        rig.grab();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shot.png"));
        if (existing) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // Three bytes that are not an image, so a kept file loads as a null QImage.
            old.write("old");
        }
        MessageRecorder messages;
        if (answer != Messages::NoButton)
            messages.queueAnswer(answer);
        QString title;
        // capture opens a modal file dialog and blocks; this timer runs inside the dialog's loop
        // to fill the dialog in and accept it.
        QTimer::singleShot(0, [&] {
            std::function<void()> choose = [&] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!dialog) {
                    QTimer::singleShot(10, choose);
                    return;
                }
                title = dialog->windowTitle();
                dialog->selectNameFilter(QStringLiteral("png(*.png)"));
                // The name is given without an extension, yet the checks below expect the file at
                // shot.png with the png filter chosen.
                dialog->selectFile(dir.filePath(QStringLiteral("shot")));
                static_cast<QDialog *>(dialog)->accept();
            };
            choose();
        });
        rig.view.capture();
        QCOMPARE(title, QStringLiteral("Image file to save to"));
        // Only an existing file brings the replace question, and its text names the full path with
        // the extension.
        QCOMPARE(messages.messages().size(), existing ? 1 : 0);
        if (existing)
            QCOMPARE(messages.messages().first().text, path + QStringLiteral(" already exists, replace it?"));
        const QImage saved(path, "png");
        // A No answer keeps the three-byte file, which does not load as a png.
        QCOMPARE(!saved.isNull(), written);
        if (written) {
            QCOMPARE(saved.size(), QSize(200, 200));
            // The saved picture has the view's size and shows the land colour at the sampled
            // pixel, compared without alpha.
            QCOMPARE(saved.pixel(100, 122) & 0xFFFFFF, ViewWorld::rgb(ViewWorld::Land4Color) & 0xFFFFFF);
        }
    }
};

QTEST_MAIN(TestGLWidgetClipboard)
#include "tst_glwidgetclipboard.moc"
