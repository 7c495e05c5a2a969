/*
 * Runs the verify command. It parses --data and an optional --facet, loads tile data and art, and
 * chooses which maps and patch sets to check. A WorldCheck then reads them all under one progress
 * line. Listed problems are printed even when reading stopped early. A read failure then prints
 * its error and fails; otherwise the summary is printed, and the exit code is failure whenever any
 * problem was counted.
 */
#include "batch/verifycommand.h"

#include "batch/batchcommand.h"
#include "batch/facetnames.h"
#include "batch/gamefiles.h"
#include "batch/progressline.h"
#include "batch/worldcheck.h"
#include "facet/basemap.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QList>

namespace {
constexpr int MapCount = 6;
constexpr int TrammelMap = 1;

// One base map to read, with the patch file numbers whose files are checked along with it.
struct MapCheck {
    int mapIndex;
    QList<int> patchDigits;
};

// The patch files a map's facets read: map 0 names them by patch set (set 1
// is Trammel's unless map 1 has files of its own, which then reads them),
// other maps by their number.
QList<MapCheck> mapsToCheck(const QString &mapDir, int facetIndex)
{
    QList<MapCheck> maps;
    const bool ownTrammel = BaseMap::exists(mapDir, TrammelMap);
    // With a facet chosen, only the map and patch set located for it are checked. On map 0 the
    // patch set picks the patch files; on other maps the map number does.
    if (facetIndex >= 0) {
        int mapIndex = 0;
        int patchSet = 0;
        FacetNames::locate(facetIndex, mapDir, mapIndex, patchSet);
        maps.append(MapCheck{mapIndex, {mapIndex == 0 ? patchSet : mapIndex}});
        return maps;
    }
    for (int mapIndex = 0; mapIndex < MapCount; ++mapIndex) {
        if (!BaseMap::exists(mapDir, mapIndex))
            continue;
        // Without Trammel files of its own, map 0 also checks patch set 1. For example, with maps
        // 0 and 2 present and map 1 absent, the list is {0, {0, 1}} and {2, {2}}.
        if (mapIndex == 0)
            maps.append(MapCheck{0, ownTrammel ? QList<int>{0} : QList<int>{0, 1}});
        else
            maps.append(MapCheck{mapIndex, {mapIndex}});
    }
    return maps;
}
}

int VerifyCommand::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "tessaron verify --data DIR [--facet NAME]: ") + summary() + QStringLiteral(
        ".\nReads every block and reports index records outside their file, statics outside their "
        "block, ids with no art or tile data, patch entries outside the facet and files too short for "
        "their facet. Exits with 1 when it found any."));
    parser.addHelpOption();
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("The folder of the game files."),
                                  QStringLiteral("dir"));
    const QCommandLineOption facetOption(QStringLiteral("facet"),
                                         QStringLiteral("Check only this facet: %1.")
                                             .arg(FacetNames::titles().join(QStringLiteral(", "))),
                                         QStringLiteral("name"));
    parser.addOptions({data, facetOption});
    int exitCode = 0;
    // When parse() returns false, the command stops with the exit code parse() set.
    if (!BatchCommand::parse(parser, arguments, exitCode))
        return exitCode;
    if (!parser.isSet(data))
        return BatchCommand::usageError(parser, QStringLiteral("--data is required"));
    if (!parser.positionalArguments().isEmpty())
        return BatchCommand::usageError(parser, QStringLiteral("Unexpected argument: ")
                                                    + parser.positionalArguments().constFirst());
    int facetIndex = -1;
    if (parser.isSet(facetOption)) {
        facetIndex = FacetNames::index(parser.value(facetOption));
        if (facetIndex < 0)
            return BatchCommand::usageError(parser, QStringLiteral("Unknown facet: ") + parser.value(facetOption));
    }
    if (!QFileInfo(parser.value(data)).isDir()) {
        BatchCommand::printError(parser.value(data) + QStringLiteral(": no such folder"));
        return BatchCommand::Failure;
    }

    GameFiles files(parser.value(data));
    // Only tile data and art are loaded here; WorldCheck reads the map, statics and patch files
    // directly.
    if (!files.load(GameFiles::TileDataFile | GameFiles::ArtFiles)) {
        BatchCommand::printError(files.error());
        return BatchCommand::Failure;
    }
    const QList<MapCheck> maps = mapsToCheck(files.mapDir(), facetIndex);
    // The first map is tested for existence again because a chosen facet's map is added without
    // that test.
    if (maps.isEmpty() || !BaseMap::exists(files.mapDir(), maps.constFirst().mapIndex)) {
        BatchCommand::printError(files.mapDir() + QStringLiteral(": no map files to check"));
        return BatchCommand::Failure;
    }
    // Blocks are summed over every map to check, so the single progress line runs from 0 to 100
    // across all of them. A map that cannot be opened adds 0.
    qint64 blocks = 0;
    for (const MapCheck &map : maps)
        blocks += WorldCheck::blockCount(files.mapDir(), map.mapIndex);

    WorldCheck check(files.tileData(), files.art());
    bool readAll = true;
    {
        ProgressLine progress(QStringLiteral("Verify"), blocks);
        for (const MapCheck &map : maps) {
            if (!check.checkMap(files.mapDir(), map.mapIndex, map.patchDigits, &progress)) {
                readAll = false;
                // The first map that cannot be read stops the run, and ids are then left
                // unchecked; checkIds runs only after every map was read.
                break;
            }
        }
        if (readAll)
            check.checkIds();
    }
    // Problems found before a read failure are still printed.
    for (const QString &line : check.report())
        BatchCommand::printOut(line);
    if (!readAll) {
        BatchCommand::printError(check.error());
        return BatchCommand::Failure;
    }
    BatchCommand::printOut(check.summary());
    // Any counted problem, including a file too short for its facet, makes the exit code failure.
    return check.total() > 0 ? BatchCommand::Failure : BatchCommand::Success;
}
