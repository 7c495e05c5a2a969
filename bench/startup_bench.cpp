// Times the editor's start and measures its memory on a full-size world.
//
// Start: the editor, started anew in a child process each round, shows its
// empty main window (maximised), or shows it with Felucca (map 0) opened at a
// cell and painted; the time runs from the start of main() until the window
// (or Felucca's first frame) is on the screen. Rounds alternate between the
// two; the ratio of the medians is what counts (the target is at most 2).
//
// Memory: a child process opens Felucca in a maximised window at 25 % and a
// 512 x 512 radar of Felucca at magnification 1, and sweeps both over the
// whole map (the view in rows two view heights apart, the radar over every
// cell), every position drawn; it prints the peak resident size of the
// process (the target is under 300 MB).
//
// Each child runs with a fresh home folder, so no settings or window
// positions of the user or of an earlier round take part; only the cache
// folder, where Mesa keeps the shaders it compiled, is shared between them,
// as it is between starts of the editor by one user.
//
// usage: startup_bench [--no-sweep] [world folder]   (without a folder, the
// full sample world is generated into a temporary folder). Run under a
// display, e.g.
// QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" startup_bench /tmp/world

#include "app/glformat.h"
#include "app/mainactions.h"
#include "app/mainwindow.h"
#include "facet/facet.h"
#include "radar/radar.h"
#include "radar/radarscroll.h"
#include "app/facetwindows.h"
#include "view/glscroll.h"
#include "view/glwidget.h"
#include "worldgen.h"

#include "processstatus.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rounds = 5;
constexpr int FeluccaIndex = 0;
const QPoint FeluccaCell(1459, 2373);

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Shows the main window, with Felucca when openFelucca, and prints the
// milliseconds since the start of main() once it is on the screen.
int startChild(int argc, char *argv[], const QString &folder, bool openFelucca, QElapsedTimer &clock)
{
    GLFormat::setDefaults();
    QApplication app(argc, argv);
    MainWindow window(nullptr, folder);
    // Without a window manager a maximised window keeps its size: it is
    // given the screen's size as well.
    window.resize(window.screen()->availableSize());
    window.setWindowState(Qt::WindowMaximized);
    window.show();
    if (openFelucca) {
        window.facetWindows()->setStartPosition(FeluccaIndex, FeluccaCell);
        window.openScroll(FeluccaIndex);
        GLScroll *felucca = window.window(FeluccaIndex);
        if (!felucca)
            return 1;
        QSignalSpy painted(felucca->view(), &GLWidget::frameSwapped);
        if (!painted.wait(60000))
            return 1;
    } else {
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        QCoreApplication::processEvents();
    }
    std::printf("%.1f\n", clock.nsecsElapsed() / 1e6);
    return 0;
}

// Sweeps Felucca at 25 % and its radar over the whole map and prints the
// peak resident size in kB.
int sweepChild(int argc, char *argv[], const QString &folder)
{
    GLFormat::setDefaults();
    QApplication app(argc, argv);
    MainWindow window(nullptr, folder);
    // Without a window manager a maximised window keeps its size: it is
    // given the screen's size as well.
    window.resize(window.screen()->availableSize());
    window.setWindowState(Qt::WindowMaximized);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.openScroll(FeluccaIndex);
    GLScroll *felucca = window.window(FeluccaIndex);
    if (!felucca || !QTest::qWaitForWindowExposed(felucca->view()))
        return 1;
    GLWidget *view = felucca->view();
    view->setScale(3);

    QDockWidget *dock = window.mainActions()->radarDock(FeluccaIndex);
    dock->setFloating(true);
    dock->show();
    Radar *radar = window.radar(FeluccaIndex)->radar();
    radar->setFixedSize(512, 512);
    if (!QTest::qWaitForWindowExposed(dock))
        return 1;
    QCoreApplication::processEvents();

    Facet *facet = window.facet(FeluccaIndex);
    const int width = facet->blockWidth() * 8;
    const int height = facet->blockHeight() * 8;
    // View positions on a grid of the screen's axes (x - y across, x + y
    // down): rows two view heights apart, so the view crosses the whole map
    // in a few minutes, each position kept when a part of the view shows the
    // map. The radar covers every cell.
    const int across = int(view->width() / view->scale() / 22);
    const int down = int(view->height() / view->scale() / 22);
    const auto onMap = [width, height](int u, int v) {
        const int x = (u + v) / 2;
        const int y = (v - u) / 2;
        return x >= 0 && x < width && y >= 0 && y < height;
    };
    std::vector<QPoint> viewCells;
    for (int v = 0; v <= width + height + down; v += 2 * down) {
        for (int u = -height - across; u <= width + across; u += across) {
            bool shows = false;
            for (int du : {-across / 2, 0, across / 2}) {
                for (int dv : {-down / 2, 0, down / 2})
                    shows = shows || onMap(u + du, v + dv);
            }
            if (shows)
                viewCells.push_back(QPoint((u + v) / 2, (v - u) / 2));
        }
    }
    std::vector<QPoint> radarCorners;
    for (int top = 0; top < height; top += radar->height()) {
        for (int left = 0; left < width; left += radar->width())
            radarCorners.push_back(QPoint(left, top));
    }
    std::fprintf(stderr, "sweeping %zu positions of a %d x %d view and %zu radar positions\n",
                 viewCells.size(), view->width(), view->height(), radarCorners.size());

    qint64 highestRss = 0;
    const std::size_t steps = std::max(viewCells.size(), radarCorners.size());
    for (std::size_t i = 0; i < steps; ++i) {
        if (i < viewCells.size()) {
            view->gotoPoint(viewCells[i]);
            view->repaint();
        }
        // The radar moves along with the view, one position per view step
        // until it has covered the map.
        const std::size_t r = i * radarCorners.size() / steps;
        if (i == 0 || r != (i - 1) * radarCorners.size() / steps) {
            radar->scrollVert(radarCorners[r].y());
            radar->scrollHoriz(radarCorners[r].x());
            radar->repaint();
        }
        QCoreApplication::processEvents();
        highestRss = std::max(highestRss, statusKb("VmRSS"));
        if (i % 100 == 99)
            std::fprintf(stderr, "%zu of %zu steps, resident %lld MB\n", i + 1, steps,
                         static_cast<long long>(statusKb("VmRSS") / 1024));
    }
    std::printf("%lld %lld\n", static_cast<long long>(statusKb("VmHWM")),
                static_cast<long long>(highestRss));
    return 0;
}

// Runs this program as a child in mode on folder with a fresh home folder
// and the given cache folder; its standard output, or an empty string when it
// failed.
QString runChild(const QString &mode, const QString &folder, const QString &cache)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, folder});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) {
        const QString folder = QString::fromLocal8Bit(argv[3]);
        if (qstrcmp(argv[2], "sweep") == 0)
            return sweepChild(argc, argv, folder);
        return startChild(argc, argv, folder, qstrcmp(argv[2], "felucca") == 0, clock);
    }

    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool sweep = arguments.removeAll(QStringLiteral("--no-sweep")) == 0;
    QTemporaryDir generated;
    QString folder;
    if (!arguments.isEmpty()) {
        folder = arguments.first();
    } else {
        std::puts("generating the full sample world ...");
        std::fflush(stdout);
        if (!WorldGen(1, false).writeGameFiles(generated.path())) {
            std::fputs("cannot generate the sample world\n", stderr);
            return 1;
        }
        folder = generated.path();
    }

    // The children share one cache folder, where Mesa keeps the shaders it
    // compiled, as starts of the editor by one user do; a first start of each
    // kind fills it and is not counted.
    QTemporaryDir cache;
    if (runChild(QStringLiteral("empty"), folder, cache.path()).isEmpty()
        || runChild(QStringLiteral("felucca"), folder, cache.path()).isEmpty()) {
        std::fputs("the editor did not start\n", stderr);
        return 1;
    }
    std::vector<double> empty;
    std::vector<double> felucca;
    for (int round = 0; round < Rounds; ++round) {
        bool ok = false;
        const double emptyMs = runChild(QStringLiteral("empty"), folder, cache.path()).toDouble(&ok);
        bool ok2 = false;
        const double feluccaMs = runChild(QStringLiteral("felucca"), folder, cache.path()).toDouble(&ok2);
        if (!ok || !ok2) {
            std::fputs("the editor did not start\n", stderr);
            return 1;
        }
        empty.push_back(emptyMs);
        felucca.push_back(feluccaMs);
        std::printf("round %d: empty main window %.0f ms, Felucca opened and painted %.0f ms, ratio %.2f\n",
                    round + 1, emptyMs, feluccaMs, feluccaMs / emptyMs);
        std::fflush(stdout);
    }
    const double startRatio = median(felucca) / median(empty);
    std::printf("medians: empty main window %.0f ms, Felucca opened and painted %.0f ms, ratio %.2f; "
                "target of at most 2: %s\n",
                median(empty), median(felucca), startRatio, startRatio <= 2 ? "met" : "missed");
    std::fflush(stdout);

    if (!sweep)
        return 0;
    const QStringList figures = runChild(QStringLiteral("sweep"), folder, cache.path()).split(u' ');
    if (figures.size() != 2) {
        std::fputs("the sweep failed\n", stderr);
        return 1;
    }
    const double peakMb = figures.at(0).toDouble() / 1024;
    std::printf("sweep of Felucca at 25 %% and its radar: peak resident %.0f MB (highest sampled "
                "%.0f MB); target under 300 MB: %s\n",
                peakMb, figures.at(1).toDouble() / 1024, peakMb < 300 ? "met" : "missed");
    return 0;
}
