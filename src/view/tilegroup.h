#pragma once

#include "data/tile.h"

#include <QHash>
#include <QList>

// Tiles that travel together on the clipboard or in a drag: each tile carries
// its cell relative to the group's reference cell in x, y and its altitude
// relative to the ground there in z. Tiles are kept per relative cell, in the
// order they were added.
class TileGroup
{
public:
    // Packs a (relative or absolute) cell into the 32-bit key used by groups,
    // paste buffers and selections: y in the high half, x in the low half.
    static qint32 key(int x, int y) { return qint32((quint32(y) << 16) | (quint32(x) & 0xFFFFu)); }
    // The cell of a key, both halves read as signed 16-bit values.
    static int keyX(qint32 key) { return qint16(quint32(key) & 0xFFFFu); }
    static int keyY(qint32 key) { return qint16(quint32(key) >> 16); }

    // Appends t to the key of its relative cell (t.x, t.y).
    void add(const Tile &t) { tiles[key(t.x, t.y)].append(t); }
    bool isEmpty() const { return tiles.isEmpty(); }

    QHash<qint32, QList<Tile>> tiles;
    qint32 referenceX = 0;
    qint32 referenceY = 0;
    qint16 referenceZ = 0;
};
