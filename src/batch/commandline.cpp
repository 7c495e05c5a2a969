/*
 * Decides from the arguments whether a batch command runs or the window starts. If the second
 * argument equals a command's name, the arguments from that name onwards go to the command, and
 * its exit code is returned. Anything else is parsed as window options. Help, version and errors
 * end the program with an exit code, while valid options fill WindowOptions and return nothing, so
 * the window opens with them.
 */
#include "batch/commandline.h"

#include "batch/batchcommand.h"
#include "batch/convertcommand.h"
#include "batch/exportradarcommand.h"
#include "batch/facetnames.h"
#include "batch/mergepatchescommand.h"
#include "batch/verifycommand.h"
#include "server/serveadmincommand.h"
#include "server/servecommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

std::optional<int> CommandLine::run(const QStringList &arguments, WindowOptions &options)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSARON_VERSION));
    // arguments.at(0) is the program, so only the second argument can name a command; a command
    // named after an option becomes a positional argument and is rejected below as unknown.
    if (arguments.size() > 1) {
        const QString &command = arguments.at(1);
        if (command == ExportRadarCommand::name())
            return ExportRadarCommand::run(arguments.mid(1));
        if (command == VerifyCommand::name())
            return VerifyCommand::run(arguments.mid(1));
        if (command == MergePatchesCommand::name())
            return MergePatchesCommand::run(arguments.mid(1));
        if (command == ConvertCommand::name())
            return ConvertCommand::run(arguments.mid(1));
        if (command == ServeCommand::name())
            return ServeCommand::run(arguments.mid(1));
        if (command == ServeAdminCommand::name())
            return ServeAdminCommand::run(arguments.mid(1));
    }
    return parseWindowOptions(arguments, options);
}

std::optional<int> CommandLine::parseWindowOptions(const QStringList &arguments, WindowOptions &options)
{
    QCommandLineParser parser;
    // Each command's name is left-aligned in 13 columns (a negative field width pads on the
    // right), so the summaries after the names line up.
    parser.setApplicationDescription(
        QStringLiteral("Tessaron Map Editor: edits the maps of Ultima Online.\n\n"
                       "Commands that run without a window (see COMMAND --help):\n"
                       "  %1  %2\n  %3  %4\n  %5  %6\n  %7  %8\n  %9  %10\n  %11  %12")
            .arg(ExportRadarCommand::name(), -13)
            .arg(ExportRadarCommand::summary())
            .arg(VerifyCommand::name(), -13)
            .arg(VerifyCommand::summary())
            .arg(MergePatchesCommand::name(), -13)
            .arg(MergePatchesCommand::summary())
            .arg(ConvertCommand::name(), -13)
            .arg(ConvertCommand::summary())
            .arg(ServeCommand::name(), -13)
            .arg(ServeCommand::summary())
            .arg(ServeAdminCommand::name(), -13)
            .arg(ServeAdminCommand::summary()));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("Use the game files in <dir> for this run, without "
                                                 "changing the stored locations."),
                                  QStringLiteral("dir"));
    const QCommandLineOption open(QStringLiteral("open"),
                                  QStringLiteral("Open the window of a facet (%1), at cell x,y if given.")
                                      .arg(FacetNames::titles().join(QStringLiteral(", "))),
                                  QStringLiteral("facet[,x,y]"));
    parser.addOption(data);
    parser.addOption(open);
    if (!parser.parse(arguments))
        return BatchCommand::usageError(parser, parser.errorText());
    // The help text loses its trailing whitespace because printOut adds its own newline.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        BatchCommand::printOut(parser.helpText().trimmed());
        return int(BatchCommand::Success);
    }
    if (parser.isSet(QStringLiteral("version"))) {
        BatchCommand::printOut(QStringLiteral("tessaron ") + QCoreApplication::applicationVersion());
        return int(BatchCommand::Success);
    }
    // Plain words are not window options; the first one is reported as an unknown command, which
    // also catches a misspelt command name.
    if (!parser.positionalArguments().isEmpty())
        return BatchCommand::usageError(parser, QStringLiteral("Unknown command: ")
                                                    + parser.positionalArguments().constFirst());
    if (parser.isSet(data)) {
        const QString dir = parser.value(data);
        if (!QFileInfo(dir).isDir())
            return BatchCommand::usageError(parser, dir + QStringLiteral(": no such folder"));
        // Stored as an absolute path, so the folder read no longer depends on the working
        // directory.
        options.dataDir = QFileInfo(dir).absoluteFilePath();
    }
    if (parser.isSet(open)) {
        // Splitting on commas gives one part for "trammel" and three for "trammel,100,200"; any
        // other count fails the check below.
        const QStringList parts = parser.value(open).split(u',');
        options.openIndex = FacetNames::index(parts.constFirst());
        if (options.openIndex < 0)
            return BatchCommand::usageError(parser, QStringLiteral("Unknown facet: ") + parts.constFirst());
        if (parts.size() == 3) {
            bool xOk = false;
            bool yOk = false;
            options.cell = QPoint(parts.at(1).trimmed().toInt(&xOk), parts.at(2).trimmed().toInt(&yOk));
            // A cell counts only when both numbers parse and neither is negative; no upper bound
            // is checked here. "trammel,5,-1" leaves hasCell false and so is rejected.
            options.hasCell = xOk && yOk && options.cell.x() >= 0 && options.cell.y() >= 0;
        }
        if (parts.size() != 1 && !options.hasCell)
            return BatchCommand::usageError(parser, QStringLiteral("--open needs FACET or FACET,X,Y with "
                                                                   "cells counted from 0: ")
                                                        + parser.value(open));
    }
    return std::nullopt;
}
