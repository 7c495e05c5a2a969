#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

// The program's command line. A first argument naming a batch command runs
// that command; otherwise the arguments are the window's options, and
// --help, --version and wrong options are answered here, before any display
// is needed.
class CommandLine
{
public:
    struct WindowOptions {
        // The game files for this run, instead of the stored locations.
        QString dataDir;
        // The facet window to open (-1 for none) and, when hasCell, its cell.
        int openIndex = -1;
        bool hasCell = false;
        QPoint cell;
    };

    // Needs a QCoreApplication. Returns the exit code when the program is
    // done, or nothing when the window should start with options.
    static std::optional<int> run(const QStringList &arguments, WindowOptions &options);

private:
    static std::optional<int> parseWindowOptions(const QStringList &arguments, WindowOptions &options);
};
