#pragma once

#include <QString>
#include <QStringList>

// `tessaron verify`: checks a world's files (all facets, or one) and lists
// the problems with a summary; exits 1 when it found any.
class VerifyCommand
{
public:
    static QString name() { return QStringLiteral("verify"); }
    static QString summary() { return QStringLiteral("check a world's maps, statics and patches"); }
    // arguments start with the command's name.
    static int run(const QStringList &arguments);
};
