/*
 * Maps land kinds and ordered pairs of neighbouring kinds onto the land id layout, and gives each
 * id its tile data (flags, texture map, name). The list from pairs() is the one that pairIndex,
 * transitionId, landIds and landInfo all index, so a pair's position fixes its 40 edge ids.
 * slotShowsTo decides, for a point of a cell, whether a transition slot shows the `to` kind. It
 * does this by picking one of eight base shapes drawn for the north side or north-east corner,
 * with a count of quarter turns and an optional mirror, and turning the point back before the base
 * shape tests it.
 */
#include "tileset.h"

#include "tileflags.h"

#include <algorithm>
#include <cmath>

// Order is part of the id layout: pair p owns ids 0x200 + 40p .. 0x200 + 40p + 39, so inserting or
// reordering moves every later edge tile, while appending keeps them. Eight pairs end the range at
// 0x200 + 320 - 1 = 0x33F.
const QList<TileSet::Pair> &TileSet::pairs()
{
    static const QList<Pair> list = {
        {LandKind::Sand, LandKind::Water},
        {LandKind::Grass, LandKind::Sand},
        {LandKind::Grass, LandKind::ForestFloor},
        {LandKind::Grass, LandKind::Rock},
        {LandKind::Rock, LandKind::Snow},
        {LandKind::Grass, LandKind::Dirt},
        {LandKind::Grass, LandKind::Cobblestone},
        {LandKind::Dirt, LandKind::Cobblestone},
    };
    return list;
}

// Pairs are directed: (Grass, Sand) gives 1 but (Sand, Grass) gives -1, which callers must handle.
int TileSet::pairIndex(LandKind from, LandKind to)
{
    const QList<Pair> &list = pairs();
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].from == from && list[i].to == to)
            return i;
    }
    return -1;
}

// No range check; for example Rock (4), variant 2 gives 3 + 16 + 2 = 0x15.
int TileSet::landId(LandKind kind, int variant)
{
    return FirstLandId + int(kind) * VariantCount + variant;
}

// For example pair 3 (Grass, Rock), slot 12 gives 0x200 + 120 + 12 = 0x284.
int TileSet::transitionId(int pair, int slot)
{
    return FirstTransitionId + pair * SlotCount + slot;
}

// Plain ids come first and edge ids second, so the list is ascending: 32 plain ids, then 8 × 40 =
// 320 edge ids.
QList<int> TileSet::landIds()
{
    QList<int> ids;
    for (int i = 0; i < KindCount * VariantCount; ++i)
        ids.append(FirstLandId + i);
    for (int i = 0; i < int(pairs().size()) * SlotCount; ++i)
        ids.append(FirstTransitionId + i);
    return ids;
}

QString TileSet::kindName(LandKind kind)
{
    // Entries follow the LandKind enumerators in order, so a new kind needs its name at the same
    // position.
    static const char *const names[KindCount] = {"grass", "dirt", "sand", "water",
                                                 "rock", "snow", "forest", "cobblestone"};
    return QString::fromLatin1(names[int(kind)]);
}

// Only water and rock carry flags; every other kind is plain walkable land.
static quint32 kindFlags(LandKind kind)
{
    switch (kind) {
    case LandKind::Water:
        return TileFlags::Wet | TileFlags::Impassable;
    case LandKind::Rock:
        return TileFlags::Impassable;
    default:
        return 0;
    }
}

// An id outside both ranges (0-2, 0x23-0x1FF, above 0x33F) keeps the default: no flags, texture 0,
// empty name. For example 0x205 is pair 0 (Sand, Water): flags Wet, texture 3, name "sand".
TileSet::LandInfo TileSet::landInfo(int id)
{
    LandInfo info;
    if (id >= FirstLandId && id < FirstLandId + KindCount * VariantCount) {
        const LandKind kind = LandKind((id - FirstLandId) / VariantCount);
        info.flags = kindFlags(kind);
        info.texture = quint16(texmapId(kind));
        info.name = kindName(kind);
    } else if (id >= FirstTransitionId && id < FirstTransitionId + int(pairs().size()) * SlotCount) {
        const Pair pair = pairs()[(id - FirstTransitionId) / SlotCount];
        // An edge tile walks and looks like its own (from) kind; water edges stay wet.
        info.flags = kindFlags(pair.from) | (pair.to == LandKind::Water ? TileFlags::Wet : 0);
        info.texture = quint16(texmapId(pair.from));
        info.name = kindName(pair.from);
    }
    return info;
}

// Indexed by slot number, so the order must match slotShape's ranges and the Slot enum (12 is
// "Diag-NE").
static const char *const slotNames[TileSet::SlotCount] = {
    "N", "NE", "NE-Small", "E", "SE", "SE-Small", "S", "SW", "SW-Small", "W", "NW", "NW-Small",
    "Diag-NE", "Diag-SE", "Diag-SW", "Diag-NW",
    "N-to-Diag-NE", "E-to-Diag-SE", "S-to-Diag-SW", "W-to-Diag-NW",
    "Diag-NE-to-E", "Diag-SE-to-S", "Diag-SW-to-W", "Diag-NW-to-N",
    "N-to-Diag-NW", "E-to-Diag-NE", "S-to-Diag-SE", "W-to-Diag-SW",
    "Diag-NW-to-W", "Diag-NE-to-N", "Diag-SE-to-E", "Diag-SW-to-S",
    "DiagHuge-NE", "DiagHuge-SE", "DiagHuge-SW", "DiagHuge-NW",
    "DiagTiny-NE", "DiagTiny-SE", "DiagTiny-SW", "DiagTiny-NW",
};

QString TileSet::slotTag(int slot)
{
    return QStringLiteral("transition-") + QString::fromLatin1(slotNames[slot]);
}

namespace {

// The shapes, drawn for the north side / north-east corner; the other
// directions are quarter turns (and for the concave pieces a mirror image).
enum class Shape { Straight, Corner, CornerSmall, Diag, DiagHuge, DiagTiny, StraightToDiag, DiagToStraight };

// Fraction of the cell, from the edge, that a straight edge gives to the `to` kind.
constexpr double depth = 0.38;

// u grows east and v south, so the north side is small v and the north-east corner is (1, 0).
// CornerSmall is a quarter disc of radius about 0.49 around that corner. The Diag shapes cut along
// u - v, with Huge and Tiny moving the line to cover more or less. StraightToDiag's band deepens
// east of u = 0.5, reaching 0.88 at u = 1.
bool baseShape(Shape shape, double u, double v)
{
    switch (shape) {
    case Shape::Straight:
        return v < depth;
    case Shape::Corner:
        return v < depth || u > 1.0 - depth;
    case Shape::CornerSmall:
        return (1.0 - u) * (1.0 - u) + v * v < (depth * 1.3) * (depth * 1.3);
    case Shape::Diag:
        return u - v > 0.0;
    case Shape::DiagHuge:
        return u - v > -0.5;
    case Shape::DiagTiny:
        return u - v > 0.5;
    case Shape::StraightToDiag:
        return v < depth + std::max(0.0, u - 0.5);
    case Shape::DiagToStraight:
        return u > 1.0 - depth - std::max(0.0, 0.5 - v);
    }
    return false;
}

struct SlotShape {
    Shape shape;
    int turns;
    bool mirrored;
};

// Slots 0-11 cycle Straight, Corner, CornerSmall per direction, so slot 7 (SW) is a Corner turned
// twice. Each later block of four is one shape turned 0-3 times.
SlotShape slotShape(int slot)
{
    if (slot < 12) {
        static const Shape straight[3] = {Shape::Straight, Shape::Corner, Shape::CornerSmall};
        return {straight[slot % 3], slot / 3, false};
    }
    if (slot < 16)
        return {Shape::Diag, slot - 12, false};
    if (slot < 20)
        return {Shape::StraightToDiag, slot - 16, false};
    if (slot < 24)
        return {Shape::DiagToStraight, slot - 20, false};
    if (slot < 28)
        return {Shape::StraightToDiag, slot - 24, true};
    if (slot < 32)
        return {Shape::DiagToStraight, slot - 28, true};
    if (slot < 36)
        return {Shape::DiagHuge, slot - 32, false};
    return {Shape::DiagTiny, slot - 36, false};
}

} // namespace

// For example slot 3 (E) at (0.9, 0.5) turns back to (0.5, 0.1), and 0.1 < 0.38 shows the `to`
// kind.
bool TileSet::slotShowsTo(int slot, double u, double v)
{
    const SlotShape s = slotShape(slot);
    // A quarter turn clockwise maps north to east: evaluate the north shape
    // at the point turned back.
    for (int i = 0; i < s.turns; ++i) {
        const double nu = v;
        const double nv = 1.0 - u;
        u = nu;
        v = nv;
    }
    if (s.mirrored)
        u = 1.0 - u;
    return baseShape(s.shape, u, v);
}
