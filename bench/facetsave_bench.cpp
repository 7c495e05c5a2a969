// Times a full save of a full-size map 0 (7168 x 4096 cells, statics on every
// tenth cell) after one terrain edit and one static edit, against copying the
// same three files with cp in the same run, and reports how much the
// process's peak memory grew during the save.

#include "data/tile.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "mapfilewriter.h"
#include "staticswriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int BlockWidth = 896;
constexpr int BlockHeight = 512;

// A field of /proc/self/status in kB, or -1.
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Resets the peak resident size to the current one (Linux 4.0 and later).
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1 && refs.flush();
}

bool generate(const QString &dir)
{
    MapFileWriter map(BlockWidth, BlockHeight);
    StaticsWriter statics(BlockWidth, BlockHeight);
    qint64 cellIndex = 0;
    for (int x = 0; x < BlockWidth * 8; ++x) {
        for (int y = 0; y < BlockHeight * 8; ++y, ++cellIndex) {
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
    QProcess::execute(QStringLiteral("/bin/cp"), sources + QStringList{target});
    if (sync)
        QProcess::execute(QStringLiteral("/bin/sync"), copies);
    return timer.nsecsElapsed() / 1e6;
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
    const double copyBefore = copyFiles(dir.path(), copies, false);
    const double copySyncBefore = copyFiles(dir.path(), copies, true);

    TileData tileData;
    Facet facet(dir.path(), 0, &tileData, nullptr);
    Tile land(77, 0, 5, TileKind::Terrain, &tileData);
    land.x = 3000;
    land.y = 2000;
    Tile item(0x0500, 0, 10, TileKind::Static, &tileData);
    item.x = 5000;
    item.y = 1000;
    facet.placeTile(land.x, land.y, land, 0);
    facet.placeTile(item.x, item.y, item, 0);

    const bool peakReset = resetPeak();
    const qint64 rssBefore = statusKb("VmRSS");
    const qint64 peakBefore = statusKb("VmHWM");
    QElapsedTimer timer;
    double mapPart = 0;
    QObject::connect(&facet, &Facet::startSta, &facet, [&]() { mapPart = timer.nsecsElapsed() / 1e6; });
    timer.start();
    const bool saved = facet.save(0);
    const double save = timer.nsecsElapsed() / 1e6;
    const qint64 peakAfter = statusKb("VmHWM");

    const double copyAfter = copyFiles(dir.path(), copies, false);
    const double copySyncAfter = copyFiles(dir.path(), copies, true);
    const double copy = (copyBefore + copyAfter) / 2;
    const double copySync = (copySyncBefore + copySyncAfter) / 2;
    const qint64 growth = peakAfter - (peakReset ? rssBefore : peakBefore);

    std::printf("files: %.1f MB (map0.mul, staidx0.mul, statics0.mul)\n", bytes / 1e6);
    std::printf("full save: %.0f ms (%s; map file %.0f ms, statics files %.0f ms)\n", save,
                saved ? "saved" : "FAILED", mapPart, save - mapPart);
    std::printf("cp: %.0f ms, %.0f ms (mean %.0f ms)\n", copyBefore, copyAfter, copy);
    std::printf("cp + sync: %.0f ms, %.0f ms (mean %.0f ms)\n", copySyncBefore, copySyncAfter, copySync);
    std::printf("ratio save / cp: %.2f (target <= 1.5)\n", save / copy);
    std::printf("ratio save / (cp + sync): %.2f\n", save / copySync);
    std::printf("peak memory growth during the save: %lld kB (%s; target < 65536 kB)\n", growth,
                peakReset ? "peak reset before the save" : "peak before vs after");
    return saved ? 0 : 1;
}
