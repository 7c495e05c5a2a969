#include "palette/palettetile.h"

#include "data/tile.h"

// Frequency and noHeight only shape how an entry is painted, not which entry
// it is, so they take no part in equality.
bool PaletteTile::operator==(const PaletteTile &other) const
{
    return id == other.id && name == other.name && image == other.image && overlay == other.overlay
        && kind == other.kind && tileType == other.tileType && hue == other.hue && offsetX == other.offsetX
        && offsetY == other.offsetY && offsetZ == other.offsetZ && children == other.children;
}

Tile PaletteTile::toTile(const TileData *tileData) const
{
    Tile tile(quint16(id), quint16(hue), qint16(offsetZ), tileType, tileData);
    tile.x = offsetX;
    tile.y = offsetY;
    tile.noHeight = noHeight ? 1 : 0;
    return tile;
}
