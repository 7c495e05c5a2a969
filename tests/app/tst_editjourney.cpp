/*
 * Drives the editor end to end through simulated key presses and one mouse click, then reads the
 * saved statics file back from disk. A generated world holds a single static at (50, 60) on map 3,
 * and a stored start position makes that map's window open centred on it. Steps that depend on a
 * popup, a new window, focus or a repaint are awaited with QTRY_* rather than checked at once. The
 * final file check only holds if the redone raise was saved and the window closed without any
 * message box.
 */
#include "app/glformat.h"
#include "app/mainwindow.h"
#include "data/tile.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "gamedatafiles.h"
#include "mainwindowworld.h"
#include "messagerecorder.h"
#include "savedstatics.h"
#include "testenvironment.h"
#include "view/glscroll.h"
#include "view/glwidget.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QtTest>

namespace {
// Passed both to the world builder and to SavedStatics; the two must agree for the reader to find
// the static's block where the writer put it.
constexpr int BlockHeight = 512;
// The one static's cell, which is also the stored start position and the cell whose pick is
// clicked.
constexpr int StaticX = 50;
constexpr int StaticY = 60;

// Searches only the top-level menu titled "Edit" and matches item text exactly; returns null when
// either is absent, and the test dereferences the result without checking.
QAction *editAction(MainWindow &window, const QString &text)
{
    for (QAction *menu : window.menuBar()->actions()) {
        if (menu->text() != QStringLiteral("Edit"))
            continue;
        for (QAction *action : menu->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

// Sends a key to whatever has the keyboard: an open menu, else the focus.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // activeWindow is the last fallback, so a key still lands somewhere before any widget has
    // taken focus.
    QWidget *target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    QTest::keyClick(target, key, modifiers);
}
}

// A user's journey through the editor with the keyboard and the mouse only:
// open Malas from the File menu, switch to statics editing, select a static,
// raise it twice, undo and redo once, save, close the window and find the
// raised static in the statics file.
class TestEditJourney : public QObject
{
    Q_OBJECT

public:
    // Runs before the application object exists, so isolated settings and the GL format are in
    // place before any window is built.
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private slots:
    void raiseAStaticAndSave()
    {
        // Builder callback that writes exactly one static, with the test's id at z 0, and leaves
        // the map writer untouched.
        const auto oneStatic = [](MapFileWriter &, StaticsWriter &statics) {
            statics.addStatic(StaticX, StaticY, GameDataFiles::StaticId, 0);
        };
        MainWindowWorld world({.blocksHigh = BlockHeight, .build = oneStatic});
        QVERIFY(world.ok);
        // Malas was last viewed around the static.
        QSettings().setValue(QStringLiteral("StartPositions"),
                             QStringLiteral(";;;0,%1,%2;;").arg(StaticX).arg(StaticY));

        // Records every message box; the test ends by requiring none, so an error or save prompt
        // anywhere in the journey fails it.
        MessageRecorder messages;
        MainWindow window;
        QVERIFY(MainWindowWorld::activate(window, QSize(1024, 768)));

        // File > Open > Malas.
        press(Qt::Key_F, Qt::AltModifier);
        // Alt+F opens the File menu; Right is sent only once the popup exists, otherwise it would
        // go to the main window.
        QTRY_VERIFY(QApplication::activePopupWidget());
        press(Qt::Key_Right);
        // Checking the submenu title before moving down makes sure the three Downs and Return act
        // on Open, whose chosen entry must open map 3.
        QTRY_COMPARE(qobject_cast<QMenu *>(QApplication::activePopupWidget())->title(), QStringLiteral("Open"));
        for (int i = 0; i < 3; ++i)
            press(Qt::Key_Down);
        press(Qt::Key_Return);
        QTRY_VERIFY(window.window(3));
        GLScroll *malas = window.window(3);
        GLWidget *view = malas->view();
        // Entry 3 of StartPositions was "0,50,60", so the new window starts at the static even
        // though the entry marks it as not open.
        QCOMPARE(view->position(), QPoint(StaticX, StaticY));
        QVERIFY(QTest::qWaitForWindowExposed(view));
        // F2 has to reach the map window or something inside it, so focus is awaited first.
        QTRY_VERIFY(QApplication::focusWidget() == malas || malas->isAncestorOf(QApplication::focusWidget()));

        press(Qt::Key_F2);
        QVERIFY(view->options().editStatics);
        QCOMPARE(malas->windowTitle(), QStringLiteral("Malas - Statics"));

        // Click the middle of the static where the view drew it.
        QTRY_VERIFY(!view->staticsPicks().isEmpty());
        const PickRecord pick = view->staticsPicks().constFirst();
        QCOMPARE(QPoint(pick.x, pick.y), QPoint(StaticX, StaticY));
        // The mean of the four corners is the centre of the quad drawn for the static, in world
        // coordinates; worldToWidget turns it into the pixel to click.
        const QPointF middle = (QPointF(pick.c0) + QPointF(pick.c1) + QPointF(pick.c2) + QPointF(pick.c3)) / 4;
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                          view->viewGeometry().worldToWidget(middle).toPoint());
        QTRY_VERIFY(!view->selection().isEmpty(Selection::Statics));

        // Returns -1000 unless the cell holds exactly one static, so a lost or duplicated static
        // fails the comparisons instead of reporting some z.
        const auto altitude = [view] {
            const QList<Tile> tiles = view->facet()->block(StaticX, StaticY, 0)->statics(StaticX, StaticY);
            return tiles.size() == 1 ? int(tiles.at(0).z) : -1000;
        };
        QAction *undo = editAction(window, QStringLiteral("Undo"));
        QAction *redo = editAction(window, QStringLiteral("Redo"));
        // Nothing has been edited yet, so there is nothing to undo.
        QVERIFY(!undo->isEnabled());
        // Each '=' raises the selected static by one step: z goes 0, 1, 2.
        press(Qt::Key_Equal);
        press(Qt::Key_Equal);
        QCOMPARE(altitude(), 2);
        QVERIFY(undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        // Ctrl+Z takes back one raise (2 to 1) and Ctrl+Y restores it (1 to 2).
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(altitude(), 1);
        QVERIFY(redo->isEnabled());
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(altitude(), 2);
        // After Ctrl+S the facet is unmodified and both actions are disabled, so saving also
        // clears the undo history.
        press(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!view->facet()->isModified(0));
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());

        // The scroll's parent is its MDI subwindow; closing that removes window(3), and with
        // nothing unsaved no prompt appears.
        QVERIFY(malas->parentWidget()->close());
        QTRY_VERIFY(!window.window(3));
        QVERIFY(messages.messages().isEmpty());

        // Reads map 3's files from the world folder with the same block height and returns the
        // statics of the block holding (50, 60); one entry at z 2 proves the redone raise reached
        // disk.
        const QList<SavedStatics::Static> stored =
            SavedStatics(world.folder(), 3, BlockHeight).inBlockOf(StaticX, StaticY);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).id, quint16(GameDataFiles::StaticId));
        QCOMPARE(QPoint(stored.at(0).x, stored.at(0).y), QPoint(StaticX, StaticY));
        QCOMPARE(stored.at(0).z, 2);
    }
};

QTEST_MAIN(TestEditJourney)
#include "tst_editjourney.moc"
