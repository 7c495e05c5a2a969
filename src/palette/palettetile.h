#pragma once

#include "data/tilekind.h"

#include <QList>
#include <QMetaType>
#include <QString>

class Tile;
class TileData;

// One entry of the palette: a tile to paint, or a composite of entries (a
// random pick, a list stepped with the wheel, or pieces placed together).
// A plain value that owns its sub-entries; it travels by value to painting.
class PaletteTile
{
public:
    enum Kind { SingleTile = 1, Random = 2, List = 3, MultiTile = 4 };

    bool operator==(const PaletteTile &other) const;
    bool operator!=(const PaletteTile &other) const { return !(*this == other); }

    // The piece a single-tile entry places: its id, type and hue at its
    // offsets, carrying the entry's noHeight.
    Tile toTile(const TileData *tileData) const;

    QString name = QStringLiteral("Unnamed");
    int image = -1;
    int overlay = -1;
    int id = -1;
    TileKind tileType = TileKind::None;
    int hue = 0;
    int offsetX = 0;
    int offsetY = 0;
    int offsetZ = 0;
    int frequency = 1;
    bool noHeight = false;
    int kind = SingleTile;
    QList<PaletteTile> children;
};

Q_DECLARE_METATYPE(PaletteTile)
