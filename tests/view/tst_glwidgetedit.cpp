/*
 * Drives a GLWidget through a test rig to check the editing commands on selected tiles. These
 * cover moving, raising, hueing and deleting tiles, fixed height, inserting an item by id, and
 * saving. Each test builds a small map in a Rig and selects tiles by clicks or directly. It then
 * runs a command and reads back the map, the selection, the undo and redo stacks, recorded
 * messages and the view's signals. Several tests check that a command which does not apply to the
 * layer being edited changes nothing and records no undo step.
 */
#include "app/glformat.h"
#include "inputdialoganswerer.h"
#include "messagerecorder.h"
#include "testenvironment.h"
#include "view/mimemgr.h"
#include "view/undomgr.h"
#include "viewrig.h"

#include <QClipboard>
#include <QInputDialog>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {
// Leaves the view editing statics only and grabs a frame after the switch, before tests select
// statics.
void editStatics(Rig &rig)
{
    rig.view.setEditTerrain(false);
    rig.view.setEditStatics(true);
    rig.grab();
}
}

class TestGLWidgetEdit : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before the application object exists, so settings isolation and GL
    // format defaults precede any view.
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private slots:
    void movingTwoStaticsEastIsOneStep()
    {
        Rig rig([](MapFileWriter &, StaticsWriter &statics) {
            statics.addStatic(5, 100, 1300, 0);
            statics.addStatic(6, 100, 1300, 0, 4);
        });
        QVERIFY(rig.exposed());
        editStatics(rig);
        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, rig.staticPoint(5, 100));
        QTest::mouseClick(&rig.view, Qt::LeftButton, Qt::ControlModifier, rig.staticPoint(6, 100));
        QSignalSpy undoSpy(&rig.view, &GLWidget::sigUndo);
        QSignalSpy status(&rig.view, &GLWidget::statusBarText);

        // Moving east by one takes (5, 100) to (6, 100) and (6, 100) to (7, 100); (6, 100) ends
        // with exactly one static, the hue 0 one, because the hue 4 static left it in the same
        // step.
        rig.view.adjustSelection(1, 0, 0);
        QVERIFY(rig.statics(5, 100).isEmpty());
        QCOMPARE(rig.statics(6, 100).size(), 1);
        QCOMPARE(rig.staticAt(6, 100).hue, quint16(0));
        QCOMPARE(rig.staticAt(7, 100).hue, quint16(4));
        QCOMPARE(rig.view.undoManager()->undoStack().size(), 1);
        // sigUndo carries whether undo is possible now.
        QCOMPARE(undoSpy.takeLast().at(0).toBool(), true);
        // The moved statics stay selected, so the command can be repeated.
        QVERIFY(rig.view.selection().contains(rig.staticAt(6, 100)));
        QVERIFY(rig.view.selection().contains(rig.staticAt(7, 100)));
        // Either moved static's location may be reported, so both texts are accepted.
        const QString text = status.takeLast().at(0).toString();
        QVERIFY2(text == QStringLiteral("Location: 6,100,0") || text == QStringLiteral("Location: 7,100,0"),
                 qPrintable(text));

        QSignalSpy redoSpy(&rig.view, &GLWidget::sigRedo);
        rig.view.undo();
        QCOMPARE(rig.staticAt(5, 100).hue, quint16(0));
        QCOMPARE(rig.staticAt(6, 100).hue, quint16(4));
        QCOMPARE(rig.statics(6, 100).size(), 1);
        QVERIFY(rig.statics(7, 100).isEmpty());
        // Undo restores both statics and clears the selection; afterwards redo is possible and
        // undo is not.
        QVERIFY(rig.view.selection().isEmpty(Selection::Both));
        QCOMPARE(redoSpy.takeLast().at(0).toBool(), true);
        QCOMPARE(undoSpy.takeLast().at(0).toBool(), false);
    }

    void raisingTerrainUndoRedo()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &) { map.setCell(5, 100, 4, 3); });
        QVERIFY(rig.exposed());
        rig.grab();
        // A click on the cell selects its terrain tile, which is copied before the edit for the
        // comparisons below.
        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, rig.cellPoint(5, 100, 3));
        const Tile old = rig.terrain(5, 100);
        QVERIFY(rig.view.selection().contains(old));

        // Terrain does not move sideways.
        rig.view.adjustSelection(0, -1, 0);
        QVERIFY(!rig.view.undoManager()->canUndo());

        rig.view.adjustSelection(0, 0, 1);
        QCOMPARE(rig.terrain(5, 100).z, qint16(4));
        const QStringList step = rig.view.undoManager()->undoStack().last();
        // Raising by one records one step with two entries: the old tile's text marked D: and the
        // raised tile's marked I:.
        QCOMPARE(step.size(), 2);
        QCOMPARE(step.at(0), QStringLiteral("D:") + old.toText());
        QCOMPARE(step.at(1), QStringLiteral("I:") + rig.terrain(5, 100).toText());

        rig.view.undo();
        QCOMPARE(rig.terrain(5, 100).z, qint16(3));
        rig.view.redo();
        QCOMPARE(rig.terrain(5, 100).z, qint16(4));
        // After redo the step is back on the undo stack and the redo stack is empty.
        QVERIFY(rig.view.undoManager()->canUndo());
        QVERIFY(!rig.view.undoManager()->canRedo());
    }

    void aNewCommandKeepsTheRedoStack()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &) { map.setCell(5, 100, 4, 3); });
        QVERIFY(rig.exposed());
        // Terrain can be selected without a click or a grab, since the view edits terrain from the
        // start.
        rig.view.selection().add(rig.terrain(5, 100));
        rig.view.adjustSelection(0, 0, 1);
        rig.view.undo();
        // The undo cleared the selection, so the tile is selected again before the next command.
        rig.view.selection().add(rig.terrain(5, 100));
        rig.view.setSelectionAltitude(10);
        QCOMPARE(rig.terrain(5, 100).z, qint16(10));
        // Setting the altitude to 10 left the redo stack intact; redo then reapplies the recorded
        // raise, giving 4 (3 + 1) and not 11.
        QVERIFY(rig.view.undoManager()->canRedo());
        rig.view.redo();
        QCOMPARE(rig.terrain(5, 100).z, qint16(4));
    }

    // Two rows push a static at either end of the signed byte range one step further; the third is
    // an unclamped step from 10 to 11.
    void altitudesStopAtTheByteLimits_data()
    {
        QTest::addColumn<int>("z");
        QTest::addColumn<int>("dz");
        QTest::addColumn<int>("expected");
        QTest::newRow("up from 127") << 127 << 1 << 127;
        QTest::newRow("down from -128") << -128 << -1 << -128;
        QTest::newRow("up from 10") << 10 << 1 << 11;
    }

    void altitudesStopAtTheByteLimits()
    {
        QFETCH(int, z);
        QFETCH(int, dz);
        QFETCH(int, expected);
        Rig rig([z](MapFileWriter &, StaticsWriter &statics) { statics.addStatic(5, 100, 1300, qint8(z)); });
        QVERIFY(rig.exposed());
        editStatics(rig);
        QSignalSpy status(&rig.view, &GLWidget::statusBarText);
        rig.view.selection().add(rig.staticAt(5, 100));
        rig.view.adjustSelection(0, 0, dz);
        QCOMPARE(rig.staticAt(5, 100).z, qint16(expected));
        // The status bar reports the clamped altitude, not the requested one.
        QCOMPARE(status.takeLast().at(0).toString(), QStringLiteral("Location: 5,100,%1").arg(expected));
    }

    void hueAltitudeAndGroundOffset()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(5, 100, 4, 20);
            statics.addStatic(5, 100, 1300, 2);
        });
        QVERIFY(rig.exposed());

        // Terrain has no hue to set: no change, no step.
        rig.view.selection().add(rig.terrain(5, 100));
        rig.view.setSelectionHue(33);
        QCOMPARE(rig.terrain(5, 100).hue, quint16(0));
        QVERIFY(!rig.view.undoManager()->canUndo());

        editStatics(rig);
        rig.view.selection().add(rig.staticAt(5, 100));
        rig.view.setSelectionHue(33);
        QCOMPARE(rig.staticAt(5, 100).hue, quint16(33));
        // Offsetting from the ground sets the altitude to ground 20 plus 5, so the static's
        // previous altitude of 2 plays no part.
        rig.view.offsetSelectionFromGround(5);
        QCOMPARE(rig.staticAt(5, 100).z, qint16(25));
        rig.view.setSelectionAltitude(-7);
        QCOMPARE(rig.staticAt(5, 100).z, qint16(-7));
        // Hue, ground offset and altitude each make their own undo step, and the static stays
        // selected through all three.
        QCOMPARE(rig.view.undoManager()->undoStack().size(), 3);
        QVERIFY(rig.view.selection().contains(rig.staticAt(5, 100)));
    }

    void deleteOnlyInStaticsEditing()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(5, 100, 4, 3);
            statics.addStatic(5, 100, 1300, 3);
            statics.addStatic(6, 100, 1301, 3);
        });
        QVERIFY(rig.exposed());
        rig.view.selection().add(rig.terrain(5, 100));
        // In terrain editing, delete leaves the terrain and records nothing.
        rig.view.del();
        QCOMPARE(rig.terrain(5, 100).id, quint16(4));
        QVERIFY(!rig.view.undoManager()->canUndo());

        editStatics(rig);
        rig.view.selection().add(rig.staticAt(5, 100));
        rig.view.selection().add(rig.staticAt(6, 100));
        rig.view.del();
        QVERIFY(rig.statics(5, 100).isEmpty());
        QVERIFY(rig.statics(6, 100).isEmpty());
        // Deleting both statics is one step, so the single undo below restores both.
        QVERIFY(rig.view.selection().isEmpty(Selection::Statics));
        rig.view.undo();
        QCOMPARE(rig.staticAt(5, 100).id, quint16(1300));
        QCOMPARE(rig.staticAt(6, 100).id, quint16(1301));
    }

    void fixHeightIsLimited()
    {
        Rig rig([](MapFileWriter &, StaticsWriter &) {});
        // Fixed height needs no exposed view; its signal reports whether it is on.
        QSignalSpy status(&rig.view, &GLWidget::fixHeightStatus);
        // 200 is held at 127 and -300 at -128, the signed byte limits.
        rig.view.setFixHeight(true, 200);
        QVERIFY(rig.view.fixHeightOn());
        QCOMPARE(rig.view.fixHeight(), 127);
        QCOMPARE(status.takeLast().at(0).toBool(), true);
        rig.view.setFixHeight(true, -300);
        QCOMPARE(rig.view.fixHeight(), -128);
        // query emits the current on state again, true here.
        rig.view.query();
        QCOMPARE(status.takeLast().at(0).toBool(), true);
        rig.view.setFixHeight(false, 0);
        QCOMPARE(status.takeLast().at(0).toBool(), false);
    }

    void insertItemWithoutArtworkWarns()
    {
        Rig rig([](MapFileWriter &, StaticsWriter &) {});
        QVERIFY(rig.exposed());
        editStatics(rig);
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        MessageRecorder messages;
        QStringList seen;
        // Answers the next integer dialog with 999 and records its title, its label, and its value
        // with range; with the rig's tile data the range tops out at 16384.
        answerNextIntDialog(999, &seen);
        rig.view.insertItem();
        QCOMPARE(seen, (QStringList{"Insert item", "Item id", "0 0..16384"}));
        QCOMPARE(messages.messages().size(), 1);
        QCOMPARE(messages.messages().first().kind, Messages::Warning);
        QCOMPARE(messages.messages().first().title, QStringLiteral("Invalid id"));
        // An id without art gives one warning, starts no paste and leaves the clipboard text.
        QCOMPARE(messages.messages().first().text, QStringLiteral("ID 999 had no artwork"));
        QVERIFY(!rig.view.isPasting());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

        // Cancel ends the command.
        answerNextIntDialog(std::nullopt);
        rig.view.insertItem();
        // A cancelled dialog adds no message.
        QCOMPARE(messages.messages().size(), 1);
        QVERIFY(!rig.view.isPasting());
    }

    void insertItemTakesIdsTheTileDataKnows()
    {
        Rig rig([](MapFileWriter &, StaticsWriter &) {});
        QVERIFY(rig.exposed());
        editStatics(rig);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tiledata.mul"));
        // Loading a tile data file written with 0x10000 raises the top of the dialog's range to
        // 65535.
        QVERIFY(TileDataWriter(TileData::Layout::Newer, 0x10000).write(path));
        QVERIFY(rig.world.tileData.load(path));
        MessageRecorder messages;
        QStringList seen;
        answerNextIntDialog(std::nullopt, &seen);
        rig.view.insertItem();
        QCOMPARE(seen, (QStringList{"Insert item", "Item id", "0 0..65535"}));
    }

    void insertItemPastesTheTile()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &) { map.setCell(6, 100, 4, 6); });
        QVERIFY(rig.exposed());
        editStatics(rig);
        answerNextIntDialog(1301);
        rig.view.insertItem();
        // A valid id starts a paste of that one tile and also puts it on the clipboard in the
        // statics format.
        QVERIFY(rig.view.isPasting());
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("qx/statics")));
        QCOMPARE(rig.view.pasteBuffer().tileCount(), 1);

        // Two moves: a move to where the pointer already is would not reach the view.
        QTest::mouseMove(&rig.view, rig.cellPoint(6, 100, 6) + QPoint(2, 1));
        QTest::mouseMove(&rig.view, rig.cellPoint(6, 100, 6));
        QTest::mouseClick(&rig.view, Qt::LeftButton, {}, rig.cellPoint(6, 100, 6));
        QVERIFY(!rig.view.isPasting());
        QCOMPARE(rig.statics(6, 100).size(), 1);
        QCOMPARE(rig.staticAt(6, 100).id, quint16(1301));
        // Placed on a cell whose ground is 6, the new static stands at 6.
        QCOMPARE(rig.staticAt(6, 100).z, qint16(6));
        QCOMPARE(rig.view.undoManager()->undoStack().size(), 1);
    }

    void savingClearsUndoAndRedo()
    {
        Rig rig([](MapFileWriter &map, StaticsWriter &) { map.setCell(5, 100, 4, 3); });
        QVERIFY(rig.exposed());
        rig.view.selection().add(rig.terrain(5, 100));
        // Raise by one, undo, then raise by two: the undo stack holds the second raise and the
        // redo stack the first, so both are non-empty when saving.
        rig.view.adjustSelection(0, 0, 1);
        rig.view.undo();
        rig.view.selection().add(rig.terrain(5, 100));
        rig.view.adjustSelection(0, 0, 2);
        QVERIFY(rig.view.undoManager()->canUndo());
        QVERIFY(rig.view.undoManager()->canRedo());
        QVERIFY(rig.world.facet->isModified(0));

        QSignalSpy undoSpy(&rig.view, &GLWidget::sigUndo);
        QSignalSpy redoSpy(&rig.view, &GLWidget::sigRedo);
        MessageRecorder messages;
        // Saving succeeds without messages, empties both stacks (both signals report false) and
        // clears the modified flag.
        QVERIFY(rig.view.save());
        QCOMPARE(undoSpy.takeLast().at(0).toBool(), false);
        QCOMPARE(redoSpy.takeLast().at(0).toBool(), false);
        QVERIFY(!rig.view.undoManager()->canUndo());
        QVERIFY(!rig.view.undoManager()->canRedo());
        QVERIFY(!rig.world.facet->isModified(0));
        QVERIFY(messages.messages().isEmpty());

        // Reading the facet back from the folder shows the saved altitude of 3 + 2 = 5.
        Facet reread(rig.world.folder(), 2, &rig.world.tileData, nullptr);
        Tile saved;
        QVERIFY(reread.terrain(5, 100, saved, 0));
        QCOMPARE(saved.z, qint16(5));
    }
};

QTEST_MAIN(TestGLWidgetEdit)
#include "tst_glwidgetedit.moc"
