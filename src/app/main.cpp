#include "app/glformat.h"
#include "app/icons.h"
#include "app/mainwindow.h"
#include "app/messageboxes.h"
#include "batch/commandline.h"
#include "facet/savetransaction.h"

#include <QApplication>
#include <QCoreApplication>

int main(int argc, char *argv[])
{
    // A save past the file size limit must fail and be reported, not end the
    // editor with every unsaved edit.
    SaveTransaction::ignoreFileSizeSignal();

    // The command line is read before any display is opened: batch commands,
    // --help and wrong options must work without one.
    CommandLine::WindowOptions options;
    {
        QCoreApplication app(argc, argv);
        if (const std::optional<int> exitCode = CommandLine::run(QCoreApplication::arguments(), options))
            return *exitCode;
    }

    GLFormat::setDefaults();
    QApplication app(argc, argv);
    MessageBoxes::install();
    app.setWindowIcon(Icons::bundled(QStringLiteral("qx.png")));
    int result;
    {
        MainWindow window(nullptr, options.dataDir);
        QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
        window.setWindowState(Qt::WindowMaximized);
        window.show();
        if (options.openIndex >= 0) {
            if (options.hasCell)
                window.facetWindows()->setStartPosition(options.openIndex, options.cell);
            window.openScroll(options.openIndex);
        }
        result = app.exec();
    }
    return result;
}
