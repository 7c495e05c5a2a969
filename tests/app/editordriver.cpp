// The editor's main window driven by lines on standard input, for the tests
// that kill a running editor and start it again. Each line is one command and
// is answered on standard output, once it has run, with "ok" or "failed" and
// the command. Message boxes are printed as "<kind>: <text>"; questions are
// answered with the button TESSARON_DRIVER_ANSWER names ("yes" or "no", no by
// default). "ready" is printed once the start, recovery offer included, is
// over.
//
//   open W          opens facet window W (0 Felucca ... 4 Tokuno Islands)
//   place W TILE    places TILE (its text form) in window W as one step
//   remove W TILE   removes TILE from window W as one step
//   undo W, redo W, save W
//   spill           prints "spill: <folder>" for each facet's spill folder
//   quit            closes the main window and ends

#include "app/facetwindows.h"
#include "app/glformat.h"
#include "app/mainwindow.h"
#include "data/messages.h"
#include "data/tile.h"
#include "facet/facet.h"
#include "view/glscroll.h"
#include "view/glwidget.h"
#include "view/undomgr.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {
void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

bool run(MainWindow &window, const QStringList &words)
{
    const QString command = words.value(0);
    if (command == QLatin1String("spill")) {
        for (int i = 0; i < FacetWindows::FacetCount; ++i) {
            if (Facet *facet = window.facet(i))
                say(QStringLiteral("spill: ") + facet->spillFolder());
        }
        return true;
    }
    if (command == QLatin1String("quit"))
        return window.close();
    bool numbered = false;
    const int index = words.value(1).toInt(&numbered);
    if (!numbered)
        return false;
    if (command == QLatin1String("open"))
        return window.facetWindows()->open(index) != nullptr;
    GLScroll *scroll = window.window(index);
    if (!scroll)
        return false;
    UndoMgr *history = scroll->view()->undoManager();
    if (command == QLatin1String("undo") && history->canUndo()) {
        scroll->undo();
        return true;
    }
    if (command == QLatin1String("redo") && history->canRedo()) {
        scroll->redo();
        return true;
    }
    if (command == QLatin1String("save"))
        return scroll->save();
    const bool place = command == QLatin1String("place");
    if ((place || command == QLatin1String("remove")) && words.size() == 3) {
        const Tile tile(window.tileData(), words.at(2));
        history->beginStep();
        const bool done = place ? history->recordInsert(tile) : history->recordDelete(tile);
        history->commitStep();
        return done;
    }
    return false;
}
}

int main(int argc, char *argv[])
{
    GLFormat::setDefaults();
    QApplication app(argc, argv);
    const bool yes = qEnvironmentVariable("TESSARON_DRIVER_ANSWER") == QLatin1String("yes");
    Messages::setHandler([yes](const Messages::Request &request) {
        const char *kinds[] = {"critical", "warning", "question", "information", "about"};
        say(QLatin1String(kinds[request.kind]) + QStringLiteral(": ") + request.text);
        if (request.kind != Messages::Question)
            return int(Messages::Ok);
        return int(yes ? Messages::Yes : Messages::No);
    });

    MainWindow window;
    window.show();
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    input.setEnabled(false);
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, got);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            const bool done = run(window, line.split(u' ', Qt::SkipEmptyParts));
            say((done ? QStringLiteral("ok ") : QStringLiteral("failed ")) + line);
        }
    });
    // Queued after the main window's own start work, the recovery offer.
    QTimer::singleShot(0, &window, [&input] {
        say(QStringLiteral("ready"));
        input.setEnabled(true);
    });
    return app.exec();
}
