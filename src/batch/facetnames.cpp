/*
 * Maps facet names and window indices to titles and to the map files each facet reads, all from
 * one table kept in window order.
 */
#include "batch/facetnames.h"

#include "facet/basemap.h"

namespace {
struct FacetFiles {
    const char *title;
    int mapIndex;
    int patchSet;
};

const FacetFiles facetTable[FacetNames::Count] = {
    {"Felucca", 0, 0}, {"Trammel", 0, 1}, {"Ilshenar", 2, 0}, {"Malas", 3, 0},
    {"Tokuno Islands", 4, 0}, {"Ter Mur", 5, 0},
};

constexpr int TrammelIndex = 1;
constexpr int TrammelMap = 1;

// Spaces are removed and case is folded, so "Tokuno Islands", "tokunoislands" and "TOKUNO islands"
// all compare equal.
QString folded(QString name)
{
    name.remove(QLatin1Char(' '));
    return name.toCaseFolded();
}
}

int FacetNames::index(const QString &name)
{
    const QString wanted = folded(name);
    for (int i = 0; i < Count; ++i) {
        // An empty name, or one of spaces only, matches no facet.
        if (!wanted.isEmpty() && folded(title(i)) == wanted)
            return i;
    }
    return -1;
}

QString FacetNames::title(int index)
{
    return index >= 0 && index < Count ? QString::fromLatin1(facetTable[index].title) : QString();
}

QStringList FacetNames::titles()
{
    QStringList names;
    for (int i = 0; i < Count; ++i)
        names << title(i);
    return names;
}

void FacetNames::locate(int index, const QString &mapDir, int &mapIndex, int &patchSet)
{
    // Trammel reads map 1 with patch set 0 when map 1 exists in mapDir; otherwise it reads the
    // table's map 0 with patch set 1.
    if (index == TrammelIndex && BaseMap::exists(mapDir, TrammelMap)) {
        mapIndex = TrammelMap;
        patchSet = 0;
        return;
    }
    mapIndex = facetTable[index].mapIndex;
    patchSet = facetTable[index].patchSet;
}
