#pragma once

#include <QString>
#include <QStringList>

// tessaron serve-admin: manages the team server's accounts and their areas.
class ServeAdminCommand
{
public:
    static QString name() { return QStringLiteral("serve-admin"); }
    static QString summary();
    static int run(const QStringList &arguments);

private:
    // From the terminal without echo, or the first line of standard input
    // when that is not a terminal.
    static QString readPassword(bool *ok);
};
