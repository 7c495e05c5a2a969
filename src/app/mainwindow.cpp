/*
 * Hosts the facet map windows in an MDI workspace and owns the data sets they draw from (art, tile
 * data, hues, radar colors), which it loads and reloads through the locations dialog. The
 * constructor builds objects in dependency order: data sets, shared OpenGL textures, facets,
 * palette and clip, the window manager and team session, then the menus of MainActions. Each new
 * map window is wired to the status bar, clip, palette and menu actions as it opens. Editing
 * commands, clip limits, paints and pastes go to the active facet window. Facets report saving
 * through signals that drive the status bar and progress bar, and closing asks facet by facet
 * whether to save.
 */
#include "app/mainwindow.h"

#include "app/connectdialog.h"
#include "app/crashrecovery.h"
#include "app/facetwindows.h"
#include "app/icons.h"
#include "app/mainactions.h"
#include "data/art.h"
#include "data/clientfolder.h"
#include "data/hues.h"
#include "data/installlocation.h"
#include "data/messages.h"
#include "app/mulsettings.h"
#include "app/teamsession.h"
#include "data/radarcol.h"
#include "data/texmgr.h"
#include "data/tiledata.h"
#include "facet/basemap.h"
#include "facet/facet.h"
#include "palette/palette.h"
#include "radar/radarscroll.h"
#include "multi/mltfile.h"
#include "multi/multidialog.h"
#include "multi/multiindex.h"
#include "view/clip.h"
#include "view/glscroll.h"
#include "view/glwidget.h"
#include "view/mimemgr.h"
#include "view/tilegroup.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QOpenGLWidget>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>

namespace {
// The status bar and the progress bar repaint at once when their text or
// value changes, and a window holding OpenGL views composes all of itself for
// each repaint. With updates off during the change they are only marked for
// the next paint, which the event loop draws together with everything else.
template <typename Change>
void deferRepaint(QWidget *widget, Change change)
{
    // While updates are off the widget only records what changed; turning them back on schedules
    // one paint instead of repainting inside the change.
    widget->setUpdatesEnabled(false);
    change();
    widget->setUpdatesEnabled(true);
}
}

// The data sets are created and loaded before the MIME manager, the texture manager and the
// facets, which are handed pointers to them.
MainWindow::MainWindow(QWidget *parent, const QString &dataDir)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tessaron Map Editor"));
    setWindowIcon(Icons::bundled(QStringLiteral("qx.png")));

    m_workspace = new QMdiArea(this);
    setCentralWidget(m_workspace);

    // These names must be set before the QSettings below, because a default-constructed QSettings
    // takes its organization and application scope from them.
    QCoreApplication::setOrganizationName(QStringLiteral("Tessarin"));
    QCoreApplication::setApplicationName(QStringLiteral("Map Editor"));
    QSettings settings;

    // As a permanent widget the progress bar sits at the right of the status bar and stays visible
    // while showMessage texts replace one another.
    m_progress = new QProgressBar(statusBar());
    statusBar()->addPermanentWidget(m_progress, 0);

    m_locations = new MulSettings(this);
    // An empty dataDir leaves the locations as they are.
    if (!dataDir.isEmpty())
        m_locations->showFolder(dataDir);
    m_art = new Art;
    m_tileData = new TileData;
    m_hues = new Hues;
    m_radarColors = new RadarCol(this);
    loadGameData();
    m_mime = new MimeMgr(m_tileData, this);

    // Every map view shares the OpenGL objects of this hidden widget's
    // context space, so one texture serves all of them.
    m_sharedGL = new QOpenGLWidget(this);
    m_sharedGL->hide();
    m_textures = new TexMgr(m_art, m_hues, m_sharedGL);

    // A skipped slot leaves its m_facets entry untouched; closeEvent reads a null entry at
    // TrammelSlot as map 0 covering Trammel too.
    for (int i = 0; i < FacetWindows::FacetCount; ++i) {
        const int mapIndex = FacetWindows::MapIndexes[i];
        // Trammel has its own facet only where map 1 has its own files.
        if (mapIndex == 1 && !BaseMap::exists(m_locations->mapDir(), mapIndex))
            continue;
        Facet *facet = new Facet(m_locations->mapDir(), mapIndex, m_tileData, m_radarColors, this);
        // A facet's save reports through these four signals: startMap or startSta sets the bar's
        // maximum, progress moves its value, and reset returns the status bar to "Ready".
        connect(facet, &Facet::progress, this, &MainWindow::updateProgress);
        connect(facet, &Facet::reset, this, &MainWindow::reset);
        connect(facet, &Facet::startMap, this, &MainWindow::startMap);
        connect(facet, &Facet::startSta, this, &MainWindow::startSta);
        m_facets[i] = facet;
    }
    m_palette = new Palette(InstallLocation::bundledFile(QCoreApplication::applicationDirPath(), QStringLiteral("palette.xml")), m_art,
                            m_tileData, this);
    m_clip = new Clip(this);

    m_facetWindows = new FacetWindows(m_workspace, m_art, m_tileData, m_textures, m_facets, this);
    // Local and team windows alike work with the main window's tools.
    const auto connectTools = [this](GLScroll *window) {
        connect(window, &GLScroll::statusBarText, this, &MainWindow::statusBarText);
        GLWidget *view = window->view();
        connect(view, &GLWidget::lowerAlt, m_clip, &Clip::glLower);
        connect(view, &GLWidget::higherAlt, m_clip, &Clip::glHigher);
        connect(view, &GLWidget::clipEnable, m_clip, &Clip::glEnable);
        connect(m_palette, &Palette::stopPainting, window, &GLScroll::stopPaint);
        m_actions->connectWindow(window);
    };
    // Only local facet windows report closing to closeScroll; team windows get the tools but not
    // this connection.
    connect(m_facetWindows, &FacetWindows::created, this, [this, connectTools](int, GLScroll *window) {
        connect(window, &GLScroll::closing, this, &MainWindow::closeScroll);
        connectTools(window);
    });
    m_team = new TeamSession(this, m_workspace, m_art, m_tileData, m_textures, m_radarColors, this);
    connect(m_team, &TeamSession::windowCreated, this, connectTools);
    connect(m_team, &TeamSession::statusText, this, &MainWindow::statusBarText);
    // An absent setting yields an empty string, which is passed on as it is.
    m_facetWindows->readStartPositions(
        settings.value(QStringLiteral("StartPositions"), QString()).toString());
    m_recovery = new CrashRecovery(m_facetWindows, m_facets, m_locations->mapDir(), this);

    // Built after the facet windows and team session, whose signals it may connect to; windows
    // restored from the timers below open after this point.
    m_actions = new MainActions(this, m_clip, m_facets);
    // The default 0xFFFFFFFF is opaque white as ARGB; selectColor stores the chosen color's rgba()
    // under the same key.
    GLWidget::setGridColor(
        QColor::fromRgba(settings.value(QStringLiteral("GridLine"), 0xFFFFFFFFu).toUInt()));
    connect(m_palette, &Palette::setPainting, this, &MainWindow::startPaint);
    connect(m_clip, &Clip::enableChanged, this, &MainWindow::setClip);
    connect(m_clip, &Clip::maxChanged, this, &MainWindow::setMaxClip);
    connect(m_clip, &Clip::minChanged, this, &MainWindow::setMinClip);
    // Version 0 matches saveState(0) in closeEvent; Qt ignores a saved state whose version
    // differs.
    restoreState(settings.value(QStringLiteral("WindowState")).toByteArray(), 0);

    // Once the main window is shown: offer the edits of a killed editor, and
    // reopen the windows that were open at the last exit.
    QTimer::singleShot(0, m_recovery, &CrashRecovery::offer);
    // QTimer::singleShot needs a slot without arguments, so each window index has its own
    // restoreScrollN wrapper in this table.
    void (MainWindow::*const restore[FacetWindows::Count])() = {
        &MainWindow::restoreScroll0, &MainWindow::restoreScroll1, &MainWindow::restoreScroll2,
        &MainWindow::restoreScroll3, &MainWindow::restoreScroll4, &MainWindow::restoreScroll5};
    for (int i = 0; i < FacetWindows::Count; ++i) {
        // Only indexes that were open at the last exit and have no window yet are scheduled.
        if (m_facetWindows->wasOpenAtExit(i) && !m_facetWindows->window(i))
            QTimer::singleShot(1, this, restore[i]);
    }
}

// These four are deleted explicitly; RadarCol also has this window as parent, and deleting it
// first removes it from the children Qt would delete.
MainWindow::~MainWindow()
{
    delete m_art;
    delete m_tileData;
    delete m_hues;
    delete m_radarColors;
}

void MainWindow::statusBarText(const QString &text)
{
    deferRepaint(statusBar(), [&] { statusBar()->showMessage(text); });
}

// The bar is reset, then given total as its maximum; with total 500, later progress values of 250
// show it half full.
void MainWindow::startMap(int total)
{
    deferRepaint(statusBar(), [&] {
        statusBar()->showMessage(QStringLiteral("Saving Map"));
        m_progress->reset();
        m_progress->setMaximum(total);
    });
}

void MainWindow::startSta(int total)
{
    deferRepaint(statusBar(), [&] {
        statusBar()->showMessage(QStringLiteral("Saving Statics"));
        m_progress->reset();
        m_progress->setMaximum(total);
    });
}

void MainWindow::updateProgress(int value)
{
    deferRepaint(m_progress, [&] { m_progress->setValue(value); });
}

void MainWindow::reset()
{
    deferRepaint(statusBar(), [&] {
        m_progress->reset();
        statusBar()->showMessage(QStringLiteral("Ready"));
    });
}

// An accepted dialog reloads every data set; if that still fails, loadGameData opens this dialog
// again, so it repeats until loading succeeds or the user cancels.
void MainWindow::setMulDir()
{
    if (m_locations->exec() != QDialog::Accepted)
        return;
    loadGameData();
    // Before the menus exist the radars are not there yet.
    if (!m_actions)
        return;
    for (int i = 0; i < FacetWindows::Count; ++i) {
        QDockWidget *dock = m_actions->radarDock(i);
        // Only radar docks that are shown are redrawn with the new data.
        if (dock && !dock->isHidden())
            m_actions->radar(i)->refreshRadar();
    }
}

// Loads every data set from the locations. What is missing or fails is named
// in one message, after which the locations dialog opens once, rather than a
// message and a dialog per data set; the data sets that loaded stay loaded.
void MainWindow::loadGameData()
{
    // Files missing from the chosen locations are listed first, before any loader runs.
    QStringList problems;
    for (const QString &path : ClientFolder::absentStartFiles(m_locations->locations()))
        problems << QStringLiteral("Unable to open ") + path;
    // The loaders report their own failures; gather them into the one message.
    const Messages::Handler previous = Messages::setHandler([&problems](const Messages::Request &request) {
        if (!problems.contains(request.text))
            problems << request.text;
        return int(Messages::Ok);
    });
    // Each later load is written as load() && loaded, so it runs even after an earlier one failed
    // and every failure reaches the one message.
    bool loaded = m_art->load(m_locations->artIdx(), m_locations->artMul(), m_locations->texIdx(),
                              m_locations->texMapsMul());
    loaded = m_tileData->load(m_locations->tileDataMul()) && loaded;
    // Statics have art as far as the tile data knows items.
    m_art->setItemCount(m_tileData->itemCount());
    loaded = m_hues->load(m_locations->huesMul()) && loaded;
    loaded = m_radarColors->load(m_locations->radarCol()) && loaded;
    Messages::setHandler(previous);
    // A loader can fail without a message: then the dialog opens with no error shown first.
    if (loaded && problems.isEmpty())
        return;
    if (!problems.isEmpty())
        Messages::critical(QStringLiteral("Error"), problems.join(u'\n'));
    setMulDir();
}

// Returns whatever FacetWindows holds for index, which is null for a window that is not open.
GLScroll *MainWindow::window(int index) const
{
    return m_facetWindows->window(index);
}

void MainWindow::openScroll(int index)
{
    m_facetWindows->open(index);
}

void MainWindow::connectToServer()
{
    ConnectDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        m_team->start(dialog.url(), dialog.user(), dialog.password(), dialog.facet());
}

void MainWindow::closeScroll(int index)
{
    m_facetWindows->forget(index);
}

void MainWindow::restoreScroll0()
{
    openScroll(0);
}

void MainWindow::restoreScroll1()
{
    openScroll(1);
}

void MainWindow::restoreScroll2()
{
    openScroll(2);
}

void MainWindow::restoreScroll3()
{
    openScroll(3);
}

void MainWindow::restoreScroll4()
{
    openScroll(4);
}

void MainWindow::restoreScroll5()
{
    openScroll(5);
}

// Opens or brings up the window of index, then moves it to p only if a window exists afterwards.
void MainWindow::radarLocation(int index, QPoint p)
{
    openScroll(index);
    if (GLScroll *window = m_facetWindows->window(index))
        window->goTo(p.x(), p.y());
}

void MainWindow::rloc0(QPoint p)
{
    radarLocation(0, p);
}

void MainWindow::rloc1(QPoint p)
{
    radarLocation(1, p);
}

void MainWindow::rloc2(QPoint p)
{
    radarLocation(2, p);
}

void MainWindow::rloc3(QPoint p)
{
    radarLocation(3, p);
}

void MainWindow::rloc4(QPoint p)
{
    radarLocation(4, p);
}

void MainWindow::rloc5(QPoint p)
{
    radarLocation(5, p);
}

void MainWindow::updateStartPoint(int index, QPoint p)
{
    m_facetWindows->setStartPosition(index, p);
}

void MainWindow::updateStartPoint0(QPoint p)
{
    updateStartPoint(0, p);
}

void MainWindow::updateStartPoint1(QPoint p)
{
    updateStartPoint(1, p);
}

void MainWindow::updateStartPoint2(QPoint p)
{
    updateStartPoint(2, p);
}

void MainWindow::updateStartPoint3(QPoint p)
{
    updateStartPoint(3, p);
}

void MainWindow::updateStartPoint4(QPoint p)
{
    updateStartPoint(4, p);
}

RadarScroll *MainWindow::radar(int index) const
{
    return m_actions ? m_actions->radar(index) : nullptr;
}

// Centers the radar panel on the map window's position; does nothing unless both the panel and the
// window exist.
void MainWindow::centerRadar(int index)
{
    RadarScroll *panel = radar(index);
    GLScroll *window = m_facetWindows->window(index);
    if (panel && window)
        panel->GoTo(window->position());
}

void MainWindow::centerRadar0()
{
    centerRadar(0);
}

void MainWindow::centerRadar1()
{
    centerRadar(1);
}

void MainWindow::centerRadar2()
{
    centerRadar(2);
}

void MainWindow::centerRadar3()
{
    centerRadar(3);
}

void MainWindow::centerRadar4()
{
    centerRadar(4);
}

void MainWindow::centerRadar5()
{
    centerRadar(5);
}

// Clip changes, undo, redo and paints go only to the active facet window; with none active they
// change nothing.
void MainWindow::setClip(bool on)
{
    if (GLScroll *window = m_facetWindows->activeWindow())
        window->setEnable(on);
}

void MainWindow::setMaxClip(int top)
{
    if (GLScroll *window = m_facetWindows->activeWindow())
        window->setMax(top);
}

void MainWindow::setMinClip(int bottom)
{
    if (GLScroll *window = m_facetWindows->activeWindow())
        window->setMin(bottom);
}

void MainWindow::undo()
{
    if (GLScroll *window = m_facetWindows->activeWindow())
        window->undo();
}

void MainWindow::redo()
{
    if (GLScroll *window = m_facetWindows->activeWindow())
        window->redo();
}

void MainWindow::startPaint(PaletteTile tile)
{
    if (GLScroll *window = m_facetWindows->activeWindow())
        window->startPaint(tile);
}

// An empty path means the file dialog was cancelled.
void MainWindow::insertMLT()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Insert MLT file"), QString(),
                                                      QStringLiteral("MLT (*.mlt);;All files (*.*)"));
    if (path.isEmpty())
        return;
    MltFile mlt;
    switch (mlt.read(path, m_tileData)) {
    case MltFile::Ok:
        reportLeftOut(mlt.leftOut());
        pasteStatics(mlt.group());
        break;
    case MltFile::BadVersion:
        Messages::warning(this, QStringLiteral("Invalid MLT version"),
                          QStringLiteral("Version %1 not supported").arg(mlt.version()));
        break;
    // Unreadable and too-large files insert nothing and show no message here.
    case MltFile::Unreadable:
    case MltFile::TooLarge:
        break;
    }
}

// The dialog lives only inside the block; its choice is copied out before the multi files are read
// again.
void MainWindow::insertMulti()
{
    int number = 0;
    bool allParts = false;
    {
        MultiDialog dialog(m_locations->multiIdx(), m_locations->multiMul(),
                           InstallLocation::bundledFile(QCoreApplication::applicationDirPath(), QStringLiteral("multi.xml")), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        number = dialog.selectedMulti();
        allParts = dialog.multiVisible();
    }
    const std::optional<QList<MultiIndex::Part>> parts
        = MultiIndex::parts(m_locations->multiIdx(), m_locations->multiMul(), number,
                            m_tileData->format().layout);
    // An empty result ends the insert without a message.
    if (!parts)
        return;
    int leftOut = 0;
    const TileGroup group = MultiIndex::group(*parts, allParts, m_tileData, &leftOut);
    reportLeftOut(leftOut);
    pasteStatics(group);
}

void MainWindow::reportLeftOut(int parts)
{
    // Only a positive count is reported, e.g. 3 gives "3 part(s) ... were left out."
    if (parts > 0)
        Messages::warning(this, QStringLiteral("Parts left out"),
                          QStringLiteral("%1 part(s) with item ids the tile data does not know were left out.")
                              .arg(parts));
}

// The group is encoded as statics and replaces the system clipboard; the active window then pastes
// from the clipboard, and with no active window the data simply stays there.
void MainWindow::pasteStatics(const TileGroup &group)
{
    MimeMgr::Refusal refusal = MimeMgr::Refusal::None;
    QMimeData *mime = m_mime->encode(TileKind::Static, group, &refusal);
    if (!mime) {
        Messages::warning(this, QStringLiteral("Insert"),
                          QStringLiteral("Nothing was inserted. ") + MimeMgr::refusalText(refusal));
        return;
    }
    QGuiApplication::clipboard()->setMimeData(mime);
    if (GLScroll *window = m_facetWindows->activeWindow())
        window->paste();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    passModifiers(event);
}

void MainWindow::keyReleaseEvent(QKeyEvent *event)
{
    passModifiers(event);
}

// Keeps the paste and paint preview in step with Shift and Ctrl; the event
// goes on to the focused widget either way.
void MainWindow::passModifiers(QKeyEvent *event)
{
    // Auto-repeated presses are skipped, and the modifiers go to the first facet window's view
    // only.
    if (!event->isAutoRepeat()) {
        if (GLScroll *window = m_facetWindows->firstWindow())
            window->view()->setModifiers(event->modifiers());
    }
    event->ignore();
}

void MainWindow::setScale(int step)
{
    m_actions->setScale(step);
}

void MainWindow::popupMenuWindow()
{
    m_actions->popupMenuWindow();
}

// sender() is the Window menu entry that was triggered; qobject_cast yields null when the sender
// is not a QAction.
void MainWindow::windowSetCheck()
{
    m_actions->windowSetCheck(qobject_cast<QAction *>(sender()));
}

void MainWindow::selectColor()
{
    const QColor chosen = QColorDialog::getColor(GLWidget::gridColor(), this, QString(),
                                                 QColorDialog::ShowAlphaChannel);
    // An invalid color means the dialog was cancelled, so neither the grid nor the setting
    // changes.
    if (!chosen.isValid())
        return;
    GLWidget::setGridColor(chosen);
    QSettings settings;
    // rgba() keeps the alpha chosen through ShowAlphaChannel, and the constructor reads it back
    // with toUInt.
    settings.setValue(QStringLiteral("GridLine"), chosen.rgba());
}

void MainWindow::help()
{
    const QStringList lines = {
        QStringLiteral("Movement"),
        QStringLiteral("   Right click: center view on target"),
        QString(),
        QStringLiteral("Radar"),
        QStringLiteral("   Double left click: center main view on target"),
        QStringLiteral("   Middle click: radar options"),
        QStringLiteral("   Right click: center radar view on target"),
        QString(),
        QStringLiteral("Selection"),
        QStringLiteral("   Left click and drag: select area"),
        QStringLiteral("   Ctrl click: add/remove from selection"),
        QStringLiteral("   Shift click: select area between last click and this click"),
        QStringLiteral("   Ctrl shift click: remove selected tiles in the area between last click and this click"),
        QStringLiteral("   Middle click: register as a click for shift click purposes but do not select or deselect anything"),
        QStringLiteral("   Click Selection and drag: copies the selection and pastes it when the mouse is released"),
        QString(),
        QStringLiteral("Painting"),
        QStringLiteral("   Scrollwheel with a list palette: move to the next/previous item on the palette"),
        QStringLiteral("   Scrollwheel with a random palette: change to a random item from the palette"),
        QStringLiteral("   Scrollwheel with a transition palette: change to next/previous transition on the palette"),
        QString(),
        QStringLiteral("Pasting"),
        QStringLiteral("   Hold shift: do not take destination height into account"),
        QStringLiteral("   Hold ctrl:  do not take original height into account"),
    };
    Messages::about(this, QStringLiteral("Help..."), lines.join(u'\n'));
}

void MainWindow::about()
{
    // __DATE__ and __TIME__ are those of compiling this file.
    Messages::about(this, QStringLiteral("About..."),
                    QStringLiteral("Tessaron Map Editor, community edition ")
                        + QLatin1StringView(TESSARON_VERSION) + u'\n'
                        + QStringLiteral("Build date: ") + QLatin1StringView(__DATE__)
                        + u' ' + QLatin1StringView(__TIME__)
                        + QStringLiteral("\n\nBuilt on the first version of this editor and "
                                         "grateful to the one who wrote it."));
}

// Saves the given patch sets of facet under the wait cursor; true when every
// one was written.
bool MainWindow::saveUnderWaitCursor(Facet *facet, const QList<int> &sets)
{
    // Every set is written even after a failure, because save() runs before && saved; with sets
    // {0, 1} and set 0 failing, set 1 is still saved and the result is false.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool saved = true;
    for (int set : sets)
        saved = facet->save(set) && saved;
    QApplication::restoreOverrideCursor();
    return saved;
}

// Stores the layout and the facet positions, then asks facet by facet whether
// to save. A save that fails has already told the user why; its edits are
// still there, so the program stays open instead of dropping them with the
// spill folders.
void MainWindow::closeEvent(QCloseEvent *event)
{
    m_palette->saveSplitterSizes();
    // The layout and start positions are written before any question, so they are kept even when
    // the close is refused.
    QSettings settings;
    settings.setValue(QStringLiteral("WindowState"), saveState(0));
    settings.setValue(QStringLiteral("StartPositions"), m_facetWindows->startPositionsText());

    bool saved = true;
    const auto ask = [this](const QString &name) {
        return Messages::question(this, QStringLiteral("Edits made"),
                                  QStringLiteral("Save changes to ") + name + u'?',
                                  Messages::Yes | Messages::No)
               == Messages::Yes;
    };
    // Map 0 holds Trammel too unless map 1 has its own files.
    const bool ownTrammel = m_facets[FacetWindows::TrammelSlot] != nullptr;
    // Map 0 is checked for sets 0 and 1, and its name in the question depends on whether Trammel
    // has its own facet.
    if ((m_facets[0]->isModified(0) || m_facets[0]->isModified(1))
        && ask(ownTrammel ? QStringLiteral("Felucca") : QStringLiteral("Trammel/Felucca")))
        saved = saveUnderWaitCursor(m_facets[0], {0, 1});
    // The other facets in window order.
    const struct {
        int slot;
        const char *name;
    } others[] = {{FacetWindows::TrammelSlot, "Trammel"}, {1, "Ilshenar"}, {2, "Malas"},
                  {3, "Tokuno Islands"}, {4, "Ter Mur"}};
    // Missing facets are skipped, and the others are checked and saved for set 0 only.
    for (const auto &other : others) {
        Facet *facet = m_facets[other.slot];
        if (facet && facet->isModified(0) && ask(QString::fromLatin1(other.name)))
            saved = saveUnderWaitCursor(facet, {0}) && saved;
    }
    if (!saved) {
        // Ignoring the event keeps the main window open with the unsaved edits still in memory.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
