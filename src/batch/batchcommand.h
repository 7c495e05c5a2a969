#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

// What every command of the command line shares: exit codes, messages on the
// standard streams and option parsing with the usage on errors.
class BatchCommand
{
public:
    enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

    static void printOut(const QString &text);
    static void printError(const QString &text);
    // Parses arguments with parser, which already has its options and a help
    // option. False when the command should not run: exitCode is then 0 after
    // printing the help, or UsageError after printing the error and usage.
    static bool parse(QCommandLineParser &parser, const QStringList &arguments, int &exitCode);
    // Prints text and the usage to standard error and returns UsageError.
    static int usageError(const QCommandLineParser &parser, const QString &text);
};
