#pragma once

#include "data/tile.h"
#include "view/pickrecord.h"

#include <QHash>
#include <QList>

class Facet;
class TileData;
class TileGroup;

// The map view's selected tiles, one layer for terrain and one for statics,
// each keyed by cell ((y << 16) | x) with the records of that cell in the
// order they were added. Two records are the same tile when kind, id, x, y, z,
// hue and tag agree; corners and draw index do not matter.
class Selection
{
public:
    enum Layer { Terrain = 1, Statics = 2, Both = Terrain | Statics };

    explicit Selection(const TileData *tileData);

    static quint32 cellKey(int x, int y) { return (quint32(y) << 16) | (quint32(x) & 0xFFFF); }
    static PickRecord record(const Tile &tile);

    bool contains(const PickRecord &record) const;
    bool contains(const Tile &tile) const { return contains(record(tile)); }
    // Empties the record's layer first when clearFirst is set.
    bool contains(const PickRecord &record, bool clearFirst);
    // Appends the record unless the same tile is selected; returns whether it
    // already was. A record of neither kind is rejected and gives false.
    bool add(const PickRecord &record, bool clearFirst = false);
    bool add(const Tile &tile, bool clearFirst = false) { return add(record(tile), clearFirst); }
    void remove(const PickRecord &record);
    void remove(const Tile &tile) { remove(record(tile)); }

    void clear(Layer layer);
    bool isEmpty(Layer layer) const;
    // The selected tiles of a layer, rebuilt from the tile data.
    QHash<quint32, QList<Tile>> tiles(Layer layer) const;
    // The selected tiles of a layer as a group for the clipboard or a drag:
    // cells relative to the smallest selected x and y, altitudes relative to
    // the terrain there (0 off the facet).
    TileGroup group(Layer layer, Facet *facet, int patchSet) const;

private:
    using LayerHash = QHash<quint32, QList<PickRecord>>;

    static bool sameTile(const PickRecord &a, const PickRecord &b);
    static bool validKind(const PickRecord &record);
    LayerHash *layerOf(const PickRecord &record);
    const LayerHash *layerOf(const PickRecord &record) const;

    const TileData *m_tileData;
    LayerHash m_terrain;
    LayerHash m_statics;
};
