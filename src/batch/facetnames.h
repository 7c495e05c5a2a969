#pragma once

#include <QString>
#include <QStringList>

// The facets by window index (0 Felucca, 1 Trammel, 2 Ilshenar, 3 Malas,
// 4 Tokuno Islands, 5 Ter Mur) and where each one's files are: Trammel reads
// map 1 where a data folder has map 1 files of its own, and map 0's second
// patch set otherwise.
class FacetNames
{
public:
    static constexpr int Count = 6;

    // The window index of a name given without regard to case or spaces
    // ("tokunoislands", "Ter Mur"); -1 for no facet.
    static int index(const QString &name);
    static QString title(int index);
    static QStringList titles();
    // The map number and patch set that a facet reads in mapDir.
    static void locate(int index, const QString &mapDir, int &mapIndex, int &patchSet);
};
