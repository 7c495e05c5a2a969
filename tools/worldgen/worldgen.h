#pragma once

#include <QList>
#include <QString>

class MapFileWriter;
class StaticsWriter;

// Generates the sample world: every game file the editor reads (art, texture
// maps, tile data, hues, radar colours, the maps 0, 2, 3 and 4 with their
// statics, Trammel's difference patches, multis and MLT files) into one
// folder, and "palette.xml" and "multi.xml" into another. All files are
// written with the project's fixture writers.
//
// The uop layout writes what current clients ship instead: the maps and the
// art as packages (map{N}LegacyMUL.uop, artLegacyMUL.uop), tile data in the
// newer layout with 0x10000 items, MultiCollection.uop in place of multi.mul
// and multi.idx, Trammel as its own map 1 (map 0 with Trammel's patches folded
// in, so it has no patch files of its own) and Ter Mur as map 5, whose statics
// use item ids from TerMurItemBase on. Everything the classic layout holds is
// the same bytes in the packages.
//
// Sizes: the full world has the game's facet sizes (map 0 7168 x 4096,
// map 2 2304 x 1600, map 3 2560 x 2048, map 4 1448 x 1448 cells). The small
// world gives every map 512 blocks of height, the height the editor assumes
// for any map file of no special size, and only 16 (map 0) or 8 blocks of
// width: 128 x 4096 and 64 x 4096 cells, about 4 MB of map files in all.
// Ter Mur is 1280 x 4096 cells (64 x 4096 in the small world).
class WorldGen
{
public:
    enum class Layout { Classic, Uop };
    // Raised whenever the generated files change, so that a stale world is
    // regenerated.
    static constexpr int Version = 5;

    struct FacetSize {
        int mapIndex;
        int blockWidth;
        int blockHeight;
    };
    // The maps a world of the layout holds, in the order they are written.
    static QList<FacetSize> facetSizes(bool small, Layout layout = Layout::Classic);

    // Ter Mur's item ids are the sample world's static ids plus this base, so
    // that ids above 0x4000 are in use.
    static constexpr int TerMurItemBase = 0x8000;

    WorldGen(quint32 seed, bool small, Layout layout = Layout::Classic);

    bool writeGameFiles(const QString &folder);
    // Generates the game files into `output` by way of a sibling work folder
    // ("<output>.partial") that is renamed into place once complete, with the
    // stamp file "worldgen.stamp" in it. An existing `output` is left alone
    // unless `replace` is true; it is then kept as "<output>.previous" (an
    // older ".previous" is removed). On failure `error` says why.
    bool install(const QString &output, bool replace, QString &error);
    static bool writeProgramFiles(const QString &folder);

    // Blocks of map 0 that Trammel's patches replace, in patch order.
    const QList<int> &patchedMapBlocks() const { return m_patchedMap; }
    const QList<int> &patchedStaticsBlocks() const { return m_patchedStatics; }
    // The patched block whose statics Trammel empties.
    int emptiedBlock() const { return m_emptied; }
    // The block of map 0 whose statics Felucca's own patch (set 0) replaces:
    // a camp by the second village. Having patch files for both sets also
    // spares the editor its note about missing Felucca patch files.
    int feluccaPatchedBlock() const { return m_feluccaPatched; }
    // Text of the stamp file that records what made a world.
    QString stamp() const;

private:
    bool writeArt(const QString &folder) const;
    bool writeFacets(const QString &folder);
    bool writeMap(const QString &folder, int mapIndex, const MapFileWriter &map, const StaticsWriter &statics) const;
    bool writeMultis(const QString &folder) const;

    quint32 m_seed;
    bool m_small;
    Layout m_layout;
    QList<int> m_patchedMap;
    QList<int> m_patchedStatics;
    int m_emptied = -1;
    int m_feluccaPatched = -1;
};
