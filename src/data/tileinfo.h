#pragma once

#include <QString>

// The tile data of one land or item id: what the editor needs to know to sort
// and draw it. Land entries carry a texture map id and no height, items a
// height and no texture. Flags are 64-bit as in the newer tile data; the
// classic layout fills only the low half.
struct TileInfo {
    quint64 flags = 0;
    qint8 height = 0;
    QString name;
    quint16 texture = 0;
};
