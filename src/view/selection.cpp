/*
 * Keeps two hashes of pick records, one for terrain and one for statics, each keyed by the packed
 * cell. Every public call first checks the record's kind, picks the layer by that kind and then
 * works only on the list of that one cell, comparing records field by field. tiles() and group()
 * turn the stored records back into Tile values through the tile data given at construction.
 * group() also shifts cells and altitudes so that the smallest selected x and y, and the ground
 * there, become the origin.
 */
#include "view/selection.h"

#include "facet/facet.h"
#include "view/tilegroup.h"

#include <algorithm>
#include <cstdio>

Selection::Selection(const TileData *tileData)
    : m_tileData(tileData)
{
}

// Only the fields sameTile compares are copied, so a record made from a tile matches the record
// stored for it whatever its corners or draw index.
PickRecord Selection::record(const Tile &tile)
{
    PickRecord r;
    r.kind = tile.kind;
    r.id = tile.id;
    r.x = tile.x;
    r.y = tile.y;
    r.z = tile.z;
    r.hue = tile.hue;
    r.tag = tile.tag;
    return r;
}

bool Selection::sameTile(const PickRecord &a, const PickRecord &b)
{
    return a.kind == b.kind && a.id == b.id && a.x == b.x && a.y == b.y && a.z == b.z
        && a.hue == b.hue && a.tag == b.tag;
}

// A kind other than terrain or static prints a message, and every caller then does nothing, giving
// false where it returns a value.
bool Selection::validKind(const PickRecord &record)
{
    if (record.kind == TileKind::Terrain || record.kind == TileKind::Static)
        return true;
    std::fputs("illegal type\n", stdout);
    return false;
}

Selection::LayerHash *Selection::layerOf(const PickRecord &record)
{
    return record.kind == TileKind::Terrain ? &m_terrain : &m_statics;
}

const Selection::LayerHash *Selection::layerOf(const PickRecord &record) const
{
    return record.kind == TileKind::Terrain ? &m_terrain : &m_statics;
}

bool Selection::contains(const PickRecord &record) const
{
    if (!validKind(record))
        return false;
    const LayerHash *layer = layerOf(record);
    if (layer->isEmpty())
        return false;
    const auto it = layer->constFind(cellKey(record.x, record.y));
    if (it == layer->constEnd())
        return false;
    for (const PickRecord &r : *it) {
        if (sameTile(r, record))
            return true;
    }
    return false;
}

// The clear comes before the lookup and empties the same layer the lookup then searches, so with
// clearFirst set the answer is false.
bool Selection::contains(const PickRecord &record, bool clearFirst)
{
    if (!validKind(record))
        return false;
    if (clearFirst)
        layerOf(record)->clear();
    return std::as_const(*this).contains(record);
}

bool Selection::add(const PickRecord &record, bool clearFirst)
{
    if (!validKind(record))
        return false;
    LayerHash *layer = layerOf(record);
    if (clearFirst)
        layer->clear();
    // operator[] makes an empty list for a cell not seen before, so the cell key exists from the
    // first add on.
    QList<PickRecord> &cell = (*layer)[cellKey(record.x, record.y)];
    for (const PickRecord &r : std::as_const(cell)) {
        if (sameTile(r, record))
            return true;
    }
    cell.append(record);
    return false;
}

void Selection::remove(const PickRecord &record)
{
    if (!validKind(record))
        return;
    LayerHash *layer = layerOf(record);
    const auto it = layer->find(cellKey(record.x, record.y));
    if (it == layer->end())
        return;
    // Every matching copy is removed, and a cell left empty is erased, so isEmpty and group only
    // see cells that still hold records.
    it->removeIf([&record](const PickRecord &r) { return sameTile(r, record); });
    if (it->isEmpty())
        layer->erase(it);
}

void Selection::clear(Layer layer)
{
    // Layer is a bit set: Both (3) clears both hashes, Terrain (1) only m_terrain.
    if (layer & Terrain)
        m_terrain.clear();
    if (layer & Statics)
        m_statics.clear();
}

bool Selection::isEmpty(Layer layer) const
{
    return ((layer & Terrain) == 0 || m_terrain.isEmpty())
        && ((layer & Statics) == 0 || m_statics.isEmpty());
}

QHash<quint32, QList<Tile>> Selection::tiles(Layer layer) const
{
    QHash<quint32, QList<Tile>> result;
    // Unlike clear and isEmpty, any value other than Terrain reads the statics layer, Both
    // included.
    const LayerHash &source = layer == Terrain ? m_terrain : m_statics;
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        QList<Tile> &cell = result[it.key()];
        for (const PickRecord &r : *it) {
            Tile t(quint16(r.id), quint16(r.hue), qint16(r.z), r.kind, m_tileData);
            t.x = r.x;
            t.y = r.y;
            t.tag = qint16(r.tag);
            t.sortZ = r.z;
            cell.append(t);
        }
    }
    return result;
}

TileGroup Selection::group(Layer layer, Facet *facet, int patchSet) const
{
    TileGroup result;
    const LayerHash &source = layer == Terrain ? m_terrain : m_statics;
    if (source.isEmpty())
        return result;
    // 32767 is the largest value keyX and keyY can return, so the first selected cell always
    // lowers both.
    int minX = 32767;
    int minY = 32767;
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        minX = std::min(minX, TileGroup::keyX(qint32(it.key())));
        minY = std::min(minY, TileGroup::keyY(qint32(it.key())));
    }
    result.referenceX = minX;
    result.referenceY = minY;
    Tile ground;
    // With no facet, or when no terrain is found there, referenceZ stays 0 and the altitudes stay
    // absolute.
    if (facet && facet->terrain(minX, minY, ground, patchSet))
        result.referenceZ = ground.z;
    for (const QList<PickRecord> &cell : source) {
        for (const PickRecord &r : cell) {
            Tile t(quint16(r.id), quint16(r.hue), qint16(r.z), r.kind, m_tileData);
            // Example: a static at (105, 203) with z 12, where minX is 100, minY is 200 and the
            // ground there is at 10, becomes (5, 3) with z 2.
            t.x = r.x - minX;
            t.y = r.y - minY;
            t.z = qint16(r.z - result.referenceZ);
            t.sortZ = t.z;
            result.add(t);
        }
    }
    return result;
}
