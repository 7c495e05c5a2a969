/*
 * Drives the main window through its menus, shortcuts, status bar and progress bar, and checks
 * what each action does to open map views and their facets. init builds a fresh MainWindowWorld
 * before every test function and data row, and cleanup drops it, so files written by one test,
 * such as patch files, are not seen by the next. Each test builds its own MainWindow on top of
 * that world. The helpers find actions by menu title and entry text, and two event filters count
 * or record paint events, so tests can check which widgets redraw during key taps and saves.
 * MessageRecorder collects the message requests the window makes, so a test can require none or
 * inspect the help and about texts.
 */
#include "app/glformat.h"
#include "app/mainactions.h"
#include "app/mainwindow.h"
#include "data/tile.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "gamedatafiles.h"
#include "mainwindowworld.h"
#include "messagerecorder.h"
#include "testenvironment.h"
#include "view/clip.h"
#include "view/glscroll.h"
#include "view/glwidget.h"

#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSlider>
#include <QStatusBar>
#include <QtTest>

namespace {
// The action of a menu (or of one of its submenus) with the given text.
QAction *findAction(QMenu *menu, const QString &text)
{
    // The search is depth-first in menu order, and the first match wins. Texts repeated across
    // menus, such as Terrain in both Edit and View, must be reached by picking the menu first.
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction *found = findAction(action->menu(), text))
                return found;
        }
    }
    return nullptr;
}

// Matches the menu bar entry by its exact text, mnemonic ampersand included, so the File menu is
// "&File". Returns null for an unknown title.
QMenu *findMenu(MainWindow &window, const QString &title)
{
    for (QAction *action : window.menuBar()->actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// Returns null when either the menu or the entry is missing, which actionTable reports as a failed
// QVERIFY.
QAction *findAction(MainWindow &window, const QString &menu, const QString &text)
{
    QMenu *found = findMenu(window, menu);
    return found ? findAction(found, text) : nullptr;
}

// Counts the paint events a widget receives: for a map view, the frames it
// draws.
class PaintCounter : public QObject
{
public:
    // Watches only this widget, and callers reset count before each interval they measure.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false lets every paint go ahead, so counting never changes what is drawn.
        return false;
    }
};

// Records which widgets paint, and where, while it is on.
class PaintRecorder : public QObject
{
public:
    struct Paint {
        QWidget *widget;
        QRect rect;
    };

    // Filters at the application level so it sees paint events for every widget. The on flag keeps
    // paints made during setup out of the list.
    PaintRecorder() { qApp->installEventFilter(this); }
    QList<Paint> paints;
    bool on = false;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // Only the bounding rectangle of the painted region is kept, which is enough to compare
        // against the status bar's area.
        if (on && event->type() == QEvent::Paint && object->isWidgetType())
            paints.append({static_cast<QWidget *>(object),
                           static_cast<QPaintEvent *>(event)->region().boundingRect()});
        return false;
    }
};
}

class TestMainActions : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private:
    // Recreated by init before each test function and data row, and destroyed by cleanup.
    std::unique_ptr<MainWindowWorld> m_world;

private slots:
    void init()
    {
        // Maps 0, 2, 3 and 4, 104 x 4096 cells each, without statics.
        m_world = std::make_unique<MainWindowWorld>();
        // Every test depends on the world having been set up; ok reports whether it was.
        QVERIFY(m_world->ok);
    }

    void cleanup() { m_world.reset(); }

    void menuBarOrder()
    {
        MainWindow window;
        QStringList texts;
        for (QAction *action : window.menuBar()->actions())
            texts.append(action->text());
        // Texts keep their mnemonic ampersands, which here only File carries.
        QCOMPARE(texts, (QStringList{"&File", "Edit", "View", "Options", "Window", "Help", "About"}));
    }

    void menuEntries_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("entries");

        // Each row lists only the menu's direct entries, with separators as "-". Entries inside
        // submenus, such as the scale steps under Options, are absent here; actionTable reaches
        // them through findAction's recursion.
        QTest::newRow("File") << "&File"
                              << QStringList{"Open", "Connect to server...", "-", "&Save", "-", "Capture", "-",
                                             "E&xit"};
        QTest::newRow("Edit") << "Edit"
                              << QStringList{"Terrain", "Statics", "-", "Undo", "Redo", "-", "Cut", "Copy",
                                             "Paste", "Copy as XML", "-", "Delete", "Insert", "-", "Adjust",
                                             "-", "Altitude", "Offset from ground altitude", "Hue", "-",
                                             "Scroll", "-", "Fix height of new tiles to...", "-", "Reload palette"};
        QTest::newRow("View") << "View" << QStringList{"Terrain", "Statics", "-", "Grid", "Flat", "-", "Clipper", "Palette",
                                                       "Radar"};
        QTest::newRow("Options") << "Options"
                                 << QStringList{"Goto", "Scale", "Grid Line Color", "Ghost Cursor Tiles", "-",
                                                "Dif save", "Mul Locations"};
    }

    void menuEntries()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, entries);

        MainWindow window;
        QStringList texts;
        for (QAction *action : findMenu(window, menu)->actions())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts, entries);
    }

    void actionTable_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("icon");

        // Each row is named "menu text", so a failure names the action. enabled defaults to true
        // and icon to false, so most rows give only shortcut, checkable and checked.
        const auto row = [](const char *menu, const char *text, QKeySequence key, bool checkable,
                            bool checked, bool enabled = true, bool icon = false) {
            QTest::addRow("%s %s", menu, text) << QString::fromLatin1(menu) << QString::fromLatin1(text)
                                               << key << checkable << checked << enabled << icon;
        };
        // An empty shortcut means the action must have none. This entry sits in the Open submenu
        // and is found through the recursion.
        row("&File", "Tokuno Islands", {}, false, false);
        row("&File", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S), false, false, true, true);
        row("&File", "Capture", {}, false, false, true, true);
        row("&File", "E&xit", QKeySequence(Qt::ALT | Qt::Key_F4), false, false);
        row("Edit", "Terrain", QKeySequence(Qt::Key_F1), true, true);
        row("Edit", "Statics", QKeySequence(Qt::Key_F2), true, false);
        // Undo and Redo start disabled in a new window; undoReachesOnlyTheActiveWindow shows Undo
        // becoming enabled after an edit.
        row("Edit", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), false, false, false, true);
        row("Edit", "Redo", QKeySequence(Qt::CTRL | Qt::Key_Y), false, false, false, true);
        row("Edit", "Cut", QKeySequence(Qt::CTRL | Qt::Key_X), false, false, true, true);
        row("Edit", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), false, false, true, true);
        row("Edit", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V), false, false, true, true);
        row("Edit", "Copy as XML", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), false, false, true, true);
        row("Edit", "Delete", QKeySequence(Qt::Key_Delete), false, false);
        row("Edit", "Item", QKeySequence(Qt::Key_Insert), false, false);
        row("Edit", "Left", QKeySequence(Qt::Key_Left), false, false);
        row("Edit", "Right", QKeySequence(Qt::Key_Right), false, false);
        row("Edit", "Up", QKeySequence(Qt::Key_Up), false, false);
        row("Edit", "Down", QKeySequence(Qt::Key_Down), false, false);
        row("Edit", "DiagLeftUp", QKeySequence(Qt::Key_Home), false, false);
        row("Edit", "DiagRightUp", QKeySequence(Qt::Key_PageUp), false, false);
        row("Edit", "DiagLeftDown", QKeySequence(Qt::Key_End), false, false);
        row("Edit", "DiagRightDown", QKeySequence(Qt::Key_PageDown), false, false);
        row("Edit", "Altitude Up", QKeySequence(Qt::Key_Equal), false, false);
        row("Edit", "Altitude Down", QKeySequence(Qt::Key_Minus), false, false);
        row("Edit", "Altitude", QKeySequence(Qt::ALT | Qt::Key_A), false, false);
        row("Edit", "Offset from ground altitude", QKeySequence(Qt::ALT | Qt::Key_Z), false, false);
        row("Edit", "Hue", QKeySequence(Qt::ALT | Qt::Key_H), false, false);
        row("Edit", "Fix height of new tiles to...", QKeySequence(Qt::Key_F), true, false);
        // The direction keys are plain letters, so Southeast's S and Save's Ctrl+S differ only by
        // the modifier.
        row("Edit", "North", QKeySequence(Qt::Key_E), false, false);
        row("Edit", "Northeast", QKeySequence(Qt::Key_D), false, false);
        row("Edit", "East", QKeySequence(Qt::Key_C), false, false);
        row("Edit", "Southeast", QKeySequence(Qt::Key_S), false, false);
        row("Edit", "South", QKeySequence(Qt::Key_Z), false, false);
        row("Edit", "Southwest", QKeySequence(Qt::Key_A), false, false);
        row("Edit", "West", QKeySequence(Qt::Key_Q), false, false);
        row("Edit", "Northwest", QKeySequence(Qt::Key_W), false, false);
        row("Edit", "Reload palette", QKeySequence(Qt::CTRL | Qt::Key_R), false, false);
        // In View, Terrain and Statics both start checked. In Edit only Terrain is checked,
        // because that pair acts as a choice of mode, as checkActionsFollowTheViewThatAnnounced
        // shows.
        row("View", "Terrain", QKeySequence(Qt::Key_F5), true, true);
        row("View", "Statics", QKeySequence(Qt::Key_F6), true, true);
        row("View", "Grid", QKeySequence(Qt::Key_F7), true, false);
        row("View", "Flat", QKeySequence(Qt::Key_F8), true, false);
        row("View", "Clipper", {}, true, false);
        row("View", "Palette", {}, true, false);
        row("Options", "Goto", QKeySequence(Qt::CTRL | Qt::Key_G), false, false);
        // The scale steps share F9: Ctrl+F9 is 500% and plain F9 is 100%, which starts checked.
        row("Options", "500%", QKeySequence(Qt::CTRL | Qt::Key_F9), true, false);
        row("Options", "100%", QKeySequence(Qt::Key_F9), true, true);
        row("Options", "75%", QKeySequence(Qt::Key_F10), true, false);
        row("Options", "50%", QKeySequence(Qt::Key_F11), true, false);
        row("Options", "25%", QKeySequence(Qt::Key_F12), true, false);
        row("Options", "Grid Line Color", {}, false, false);
        row("Options", "Ghost Cursor Tiles", QKeySequence(Qt::Key_F4), true, true);
        row("Options", "Dif save", {}, true, false);
        row("Options", "Mul Locations", {}, false, false);
    }

    void actionTable()
    {
        QFETCH(QString, menu);
        QFETCH(QString, text);
        QFETCH(QKeySequence, shortcut);
        QFETCH(bool, checkable);
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        QFETCH(bool, icon);

        MainWindow window;
        QAction *action = findAction(window, menu, text);
        QVERIFY(action);
        QCOMPARE(action->shortcut(), shortcut);
        QCOMPARE(action->isCheckable(), checkable);
        QCOMPARE(action->isChecked(), checked);
        QCOMPARE(action->isEnabled(), enabled);
        // Only whether an icon is set is compared, not which icon.
        QCOMPARE(!action->icon().isNull(), icon);
    }

    void openIconAndCancelOnTheWindow()
    {
        MainWindow window;
        QMenu *file = findMenu(window, QStringLiteral("&File"));
        // Open must be the first File entry and carry a submenu listing the facets in this exact
        // order.
        QAction *open = file->actions().value(0);
        QVERIFY(open && open->menu());
        QCOMPARE(open->text(), QStringLiteral("Open"));
        QVERIFY(!open->icon().isNull());
        QStringList facets;
        for (QAction *entry : open->menu()->actions())
            facets.append(entry->text());
        QCOMPARE(facets, (QStringList{"Felucca", "Trammel", "Ilshenar", "Malas", "Tokuno Islands", "Ter Mur"}));

        // Cancel is looked up among the actions added to the window itself, not through the menus.
        // If several share the text, the last one wins.
        QAction *cancel = nullptr;
        for (QAction *action : window.actions()) {
            if (action->text() == QStringLiteral("Cancel"))
                cancel = action;
        }
        QVERIFY(cancel);
        QCOMPARE(cancel->shortcut(), QKeySequence(Qt::Key_Escape));
    }

    void scaleFollowsKeysAndViews()
    {
        MainWindow window;
        QVERIFY(MainWindowWorld::activate(window));
        window.openScroll(3);
        GLWidget *view = window.window(3)->view();
        QAction *full = findAction(window, QStringLiteral("Options"), QStringLiteral("100%"));
        QAction *half = findAction(window, QStringLiteral("Options"), QStringLiteral("50%"));

        // query() makes the view announce its state, and the window checks the matching scale
        // step. The test pairs scale 2 with 50%, 1 with 100% and 5 with 500%.
        view->setScale(2);
        view->query();
        QVERIFY(half->isChecked());
        QVERIFY(!full->isChecked());

        // The key goes to the main window, and its shortcut changes the scale of the one open
        // view.
        QTest::keyClick(&window, Qt::Key_F9);
        QCOMPARE(view->scale(), 1.0);
        QVERIFY(full->isChecked());
        QVERIFY(!half->isChecked());

        QTest::keyClick(&window, Qt::Key_F9, Qt::ControlModifier);
        QCOMPARE(view->scale(), 5.0);
        QVERIFY(findAction(window, QStringLiteral("Options"), QStringLiteral("500%"))->isChecked());

        window.setScale(7); // not a scale step: nothing changes
        QVERIFY(findAction(window, QStringLiteral("Options"), QStringLiteral("500%"))->isChecked());
    }

    void difSaveSwitchesAllFacets()
    {
        MessageRecorder messages;
        MainWindow window;
        QAction *difSave = findAction(window, QStringLiteral("Options"), QStringLiteral("Dif save"));
        // One toggle, made before any save, must switch every facet, which the loop checks by
        // saving each one.
        difSave->toggle();
        // Facet indexes 0 to 3 write patch files numbered by the world's maps 0, 2, 3 and 4. So
        // facet 2 writes mapdif3, and later saves into map3.mul.
        const QString patchDigits[4] = {QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("3"),
                                        QStringLiteral("4")};
        for (int i = 0; i < 4; ++i) {
            Facet *facet = window.facet(i);
            // Each facet gets a change at cell 1,1 before saving, so the save has something to
            // write.
            QVERIFY(facet->placeTile(1, 1, Tile(7, 0, 3, TileKind::Terrain, window.tileData()), 0));
            QVERIFY(facet->save(0));
            QVERIFY2(QFile::exists(m_world->path(QStringLiteral("mapdif") + patchDigits[i]
                                                 + QStringLiteral(".mul"))),
                     qPrintable(patchDigits[i]));
        }

        // Switched back, a save goes into the base map again.
        difSave->toggle();
        const QString map3 = m_world->path(QStringLiteral("map3.mul"));
        // The base map is read before the save. An unreadable file reads as empty, so the
        // comparison below still requires the save to have written something.
        const QByteArray before = [&] {
            QFile file(map3);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(window.facet(2)->placeTile(2, 2, Tile(9, 0, 4, TileKind::Terrain, window.tileData()), 0));
        QVERIFY(window.facet(2)->save(0));
        QFile after(map3);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QVERIFY(after.readAll() != before);
        // The whole sequence must produce no message request.
        QVERIFY(messages.messages().isEmpty());
    }

    void fullSaveDrivesStatusBarAndProgress()
    {
        MessageRecorder messages;
        MainWindow window;
        // One static and one terrain tile are placed, so both the map and the statics are written,
        // giving the three status messages checked below.
        Tile item(GameDataFiles::StaticId, 0, 0, TileKind::Static, window.tileData());
        item.x = 20;
        item.y = 30;
        Facet *malas = window.facet(2);
        QVERIFY(malas->placeTile(20, 30, item, 0));
        Tile ground(7, 0, 3, TileKind::Terrain, window.tileData());
        ground.x = 5;
        ground.y = 6;
        QVERIFY(malas->placeTile(5, 6, ground, 0));

        QStringList shown;
        // Empty texts are skipped because clearing the status bar also emits messageChanged, with
        // an empty string.
        connect(window.statusBar(), &QStatusBar::messageChanged, this, [&shown](const QString &text) {
            if (!text.isEmpty())
                shown.append(text);
        });
        QProgressBar *progress = window.progressBar();
        // highest starts below the minimum, so any value emitted during the save raises it.
        int highest = progress->minimum() - 1;
        connect(progress, &QProgressBar::valueChanged, this, [&highest](int value) {
            highest = std::max(highest, value);
        });
        QVERIFY(malas->save(0));
        QCOMPARE(shown, (QStringList{"Saving Map", "Saving Statics", "Ready"}));
        QVERIFY(highest > progress->minimum());
        QVERIFY(highest <= progress->maximum());
        // minimum - 1 is the value QProgressBar::reset() leaves, so the bar must end in its reset
        // state after the save.
        QCOMPARE(progress->value(), progress->minimum() - 1);
        QVERIFY(messages.messages().isEmpty());
    }

    void scrollReachesEveryWindow()
    {
        MainWindow window;
        QVERIFY(MainWindowWorld::activate(window));
        window.openScroll(0);
        window.openScroll(3);
        QVERIFY(window.window(0)->goTo(50, 60));
        QVERIFY(window.window(3)->goTo(70, 80));

        // E moves every open window one cell north (y - 1) and C one cell east (x + 1): window 0
        // goes from 50,60 to 50,59 to 51,59.
        QTest::keyClick(&window, Qt::Key_E);
        QCOMPARE(window.window(0)->position(), QPoint(50, 59));
        QCOMPARE(window.window(3)->position(), QPoint(70, 79));
        QTest::keyClick(&window, Qt::Key_C);
        QCOMPARE(window.window(0)->position(), QPoint(51, 59));
        QCOMPARE(window.window(3)->position(), QPoint(71, 79));

        // A closed window no longer receives the commands.
        QVERIFY(window.window(0)->parentWidget()->close());
        // Polled, because the closed subwindow may leave the area's list only once events are
        // processed.
        QTRY_COMPARE(window.workspace()->subWindowList().size(), 1);
        QTest::keyClick(&window, Qt::Key_W);
        // W moves the remaining window north-west, from 71,79 to 70,78.
        QCOMPARE(window.window(3)->position(), QPoint(70, 78));
    }

    // A tap of a scroll key draws the moved view once: its release, which
    // comes a moment after the press as a user's does, draws nothing.
    void scrollKeyTapPaintsTheViewOnce_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QPoint>("step");
        QTest::newRow("north") << int(Qt::Key_E) << QPoint(0, -1);
        QTest::newRow("east") << int(Qt::Key_C) << QPoint(1, 0);
        QTest::newRow("south-west") << int(Qt::Key_A) << QPoint(-1, 1);
    }

    void scrollKeyTapPaintsTheViewOnce()
    {
        QFETCH(int, key);
        QFETCH(QPoint, step);
        MainWindow window;
        window.resize(1024, 768);
        QVERIFY(MainWindowWorld::activate(window));
        window.openScroll(3);
        GLScroll *malas = window.window(3);
        QVERIFY(malas->goTo(70, 80));
        // The view must be on screen before paints can be counted.
        QVERIFY(QTest::qWaitForWindowExposed(malas->view()));
        PaintCounter paints(malas->view());
        // The first frame may come before the counter is installed, so non-empty cell picks are
        // also taken as a sign that the view has drawn.
        QTRY_VERIFY(paints.count > 0 || !malas->view()->cellPicks().isEmpty());
        // Lets pending repaints finish so they are not counted as part of the first tap.
        QTest::qWait(300);
        for (int tap = 1; tap <= 3; ++tap) {
            paints.count = 0;
            // Press and release are 150 ms apart like a real tap. The 300 ms wait afterwards gives
            // any extra repaint time to arrive and fail the count.
            QTest::keyPress(&window, Qt::Key(key));
            QTest::qWait(150);
            QTest::keyRelease(&window, Qt::Key(key));
            QTest::qWait(300);
            // Each tap adds one step: after the third north tap from 70,80, the view is at 70,77.
            QCOMPARE(malas->position(), QPoint(70, 80) + tap * step);
            QCOMPARE(paints.count, 1);
        }
    }

    // Save progress draws nothing until the event loop runs, and then only
    // the status bar: a window holding map views composes all of itself for
    // every repaint, so each new value repainting at once would cost a save
    // more than its writing.
    void saveRepaintsOnlyTheStatusBar()
    {
        MainWindow window;
        window.resize(1024, 768);
        QVERIFY(MainWindowWorld::activate(window));
        window.openScroll(3);
        GLScroll *malas = window.window(3);
        QVERIFY(QTest::qWaitForWindowExposed(malas->view()));
        QStatusBar *statusBar = window.statusBar();
        QProgressBar *progress = window.progressBar();
        PaintCounter barPaints(progress);
        QTest::qWait(300);

        barPaints.count = 0;
        // Progress is driven by direct calls, with no event processing between them, so any paint
        // counted at this point would be an immediate repaint.
        window.startMap(1000);
        for (int value : {0, 100, 500, 1000})
            window.updateProgress(value);
        window.reset();
        window.statusBarText(QStringLiteral("Location: 1,2"));
        // Zero right after the calls shows the updates are deferred, and the polled check then
        // shows they do arrive.
        QCOMPARE(barPaints.count, 0);
        QTRY_VERIFY(barPaints.count > 0);
        QTest::qWait(300);

        // A terrain tile and a static are placed so the save writes both parts, as in
        // fullSaveDrivesStatusBarAndProgress.
        Tile ground(7, 0, 3, TileKind::Terrain, window.tileData());
        ground.x = 70;
        ground.y = 80;
        QVERIFY(malas->facet()->placeTile(70, 80, ground, 0));
        Tile item(GameDataFiles::StaticId, 0, 0, TileKind::Static, window.tileData());
        item.x = 70;
        item.y = 81;
        QVERIFY(malas->facet()->placeTile(70, 81, item, 0));
        QStringList shown;
        connect(statusBar, &QStatusBar::messageChanged, this, [&shown](const QString &text) {
            if (!text.isEmpty())
                shown.append(text);
        });
        // Recording starts only now, so earlier frames of the map view are left out.
        PaintRecorder recorder;
        recorder.on = true;
        // Ctrl+S is the Save shortcut from the action table.
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        QTest::qWait(300);
        recorder.on = false;
        // The facet no longer reports a change, so the save did run.
        QVERIFY(!malas->facet()->isModified(0));
        QCOMPARE(shown, (QStringList{"Saving Map", "Saving Statics", "Ready"}));
        QVERIFY(!recorder.paints.isEmpty());
        // The status bar's rectangle in window coordinates, used to accept paints the window
        // itself makes behind it.
        const QRect statusArea(statusBar->mapTo(&window, QPoint(0, 0)), statusBar->size());
        for (const PaintRecorder::Paint &paint : std::as_const(recorder.paints)) {
            // Any descendant of the status bar counts as part of it.
            const bool inStatusBar = paint.widget == statusBar || statusBar->isAncestorOf(paint.widget);
            // The main window paints its own background behind the status bar.
            const bool behindStatusBar = paint.widget == &window && statusArea.contains(paint.rect);
            QVERIFY2(inStatusBar || behindStatusBar,
                     qPrintable(QString::fromLatin1(paint.widget->metaObject()->className())));
        }
    }

    void undoReachesOnlyTheActiveWindow()
    {
        MainWindow window;
        Tile item(GameDataFiles::StaticId, 0, 0, TileKind::Static, window.tileData());
        item.x = 50;
        item.y = 60;
        // The static goes into facets 0 and 2, which windows 0 and 3 show.
        for (int i : {0, 2})
            QVERIFY(window.facet(i)->placeTile(50, 60, item, 0));
        QVERIFY(MainWindowWorld::activate(window));
        // Gives the z of the only static at 50,60, or -1000 when there is not exactly one, so a
        // lost or duplicated static fails the comparison.
        const auto altitude = [&window](int facet) {
            const QList<Tile> tiles = window.facet(facet)->block(50, 60, 0)->statics(50, 60);
            return tiles.size() == 1 ? int(tiles.at(0).z) : -1000;
        };
        for (int index : {0, 3}) {
            window.openScroll(index);
            GLWidget *view = window.window(index)->view();
            QVERIFY(window.window(index)->goTo(50, 60));
            view->setEditStatics(true);
            // repaint() draws at once, and the statics picks are then awaited before the first
            // picked static is selected in each window.
            view->repaint();
            QTRY_VERIFY(!view->staticsPicks().isEmpty());
            view->selection().add(view->staticsPicks().constFirst());
        }
        QAction *undo = findAction(window, QStringLiteral("Edit"), QStringLiteral("Undo"));

        QTest::keyClick(&window, Qt::Key_Equal); // every window raises its own selection
        QCOMPARE(altitude(0), 1);
        QCOMPARE(altitude(2), 1);
        QVERIFY(undo->isEnabled());
        // Ctrl+Z undoes only in the active window, which is window 3, the last opened, showing
        // facet 2. Facet 0 stays raised.
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(altitude(2), 0);
        QCOMPARE(altitude(0), 1);
        QVERIFY(!undo->isEnabled()); // Malas announced it has nothing left
        // Redo, like undo, reaches only the active window.
        window.redo();
        QCOMPARE(altitude(2), 1);
        QCOMPARE(altitude(0), 1);

        // Escape cancels in every window: the selections go.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.window(0)->view()->selection().isEmpty(Selection::Statics));
        QVERIFY(window.window(3)->view()->selection().isEmpty(Selection::Statics));
    }

    void checkActionsFollowTheViewThatAnnounced()
    {
        MainWindow window;
        window.openScroll(0);
        window.openScroll(3);
        GLWidget *felucca = window.window(0)->view();
        GLWidget *malas = window.window(3)->view();
        QAction *grid = findAction(window, QStringLiteral("View"), QStringLiteral("Grid"));
        QAction *statics = findAction(window, QStringLiteral("Edit"), QStringLiteral("Statics"));
        QAction *terrain = findAction(window, QStringLiteral("Edit"), QStringLiteral("Terrain"));

        // Triggering a check action applies it to every open view.
        grid->trigger();
        QVERIFY(felucca->grid());
        QVERIFY(malas->grid());
        // query() makes a view announce its state. The check action then shows that view's value
        // without changing the other views.
        malas->setGrid(false);
        malas->query();
        QVERIFY(!grid->isChecked());
        QVERIFY(felucca->grid()); // showing Malas' state leaves Felucca as it was
        felucca->query();
        QVERIFY(grid->isChecked());

        statics->trigger();
        QVERIFY(!terrain->isChecked());
        // Edit Statics switches every open view to statics editing and adds " - Statics" to each
        // window title.
        for (GLScroll *scroll : {window.window(0), window.window(3)}) {
            QVERIFY(scroll->view()->options().editStatics);
            QVERIFY(scroll->windowTitle().endsWith(QStringLiteral(" - Statics")));
        }

        // Ghost Cursor Tiles starts checked, so one trigger turns it off in both views.
        findAction(window, QStringLiteral("Options"), QStringLiteral("Ghost Cursor Tiles"))->trigger();
        QVERIFY(!felucca->ghostCursorTiles());
        QVERIFY(!malas->ghostCursorTiles());

        QAction *fixHeight = findAction(window, QStringLiteral("Edit"), QStringLiteral("Fix height of new tiles to..."));
        // Changing fix height makes the view announce without a query, so the action is checked at
        // once. Felucca's query then unchecks it again.
        malas->setFixHeight(true, 12);
        QVERIFY(fixHeight->isChecked());
        felucca->query();
        QVERIFY(!fixHeight->isChecked());
    }

    void windowMenuListsOpenWindows()
    {
        MainWindow window;
        window.openScroll(0);
        window.openScroll(3);
        QMenu *menu = window.mainActions()->windowMenu();
        // The menu is filled when it is about to show, so the test emits that signal instead of
        // opening the menu.
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction *action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        // Window entries are titled "facet - mode" in opening order, and the active one, the last
        // opened, is checked.
        QCOMPARE(texts, (QStringList{"Cascade", "Tile", "-", "Felucca - Terrain", "Malas - Terrain"}));
        QVERIFY(!menu->actions().at(3)->isChecked());
        QVERIFY(menu->actions().at(4)->isChecked());

        // Triggering an entry activates its subwindow.
        menu->actions().at(3)->trigger();
        QCOMPARE(window.workspace()->currentSubWindow()->widget(), window.window(0));

        // Rebuilt on each showing, not added to.
        emit menu->aboutToShow();
        // Still five entries, so the old window entries were removed, and the check has moved to
        // Felucca.
        QCOMPARE(menu->actions().size(), 5);
        QVERIFY(menu->actions().at(3)->isChecked());
        QVERIFY(!menu->actions().at(4)->isChecked());
    }

    void clipPanelFollowsTheActiveWindow()
    {
        MainWindow window;
        QVERIFY(MainWindowWorld::activate(window));
        QDockWidget *dock = window.mainActions()->clipDock();
        QCOMPARE(dock->objectName(), QStringLiteral("Clipper"));
        QCOMPARE(dock->widget(), window.clip());
        QCOMPARE(window.dockWidgetArea(dock), Qt::RightDockWidgetArea);
        // The Clipper dock starts hidden and is shown before the sliders are used.
        QVERIFY(dock->isHidden());
        dock->show();
        // The sliders are found by object name: the first sets the top clip and the second the
        // bottom, as the option checks below show.
        auto *top = window.clip()->findChild<QSlider *>(QStringLiteral("horizontalSlider"));
        auto *lower = window.clip()->findChild<QSlider *>(QStringLiteral("horizontalSlider_2"));

        window.openScroll(0);
        // A slider change applies only to the active view, at this point window 0.
        top->setValue(20);
        QCOMPARE(window.window(0)->view()->options().clipTop, 20);
        window.openScroll(3);
        lower->setValue(-40);
        QCOMPARE(window.window(3)->view()->options().clipBottom, -40);

        QMdiArea *workspace = window.workspace();
        workspace->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(window.window(0)->parentWidget()));
        // Activating a window loads its values into the sliders. Window 0 shows its 20 and -128
        // for the bottom it never had set; window 3 shows 127 and its own -40.
        QTRY_COMPARE(top->value(), 20);
        QCOMPARE(lower->value(), -128);
        workspace->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(window.window(3)->parentWidget()));
        QTRY_COMPARE(top->value(), 127);
        QCOMPARE(lower->value(), -40);
        // Following the view sent the same values back; nothing else changed.
        QCOMPARE(window.window(0)->view()->options().clipTop, 20);
        QCOMPARE(window.window(0)->view()->options().clipBottom, -128);
    }

    void helpAndAbout()
    {
        MessageRecorder messages;
        MainWindow window;
        // Help and About are actions on the menu bar itself, so they are triggered from there.
        for (QAction *action : window.menuBar()->actions()) {
            if (action->text() == QStringLiteral("Help") || action->text() == QStringLiteral("About"))
                action->trigger();
        }
        QCOMPARE(messages.messages().size(), 2);
        // Help is recorded first because the loop meets it before About in menu bar order.
        const Messages::Request help = messages.messages().at(0);
        QCOMPARE(help.kind, Messages::About);
        QCOMPARE(help.title, QStringLiteral("Help..."));
        QCOMPARE(help.parent, static_cast<QObject *>(&window));
        const QStringList lines = help.text.split(u'\n');
        // Five titled sections separated by four blank lines make 24 lines.
        QCOMPARE(lines.size(), 24);
        const QStringList expected = {
            "Movement",
            "   Right click: center view on target",
            "",
            "Radar",
            "   Double left click: center main view on target",
            "   Middle click: radar options",
            "   Right click: center radar view on target",
            "",
            "Selection",
            "   Left click and drag: select area",
            "   Ctrl click: add/remove from selection",
            "   Shift click: select area between last click and this click",
            "   Ctrl shift click: remove selected tiles in the area between last click and this click",
            "   Middle click: register as a click for shift click purposes but do not select or deselect anything",
            "   Click Selection and drag: copies the selection and pastes it when the mouse is released",
            "",
            "Painting",
            "   Scrollwheel with a list palette: move to the next/previous item on the palette",
            "   Scrollwheel with a random palette: change to a random item from the palette",
            "   Scrollwheel with a transition palette: change to next/previous transition on the palette",
            "",
            "Pasting",
            "   Hold shift: do not take destination height into account",
            "   Hold ctrl:  do not take original height into account",
        };
        for (int i = 0; i < 24; ++i)
            QCOMPARE(lines.at(i), expected.at(i));
        for (int empty : {2, 7, 15, 20})
            QVERIFY(lines.at(empty).isEmpty());
        QCOMPARE(lines.at(0), QStringLiteral("Movement"));
        QCOMPARE(lines.at(1), QStringLiteral("   Right click: center view on target"));
        QCOMPARE(lines.at(12), QStringLiteral("   Ctrl shift click: remove selected tiles in the area between last click and this click"));
        QCOMPARE(lines.at(21), QStringLiteral("Pasting"));
        QCOMPARE(lines.at(23), QStringLiteral("   Hold ctrl:  do not take original height into account"));

        const Messages::Request about = messages.messages().at(1);
        QCOMPARE(about.kind, Messages::About);
        QCOMPARE(about.title, QStringLiteral("About..."));
        // The about text must be a first line ending in version 1.1, then a build date in the form
        // of the standard __DATE__ and __TIME__ strings with a space-padded day, then a blank line
        // and one last line.
        static const QRegularExpression form(QStringLiteral(
            "^[^\\n]+ 1\\.1\\nBuild date: [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\\n\\n[^\\n]+$"));
        QVERIFY2(form.match(about.text).hasMatch(), qPrintable(about.text));
    }
};

QTEST_MAIN(TestMainActions)
#include "tst_mainactions.moc"
