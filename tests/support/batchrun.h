#pragma once

#include <QByteArray>
#include <QStringList>

// One run of the real program, with DISPLAY and WAYLAND_DISPLAY removed from
// its environment so that it must work without a display.
struct BatchRun {
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;

    static BatchRun run(const QString &program, const QStringList &arguments);
};
