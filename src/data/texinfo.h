#pragma once

#include <QtGlobal>

// One OpenGL texture made from a tile image: the texture name (0 = none), its
// power-of-two size and the size of the image in its top-left corner. The same
// texture also lies in a shared atlas page when atlas is not 0, between the
// texture coordinates (s0, t0) and (s1, t1), so that quads of different tiles
// can be drawn with one texture bound.
struct TexInfo {
    quint32 texture = 0;
    qint32 texWidth = 0;
    qint32 texHeight = 0;
    qint32 width = 0;
    qint32 height = 0;
    quint32 atlas = 0;
    float s0 = 0;
    float t0 = 0;
    float s1 = 1;
    float t1 = 1;
};
