#include "app/mainwindow.h"

#include "app/icons.h"
#include "data/mulsettings.h"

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
}

MainWindow::~MainWindow() = default;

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
}
