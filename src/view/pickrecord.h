#pragma once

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
    qint32 kind = -1; // 0 terrain, 1 static, -1 no tile
    qint32 id = 0;
    qint32 x = -1;
    qint32 y = -1;
    qint32 z = 0;
    qint32 hue = 0;
    qint32 tag = 0;
    qint32 drawIndex = 0;
};
