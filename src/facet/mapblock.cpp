/*
 * Turns the bytes of one map block (a 4-byte header, then 64 cells of 3 bytes: a 2-byte land id
 * and a signed altitude) and its 7-byte statics records into an 8 x 8 block of tiles, and writes
 * both layouts back out. Each cell's statics are kept in draw order by Tile::lessThan, and m_top
 * holds the tile drawn last in the cell. place() and remove() edit one cell, set a dirty flag and
 * recompute that cell's top. replace() rebuilds the block from new bytes but keeps the dirty
 * flags. topIndexes() ranks the same bytes for radar colours without building a block.
 */
#include "facet/mapblock.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Tiles hold altitudes as int but the files hold a signed byte: z = 200 is written as 127, and z =
// -300 as -128.
qint8 clampedAltitude(int z)
{
    return qint8(std::clamp(z, -128, 127));
}

} // namespace

MapBlock::MapBlock(int blockNumber, int blockX, int blockY, const QByteArray &mapBytes,
                   const QByteArray &staticsBytes, const TileData *tileData)
    : m_tileData(tileData)
    , m_blockNumber(blockNumber)
{
    const int originX = blockX * 8;
    const int originY = blockY * 8;

    // A short block reads as zeros from where its bytes end.
    uchar map[MapBytes] = {};
    // At most 196 bytes are copied. With 100 input bytes, bytes 100..195 stay zero, so the later
    // cells read land id 0 at altitude 0.
    std::memcpy(map, mapBytes.constData(), std::min<qsizetype>(mapBytes.size(), MapBytes));
    // The header is not interpreted; it is kept so mapBytes() writes it back unchanged.
    m_header = qFromLittleEndian<qint32>(map);
    const uchar *cell = map + 4;
    for (int y = 0; y < 8; ++y) {
        // Cells run row by row, so cell (x, y) starts at 4 + (y * 8 + x) * 3. For example, cell
        // (2, 1) starts at byte 34. Each cell's top starts as its terrain.
        for (int x = 0; x < 8; ++x, cell += 3) {
            Tile &tile = m_terrain[x][y];
            tile = Tile(qFromLittleEndian<quint16>(cell), 0, qint8(cell[2]), TileKind::Terrain, tileData);
            tile.x = originX + x;
            tile.y = originY + y;
            m_top[x][y] = tile;
        }
    }

    const auto *records = reinterpret_cast<const uchar *>(staticsBytes.constData());
    // Trailing bytes that do not fill a record are ignored: 15 bytes give 2 records.
    const int recordCount = int(staticsBytes.size() / StaticRecordBytes);
    // Each cell's list is sized once, so a block costs one allocation per
    // cell holding statics.
    int perCell[8][8] = {};
    for (int i = 0; i < recordCount; ++i) {
        const uchar *record = records + qsizetype(i) * StaticRecordBytes;
        if (record[2] < 8 && record[3] < 8)
            ++perCell[record[2]][record[3]];
    }
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            if (perCell[x][y] > 0)
                m_statics[x][y].reserve(perCell[x][y]);
        }
    }
    for (int i = 0; i < recordCount; ++i) {
        const uchar *record = records + qsizetype(i) * StaticRecordBytes;
        // The block has no cell for a record outside 0..7: it is dropped.
        const int x = record[2];
        const int y = record[3];
        if (x > 7 || y > 7)
            continue;
        // Record layout: id at bytes 0-1, cell x at 2, cell y at 3, altitude at 4, hue at 5-6,
        // little endian.
        Tile &tile = m_statics[x][y].emplace_back(qFromLittleEndian<quint16>(record),
                                                  qFromLittleEndian<quint16>(record + 5), qint8(record[4]), TileKind::Static,
                                                  tileData);
        tile.x = originX + x;
        tile.y = originY + y;
        // The record index breaks ties in Tile::lessThan, so statics that rank equal keep their
        // file order.
        tile.order = i;
        if (Tile::lessThan(m_top[x][y], tile))
            m_top[x][y] = tile;
    }
    // Records are distinct in draw order (each has its own record index), so
    // one sort per cell gives the order that inserting them one by one after
    // their equals would, in O(n log n) instead of O(n^2) for a crowded cell.
    // Cells with fewer than two statics are left alone: asking an empty list
    // for its elements to sort would allocate it.
    for (auto &column : m_statics) {
        for (QList<Tile> &cellStatics : column) {
            if (cellStatics.size() > 1)
                std::sort(cellStatics.begin(), cellStatics.end(), Tile::lessThan);
        }
    }
}

void MapBlock::topIndexes(const QByteArray &mapBytes, const QByteArray &staticsBytes, const TileData *tileData,
                          int (&indexes)[64])
{
    uchar map[MapBytes] = {};
    std::memcpy(map, mapBytes.constData(), std::min<qsizetype>(mapBytes.size(), MapBytes));
    const uchar *cells = map + 4;
    for (int i = 0; i < 64; ++i)
        indexes[i] = qFromLittleEndian<quint16>(cells + i * 3);
    // Only cells with statics need tiles to rank; the others show their land.
    Tile top[64];
    bool ranked[64] = {};
    const auto *records = reinterpret_cast<const uchar *>(staticsBytes.constData());
    const int recordCount = int(staticsBytes.size() / StaticRecordBytes);
    for (int i = 0; i < recordCount; ++i) {
        const uchar *record = records + qsizetype(i) * StaticRecordBytes;
        if (record[2] > 7 || record[3] > 7)
            continue;
        // The same y * 8 + x order as the map cells: a record for x = 3, y = 2 lands at 19.
        const int at = record[3] * 8 + record[2];
        // A cell's terrain tile is built only when its first static appears, because cells without
        // statics need no ranking.
        if (!ranked[at]) {
            top[at] = Tile(quint16(indexes[at]), 0, qint8(cells[at * 3 + 2]), TileKind::Terrain, tileData);
            ranked[at] = true;
        }
        Tile tile(qFromLittleEndian<quint16>(record), qFromLittleEndian<quint16>(record + 5), qint8(record[4]),
                  TileKind::Static, tileData);
        tile.order = i;
        if (Tile::lessThan(top[at], tile))
            top[at] = tile;
    }
    for (int i = 0; i < 64; ++i) {
        if (ranked[i])
            indexes[i] = radarIndex(top[i]);
    }
}

int MapBlock::radarIndex(const Tile &tile)
{
    // Statics are offset past the land entries: static id 0x0010 gives entry 0x4010.
    return tile.kind == TileKind::Terrain ? tile.id : tile.id + 0x4000;
}

qsizetype MapBlock::staticsCount() const
{
    qsizetype count = 0;
    for (const auto &column : m_statics) {
        for (const QList<Tile> &cellStatics : column)
            count += cellStatics.size();
    }
    return count;
}

qint64 MapBlock::memoryBytes() const
{
    // Each cell's list holding statics has its own allocation with a header.
    constexpr qint64 ListHeaderBytes = 16;
    // Capacity is counted rather than size, because reserved but unused slots take memory too.
    qint64 bytes = sizeof(MapBlock);
    for (const auto &column : m_statics) {
        for (const QList<Tile> &cellStatics : column) {
            if (cellStatics.capacity() > 0)
                bytes += ListHeaderBytes + cellStatics.capacity() * qint64(sizeof(Tile));
        }
    }
    return bytes;
}

void MapBlock::place(const Tile &tile)
{
    const int cx = tile.x & 7;
    const int cy = tile.y & 7;
    if (tile.kind == TileKind::Terrain) {
        m_terrain[cx][cy] = tile;
        m_mapDirty = true;
    } else {
        QList<Tile> &cellStatics = m_statics[cx][cy];
        // The static goes before the first tile it must be drawn before, so the list stays in draw
        // order without a full sort.
        const auto at = std::find_if(cellStatics.begin(), cellStatics.end(),
                                     [&tile](const Tile &e) { return Tile::insertBefore(tile, e); });
        cellStatics.insert(at, tile);
        m_staticsDirty = true;
    }
    updateTop(cx, cy);
}

bool MapBlock::remove(const Tile &tile)
{
    const int cx = tile.x & 7;
    const int cy = tile.y & 7;
    if (tile.kind == TileKind::Terrain) {
        Tile &terrain = m_terrain[cx][cy];
        // The blank keeps the cell's altitude and coordinates, so only its land id changes.
        Tile blank(0, 0, terrain.z, TileKind::Terrain, m_tileData);
        blank.x = terrain.x;
        blank.y = terrain.y;
        terrain = blank;
        m_mapDirty = true;
    } else {
        QList<Tile> &cellStatics = m_statics[cx][cy];
        // Only the first equal static is removed. When none matches, the block stays as it was,
        // including its dirty flags and top.
        const auto at = std::find(cellStatics.begin(), cellStatics.end(), tile);
        if (at == cellStatics.end())
            return false;
        cellStatics.erase(at);
        m_staticsDirty = true;
    }
    updateTop(cx, cy);
    return true;
}

void MapBlock::replace(const QByteArray &mapBytes, const QByteArray &staticsBytes)
{
    // The new bytes are compared with the current contents before rebuilding. A block that was
    // already dirty stays dirty even when the bytes match.
    const bool mapChanged = mapBytes != this->mapBytes();
    const bool staticsChanged = staticsBytes != this->staticsBytes();
    // The block's coordinates come back from cell (0, 0): cell x 16 gives block x 2.
    MapBlock fresh(m_blockNumber, m_terrain[0][0].x / 8, m_terrain[0][0].y / 8, mapBytes, staticsBytes, m_tileData);
    fresh.m_mapDirty = m_mapDirty || mapChanged;
    fresh.m_staticsDirty = m_staticsDirty || staticsChanged;
    *this = std::move(fresh);
}

// The highest tile is the one no other tile of the cell is drawn after.
void MapBlock::updateTop(int cx, int cy)
{
    Tile top = m_terrain[cx][cy];
    // as_const keeps the range loop from detaching the shared list.
    for (const Tile &tile : std::as_const(m_statics[cx][cy])) {
        if (Tile::lessThan(top, tile))
            top = tile;
    }
    m_top[cx][cy] = top;
}

QByteArray MapBlock::mapBytes() const
{
    // Every byte is written below (4 + 64 * 3 = 196), so the buffer need not be zeroed.
    QByteArray bytes(MapBytes, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    qToLittleEndian<qint32>(m_header, out);
    out += 4;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x, out += 3) {
            qToLittleEndian<quint16>(m_terrain[x][y].id, out);
            out[2] = uchar(clampedAltitude(m_terrain[x][y].z));
        }
    }
    return bytes;
}

QByteArray MapBlock::staticsBytes() const
{
    QByteArray bytes;
    // Records come out row by row, and each cell's statics in list order. Reading them back gives
    // each record its new position as its order, so the draw order survives a spill.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            for (const Tile &tile : m_statics[x][y]) {
                uchar record[StaticRecordBytes];
                qToLittleEndian<quint16>(tile.id, record);
                record[2] = uchar(x);
                record[3] = uchar(y);
                record[4] = uchar(clampedAltitude(tile.z));
                qToLittleEndian<quint16>(tile.hue, record + 5);
                bytes.append(reinterpret_cast<const char *>(record), StaticRecordBytes);
            }
        }
    }
    return bytes;
}
