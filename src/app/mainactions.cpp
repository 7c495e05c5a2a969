/*
 * Builds the main window's menus, dock widgets and radar views, and holds the actions that facet
 * windows must follow. Actions that do not depend on a window are connected once while the menus
 * are built. Per-window actions (the recorded window commands, mode toggles, save, goto, scale
 * choice and cancel) are connected to each window passed to connectWindow(). Check marks flow both
 * ways: a user toggle reaches the window's slot, and a view's state signal sets the mark through
 * announce(), which stops that change from being sent back to the windows.
 */
#include "app/mainactions.h"

#include "app/facetwindows.h"
#include "app/icons.h"
#include "app/mainwindow.h"
#include "facet/facet.h"
#include "palette/palette.h"
#include "radar/radarscroll.h"
#include "view/clip.h"
#include "view/glscroll.h"
#include "view/glwidget.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

MainActions::MainActions(MainWindow *window, Clip *clip, Facet *const facets[FacetWindows::FacetCount])
    : QObject(window)
    , m_window(window)
{
    // The call order sets the menu bar order: File, Edit, View, Options and Window, followed by
    // Help and About as plain actions.
    buildFileMenu();
    buildEditMenu();
    buildViewMenu(clip, facets);
    buildOptionsMenu(facets);
    buildWindowMenu();

    m_help = window->menuBar()->addAction(QStringLiteral("Help"));
    connect(m_help, &QAction::triggered, window, &MainWindow::help);
    m_about = window->menuBar()->addAction(QStringLiteral("About"));
    connect(m_about, &QAction::triggered, window, &MainWindow::about);

    // Escape works without a menu: the action sits on the main window itself.
    m_cancel = new QAction(QStringLiteral("Cancel"), window);
    m_cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    window->addAction(m_cancel);
}

// The shortcut may be an empty sequence when the action has none.
QAction *MainActions::action(QMenu *menu, const QString &text, const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(text);
    action->setShortcut(shortcut);
    return action;
}

QAction *MainActions::checkable(QMenu *menu, const QString &text, const QKeySequence &shortcut,
                                bool checked)
{
    // this-> is needed because the local variable named action hides the member function.
    QAction *action = this->action(menu, text, shortcut);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

void MainActions::buildFileMenu()
{
    QMenu *file = new QMenu(QStringLiteral("&File"), m_window);
    QMenu *open = file->addMenu(Icons::themed(QStringLiteral("document-open"), QStringLiteral("fileopen")),
                                QStringLiteral("Open"));
    // One Open entry per window index; i is captured by value, so each entry opens its own index.
    for (int i = 0; i < FacetWindows::Count; ++i) {
        m_open[i] = open->addAction(FacetWindows::title(i));
        connect(m_open[i], &QAction::triggered, m_window, [this, i] { m_window->openScroll(i); });
    }
    connect(action(file, QStringLiteral("Connect to server...")), &QAction::triggered, m_window,
            &MainWindow::connectToServer);
    file->addSeparator();
    m_save = action(file, QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    m_save->setIcon(Icons::themed(QStringLiteral("document-save"), QStringLiteral("filesave")));
    file->addSeparator();
    // windowCommand() only records the action; it does nothing until connectWindow() runs for a
    // window.
    windowCommand(action(file, QStringLiteral("Capture")), &GLScroll::capture)
        ->setIcon(Icons::bundled(QStringLiteral("capture.png")));
    file->addSeparator();
    m_exit = action(file, QStringLiteral("E&xit"), QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(m_exit, &QAction::triggered, m_window, &MainWindow::close);
    m_window->menuBar()->addMenu(file);
}

void MainActions::buildEditMenu()
{
    QMenu *edit = new QMenu(QStringLiteral("Edit"), m_window);
    // The group makes Terrain and Statics editing mutually exclusive. Terrain starts checked,
    // matching setEditTerrain(true) in FacetWindows::open().
    m_editGroup = new QActionGroup(this);
    m_editTerrain = checkable(edit, QStringLiteral("Terrain"), QKeySequence(Qt::Key_F1), true);
    m_editStatics = checkable(edit, QStringLiteral("Statics"), QKeySequence(Qt::Key_F2), false);
    m_editGroup->addAction(m_editTerrain);
    m_editGroup->addAction(m_editStatics);
    edit->addSeparator();

    m_undo = action(edit, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_undo->setIcon(Icons::themed(QStringLiteral("edit-undo"), QStringLiteral("undo")));
    // Disabled until a view reports through sigUndo; Redo below works the same way through
    // sigRedo.
    m_undo->setEnabled(false);
    connect(m_undo, &QAction::triggered, m_window, &MainWindow::undo);
    m_redo = action(edit, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    m_redo->setIcon(Icons::themed(QStringLiteral("edit-redo"), QStringLiteral("redo")));
    m_redo->setEnabled(false);
    connect(m_redo, &QAction::triggered, m_window, &MainWindow::redo);
    edit->addSeparator();

    // One icon serves both Copy and Copy as XML.
    const QIcon copyIcon = Icons::themed(QStringLiteral("edit-copy"), QStringLiteral("editcopy"));
    windowCommand(action(edit, QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X)), &GLScroll::cut)
        ->setIcon(Icons::themed(QStringLiteral("edit-cut"), QStringLiteral("editcut")));
    windowCommand(action(edit, QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C)), &GLScroll::copy)
        ->setIcon(copyIcon);
    windowCommand(action(edit, QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V)), &GLScroll::paste)
        ->setIcon(Icons::themed(QStringLiteral("edit-paste"), QStringLiteral("editpaste")));
    windowCommand(action(edit, QStringLiteral("Copy as XML"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)),
                  &GLScroll::copyAsXML)
        ->setIcon(copyIcon);
    edit->addSeparator();

    windowCommand(action(edit, QStringLiteral("Delete"), QKeySequence(Qt::Key_Delete)), &GLScroll::del);
    QMenu *insert = edit->addMenu(QStringLiteral("Insert"));
    windowCommand(action(insert, QStringLiteral("Item"), QKeySequence(Qt::Key_Insert)), &GLScroll::insertItem);
    connect(action(insert, QStringLiteral("MLT File")), &QAction::triggered, m_window, &MainWindow::insertMLT);
    connect(action(insert, QStringLiteral("Multi Entry")), &QAction::triggered, m_window, &MainWindow::insertMulti);
    edit->addSeparator();

    QMenu *adjust = edit->addMenu(QStringLiteral("Adjust"));
    // Each row pairs a menu text and key with a parameterless GLScroll slot. The loop registers
    // every row as a window command.
    const struct {
        const char *text;
        Qt::Key key;
        void (GLScroll::*slot)();
    } adjusts[] = {{"Left", Qt::Key_Left, &GLScroll::adjustLeft},
                   {"Right", Qt::Key_Right, &GLScroll::adjustRight},
                   {"Up", Qt::Key_Up, &GLScroll::adjustUp},
                   {"Down", Qt::Key_Down, &GLScroll::adjustDown},
                   {"DiagLeftUp", Qt::Key_Home, &GLScroll::adjustHome},
                   {"DiagRightUp", Qt::Key_PageUp, &GLScroll::adjustPgUp},
                   {"DiagLeftDown", Qt::Key_End, &GLScroll::adjustEnd},
                   {"DiagRightDown", Qt::Key_PageDown, &GLScroll::adjustPgDn},
                   {"Altitude Up", Qt::Key_Equal, &GLScroll::adjustAltUp},
                   {"Altitude Down", Qt::Key_Minus, &GLScroll::adjustAltDown}};
    for (const auto &entry : adjusts)
        windowCommand(action(adjust, QString::fromLatin1(entry.text), QKeySequence(entry.key)), entry.slot);
    edit->addSeparator();

    windowCommand(action(edit, QStringLiteral("Altitude"), QKeySequence(Qt::ALT | Qt::Key_A)),
                  &GLScroll::setAltitude);
    windowCommand(action(edit, QStringLiteral("Offset from ground altitude"), QKeySequence(Qt::ALT | Qt::Key_Z)),
                  &GLScroll::offsetFromGroundAltitude);
    windowCommand(action(edit, QStringLiteral("Hue"), QKeySequence(Qt::ALT | Qt::Key_H)), &GLScroll::setHue);
    edit->addSeparator();

    QMenu *scroll = edit->addMenu(QStringLiteral("Scroll"));
    const struct {
        const char *text;
        Qt::Key key;
        void (GLScroll::*slot)();
    } scrolls[] = {{"North", Qt::Key_E, &GLScroll::scrollNorth},
                   {"Northeast", Qt::Key_D, &GLScroll::scrollNortheast},
                   {"East", Qt::Key_C, &GLScroll::scrollEast},
                   {"Southeast", Qt::Key_S, &GLScroll::scrollSoutheast},
                   {"South", Qt::Key_Z, &GLScroll::scrollSouth},
                   {"Southwest", Qt::Key_A, &GLScroll::scrollSouthwest},
                   {"West", Qt::Key_Q, &GLScroll::scrollWest},
                   {"Northwest", Qt::Key_W, &GLScroll::scrollNorthwest}};
    for (const auto &entry : scrolls)
        windowCommand(action(scroll, QString::fromLatin1(entry.text), QKeySequence(entry.key)), entry.slot);
    edit->addSeparator();

    // Each window asks for the height itself; its view reports whether
    // fixing is on.
    m_fixHeight = checkable(edit, QStringLiteral("Fix height of new tiles to..."), QKeySequence(Qt::Key_F), false);
    // Triggering runs the window's fixHeight slot; the check mark is then set from the view's
    // fixHeightStatus in connectWindow().
    windowCommand(m_fixHeight, &GLScroll::fixHeight);
    edit->addSeparator();
    // Connected straight to the palette, so it works with no facet window open.
    connect(action(edit, QStringLiteral("Reload palette"), QKeySequence(Qt::CTRL | Qt::Key_R)), &QAction::triggered,
            m_window->palette(), &Palette::loadPalette);
    m_window->menuBar()->addMenu(edit);
}

QAction *MainActions::windowCommand(QAction *action, void (GLScroll::*slot)())
{
    m_windowCommands.append({action, slot});
    return action;
}

void MainActions::buildViewMenu(Clip *clip, Facet *const facets[FacetWindows::FacetCount])
{
    QMenu *view = new QMenu(QStringLiteral("View"), m_window);
    m_showTerrain = checkable(view, QStringLiteral("Terrain"), QKeySequence(Qt::Key_F5), true);
    m_showStatics = checkable(view, QStringLiteral("Statics"), QKeySequence(Qt::Key_F6), true);
    view->addSeparator();
    m_grid = checkable(view, QStringLiteral("Grid"), QKeySequence(Qt::Key_F7), false);
    m_flat = checkable(view, QStringLiteral("Flat"), QKeySequence(Qt::Key_F8), false);
    view->addSeparator();

    m_clipDock = new QDockWidget(QStringLiteral("Clipper"), m_window);
    // QMainWindow's state saving identifies docks by object name.
    m_clipDock->setObjectName(QStringLiteral("Clipper"));
    m_clipDock->setWidget(clip);
    // The dock takes no focus, so keyboard focus stays with the map view.
    m_clipDock->setFocusPolicy(Qt::NoFocus);
    m_window->addDockWidget(Qt::RightDockWidgetArea, m_clipDock);
    m_clipDock->hide();
    view->addAction(m_clipDock->toggleViewAction());
    auto *paletteDock = new QDockWidget(QStringLiteral("Palette"), m_window);
    paletteDock->setObjectName(QStringLiteral("Palette"));
    paletteDock->setWidget(m_window->palette());
    m_window->addDockWidget(Qt::TopDockWidgetArea, paletteDock);
    paletteDock->hide();
    view->addAction(paletteDock->toggleViewAction());
    buildRadars(view, facets);
    m_window->menuBar()->addMenu(view);
}

void MainActions::buildRadars(QMenu *view, Facet *const facets[FacetWindows::FacetCount])
{
    // Each radar needs a different MainWindow slot, so these tables are indexed by radar number:
    // entry i serves radar i.
    void (MainWindow::*const locate[RadarCount])(QPoint) = {
        &MainWindow::rloc0, &MainWindow::rloc1, &MainWindow::rloc2,
        &MainWindow::rloc3, &MainWindow::rloc4, &MainWindow::rloc5};
    void (MainWindow::*const center[RadarCount])() = {
        &MainWindow::centerRadar0, &MainWindow::centerRadar1, &MainWindow::centerRadar2,
        &MainWindow::centerRadar3, &MainWindow::centerRadar4, &MainWindow::centerRadar5};

    QMenu *radars = view->addMenu(QStringLiteral("Radar"));
    const FacetWindows *windows = m_window->facetWindows();
    for (int i = 0; i < RadarCount; ++i) {
        const QString title = FacetWindows::title(i);
        int patchSet = 0;
        // The same slot resolution as FacetWindows, so radar i shows the facet and patch set of
        // window i.
        const int slot = FacetWindows::facetSlot(i, facets, &patchSet);
        auto *radar = new RadarScroll(facets[slot], patchSet, m_window);
        radar->setWindowTitle(title);
        connect(radar, &RadarScroll::statusBarText, m_window, &MainWindow::statusBarText);
        connect(radar, &RadarScroll::setLocation, m_window, locate[i]);
        connect(radar, &RadarScroll::sigCenterRequest, m_window, center[i]);

        auto *dock = new QDockWidget(title, m_window);
        // Object names Radar0 to Radar5 keep the docks apart for state saving.
        dock->setObjectName(QStringLiteral("Radar%1").arg(i));
        dock->setWidget(radar);
        m_window->addDockWidget(Qt::TopDockWidgetArea, dock);
        dock->hide();
        // Only start positions known when this runs move the radar.
        if (windows->hasStartPosition(i))
            radar->GoTo(windows->startPosition(i));
        radars->addAction(dock->toggleViewAction());
        m_radars[i] = radar;
        m_radarDocks[i] = dock;
    }
}

void MainActions::buildOptionsMenu(Facet *const facets[FacetWindows::FacetCount])
{
    QMenu *options = new QMenu(QStringLiteral("Options"), m_window);
    m_goto = action(options, QStringLiteral("Goto"), QKeySequence(Qt::CTRL | Qt::Key_G));

    QMenu *scale = options->addMenu(QStringLiteral("Scale"));
    m_scaleGroup = new QActionGroup(this);
    // Parallel to ScaleSteps, ScaleCount entries long; the entry whose step is 0 starts checked.
    const struct {
        const char *text;
        QKeyCombination key;
    } scales[ScaleCount] = {{"500%", Qt::CTRL | Qt::Key_F9}, {"100%", QKeyCombination(Qt::Key_F9)},
                            {"75%", QKeyCombination(Qt::Key_F10)}, {"50%", QKeyCombination(Qt::Key_F11)},
                            {"25%", QKeyCombination(Qt::Key_F12)}};
    for (int i = 0; i < ScaleCount; ++i) {
        const int step = ScaleSteps[i];
        m_scale[i] = checkable(scale, QString::fromLatin1(scales[i].text), QKeySequence(scales[i].key),
                               step == 0);
        m_scaleGroup->addAction(m_scale[i]);
        // The step is captured by value; scaleChosen reaches each window's setScale through
        // connectWindow().
        connect(m_scale[i], &QAction::triggered, this, [this, step] { emit scaleChosen(step); });
    }

    m_gridColor = action(options, QStringLiteral("Grid Line Color"));
    connect(m_gridColor, &QAction::triggered, m_window, &MainWindow::selectColor);
    m_ghostCursorTiles = checkable(options, QStringLiteral("Ghost Cursor Tiles"),
                                   QKeySequence(Qt::Key_F4), true);
    options->addSeparator();
    m_difSave = checkable(options, QStringLiteral("Dif save"), {}, false);
    // Dif save drives setSaveType on every loaded facet; an empty slot, such as a Trammel without
    // its own map, is skipped.
    for (int i = 0; i < FacetWindows::FacetCount; ++i) {
        if (facets[i])
            connect(m_difSave, &QAction::toggled, facets[i], &Facet::setSaveType);
    }
    m_mulLocations = action(options, QStringLiteral("Mul Locations"));
    connect(m_mulLocations, &QAction::triggered, m_window, &MainWindow::setMulDir);
    m_window->menuBar()->addMenu(options);
}

void MainActions::buildWindowMenu()
{
    m_windowMenu = new QMenu(QStringLiteral("Window"), m_window);
    // The Window menu is rebuilt each time just before it shows, so it lists the current
    // sub-windows.
    connect(m_windowMenu, &QMenu::aboutToShow, m_window, &MainWindow::popupMenuWindow);
    m_window->menuBar()->addMenu(m_windowMenu);
}

void MainActions::connectWindow(GLScroll *window)
{
    GLWidget *view = window->view();

    // A check mark set by a view shows that view's state; passing it on to
    // the other windows would switch their views too.
    const struct {
        QAction *action;
        void (GLScroll::*slot)(bool);
        void (GLWidget::*state)(bool);
    } toggles[] = {
        {m_editTerrain, &GLScroll::setEditTerrain, &GLWidget::editTerrain},
        {m_editStatics, &GLScroll::setEditStatics, &GLWidget::editStatics},
        {m_showTerrain, &GLScroll::setTerrain, &GLWidget::terrainMode},
        {m_showStatics, &GLScroll::setStatics, &GLWidget::staticsMode},
        {m_grid, &GLScroll::setGrid, &GLWidget::myGrid},
        {m_flat, &GLScroll::setFlat, &GLWidget::flatMode},
        {m_ghostCursorTiles, &GLScroll::setGhostCursorTiles, &GLWidget::myGhostCursorTiles},
    };
    for (const auto &toggle : toggles) {
        QAction *action = toggle.action;
        const auto slot = toggle.slot;
        // While announce() sets a mark from a view, m_announcing is true and the toggle is not
        // sent on; otherwise the toggle reaches this window. With window as the context object, Qt
        // drops the connection when the window is destroyed.
        connect(action, &QAction::toggled, window, [this, window, slot](bool on) {
            if (!m_announcing)
                (window->*slot)(on);
        });
        // The view's state signal sets the mark through announce(); with action as the context,
        // the connection ends with the action.
        connect(view, toggle.state, action, [this, action](bool on) { announce(action, on); });
    }

    // Every recorded command action is connected to this window's slot.
    for (const auto &[action, slot] : m_windowCommands)
        connect(action, &QAction::triggered, window, slot);
    connect(m_save, &QAction::triggered, window, &GLScroll::save);
    connect(view, &GLWidget::fixHeightStatus, m_fixHeight, &QAction::setChecked);
    // Undo and Redo enablement follows the view that signalled last.
    connect(view, &GLWidget::sigUndo, m_undo, &QAction::setEnabled);
    connect(view, &GLWidget::sigRedo, m_redo, &QAction::setEnabled);

    connect(m_goto, &QAction::triggered, window, &GLScroll::gotoPoint);
    connect(this, &MainActions::scaleChosen, window, &GLScroll::setScale);
    // The view's current scale is reported back to the main window.
    connect(view, &GLWidget::myScale, m_window, &MainWindow::setScale);
    connect(m_cancel, &QAction::triggered, window, &GLScroll::cancel);
}

void MainActions::announce(QAction *action, bool on)
{
    // The flag covers the setChecked() call, including the toggled(false) that an exclusive group
    // emits for the action it unchecks, so no relay lambda passes either change on.
    m_announcing = true;
    action->setChecked(on);
    m_announcing = false;
}

void MainActions::setScale(int step)
{
    // setChecked() emits toggled but not triggered, so scaleChosen is not emitted again. A step
    // with no entry changes nothing, and the group unchecks the previous scale.
    for (int i = 0; i < ScaleCount; ++i) {
        if (ScaleSteps[i] == step)
            m_scale[i]->setChecked(true);
    }
}

void MainActions::popupMenuWindow()
{
    // The old entries are cleared before rebuilding, so the list never accumulates.
    m_windowMenu->clear();
    QMdiArea *workspace = m_window->workspace();
    connect(m_windowMenu->addAction(QStringLiteral("Cascade")), &QAction::triggered, workspace,
            &QMdiArea::cascadeSubWindows);
    connect(m_windowMenu->addAction(QStringLiteral("Tile")), &QAction::triggered, workspace,
            &QMdiArea::tileSubWindows);
    m_windowMenu->addSeparator();
    // The current sub-window is checked even while a dock has focus.
    const QMdiSubWindow *active = workspace->currentSubWindow();
    for (QMdiSubWindow *sub : workspace->subWindowList()) {
        QAction *entry = m_windowMenu->addAction(sub->widget()->windowTitle());
        entry->setCheckable(true);
        entry->setChecked(sub == active);
        // Picking an entry goes through MainWindow::windowSetCheck, which matches it back to a
        // sub-window by title.
        connect(entry, &QAction::triggered, m_window, &MainWindow::windowSetCheck);
    }
}

void MainActions::windowSetCheck(const QAction *entry)
{
    // A null entry is ignored.
    if (!entry)
        return;
    QMdiArea *workspace = m_window->workspace();
    for (QMdiSubWindow *sub : workspace->subWindowList()) {
        // The first sub-window whose title equals the entry text is activated; when two share a
        // title, the earlier one wins.
        if (sub->widget()->windowTitle() == entry->text()) {
            workspace->setActiveSubWindow(sub);
            return;
        }
    }
}
