/*
 * Shared helpers of the batch commands: each message goes out with a newline and is flushed at
 * once, and parse and usageError turn help requests and bad arguments into the exit code a command
 * returns.
 */
#include "batch/batchcommand.h"

#include <QCommandLineParser>

#include <cstdio>

void BatchCommand::printOut(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stdout);
    std::fflush(stdout);
}

void BatchCommand::printError(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stderr);
    std::fflush(stderr);
}

bool BatchCommand::parse(QCommandLineParser &parser, const QStringList &arguments, int &exitCode)
{
    if (!parser.parse(arguments)) {
        exitCode = usageError(parser, parser.errorText());
        return false;
    }
    // Help is printed to standard output and counts as success, but the command itself does not
    // run.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        exitCode = Success;
        return false;
    }
    return true;
}

int BatchCommand::usageError(const QCommandLineParser &parser, const QString &text)
{
    printError(text);
    std::fputs(qPrintable(parser.helpText()), stderr);
    return UsageError;
}
