#pragma once

#include <QtGlobal>

class Tile;

// The altitude a paste-buffer tile takes when it is placed (or previewed) at a
// target cell. Fix height wins; Ctrl, or painting an entry that keeps height,
// puts every tile on the ground of its own cell; otherwise the tile keeps its
// height over the group's reference point, raised by the ground under the
// pointer, or with Shift by the ground it was copied from. The result always
// fits the signed byte the facet files store.
class Placement
{
public:
    static constexpr int MinAltitude = -128;
    static constexpr int MaxAltitude = 127;

    static qint16 limit(int z) { return qint16(qBound(MinAltitude, z, MaxAltitude)); }

    // groundZ is the current terrain altitude of the target cell.
    qint16 altitude(const Tile &t, int groundZ) const;

    bool fixHeightOn = false;
    int fixHeight = 0;
    bool ctrl = false;
    bool shift = false;
    bool painting = false;
    bool paintKeepsHeight = false;
    // Terrain altitude at the copied group's reference cell.
    int sourceHeight = 0;
    // Terrain altitude at the hover cell.
    int destinationHeight = 0;
};
