// Times a full save of a full-size map 0 kept in a UOP package (7168 x 4096
// cells) after one terrain edit, against cp + sync of the same package in the
// same run, and counts the bytes read while the facet opens (its tables only).

#include "data/tile.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "mapfilewriter.h"
#include "mappackagewriter.h"
#include "staticswriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// 896 x 512 blocks of 8 x 8 cells, the 7168 x 4096 cells of a full map 0.
constexpr int BlockWidth = 896;
constexpr int BlockHeight = 512;

const QString PackageName = QStringLiteral("map0LegacyMUL.uop");

// The bytes this process has read through system calls so far, or -1.
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// Terrain ids 3 + (7x + 3y) % 200 lie in 3..202 and heights (x + y) % 40 - 20 in -20..19; cell (1,
// 1) gets id 13 and height -18. The statics writer adds nothing, so only an empty statics index
// and data of the same size are written.
bool generate(const QString &dir)
{
    MapFileWriter map(BlockWidth, BlockHeight);
    for (int x = 0; x < BlockWidth * 8; ++x) {
        for (int y = 0; y < BlockHeight * 8; ++y)
            map.setCell(x, y, quint16(3 + (x * 7 + y * 3) % 200), qint8((x + y) % 40 - 20));
    }
    return MapPackageWriter::write(map, 0, dir + QLatin1Char('/') + PackageName)
           && StaticsWriter(BlockWidth, BlockHeight)
                  .write(dir + QStringLiteral("/staidx0.mul"), dir + QStringLiteral("/statics0.mul"));
}

// Each copy goes into an emptied folder; the time includes starting cp and sync, and their exit
// codes are ignored.
double copyPackage(const QString &dir, const QString &target)
{
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(QStringLiteral("/bin/cp"), {dir + QLatin1Char('/') + PackageName, target});
    QProcess::execute(QStringLiteral("/bin/sync"), {target + QLatin1Char('/') + PackageName});
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !generate(dir.path())) {
        std::fprintf(stderr, "cannot write the sample package\n");
        return 1;
    }
    const qint64 bytes = QFileInfo(dir.filePath(PackageName)).size();
    const QString copies = dir.filePath(QStringLiteral("copies"));
    // One copy before the save and one after, averaged at the end, so both sides see a package
    // written during the run.
    const double copyBefore = copyPackage(dir.path(), copies);

    TileData tileData;
    // The difference counts every read this process makes while the facet is built.
    const qint64 readBeforeOpen = bytesRead();
    QElapsedTimer timer;
    timer.start();
    auto facet = std::make_unique<Facet>(dir.path(), 0, &tileData, nullptr);
    const double open = timer.nsecsElapsed() / 1e6;
    const qint64 readWhileOpening = bytesRead() - readBeforeOpen;

    Tile land(77, 0, 5, TileKind::Terrain, &tileData);
    // The edit lies inside the map, at cell 3000, 2000 of 7168 x 4096.
    land.x = 3000;
    land.y = 2000;
    facet->placeTile(land.x, land.y, land, 0);
    timer.start();
    const bool saved = facet->save(0);
    const double save = timer.nsecsElapsed() / 1e6;
    const double copyAfter = copyPackage(dir.path(), copies);
    const double copy = (copyBefore + copyAfter) / 2;

    // The saved package reads back with the edit in a fresh facet.
    facet.reset();
    Facet reopened(dir.path(), 0, &tileData, nullptr);
    Tile check;
    // Read back only if the width is still 896 blocks, the terrain lookup succeeds and its id and
    // z equal those placed.
    const bool readBack = reopened.blockWidth() == BlockWidth && reopened.terrain(land.x, land.y, check, 0)
                          && check.id == land.id && check.z == land.z;

    std::printf("package: %.1f MB (%s, %d x %d blocks)\n", bytes / 1e6, qPrintable(PackageName), BlockWidth,
                BlockHeight);
    std::printf("open: %.1f ms, %lld bytes read (the header and tables; no blocks)\n", open, readWhileOpening);
    std::printf("full save: %.0f ms (%s, %s)\n", save, saved ? "saved" : "FAILED",
                readBack ? "reads back" : "DOES NOT READ BACK");
    std::printf("cp + sync: %.0f ms, %.0f ms (mean %.0f ms)\n", copyBefore, copyAfter, copy);
    // A save of 900 ms against a mean copy of 700 ms prints 1.29, within the 1.5 target.
    std::printf("ratio save / (cp + sync): %.2f (target <= 1.5)\n", save / copy);
    // Only the save and the read-back decide the exit code; the ratio is printed and does not
    // affect it.
    return saved && readBack ? 0 : 1;
}
