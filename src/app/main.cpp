#include "app/glformat.h"
#include "app/icons.h"
#include "app/mainwindow.h"
#include "app/messageboxes.h"
#include "facet/savetransaction.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // A save past the file size limit must fail and be reported, not end the
    // editor with every unsaved edit.
    SaveTransaction::ignoreFileSizeSignal();
    GLFormat::setDefaults();
    QApplication app(argc, argv);
    MessageBoxes::install();
    app.setWindowIcon(Icons::bundled(QStringLiteral("qx.png")));
    int result;
    {
        MainWindow window;
        QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
        window.setWindowState(Qt::WindowMaximized);
        window.show();
        result = app.exec();
    }
    return result;
}
