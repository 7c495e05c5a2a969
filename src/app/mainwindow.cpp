#include "app/mainwindow.h"

#include "app/facetwindows.h"
#include "app/icons.h"
#include "data/art.h"
#include "data/hues.h"
#include "data/mulsettings.h"
#include "data/radarcol.h"
#include "data/texmgr.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "view/glscroll.h"
#include "view/glwidget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QOpenGLWidget>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tessaron Map Editor"));
    setWindowIcon(Icons::bundled(QStringLiteral("qx.png")));

    m_workspace = new QMdiArea(this);
    setCentralWidget(m_workspace);

    QCoreApplication::setOrganizationName(QStringLiteral("Tessarin"));
    QCoreApplication::setApplicationName(QStringLiteral("Map Editor"));
    QSettings settings;

    m_progress = new QProgressBar(statusBar());
    statusBar()->addPermanentWidget(m_progress, 0);

    m_locations = new MulSettings(this);
    m_art = new Art;
    m_tileData = new TileData;
    m_hues = new Hues;
    m_radarColors = new RadarCol(this);
    loadGameData();

    // Every map view shares the OpenGL objects of this hidden widget's
    // context space, so one texture serves all of them.
    m_sharedGL = new QOpenGLWidget(this);
    m_sharedGL->hide();
    m_textures = new TexMgr(m_art, m_hues, m_sharedGL);

    const int mapIndexes[4] = {0, 2, 3, 4};
    for (int i = 0; i < 4; ++i) {
        Facet *facet = new Facet(m_locations->mapDir(), mapIndexes[i], m_tileData, m_radarColors, this);
        connect(facet, &Facet::progress, this, &MainWindow::updateProgress);
        connect(facet, &Facet::reset, this, &MainWindow::reset);
        connect(facet, &Facet::startMap, this, &MainWindow::startMap);
        connect(facet, &Facet::startSta, this, &MainWindow::startSta);
        m_facets[i] = facet;
    }

    m_facetWindows = new FacetWindows(m_workspace, m_art, m_tileData, m_textures, m_facets, this);
    connect(m_facetWindows, &FacetWindows::created, this, [this](int, GLScroll *window) {
        connect(window, &GLScroll::statusBarText, this, &MainWindow::statusBarText);
        connect(window, &GLScroll::closing, this, &MainWindow::closeScroll);
    });
    m_facetWindows->readStartPositions(
        settings.value(QStringLiteral("StartPositions"), QString()).toString());

    // Reopen the windows that were open at the last exit once the main window
    // is shown.
    void (MainWindow::*const restore[FacetWindows::Count])() = {
        &MainWindow::restoreScroll0, &MainWindow::restoreScroll1, &MainWindow::restoreScroll2,
        &MainWindow::restoreScroll3, &MainWindow::restoreScroll4};
    for (int i = 0; i < FacetWindows::Count; ++i) {
        if (m_facetWindows->wasOpenAtExit(i) && !m_facetWindows->window(i))
            QTimer::singleShot(1, this, restore[i]);
    }
}

MainWindow::~MainWindow()
{
    delete m_art;
    delete m_tileData;
    delete m_hues;
    delete m_radarColors;
}

void MainWindow::statusBarText(const QString &text)
{
    statusBar()->showMessage(text);
}

void MainWindow::startMap(int total)
{
    statusBarText(QStringLiteral("Saving Map"));
    m_progress->reset();
    m_progress->setMaximum(total);
}

void MainWindow::startSta(int total)
{
    statusBarText(QStringLiteral("Saving Statics"));
    m_progress->reset();
    m_progress->setMaximum(total);
}

void MainWindow::updateProgress(int value)
{
    m_progress->setValue(value);
}

void MainWindow::reset()
{
    m_progress->reset();
    statusBarText(QStringLiteral("Ready"));
}

void MainWindow::setMulDir()
{
    if (m_locations->exec() != QDialog::Accepted)
        return;
    loadGameData();
}

// Loads every data set from the locations; a failed one opens the locations
// dialog, and loading goes on with the next data set when it closes.
void MainWindow::loadGameData()
{
    if (!m_art->load(m_locations->artIdx(), m_locations->artMul(), m_locations->texIdx(),
                     m_locations->texMapsMul()))
        setMulDir();
    if (!m_tileData->load(m_locations->tileDataMul()))
        setMulDir();
    if (!m_hues->load(m_locations->huesMul()))
        setMulDir();
    if (!m_radarColors->load(m_locations->radarCol()))
        setMulDir();
}

GLScroll *MainWindow::window(int index) const
{
    return m_facetWindows->window(index);
}

void MainWindow::openScroll(int index)
{
    m_facetWindows->open(index);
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
    if (!event->isAutoRepeat()) {
        if (GLScroll *window = m_facetWindows->firstWindow())
            window->view()->setModifiers(event->modifiers());
    }
    event->ignore();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    QSettings settings;
    settings.setValue(QStringLiteral("StartPositions"), m_facetWindows->startPositionsText());
    QMainWindow::closeEvent(event);
}
