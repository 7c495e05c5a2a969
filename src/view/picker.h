#pragma once

#include "view/pickrecord.h"

#include <QList>
#include <QPointF>

class Art;

// Finds what lies under the pointer or inside a rubber band from the quads
// the last paint recorded, on the CPU: a quad is hit when it overlaps the
// rectangle (boundary included), a static only when an opaque pixel of its
// image lies inside. There is no limit on the number of hits.
class Picker
{
public:
    // Which recorded lists are searched, and in which order.
    enum Mode { TerrainMode = 0, StaticsMode = 1, CellMode = 2, TerrainAndStaticsMode = 3 };

    struct Lists {
        const QList<PickRecord> *terrain = nullptr;
        const QList<PickRecord> *statics = nullptr;
        const QList<PickRecord> *cells = nullptr;
    };

    explicit Picker(Art *art);

    // Hits of the rectangle x1 <= x <= x2, y2 <= y <= y1 (world units, y up),
    // ordered by draw index, one record per draw index.
    QList<PickRecord> pickRect(const Lists &lists, Mode mode, int x1, int y1, int x2, int y2) const;
    // The hit drawn last within one unit of a world point; a record with kind
    // None and cell (-1, -1) when nothing is there.
    PickRecord pickAt(const Lists &lists, Mode mode, QPointF world) const;

    // Whether the quad c0..c3 (split into the triangles c0 c1 c2 and c0 c2 c3)
    // overlaps the rectangle.
    static bool overlaps(const PickRecord &r, int x1, int y1, int x2, int y2);
    // Whether an opaque pixel of the static's image, its top-left pixel at c0,
    // lies inside the rectangle.
    bool opaqueInside(const PickRecord &r, int x1, int y1, int x2, int y2) const;

private:
    Art *m_art;
};
