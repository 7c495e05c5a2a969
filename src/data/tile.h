#pragma once

#include "data/tilekind.h"

#include <QString>
#include <QtGlobal>

class TileData;

// One thing on the map: the terrain of a cell or one static standing in it,
// as its kind says. A plain value carrying a copy of the tile data that drawing
// and sorting use, so they never look it up again; the name, needed only to
// show it, stays in the tile data, which keeps the value free of allocations.
// Undo and the clipboard pass tiles around in the text form
// id:x:y:z:hue:tag:kind.
class Tile
{
public:
    Tile() = default;
    Tile(quint16 id, quint16 hue, qint16 z, TileKind kind, const TileData *tileData);
    Tile(const TileData *tileData, const QString &text);

    QString toText() const;
    bool operator==(const Tile &other) const;

    // Draw order: true when a is drawn before b.
    static bool lessThan(const Tile &a, const Tile &b);
    // Draw order of a tile about to be inserted, taken at its sortZ.
    static bool insertBefore(const Tile &newTile, const Tile &existing);

    bool isNoDraw() const;
    bool isInvisible() const;
    // The tile data's name of the id; empty for other kinds.
    QString name(const TileData *tileData) const;

    qint32 order = 0;
    TileKind kind = TileKind::Terrain;
    quint16 id = 0;
    qint16 z = 0;
    quint16 hue = 0;
    qint16 tag = 1;
    quint32 flags = 0;
    qint8 height = 0;
    quint16 texture = 0;
    qint32 x = 0;
    qint32 y = 0;
    qint32 sortZ = 0;
    qint32 view[6] = {0, 0, 0, 0, 0, 0};
    quint8 noHeight = 0;

private:
    void copyTileData(const TileData *tileData);
    static bool drawsBefore(const Tile &a, int aZ, const Tile &b, int bZ);
};
