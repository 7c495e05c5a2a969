#pragma once

#include "data/tile.h"

#include <QHash>
#include <QList>

// Tiles waiting to be placed by a paste, a drop or a paint, keyed by their
// cell relative to the target cell (TileGroup::key). Within a cell the tiles
// are kept in draw order: a new tile goes before the first one it is drawn
// before, after all its equals.
class PasteBuffer
{
public:
    PasteBuffer() = default;
    // Takes whole cells whose tiles are already in draw order, without
    // inserting them one by one.
    static PasteBuffer fromOrderedCells(QHash<qint32, QList<Tile>> cells);

    void insert(const Tile &t);
    void clear() { m_cells.clear(); }

    bool isEmpty() const { return m_cells.isEmpty(); }
    int tileCount() const;
    bool contains(qint32 key) const { return m_cells.contains(key); }
    QList<Tile> at(qint32 key) const { return m_cells.value(key); }
    const QHash<qint32, QList<Tile>> &cells() const { return m_cells; }

private:
    QHash<qint32, QList<Tile>> m_cells;
};
