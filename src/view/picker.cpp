/*
 * Picks recorded quads by geometry. pickRect chooses the lists by mode, tests each quad as two
 * triangles with a separating axis test, and for statics also looks for an opaque image pixel
 * inside the rectangle. Hits go into a map keyed by draw index, so the result comes out in draw
 * order and the first record seen for an index is kept. pickAt searches a square two units wide
 * around the point and takes the last hit.
 */
#include "view/picker.h"

#include "data/art.h"

#include <QtEndian>

#include <algorithm>
#include <map>

namespace {

// 64-bit members keep the edge projections below from overflowing int.
struct Rect {
    qint64 left, bottom, right, top;
};

// Separating axis test of one triangle against the rectangle.
bool triangleOverlaps(const QPoint (&t)[3], const Rect &r)
{
    // True when the triangle's span along one coordinate misses low .. high, which means that axis
    // separates the two shapes.
    auto below = [&](auto coord, qint64 low, qint64 high) {
        qint64 lo = coord(t[0]), hi = lo;
        for (const QPoint &p : t) {
            lo = std::min(lo, coord(p));
            hi = std::max(hi, coord(p));
        }
        return hi < low || lo > high;
    };
    // The rectangle's own axes, x and y, are tested first and cost the least.
    if (below([](const QPoint &p) { return qint64(p.x()); }, r.left, r.right)
        || below([](const QPoint &p) { return qint64(p.y()); }, r.bottom, r.top))
        return false;

    const QPoint corners[4] = {QPoint(int(r.left), int(r.bottom)), QPoint(int(r.right), int(r.bottom)),
                               QPoint(int(r.right), int(r.top)), QPoint(int(r.left), int(r.top))};
    for (int e = 0; e < 3; ++e) {
        const QPoint a = t[e];
        const QPoint b = t[(e + 1) % 3];
        // (nx, ny) is perpendicular to the edge a to b. A zero-length edge has no normal and is
        // skipped.
        const qint64 nx = qint64(b.y()) - a.y();
        const qint64 ny = qint64(a.x()) - b.x();
        if (nx == 0 && ny == 0)
            continue;
        auto project = [nx, ny](const QPoint &p) { return nx * p.x() + ny * p.y(); };
        qint64 triLo = project(t[0]), triHi = triLo;
        for (const QPoint &p : t) {
            triLo = std::min(triLo, project(p));
            triHi = std::max(triHi, project(p));
        }
        qint64 rectLo = project(corners[0]), rectHi = rectLo;
        for (const QPoint &p : corners) {
            rectLo = std::min(rectLo, project(p));
            rectHi = std::max(rectHi, project(p));
        }
        // The comparisons are strict, so shapes that only touch on an axis still count as
        // overlapping.
        if (triHi < rectLo || triLo > rectHi)
            return false;
    }
    // None of the five candidate axes (two of the rectangle, three edge normals) separates them.
    return true;
}

const QList<PickRecord> *listOrEmpty(const QList<PickRecord> *list)
{
    // A function-local static lets a null list be searched as an empty one.
    static const QList<PickRecord> empty;
    return list ? list : &empty;
}

}

Picker::Picker(Art *art)
    : m_art(art)
{
}

bool Picker::overlaps(const PickRecord &r, int x1, int y1, int x2, int y2)
{
    // y1 is the top edge because world y points up, so the bottom is y2.
    const Rect rect{x1, y2, x2, y1};
    const QPoint first[3] = {r.c0, r.c1, r.c2};
    // The quad is split along the diagonal c0 to c2.
    const QPoint second[3] = {r.c0, r.c2, r.c3};
    return triangleOverlaps(first, rect) || triangleOverlaps(second, rect);
}

bool Picker::opaqueInside(const PickRecord &r, int x1, int y1, int x2, int y2) const
{
    if (!m_art)
        return false;
    int width = 0;
    int height = 0;
    const QByteArray *image = m_art->readStatic(r.id, width, height);
    // The data must hold 4 leading bytes plus two bytes per pixel. Shorter data counts as having
    // no opaque pixel.
    if (!image || width < 1 || height < 1 || image->size() < 4 + 2 * qsizetype(width) * height)
        return false;
    // Only the rows and columns that fall inside the rectangle are looked at.
    const qint64 firstColumn = std::max<qint64>(0, qint64(x1) - r.c0.x());
    const qint64 lastColumn = std::min<qint64>(width - 1, qint64(x2) - r.c0.x());
    const qint64 firstRow = std::max<qint64>(0, qint64(r.c0.y()) - y1);
    const qint64 lastRow = std::min<qint64>(height - 1, qint64(r.c0.y()) - y2);
    const auto *pixels = reinterpret_cast<const uchar *>(image->constData()) + 4;
    for (qint64 i = firstRow; i <= lastRow; ++i) {
        for (qint64 j = firstColumn; j <= lastColumn; ++j) {
            // A pixel counts as opaque when its top bit is set.
            if (qFromLittleEndian<quint16>(pixels + 2 * (i * width + j)) & 0x8000)
                return true;
        }
    }
    return false;
}

QList<PickRecord> Picker::pickRect(const Lists &lists, Mode mode, int x1, int y1, int x2, int y2) const
{
    QList<const QList<PickRecord> *> searched;
    switch (mode) {
    case TerrainMode:
        searched = {listOrEmpty(lists.terrain)};
        break;
    case StaticsMode:
        searched = {listOrEmpty(lists.statics)};
        break;
    case CellMode:
        searched = {listOrEmpty(lists.cells)};
        break;
    case TerrainAndStaticsMode:
        searched = {listOrEmpty(lists.terrain), listOrEmpty(lists.statics)};
        break;
    }

    std::map<qint32, PickRecord> hits;
    for (const QList<PickRecord> *list : std::as_const(searched)) {
        for (const PickRecord &r : *list) {
            // drawTerrain gives a terrain record and its cell record the same draw index, and in
            // the combined mode the first list searched wins a shared index.
            if (hits.count(r.drawIndex) || !overlaps(r, x1, y1, x2, y2))
                continue;
            // Terrain and cell records are hits on their quad alone, while statics also need the
            // pixel test.
            if (r.kind == TileKind::Static && !opaqueInside(r, x1, y1, x2, y2))
                continue;
            hits.emplace(r.drawIndex, r);
        }
    }
    QList<PickRecord> result;
    result.reserve(qsizetype(hits.size()));
    for (const auto &hit : hits)
        result.append(hit.second);
    return result;
}

PickRecord Picker::pickAt(const Lists &lists, Mode mode, QPointF world) const
{
    // int() truncates toward zero: world (10.5, 20.2) gives x 9 .. 11 and y 19 .. 21.
    const QList<PickRecord> hits = pickRect(lists, mode, int(world.x() - 1), int(world.y() + 1),
                                            int(world.x() + 1), int(world.y() - 1));
    if (hits.isEmpty())
        return PickRecord();
    // The highest draw index is the one drawn on top.
    return hits.last();
}
