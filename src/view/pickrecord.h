#pragma once

#include "data/tilekind.h"

#include <QPoint>
#include <QtGlobal>

// One quad as the map view drew it, in world units, with the identity of the
// tile it shows and its place in the frame's drawing order. Picking draws
// these again to find what lies under the pointer.
struct PickRecord {
    QPoint c0;
    QPoint c1;
    QPoint c2;
    QPoint c3;
    TileKind kind = TileKind::None;
    qint32 id = 0;
    qint32 x = -1;
    qint32 y = -1;
    qint32 z = 0;
    qint32 hue = 0;
    qint32 tag = 0;
    qint32 drawIndex = 0;
};
