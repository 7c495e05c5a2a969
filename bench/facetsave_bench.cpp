// Times a full save of a full-size map 0 (7168 x 4096 cells, statics on every
// tenth cell) after one terrain edit and one static edit, against copying the
// same three files with cp (and cp + sync) in the same run. Rounds alternate
// copies and saves, so a machine busy with other work slows both alike; the
// ratios printed are the medians of the rounds'. Also reports how much the
// process's peak memory grew during the first save.

#include "data/tile.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "mapfilewriter.h"
#include "staticswriter.h"

#include "processstatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// 896 x 512 blocks of 8 x 8 cells give 7168 x 4096 cells.
constexpr int BlockWidth = 896;
constexpr int Rounds = 5;
constexpr int BlockHeight = 512;

// Resets the peak resident size to the current one (Linux 4.0 and later).
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // A false result makes main fall back to comparing the peak after the save with the peak
    // before it.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1 && refs.flush();
}

bool generate(const QString &dir)
{
    MapFileWriter map(BlockWidth, BlockHeight);
    StaticsWriter statics(BlockWidth, BlockHeight);
    // Cells are counted column by column; because 4096 is not a multiple of 10, the cells with
    // statics shift down from one column to the next.
    qint64 cellIndex = 0;
    for (int x = 0; x < BlockWidth * 8; ++x) {
        for (int y = 0; y < BlockHeight * 8; ++y, ++cellIndex) {
            // Land ids range over 3..202 and heights over -20..19.
            map.setCell(x, y, quint16(3 + (x * 7 + y * 3) % 200), qint8((x + y) % 40 - 20));
            if (cellIndex % 10 == 0)
                statics.addStatic(x, y, quint16(0x0400 + (x + y) % 1000), qint8((x - y) % 30), 0);
        }
    }
    return map.write(dir + QStringLiteral("/map0.mul"))
           && statics.write(dir + QStringLiteral("/staidx0.mul"), dir + QStringLiteral("/statics0.mul"));
}

double copyFiles(const QString &dir, const QString &target, bool sync)
{
    // Every copy is made into an empty folder, so cp always creates new files.
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    const QStringList names{QStringLiteral("map0.mul"), QStringLiteral("staidx0.mul"),
                            QStringLiteral("statics0.mul")};
    QStringList sources;
    QStringList copies;
    for (const QString &name : names) {
        sources << dir + QLatin1Char('/') + name;
        copies << target + QLatin1Char('/') + name;
    }
    QElapsedTimer timer;
    timer.start();
    // Exit codes are ignored, and the time includes starting each process.
    QProcess::execute(QStringLiteral("/bin/cp"), sources + QStringList{target});
    if (sync)
        QProcess::execute(QStringLiteral("/bin/sync"), copies);
    return timer.nsecsElapsed() / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    // Returns the upper middle value when the count is even, and 0 when the list is empty; with 5
    // rounds it returns the third-smallest value.
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !generate(dir.path())) {
        std::fprintf(stderr, "cannot write the sample map\n");
        return 1;
    }
    const qint64 bytes = QFileInfo(dir.filePath(QStringLiteral("map0.mul"))).size()
                         + QFileInfo(dir.filePath(QStringLiteral("staidx0.mul"))).size()
                         + QFileInfo(dir.filePath(QStringLiteral("statics0.mul"))).size();

    const QString copies = dir.filePath(QStringLiteral("copies"));
    TileData tileData;
    Facet facet(dir.path(), 0, &tileData, nullptr);
    QElapsedTimer timer;
    double mapPart = 0;
    // When the save emits startSta, this records the time elapsed since the save started,
    // splitting the save into its map part and its statics part; if the signal does not come, the
    // value from the previous round, or 0, is printed.
    QObject::connect(&facet, &Facet::startSta, &facet, [&]() { mapPart = timer.nsecsElapsed() / 1e6; });

    QList<double> toCopy;
    QList<double> toCopySync;
    qint64 growth = 0;
    bool peakReset = false;
    bool saved = true;
    // The loop stops after the first save that fails, and the program then exits with 1.
    for (int round = 0; round < Rounds && saved; ++round) {
        const double copy = copyFiles(dir.path(), copies, false);
        const double copySync = copyFiles(dir.path(), copies, true);
        // Ids change every round, so each save has a new terrain change and a new static change to
        // write.
        Tile land(quint16(77 + round), 0, 5, TileKind::Terrain, &tileData);
        land.x = 3000;
        land.y = 2000;
        Tile item(quint16(0x0500 + round), 0, 10, TileKind::Static, &tileData);
        item.x = 5000;
        item.y = 1000;
        facet.placeTile(land.x, land.y, land, 0);
        facet.placeTile(item.x, item.y, item, 0);

        // The peak is reset only before the first save, and only that save's growth is reported.
        if (round == 0)
            peakReset = resetPeak();
        const qint64 rssBefore = statusKb("VmRSS");
        const qint64 peakBefore = statusKb("VmHWM");
        timer.start();
        saved = facet.save(0);
        const double save = timer.nsecsElapsed() / 1e6;
        if (round == 0)
            growth = statusKb("VmHWM") - (peakReset ? rssBefore : peakBefore);
        // Each round's ratios are kept so that their medians can be printed after the loop.
        toCopy << save / copy;
        toCopySync << save / copySync;
        std::printf("round %d: full save %.0f ms (%s; map file %.0f ms, statics files %.0f ms), cp %.0f ms, "
                    "cp + sync %.0f ms\n",
                    round + 1, save, saved ? "saved" : "FAILED", mapPart, save - mapPart, copy, copySync);
    }

    std::printf("files: %.1f MB (map0.mul, staidx0.mul, statics0.mul)\n", bytes / 1e6);
    std::printf("median ratio save / cp: %.2f\n", median(toCopy));
    std::printf("median ratio save / (cp + sync): %.2f (target 1.3)\n", median(toCopySync));
    std::printf("peak memory growth during the first save: %lld kB (%s; target < 65536 kB)\n", growth,
                peakReset ? "peak reset before the save" : "peak before vs after");
    return saved ? 0 : 1;
}
