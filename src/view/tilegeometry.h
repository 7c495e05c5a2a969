#pragma once

#include "data/texinfo.h"
#include "view/quad.h"

// The quads of one tile in world units, from the top vertex (sx, sy) of its
// cell's diamond at altitude 0. Each tile has a textured quad that is drawn
// and a pick quad that picking and the grid use.
class TileGeometry
{
public:
    // A static standing centred on the bottom vertex of its cell, raised by
    // altitude z: the textured quad spans the whole power-of-two texture, the
    // pick quad only the image.
    static void staticQuads(QPoint s, int z, const TexInfo &tex, Quad &draw, Quad &pick);

    // Flat terrain at altitude z: the 64 x 64 land texture holds the 44 x 44
    // diamond in its top-left corner; the pick quad is the diamond.
    static void flatTerrainQuads(QPoint s, int z, Quad &draw, Quad &pick);

    // Terrain stretched over its four corner heights (north z, east zEast,
    // south zSouthEast, west zSouth); drawn and picked with the same quad.
    static Quad stretchedTerrainQuad(QPoint s, int z, int zEast, int zSouthEast, int zSouth);
};
