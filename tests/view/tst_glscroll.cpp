/*
 * Tests GLScroll, the window that wraps a GLWidget view of one facet. It covers the title suffixes
 * for the edit modes, the go-to dialog and its bounds, single-cell scrolls, view options passed on
 * to the view, and the save question on close. It also covers the slots that move, hue and raise
 * the selection, some through dialogs. Each test gets a fresh ViewWorld with one terrain cell and
 * a TexMgr from init, and cleanup removes them, textures first. Dialogs are answered by timers
 * queued before the slot that opens them, and message boxes go through a MessageRecorder that
 * records each request and gives back queued answers.
 */
#include "app/glformat.h"
#include "data/texmgr.h"
#include "facet/mapblock.h"
#include "inputdialoganswerer.h"
#include "messagerecorder.h"
#include "savedstatics.h"
#include "testenvironment.h"
#include "view/glscroll.h"
#include "view/glwidget.h"
#include "view/undomgr.h"
#include "viewworld.h"

#include <QInputDialog>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {
// Answers the next input dialog with text (or cancels it when text is null).
void answerNextInputDialog(const QString &text)
{
    // A zero timeout fires once an event loop turns, which happens inside the modal dialog's own
    // loop after the caller opens it. If no input dialog is active yet, the lambda queues itself
    // again until one is. The text is captured by value because the timer outlives this call.
    QTimer::singleShot(0, [text] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            answerNextInputDialog(text);
            return;
        }
        if (text.isNull()) {
            dialog->reject();
            return;
        }
        dialog->setTextValue(text);
        dialog->accept();
    });
}
}

class TestGLScroll : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private:
    // init rebuilds both for every test. TexMgr was given pointers to the world's art and hues, so
    // cleanup resets it before the world.
    std::unique_ptr<ViewWorld> m_world;
    std::unique_ptr<TexMgr> m_textures;

    // index is the number the window sends in its closing signal. The title "Ilshenar" is the base
    // that the suffixes and the save question build on.
    std::unique_ptr<GLScroll> makeWindow(int patchSet = 0, int index = 2)
    {
        auto window = std::make_unique<GLScroll>(&m_world->art, &m_world->tileData,
                                                 m_world->facet.get(), patchSet,
                                                 m_textures.get(), index);
        window->setTitle(QStringLiteral("Ilshenar"));
        window->resize(320, 240);
        return window;
    }

private slots:
    void init()
    {
        m_world = std::make_unique<ViewWorld>([](MapFileWriter &map, StaticsWriter &) {
            map.setCell(3, 3, 4, 0);
        });
        QVERIFY(m_world->ok);
        m_textures = std::make_unique<TexMgr>(&m_world->art, &m_world->hues);
    }

    void cleanup()
    {
        m_textures.reset();
        m_world.reset();
    }

    void titleSuffixes()
    {
        auto window = makeWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("Ilshenar"));
        window->setEditTerrain(true);
        QCOMPARE(window->windowTitle(), QStringLiteral("Ilshenar - Terrain"));
        // The statics switch is passed on to the view's editStatics option, and the title changes
        // with it.
        window->setEditStatics(false);
        QCOMPARE(window->windowTitle(), QStringLiteral("Ilshenar - Statics"));
        QVERIFY(!window->view()->options().editStatics);
        window->setEditStatics(true);
        QVERIFY(window->view()->options().editStatics);
        // baseTitle keeps the bare name whatever suffix is shown.
        QCOMPARE(window->baseTitle(), QStringLiteral("Ilshenar"));
    }

    void goToBounds_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("accepted");

        // The facet size is counted as blocks times 8 cells. Coordinates from 0 to size - 1 are
        // accepted, and anything else is refused.
        const int width = ViewWorld::BlocksWide * 8;
        const int height = ViewWorld::BlocksHigh * 8;
        QTest::newRow("origin") << 0 << 0 << true;
        QTest::newRow("last column") << width - 1 << 5 << true;
        QTest::newRow("facet width") << width << 5 << false;
        QTest::newRow("last row") << 5 << height - 1 << true;
        QTest::newRow("facet height") << 5 << height << false;
        QTest::newRow("negative x") << -1 << 5 << false;
        QTest::newRow("negative y") << 5 << -1 << false;
    }

    void goToBounds()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(bool, accepted);
        auto window = makeWindow();
        // Starting from 7,8 shows that a refused goTo leaves the position unchanged.
        window->goTo(7, 8);
        QCOMPARE(window->goTo(x, y), accepted);
        QCOMPARE(window->position(), accepted ? QPoint(x, y) : QPoint(7, 8));
    }

    void gotoDialog_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<bool>("warns");

        // Entries are read as decimal "x,y", with or without spaces, and any third number is
        // dropped.
        QTest::newRow("x, y") << "10, 200" << QPoint(10, 200) << false;
        QTest::newRow("no spaces") << "15,4095" << QPoint(15, 4095) << false;
        QTest::newRow("third number ignored") << "3,4,5" << QPoint(3, 4) << false;
        // A lone number, a column at the facet width of 16, a negative value, letters or a hex
        // prefix each leave the position at 1,1 and raise one warning.
        QTest::newRow("x alone") << "100" << QPoint(1, 1) << true;
        QTest::newRow("x is the facet width") << "16,5" << QPoint(1, 1) << true;
        QTest::newRow("negative") << "-1,5" << QPoint(1, 1) << true;
        QTest::newRow("not a number") << "a,b" << QPoint(1, 1) << true;
        QTest::newRow("hexadecimal") << "0x10,5" << QPoint(1, 1) << true;
    }

    void gotoDialog()
    {
        QFETCH(QString, entry);
        QFETCH(QPoint, position);
        QFETCH(bool, warns);

        MessageRecorder recorder;
        auto window = makeWindow();
        window->goTo(1, 1);
        // The answer must be queued before gotoPoint, which waits inside the dialog until it is
        // answered.
        answerNextInputDialog(entry);
        window->gotoPoint();
        QCOMPARE(window->position(), position);
        if (warns) {
            QCOMPARE(recorder.messages().size(), 1);
            QCOMPARE(recorder.messages().at(0).kind, Messages::Warning);
            QCOMPARE(recorder.messages().at(0).title, QStringLiteral("Invalid coordinates"));
            // The warning quotes the entry exactly as typed.
            QCOMPARE(recorder.messages().at(0).text, entry + QStringLiteral(" location is invalid"));
        } else {
            QVERIFY(recorder.messages().isEmpty());
        }
    }

    void gotoCancelled()
    {
        MessageRecorder recorder;
        auto window = makeWindow();
        window->goTo(1, 1);
        // A null answer cancels, which neither moves the window nor warns.
        answerNextInputDialog(QString());
        window->gotoPoint();
        QCOMPARE(window->position(), QPoint(1, 1));
        QVERIFY(recorder.messages().isEmpty());
    }

    void scrollsMoveOneCellWithoutBounds()
    {
        auto window = makeWindow();
        window->goTo(0, 0);
        // Scrolls step one cell with no bounds check, so north from 0,0 reaches 0,-1.
        window->scrollNorth();
        QCOMPARE(window->position(), QPoint(0, -1));
        // Traced from 0,-1: southeast (+1,+1) gives 1,0 and east (+1,0) gives 2,0. Then southwest
        // (-1,+1) gives 1,1, west and northwest give -1,0, and northeast (+1,-1) with south (0,+1)
        // comes back to 0,0.
        window->scrollSoutheast();
        window->scrollEast();
        QCOMPARE(window->position(), QPoint(2, 0));
        window->scrollSouthwest();
        QCOMPARE(window->position(), QPoint(1, 1));
        window->scrollWest();
        window->scrollNorthwest();
        QCOMPARE(window->position(), QPoint(-1, 0));
        window->scrollNortheast();
        window->scrollSouth();
        QCOMPARE(window->position(), QPoint(0, 0));
    }

    void forwardsViewState()
    {
        auto window = makeWindow();
        window->setFlat(true);
        window->setStatics(false);
        window->setTerrain(false);
        window->setEnable(true);
        window->setMax(20);
        window->setMin(-3);
        window->setGrid(true);
        window->setGhostCursorTiles(false);
        // The view's scale is the reciprocal of the setting: 2 gives 0.5.
        window->setScale(2);
        const SceneOptions &o = window->view()->options();
        // Enable, max and min arrive as clipOn, clipTop and clipBottom.
        QVERIFY(o.flat && !o.showStatics && !o.showTerrain && o.clipOn);
        QCOMPARE(o.clipTop, 20);
        QCOMPARE(o.clipBottom, -3);
        QVERIFY(window->view()->grid());
        QVERIFY(!window->view()->ghostCursorTiles());
        QCOMPARE(window->view()->scale(), 0.5);
        // No override cursor is left behind after these calls.
        QVERIFY(!QApplication::overrideCursor());

        QSignalSpy status(window.get(), &GLScroll::statusBarText);
        // The window relays the view's status text unchanged through its own signal.
        emit window->view()->statusBarText(QStringLiteral("Location: 1,2"));
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("Location: 1,2"));
    }

    void focusReannouncesState()
    {
        auto window = makeWindow();
        window->setScale(3);
        // The spy starts after setScale, so only the refocus is counted. Focus-in makes the window
        // send the view's scale again as the integer given to setScale, 3.
        QSignalSpy scale(window->view(), &GLWidget::myScale);
        QFocusEvent focus(QEvent::FocusIn);
        QApplication::sendEvent(window.get(), &focus);
        QCOMPARE(scale.size(), 1);
        QCOMPARE(scale.at(0).at(0).toInt(), 3);
    }

    void closeQuestion_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("stillModified");

        // Without edits nothing is asked and the window closes. With an edit the question comes:
        // Cancel keeps the window and the edit, Yes saves, and No discards, leaving the facet
        // unmodified.
        QTest::newRow("no edits") << false << int(Messages::Yes) << false << true << false;
        QTest::newRow("cancel keeps the window") << true << int(Messages::Cancel) << true << false
                                                 << true;
        QTest::newRow("yes saves") << true << int(Messages::Yes) << true << true << false;
        QTest::newRow("no discards") << true << int(Messages::No) << true << true << false;
    }

    void closeQuestion()
    {
        QFETCH(bool, edit);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        QFETCH(bool, stillModified);

        MessageRecorder recorder;
        recorder.queueAnswer(answer);
        auto window = makeWindow();
        window->goTo(3, 3);
        if (edit) {
            // The edit goes straight into the facet at 3,3 on patch set 0, the set this window
            // shows.
            Tile t(1300, 0, 0, TileKind::Static, &m_world->tileData);
            t.x = 3;
            t.y = 3;
            m_world->facet->placeTile(3, 3, t, 0);
            QVERIFY(m_world->facet->isModified(0));
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QSignalSpy start(window.get(), &GLScroll::updateStartPoint);
        QSignalSpy closing(window.get(), &GLScroll::closing);

        // close returns false when cancelled. updateStartPoint with the current position 3,3 is
        // sent on every attempt, a cancelled one included, while closing carries index 2 only when
        // the window really closes.
        QCOMPARE(window->close(), closed);
        QCOMPARE(start.size(), 1);
        QCOMPARE(start.at(0).at(0).toPoint(), QPoint(3, 3));
        QCOMPARE(closing.size(), closed ? 1 : 0);
        if (closed)
            QCOMPARE(closing.at(0).at(0).toInt(), 2);
        QCOMPARE(recorder.messages().size(), asked ? 1 : 0);
        if (asked) {
            const Messages::Request &q = recorder.messages().at(0);
            QCOMPARE(q.kind, Messages::Question);
            QCOMPARE(q.title, QStringLiteral("Save changes"));
            QCOMPARE(q.text, QStringLiteral("Edits made to Ilshenar, save changes?"));
            // The question offers Yes, No and Cancel, with Yes as the default.
            QCOMPARE(q.buttons, int(Messages::Yes | Messages::No | Messages::Cancel));
            QCOMPARE(q.defaultButton, int(Messages::Yes));
        }
        QCOMPARE(m_world->facet->isModified(0), stillModified);
        if (edit && answer == Messages::Yes) {
            // Saved into the map files: a new facet reads the static back.
            Facet reread(m_world->folder(), 2, &m_world->tileData, nullptr);
            QCOMPARE(reread.block(3, 3, 0)->statics(3, 3).size(), 1);
        }
    }

    void closeAsksOnlyForItsPatchSet()
    {
        MessageRecorder recorder;
        auto window = makeWindow(0, 2);
        Tile t(1300, 0, 0, TileKind::Static, &m_world->tileData);
        t.x = 3;
        t.y = 3;
        // Map 2 has only patch set 0; an edit there does not concern a window
        // of set 1, as with Felucca and Trammel sharing map 0.
        auto other = makeWindow(1, 1);
        m_world->facet->placeTile(3, 3, t, 0);
        other->show();
        QVERIFY(QTest::qWaitForWindowExposed(other.get()));
        QVERIFY(other->close());
        QVERIFY(recorder.messages().isEmpty());
    }

    void adjustSlotsMoveTheSelection_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<int>("z");

        // From (8, 8) at z 0.
        QTest::newRow("home") << "adjustHome" << QPoint(7, 8) << 0;
        // The eight keys step round the neighbours of 8,8: home goes to 7,8, up to 7,7, page up to
        // 8,7, right to 9,7, page down to 9,8, down to 9,9, end to 8,9 and left to 7,9. The
        // altitude keys change only z.
        QTest::newRow("up") << "adjustUp" << QPoint(7, 7) << 0;
        QTest::newRow("page up") << "adjustPgUp" << QPoint(8, 7) << 0;
        QTest::newRow("right") << "adjustRight" << QPoint(9, 7) << 0;
        QTest::newRow("page down") << "adjustPgDn" << QPoint(9, 8) << 0;
        QTest::newRow("down") << "adjustDown" << QPoint(9, 9) << 0;
        QTest::newRow("end") << "adjustEnd" << QPoint(8, 9) << 0;
        QTest::newRow("left") << "adjustLeft" << QPoint(7, 9) << 0;
        QTest::newRow("altitude up") << "adjustAltUp" << QPoint(8, 8) << 1;
        QTest::newRow("altitude down") << "adjustAltDown" << QPoint(8, 8) << -1;
    }

    void adjustSlotsMoveTheSelection()
    {
        QFETCH(QString, slot);
        QFETCH(QPoint, cell);
        QFETCH(int, z);
        // The static is placed in the facet, and an identical tile goes into the selection, so the
        // slot has one to move.
        m_world->facet->placeTile(8, 8, staticTile(8, 8, 0), 0);
        auto window = makeWindow();
        window->setEditStatics(true);
        window->view()->selection().add(staticTile(8, 8, 0));
        // The slots are invoked by name through the meta-object, so they must remain slots.
        // invokeMethod returns false for an unknown name.
        QVERIFY(QMetaObject::invokeMethod(window.get(), slot.toLatin1().constData()));
        const QList<Tile> moved = m_world->facet->block(cell.x(), cell.y(), 0)->statics(cell.x(), cell.y());
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.first().z, qint16(z));
        // The selection follows the tile to its new cell or altitude.
        QVERIFY(window->view()->selection().contains(moved.first()));
    }

    void valueDialogs_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("dialog");
        QTest::addColumn<int>("z");
        QTest::addColumn<int>("hue");

        // Each row gives the dialog's title, its label, and its starting value with range, then
        // the expected z and hue. The static is at z 2 on ground 4: hue 1150 keeps z 2, altitude
        // -20 sets z to -20, and offset 5 gives 4 + 5 = 9.
        QTest::newRow("set hue") << "setHue" << 1150
                                 << QStringList{"Set hue", "Hue value ", "0 0..3000"} << 2 << 1150;
        QTest::newRow("set altitude") << "setAltitude" << -20
                                      << QStringList{"Set altitude", "Altitude value ", "0 -128..127"}
                                      << -20 << 0;
        QTest::newRow("offset from ground")
            << "offsetFromGroundAltitude" << 5
            << QStringList{"Offset from ground", "Altitude value ", "0 -128..127"} << 9 << 0;
    }

    void valueDialogs()
    {
        QFETCH(QString, slot);
        QFETCH(int, answer);
        QFETCH(QStringList, dialog);
        QFETCH(int, z);
        QFETCH(int, hue);
        Tile ground;
        // The ground at 8,8 is read, set to altitude 4 and written back, so the offset row has a
        // known ground.
        m_world->facet->terrain(8, 8, ground, 0);
        ground.z = 4;
        m_world->facet->placeTile(8, 8, ground, 0);
        m_world->facet->placeTile(8, 8, staticTile(8, 8, 2), 0);
        auto window = makeWindow();
        window->setEditStatics(true);
        window->view()->selection().add(staticTile(8, 8, 2));

        QStringList seen;
        answerNextIntDialog(answer, &seen);
        QVERIFY(QMetaObject::invokeMethod(window.get(), slot.toLatin1().constData()));
        QCOMPARE(seen, dialog);
        const Tile changed = m_world->facet->block(8, 8, 0)->statics(8, 8).first();
        QCOMPARE(changed.z, qint16(z));
        QCOMPARE(changed.hue, quint16(hue));

        // Cancel changes nothing.
        answerNextIntDialog(std::nullopt);
        QVERIFY(QMetaObject::invokeMethod(window.get(), slot.toLatin1().constData()));
        // After the cancelled second call the stack still holds only the first step.
        QCOMPARE(window->view()->undoManager()->undoStack().size(), 1);
    }

    void fixHeightDialog()
    {
        auto window = makeWindow();
        QSignalSpy status(window->view(), &GLWidget::fixHeightStatus);
        QStringList seen;
        // Answering -30 turns the fixed height on at -30, and the view sends fixHeightStatus true.
        // A cancel turns it off and sends false. takeLast reads the latest signal.
        answerNextIntDialog(-30, &seen);
        window->fixHeight();
        QCOMPARE(seen, (QStringList{"Fix height", "Fix height of new tiles to this value(cancel to unfix)",
                                    "0 -128..127"}));
        QVERIFY(window->view()->fixHeightOn());
        QCOMPARE(window->view()->fixHeight(), -30);
        QCOMPARE(status.takeLast().at(0).toBool(), true);

        answerNextIntDialog(std::nullopt);
        window->fixHeight();
        QVERIFY(!window->view()->fixHeightOn());
        QCOMPARE(status.takeLast().at(0).toBool(), false);
    }

    void journeyRaiseAStaticUndoRedoAndSave()
    {
        // The textures are reset before the world is replaced, because they were built from its
        // art and hues.
        m_textures.reset();
        m_world = std::make_unique<ViewWorld>([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(3, 3, 4, 0);
            statics.addStatic(3, 3, 1300, 0, 0);
        });
        QVERIFY(m_world->ok);
        m_textures = std::make_unique<TexMgr>(&m_world->art, &m_world->hues);
        auto window = makeWindow();
        window->goTo(3, 3);
        window->setEditTerrain(false);
        window->setEditStatics(true);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        GLWidget *view = window->view();
        QSignalSpy undoSpy(view, &GLWidget::sigUndo);
        QSignalSpy redoSpy(view, &GLWidget::sigRedo);
        QSignalSpy status(window.get(), &GLScroll::statusBarText);
        // A frame is rendered before the view geometry is used to aim the click.
        view->grabFramebuffer();

        // Click the middle of the static standing in the centre cell.
        const QPoint s = view->viewGeometry().cellPosition(3, 3);
        // The click goes 29 world units above the cell's position, turned into widget pixels, so
        // it lands on the static's image.
        const QPoint onStatic = view->viewGeometry().worldToWidget(QPointF(s.x(), s.y() - 29)).toPoint();
        QTest::mouseClick(view, Qt::LeftButton, {}, onStatic);
        QCOMPARE(view->selection().tiles(Selection::Statics).size(), 1);

        window->adjustAltUp();
        // The status line shows the raised z 1. sigUndo true offers undo, undoing offers redo, and
        // after redo no redo is left.
        QCOMPARE(status.takeLast().at(0).toString(), QStringLiteral("Location: 3,3,1"));
        QCOMPARE(undoSpy.takeLast().at(0).toBool(), true);
        window->undo();
        QCOMPARE(m_world->facet->block(3, 3, 0)->statics(3, 3).first().z, qint16(0));
        QCOMPARE(redoSpy.takeLast().at(0).toBool(), true);
        window->redo();
        QCOMPARE(m_world->facet->block(3, 3, 0)->statics(3, 3).first().z, qint16(1));
        QCOMPARE(redoSpy.takeLast().at(0).toBool(), false);

        MessageRecorder recorder;
        QVERIFY(window->save());
        QVERIFY(recorder.messages().isEmpty());
        // After the save the view reports no undo available, and the facet is no longer marked
        // modified.
        QCOMPARE(undoSpy.takeLast().at(0).toBool(), false);
        QVERIFY(!m_world->facet->isModified(0));
        const QList<SavedStatics::Static> stored =
            SavedStatics(m_world->folder(), 2, ViewWorld::BlocksHigh).inCell(3, 3);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().id, 1300);
        QCOMPARE(stored.first().z, 1);
        QCOMPARE(stored.first().hue, 0);
        // Nothing is asked on close after a save.
        QVERIFY(window->close());
        QVERIFY(recorder.messages().isEmpty());
    }

private:
    // Tests build this tile twice, once to place and once to select, so the selection must find it
    // by its values.
    Tile staticTile(int x, int y, int z)
    {
        Tile t(1300, 0, qint16(z), TileKind::Static, &m_world->tileData);
        t.x = x;
        t.y = y;
        return t;
    }
};

QTEST_MAIN(TestGLScroll)
#include "tst_glscroll.moc"
