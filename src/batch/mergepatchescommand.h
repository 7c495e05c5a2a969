#pragma once

#include <QString>
#include <QStringList>

// `tessaron merge-patches`: folds a map's difference patches into base files
// and empties the patch files, so every facet reads as before.
class MergePatchesCommand
{
public:
    static QString name() { return QStringLiteral("merge-patches"); }
    static QString summary() { return QStringLiteral("fold a map's difference patches into its base files"); }
    // arguments start with the command's name.
    static int run(const QStringList &arguments);
};
