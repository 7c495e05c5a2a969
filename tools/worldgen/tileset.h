#pragma once

#include <QList>
#include <QString>

// The land kinds of the sample world.
enum class LandKind : int { Grass, Dirt, Sand, Water, Rock, Snow, ForestFloor, Cobblestone };

// The land id layout of the sample world and the tile data of every land id
// it uses.
//
//  - ids 0x03..0x22: the eight kinds, four variants each (kind k, variant v
//    at 3 + 4k + v); ids 0-2 are left empty because the editor treats land
//    0 as invisible and 2 as never drawn;
//  - ids 0x200..0x33F: edge tiles, 40 per pair of neighbouring kinds
//    (pair p, slot s at 0x200 + 40p + s). A tile of pair (from, to) shows the
//    `from` kind with the `to` kind on the side, corner or diagonal its slot
//    names; the slots are those of the palette's transition sets.
//  - texture maps 1..8: one per kind (kind k at k + 1); water and rock are
//    128 x 128, the others 64 x 64.
class TileSet
{
public:
    static constexpr int KindCount = 8;
    static constexpr int VariantCount = 4;
    static constexpr int FirstLandId = 0x03;
    static constexpr int FirstTransitionId = 0x200;
    static constexpr int SlotCount = 40;

    struct Pair {
        LandKind from;
        LandKind to;
    };
    struct LandInfo {
        quint32 flags = 0;
        quint16 texture = 0;
        QString name;
    };

    static const QList<Pair> &pairs();
    static int pairIndex(LandKind from, LandKind to);

    static int landId(LandKind kind, int variant);
    static int transitionId(int pair, int slot);
    // Every land id with art, in ascending order.
    static QList<int> landIds();
    static LandInfo landInfo(int id);

    static QString kindName(LandKind kind);
    static int texmapId(LandKind kind) { return int(kind) + 1; }
    static bool largeTexmap(LandKind kind) { return kind == LandKind::Water || kind == LandKind::Rock; }

    // Palette slot tag of a transition slot, e.g. "transition-N-to-Diag-NE".
    static QString slotTag(int slot);
    // Whether point (u, v) of a cell (u grows east, v south, both 0..1)
    // shows the `to` kind in a tile of this slot.
    static bool slotShowsTo(int slot, double u, double v);

    // Slot numbers used by the terrain generator.
    enum Slot { N = 0, NE = 1, NESmall = 2, E = 3, SE = 4, SESmall = 5, S = 6, SW = 7,
                SWSmall = 8, W = 9, NW = 10, NWSmall = 11, DiagNE = 12, DiagSE = 13, DiagSW = 14, DiagNW = 15 };
};
