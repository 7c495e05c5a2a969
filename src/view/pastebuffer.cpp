/*
 * Keeps tiles per relative cell key, each cell in draw order by Tile::insertBefore.
 * fromOrderedCells takes cells without checking their order, so any later insert relies on the
 * caller having ordered them.
 */
#include "view/pastebuffer.h"

#include "view/tilegroup.h"

#include <algorithm>

PasteBuffer PasteBuffer::fromOrderedCells(QHash<qint32, QList<Tile>> cells)
{
    PasteBuffer buffer;
    buffer.m_cells = std::move(cells);
    return buffer;
}

void PasteBuffer::insert(const Tile &t)
{
    // operator[] creates the cell when it is missing.
    QList<Tile> &cell = m_cells[TileGroup::key(t.x, t.y)];
    // Tiles usually arrive in draw order: then the new one goes last.
    if (cell.isEmpty() || !Tile::insertBefore(t, cell.constLast())) {
        cell.append(t);
        return;
    }
    // Because t goes before the last tile, this search always finds a position inside the cell.
    const auto at = std::find_if(cell.begin(), cell.end(),
                                 [&t](const Tile &existing) { return Tile::insertBefore(t, existing); });
    cell.insert(at, t);
}

int PasteBuffer::tileCount() const
{
    int count = 0;
    for (const QList<Tile> &cell : m_cells)
        count += int(cell.size());
    return count;
}
