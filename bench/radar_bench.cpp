// Times the radar image of a Tokuno-size facet (1448 x 1448 cells, statics on
// every seventh cell) in a 400 x 300 pixel view: scrolling by 5 cells and
// growing the view by 10 pixels, each against a full rebuild of the same view
// measured in the same run.

#include "data/radarcol.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "mapfilewriter.h"
#include "radar/radarimage.h"
#include "radarcolwriter.h"
#include "staticswriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

constexpr int Blocks = 181;
constexpr int Rounds = 20;

// Mean milliseconds of one call of step over Rounds calls.
double timed(const std::function<void(int)> &step)
{
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < Rounds; ++round)
        step(round);
    return double(timer.nsecsElapsed()) / 1e6 / Rounds;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    MapFileWriter map(Blocks, Blocks);
    StaticsWriter statics(Blocks, Blocks);
    for (int x = 0; x < Blocks * 8; ++x) {
        for (int y = 0; y < Blocks * 8; ++y) {
            map.setCell(x, y, quint16(1 + (x * 7 + y * 13) % 900), 0);
            if ((x + y) % 7 == 0)
                statics.addStatic(x, y, quint16(100 + x % 50), 0);
        }
    }
    RadarColWriter colors;
    for (int i = 0; i < RadarColWriter::EntryCount; ++i)
        colors.setColor(i, quint16((i * 2731 + 17) & 0x7FFF));
    if (!map.write(dir.filePath(QStringLiteral("map4.mul")))
        || !statics.write(dir.filePath(QStringLiteral("staidx4.mul")), dir.filePath(QStringLiteral("statics4.mul")))
        || !colors.write(dir.filePath(QStringLiteral("radarcol.mul")))) {
        std::fprintf(stderr, "cannot write the facet\n");
        return 1;
    }
    TileData tileData;
    RadarCol radarColors;
    radarColors.load(dir.filePath(QStringLiteral("radarcol.mul")));
    Facet facet(dir.path(), 4, &tileData, &radarColors);

    const QSize view(400, 300);
    RadarImage radar(&facet, 0);
    radar.resize(view);

    // A move by the view's height or more rebuilds the whole image; the view
    // needs far more blocks than the facet caches, so every rebuild reads them.
    const double rebuild = timed([&](int round) { radar.shiftVertical((round + 1) * 300 % 1200, view); });
    radar.shiftVertical(0, view);
    const double scroll = timed([&](int round) { radar.shiftHorizontal((round + 1) * 5, view); });
    const double grow = timed([&](int round) {
        radar.resize(QSize(view.width() + 10 * (round % 2), view.height()));
    });

    std::printf("full rebuild of 400 x 300 cells: %.2f ms (baseline)\n", rebuild);
    std::printf("scroll by 5 columns:             %.2f ms (%.3f x baseline)\n", scroll, scroll / rebuild);
    std::printf("grow or shrink by 10 columns:    %.2f ms (%.3f x baseline)\n", grow, grow / rebuild);
    return 0;
}
