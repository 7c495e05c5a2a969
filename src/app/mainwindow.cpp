#include "app/mainwindow.h"

#include "app/icons.h"
#include "data/art.h"
#include "data/hues.h"
#include "data/mulsettings.h"
#include "data/radarcol.h"
#include "data/tiledata.h"
#include "facet/facet.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>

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

    const int mapIndexes[4] = {0, 2, 3, 4};
    for (int i = 0; i < 4; ++i) {
        Facet *facet = new Facet(m_locations->mapDir(), mapIndexes[i], m_tileData, m_radarColors, this);
        connect(facet, &Facet::progress, this, &MainWindow::updateProgress);
        connect(facet, &Facet::reset, this, &MainWindow::reset);
        connect(facet, &Facet::startMap, this, &MainWindow::startMap);
        connect(facet, &Facet::startSta, this, &MainWindow::startSta);
        m_facets[i] = facet;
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
