#include "app/glformat.h"
#include "app/mainwindow.h"
#include "app/messageboxes.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    GLFormat::setDefaults();
    QApplication app(argc, argv);
    MessageBoxes::install();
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
