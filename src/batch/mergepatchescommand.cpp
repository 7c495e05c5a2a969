/*
 * Parses the merge-patches command line, checks that --data names an existing folder and --map a
 * number in range, then hands the folder's map directory to PatchMerge. PatchMerge needs its calls
 * in this order: plan first, which builds the steps and the block total that sizes the progress
 * line, then isEmpty, then run. The merge's report is printed whether or not run succeeded, and
 * any error follows it with Failure as the exit code.
 */
#include "batch/mergepatchescommand.h"

#include "batch/batchcommand.h"
#include "batch/patchmerge.h"
#include "batch/progressline.h"
#include "data/clientfolder.h"

#include <QCommandLineParser>
#include <QFileInfo>

int MergePatchesCommand::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("tessaron merge-patches --data DIR --map N: ") + summary() + QStringLiteral(
        ".\nMaps 1 to 5 take their own patch set. Map 0 is read by Felucca (patch set 0) and Trammel "
        "(patch set 1): set 0 goes into map 0 and, unless Trammel has map 1 files already, set 1 into new "
        "map 1 files, written from map 0. Every file is written beside its target and all are swapped in "
        "together at the end; on any failure nothing changes."));
    parser.addHelpOption();
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("The folder of the game files."),
                                  QStringLiteral("dir"));
    const QCommandLineOption mapOption(QStringLiteral("map"), QStringLiteral("The map number, 0 to %1.")
                                                                  .arg(PatchMerge::MapCount - 1),
                                       QStringLiteral("n"));
    parser.addOptions({data, mapOption});
    int exitCode = 0;
    // When parse returns false, the command stops at once with whatever exit code parse set, such
    // as after printing help.
    if (!BatchCommand::parse(parser, arguments, exitCode))
        return exitCode;
    if (!parser.isSet(data) || !parser.isSet(mapOption))
        return BatchCommand::usageError(parser, QStringLiteral("--data and --map are required"));
    if (!parser.positionalArguments().isEmpty())
        return BatchCommand::usageError(parser, QStringLiteral("Unexpected argument: ")
                                                    + parser.positionalArguments().constFirst());
    bool numeric = false;
    // The numeric flag catches text such as "2x" or an empty value. "7" parses but fails the range
    // test, since MapCount of 6 allows 0 to 5.
    const int mapIndex = parser.value(mapOption).toInt(&numeric);
    if (!numeric || mapIndex < 0 || mapIndex >= PatchMerge::MapCount)
        return BatchCommand::usageError(parser, QStringLiteral("--map takes a number from 0 to %1: %2")
                                                    .arg(PatchMerge::MapCount - 1)
                                                    .arg(parser.value(mapOption)));
    if (!QFileInfo(parser.value(data)).isDir()) {
        BatchCommand::printError(parser.value(data) + QStringLiteral(": no such folder"));
        return BatchCommand::Failure;
    }

    // ClientFolder works out where the map files sit inside the data folder, and PatchMerge only
    // sees that directory.
    PatchMerge merge(ClientFolder(parser.value(data)).locations().mapDir, mapIndex);
    if (!merge.plan()) {
        BatchCommand::printError(merge.error());
        return BatchCommand::Failure;
    }
    bool ok = true;
    // An empty plan is no error: the note is printed and the command still exits with Success.
    if (merge.isEmpty()) {
        BatchCommand::printOut(QStringLiteral("Map %1 has no patches to merge.").arg(mapIndex));
    } else {
        ProgressLine progress(QStringLiteral("Merge"), merge.workBlocks());
        ok = merge.run(&progress);
    }
    // The report lines are printed before the error is checked, so notes left by plan, such as the
    // one about patch set 1, show even when run fails.
    for (const QString &line : merge.report())
        BatchCommand::printOut(line);
    if (!ok) {
        BatchCommand::printError(merge.error());
        return BatchCommand::Failure;
    }
    return BatchCommand::Success;
}
