#pragma once

#include <QtGlobal>

// One OpenGL texture made from a tile image: the texture name (0 = none), its
// power-of-two size and the size of the image in its top-left corner.
struct TexInfo {
    quint32 texture = 0;
    qint32 texWidth = 0;
    qint32 texHeight = 0;
    qint32 width = 0;
    qint32 height = 0;
};
