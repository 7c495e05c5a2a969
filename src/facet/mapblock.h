#pragma once

#include "data/tile.h"

#include <QByteArray>
#include <QList>

class TileData;

// One block of 8 x 8 cells of a facet in memory: the terrain tile of every
// cell, the statics of every cell in draw order and the highest tile of every
// cell (the source of its radar colour). Blocks are built from the bytes of a
// map block and of a block's statics records and serialise back to the same
// layouts, so an edited block can be spilled to disk and saved.
class MapBlock
{
public:
    static constexpr int MapBytes = 196;
    static constexpr int StaticRecordBytes = 7;

    MapBlock(int blockNumber, int blockX, int blockY, const QByteArray &mapBytes,
             const QByteArray &staticsBytes, const TileData *tileData);

    // The radar colour entry of each cell's highest tile, cell (x, y) at
    // y * 8 + x, from the same bytes the constructor takes: what topAt() of
    // the built block gives, without building it.
    static void topIndexes(const QByteArray &mapBytes, const QByteArray &staticsBytes, const TileData *tileData,
                           int (&indexes)[64]);
    // The radar colour entry of a tile: land ids first, then item ids.
    static int radarIndex(const Tile &tile);

    int blockNumber() const { return m_blockNumber; }
    // The statics the block holds, in all its cells.
    qsizetype staticsCount() const;
    qint32 header() const { return m_header; }
    // About the memory the block takes, for budgeting the cache.
    qint64 memoryBytes() const;

    // Cell accessors take facet cell coordinates; only x mod 8 and y mod 8 count.
    QList<Tile> statics(int x, int y) const { return m_statics[x & 7][y & 7]; }
    const QList<Tile> &cellStatics(int x, int y) const { return m_statics[x & 7][y & 7]; }
    const Tile &terrainAt(int x, int y) const { return m_terrain[x & 7][y & 7]; }
    const Tile &topAt(int x, int y) const { return m_top[x & 7][y & 7]; }

    // Adds a static to its cell or replaces the cell's terrain; the cell is the
    // tile's own coordinates mod 8.
    void place(const Tile &tile);
    // Removes one static equal to the tile, or blanks the terrain to land id 0
    // (with that id's tile data, as the block reads back once spilled).
    bool remove(const Tile &tile);
    // Takes the contents of a block read from these bytes, marking the terrain
    // and the statics edited where they differ from what the block held.
    void replace(const QByteArray &mapBytes, const QByteArray &staticsBytes);

    bool isMapDirty() const { return m_mapDirty; }
    bool isStaticsDirty() const { return m_staticsDirty; }
    void setMapClean() { m_mapDirty = false; }
    void setStaticsClean() { m_staticsDirty = false; }

    // The block in the map file layout (196 bytes) and as statics records,
    // cell by cell, each cell in draw order. Altitudes outside a signed byte
    // are written clamped.
    QByteArray mapBytes() const;
    QByteArray staticsBytes() const;

private:
    void updateTop(int cx, int cy);

    Tile m_terrain[8][8];
    QList<Tile> m_statics[8][8];
    Tile m_top[8][8];
    const TileData *m_tileData = nullptr;
    int m_blockNumber = 0;
    qint32 m_header = 0;
    bool m_mapDirty = false;
    bool m_staticsDirty = false;
};
