/*
 * Computes world-unit quads from a cell's top vertex. Each altitude step moves a point 4 units in
 * y, and a cell's diamond is 44 units wide and 44 units tall.
 */
#include "view/tilegeometry.h"

void TileGeometry::staticQuads(QPoint s, int z, const TexInfo &tex, Quad &draw, Quad &pick)
{
    const int left = s.x() - tex.width / 2;
    // Example: s.y 100 and z 5 give bottom 100 + 20 - 44 = 76; for an image 60 tall, top is 136.
    const int bottom = s.y() + 4 * z - 44;
    const int top = bottom + tex.height;
    draw = {{left, top},
            {left + tex.texWidth, top},
            {left + tex.texWidth, top - tex.texHeight},
            {left, top - tex.texHeight}};
    pick = {{left, top}, {left + tex.width, top}, {left + tex.width, bottom}, {left, bottom}};
}

void TileGeometry::flatTerrainQuads(QPoint s, int z, Quad &draw, Quad &pick)
{
    const int sx = s.x();
    const int top = s.y() + 4 * z;
    draw = {{sx - 22, top}, {sx + 42, top}, {sx + 42, top - 64}, {sx - 22, top - 64}};
    // The diamond's north, east, south and west vertices, each 22 across and 22 or 44 down from
    // the top vertex.
    pick = {{sx, top}, {sx + 22, top - 22}, {sx, top - 44}, {sx - 22, top - 22}};
}

Quad TileGeometry::stretchedTerrainQuad(QPoint s, int z, int zEast, int zSouthEast, int zSouth)
{
    const int sx = s.x();
    const int sy = s.y();
    // Each corner moves by 4 units per step of its own height, so unequal heights tilt the
    // diamond.
    return {{sx, sy + 4 * z},
            {sx + 22, sy + 4 * zEast - 22},
            {sx, sy + 4 * zSouthEast - 44},
            {sx - 22, sy + 4 * zSouth - 22}};
}
