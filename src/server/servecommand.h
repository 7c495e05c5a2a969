#pragma once

#include <QString>
#include <QStringList>

// tessaron serve: runs the team server on a world folder until it is ended.
class ServeCommand
{
public:
    static QString name() { return QStringLiteral("serve"); }
    static QString summary();
    // Needs a QCoreApplication; runs its event loop.
    static int run(const QStringList &arguments);
};
