#pragma once

#include <QString>
#include <QStringList>

// `tessaron convert`: writes a data folder's maps and art in the other
// layout (UOP packages or classic files) into another folder.
class ConvertCommand
{
public:
    static QString name() { return QStringLiteral("convert"); }
    static QString summary() { return QStringLiteral("write the maps and art in the other file layout"); }
    // arguments start with the command's name.
    static int run(const QStringList &arguments);
};
