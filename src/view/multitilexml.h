#pragma once

#include <QString>

class TileGroup;

// A tile group written as a "multiTile" element of the palette file, so a
// group built on the map can become a palette entry: one "tile" line per tile
// with its id, offsets, the altitude over the group's ground (only when not 0)
// and the hue (only when not 0). The first tile's id names the entry's image.
class MultiTileXml
{
public:
    // Empty for an empty group. statics chooses the entry's name.
    static QString text(const TileGroup &group, bool statics);
};
