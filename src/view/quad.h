#pragma once

#include <QPoint>

// Four corners in world units, in drawing order. Textures map onto them as
// (0, 0), (1, 0), (1, 1), (0, 1).
struct Quad {
    QPoint c0;
    QPoint c1;
    QPoint c2;
    QPoint c3;

    bool operator==(const Quad &other) const = default;
};
