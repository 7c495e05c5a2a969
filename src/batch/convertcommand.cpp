/*
 * Runs the convert command: it checks the options, then lets LayoutConverter plan the work, run it
 * under a progress line and report the files written. Argument mistakes give UsageError with the
 * usage printed. A missing data folder or a failed plan or run gives Failure with only the
 * message.
 */
#include "batch/convertcommand.h"

#include "batch/batchcommand.h"
#include "batch/layoutconverter.h"
#include "batch/progressline.h"

#include <QCommandLineParser>
#include <QFileInfo>

int ConvertCommand::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("tessaron convert --data DIR --to uop|mul OUTDIR: ") + summary() + QStringLiteral(
        ".\nWrites the terrain of every map as mapNLegacyMUL.uop (uop) or mapN.mul (mul) and the art as "
        "artLegacyMUL.uop or artidx.mul with art.mul into OUTDIR, which must not be the data folder. "
        "Statics, patch files and the other game files, which have one layout only, are copied as they "
        "are. The files are written beside their targets and renamed into place together once all are "
        "complete."));
    parser.addHelpOption();
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("The folder of the game files."),
                                  QStringLiteral("dir"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("The layout to write: uop or mul."),
                                QStringLiteral("layout"));
    parser.addOptions({data, to});
    parser.addPositionalArgument(QStringLiteral("OUTDIR"), QStringLiteral("The folder the files go into."));
    int exitCode = 0;
    if (!BatchCommand::parse(parser, arguments, exitCode))
        return exitCode;
    if (!parser.isSet(data) || !parser.isSet(to))
        return BatchCommand::usageError(parser, QStringLiteral("--data and --to are required"));
    // The layout is matched without regard to case, so "UOP" and "Mul" are accepted as well.
    const QString layout = parser.value(to).toLower();
    if (layout != QLatin1String("uop") && layout != QLatin1String("mul"))
        return BatchCommand::usageError(parser, QStringLiteral("--to takes uop or mul: ") + parser.value(to));
    if (parser.positionalArguments().size() != 1)
        return BatchCommand::usageError(parser, QStringLiteral("Give one output folder"));
    // A data folder that is not there is a failure rather than a usage error, so no usage text
    // follows the message.
    if (!QFileInfo(parser.value(data)).isDir()) {
        BatchCommand::printError(parser.value(data) + QStringLiteral(": no such folder"));
        return BatchCommand::Failure;
    }

    const QString outDir = parser.positionalArguments().constFirst();
    // Checked here so that this mistake gets the usage text; plan repeats the same check and would
    // fail with the same message.
    if (LayoutConverter::isDataFolder(parser.value(data), outDir))
        return BatchCommand::usageError(parser, outDir + QStringLiteral(": is the data folder; the converted files "
                                                                        "need a folder of their own"));

    LayoutConverter converter(parser.value(data), outDir,
                              layout == QLatin1String("uop") ? LayoutConverter::Package : LayoutConverter::Classic);
    if (!converter.plan()) {
        BatchCommand::printError(converter.error());
        return BatchCommand::Failure;
    }
    bool ok = false;
    {
        ProgressLine progress(QStringLiteral("Convert"), converter.workUnits());
        ok = converter.run(&progress);
    }
    if (!ok) {
        BatchCommand::printError(converter.error());
        return BatchCommand::Failure;
    }
    // On success each file created in the output folder is listed, one per line, in native path
    // form.
    for (const QString &line : converter.report())
        BatchCommand::printOut(line);
    return BatchCommand::Success;
}
