// Times Ctrl+S in the editor's window against the save alone on the same
// world: a maximised main window shows Felucca (map 0) at 100 %, a terrain
// and a statics edit are made and Ctrl+S pressed; the time runs until the
// window has handled every event the save left behind. The save alone is the
// same kind of edit saved by a facet of the same files that no window shows.
// Each round times both; the ratio of the two medians is what counts, since
// other work on the machine slows single rounds. Also prints how long one
// repaint of the status bar takes (the whole window is composed with it) and
// how often the window was composed during each save.
//
// The world's files are copied into a temporary folder first, so the world
// itself stays as it is.
//
// usage: savewindow_bench [--small] [world folder]   (without a folder, the
// full sample world, or with --small the small one, is generated). Run under a
// display, e.g.
// QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" savewindow_bench /tmp/world

#include "app/glformat.h"
#include "app/mainwindow.h"
#include "data/tile.h"
#include "facet/facet.h"
#include "view/glscroll.h"
#include "view/glwidget.h"
#include "worldgen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rounds = 7;
constexpr int FeluccaIndex = 0;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool copyFiles(const QString &from, const QString &to)
{
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files)) {
        if (!QFile::copy(source.filePath(name), to + u'/' + name))
            return false;
    }
    return true;
}

// A new terrain tile and a new static each round, so every save writes both
// the map and the statics.
bool edit(Facet &facet, const TileData *tileData, int round)
{
    Tile ground(quint16(3 + round % 4), 0, qint16(round), TileKind::Terrain, tileData);
    ground.x = 1400 + round;
    ground.y = 2300;
    Tile item(quint16(0x10 + round % 8), 0, qint16(round), TileKind::Static, tileData);
    item.x = ground.x;
    item.y = ground.y;
    return facet.placeTile(ground.x, ground.y, ground, 0) && facet.placeTile(item.x, item.y, item, 0);
}

} // namespace

int main(int argc, char *argv[])
{
    GLFormat::setDefaults();
    QStandardPaths::setTestModeEnabled(true); // keeps the user's settings and journals out
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tessarin"));
    QCoreApplication::setApplicationName(QStringLiteral("Map Editor Bench"));

    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool small = arguments.removeAll(QStringLiteral("--small")) > 0;
    QTemporaryDir world;
    if (!arguments.isEmpty()) {
        if (!copyFiles(arguments.first(), world.path())) {
            std::fputs("cannot copy the world\n", stderr);
            return 1;
        }
    } else {
        std::printf("generating the %s sample world ...\n", small ? "small" : "full");
        std::fflush(stdout);
        if (!WorldGen(1, small).writeGameFiles(world.path())) {
            std::fputs("cannot generate the sample world\n", stderr);
            return 1;
        }
    }

    MainWindow window(nullptr, world.path());
    // Without a window manager a maximised window keeps its size: it is
    // given the screen's size as well.
    window.resize(window.screen()->availableSize());
    window.setWindowState(Qt::WindowMaximized);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fputs("the window was not shown\n", stderr);
        return 1;
    }
    Facet *shown = window.facet(FeluccaIndex);
    window.facetWindows()->setStartPosition(FeluccaIndex, QPoint(1459, 2373));
    window.openScroll(FeluccaIndex);
    GLScroll *felucca = window.window(FeluccaIndex);
    if (!shown || !felucca || !QTest::qWaitForWindowExposed(felucca->view())) {
        std::fputs("Felucca was not shown\n", stderr);
        return 1;
    }
    QTest::qWait(500);

    Facet alone(world.path(), 0, window.tileData(), nullptr);
    // How long one repaint of the status bar takes, the window composed
    // with it.
    std::vector<double> composing;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        window.statusBar()->repaint();
        composing.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("one repaint of the status bar takes %.0f ms\n", median(composing));

    std::vector<double> saves;
    std::vector<double> keys;
    for (int round = 0; round < Rounds; ++round) {
        if (!edit(alone, window.tileData(), round)) {
            std::fputs("cannot edit the facet\n", stderr);
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        if (!alone.save(0)) {
            std::fputs("the save failed\n", stderr);
            return 1;
        }
        const double saveMs = timer.nsecsElapsed() / 1e6;

        if (!edit(*shown, window.tileData(), round + Rounds)) {
            std::fputs("cannot edit the facet\n", stderr);
            return 1;
        }
        QTest::qWait(300);
        QSignalSpy composed(felucca->view(), &GLWidget::frameSwapped);
        timer.start();
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const double windowMs = timer.nsecsElapsed() / 1e6;
        if (shown->isModified(0)) {
            std::fputs("Ctrl+S did not save\n", stderr);
            return 1;
        }
        saves.push_back(saveMs);
        keys.push_back(windowMs);
        std::printf("round %d: save alone %.0f ms, Ctrl+S in the window %.0f ms, ratio %.2f; "
                    "the window composed %d times\n",
                    round + 1, saveMs, windowMs, windowMs / saveMs, int(composed.count()));
        std::fflush(stdout);
    }
    const double ratio = median(keys) / median(saves);
    std::printf("medians: save alone %.0f ms, Ctrl+S in the window %.0f ms, ratio %.2f; target of "
                "at most 1.5: %s\n",
                median(saves), median(keys), ratio, ratio <= 1.5 ? "met" : "missed");
    return 0;
}
