#include "palette/palettetile.h"

// Frequency and noHeight only shape how an entry is painted, not which entry
// it is, so they take no part in equality.
bool PaletteTile::operator==(const PaletteTile &other) const
{
    return id == other.id && name == other.name && image == other.image && overlay == other.overlay
        && kind == other.kind && tileType == other.tileType && hue == other.hue && offsetX == other.offsetX
        && offsetY == other.offsetY && offsetZ == other.offsetZ && children == other.children;
}
