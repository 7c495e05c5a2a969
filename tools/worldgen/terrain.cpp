/*
 * Generates a seeded land map and its statics. sample() draws noise onto a coarse grid, fillRows()
 * interpolates that grid per cell into a land kind and height, and buildVillages() then levels
 * village plots, paves roads between them and records multi placements. generate() must run before
 * anything else, because it sizes and fills the per-cell arrays that kind(), z(), landId() and
 * both writers read. writeMap() turns each cell's kind into a land id that accounts for
 * neighbouring kinds. writeStatics() scatters nature statics on unreserved cells and then lays out
 * the recorded multis. Random choices come from Noise keyed on the seed, map index and position or
 * attempt number.
 */
#include "terrain.h"

#include "mapfilewriter.h"
#include "staticswriter.h"
#include "statictiles.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

// How much land each facet has above the sea: Tokuno is a group of islands,
// Ilshenar and Ter Mur large mountainous lands.
double seaBias(int mapIndex)
{
    switch (mapIndex) {
    case 2:
        return 0.24;
    case 3:
        return 0.14;
    case 4:
        return 0.02;
    case 5:
        return 0.28;
    default:
        return 0.18;
    }
}

} // namespace

// Block counts become cell sizes at 8 cells per block. The falloff band is an eighth of the
// shorter side with a floor of 4; for example, a 4096-cell-high map gets a band of 512.
Terrain::Terrain(quint32 seed, int mapIndex, int blockWidth, int blockHeight, const MultiCatalog &multis)
    : m_seed(seed)
    , m_mapIndex(mapIndex)
    , m_width(blockWidth * 8)
    , m_height(blockHeight * 8)
    , m_multis(multis)
    , m_noise(Noise::hash(seed, quint32(mapIndex), 0x7E44A1u))
    , m_seaBias(seaBias(mapIndex))
    , m_falloff(std::max(4, std::min(m_width, m_height) / 8))
{
}

LandKind Terrain::kind(int x, int y) const
{
    // Clamping makes out-of-map lookups reuse the nearest edge cell. This lets neighbour tests in
    // landId() and natureStatic() run on border cells without bounds checks.
    x = std::clamp(x, 0, m_width - 1);
    y = std::clamp(y, 0, m_height - 1);
    return LandKind(m_kind[size_t(y) * m_width + x]);
}

Terrain::Sample Terrain::sample(int x, int y) const
{
    Sample s;
    // edge is 0 on the border and reaches 1 at m_falloff cells inward. At x = 0 the elevation
    // drops by 0.9, which pushes the rim under the sea, while cells deeper than the band get no
    // penalty.
    const double edge = std::min({x, y, m_width - 1 - x, m_height - 1 - y}) / double(m_falloff);
    const double base = m_noise.fbm(x / 420.0, y / 420.0, 6);
    const double elevation = base + m_seaBias - (1.0 - std::clamp(edge, 0.0, 1.0)) * 0.9;
    const double ridge = 1.0 - std::abs(m_noise.fbm(x / 260.0 + 50.0, y / 260.0 + 50.0, 4));
    s.elevation = float(elevation);
    // Ridged noise lifts height only where elevation is above 0.12. For example, at elevation 0.3
    // with ridge 1, height becomes 0.3 + 0.18 × 1.6 = 0.588.
    s.height = float(elevation + std::max(0.0, elevation - 0.12) * ridge * ridge * ridge * 1.6);
    s.moisture = float(m_noise.fbm(x / 300.0 + 300.0, y / 300.0 + 300.0, 4));
    s.river = float(std::abs(m_noise.fbm(x / 700.0 + 200.0, y / 700.0 - 100.0, 3)));
    return s;
}

Terrain::Sample Terrain::interpolated(int x, int y) const
{
    // This bilinear blend uses the four coarse samples around the cell. tx and ty are the
    // fractions of the way to the next coarse column and row. It reads gx + 1 and gy + 1, which is
    // why generate() makes the coarse grid two samples wider and taller than the map needs.
    const int gx = x / CoarseStep;
    const int gy = y / CoarseStep;
    const float tx = float(x % CoarseStep) / CoarseStep;
    const float ty = float(y % CoarseStep) / CoarseStep;
    const Sample &a = m_coarse[size_t(gy) * m_coarseWidth + gx];
    const Sample &b = m_coarse[size_t(gy) * m_coarseWidth + gx + 1];
    const Sample &c = m_coarse[size_t(gy + 1) * m_coarseWidth + gx];
    const Sample &d = m_coarse[size_t(gy + 1) * m_coarseWidth + gx + 1];
    auto mix = [tx, ty](float pa, float pb, float pc, float pd) {
        const float top = pa + (pb - pa) * tx;
        const float bottom = pc + (pd - pc) * tx;
        return top + (bottom - top) * ty;
    };
    return {mix(a.elevation, b.elevation, c.elevation, d.elevation), mix(a.height, b.height, c.height, d.height),
            mix(a.moisture, b.moisture, c.moisture, d.moisture), mix(a.river, b.river, c.river, d.river)};
}

void Terrain::fillCoarse(int row0, int row1)
{
    // Only rows in [row0, row1) are written, so threads given disjoint ranges never touch the same
    // sample.
    for (int gy = row0; gy < row1; ++gy) {
        for (int gx = 0; gx < m_coarseWidth; ++gx)
            m_coarse[size_t(gy) * m_coarseWidth + gx] = sample(gx * CoarseStep, gy * CoarseStep);
    }
}

template<typename Work>
void Terrain::inParallel(int count, Work work) const
{
    // Rows are independent, so the work splits between threads without
    // changing the result.
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    // Rows are split by ceiling division. For example, 10 rows over 8 threads gives a step of 2,
    // so threads 0–4 each get two rows and threads 5–7 start no worker. work is captured by
    // reference, which is only valid because every thread is joined before returning.
    const int step = (count + threads - 1) / threads;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        const int begin = t * step;
        const int end = std::min(count, begin + step);
        if (begin < end)
            workers.emplace_back([&work, begin, end] { work(begin, end); });
    }
    for (std::thread &w : workers)
        w.join();
}

void Terrain::fillRows(int y0, int y1)
{
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const Sample s = interpolated(x, y);
            // Rivers are cut only into low land between elevation 0.02 and 0.35, so they never
            // appear on the open sea or in the mountains.
            const bool river = s.river < 0.012f && s.elevation > 0.02f && s.elevation < 0.35f;
            const double bumps = m_noise.value(x / 6.0 + 900.0, y / 6.0) * 1.5;
            LandKind k;
            int z;
            // The order of these tests decides the kind. Sea comes first, then rivers, then a sand
            // beach below 0.035, and then height bands ahead of moisture bands.
            if (s.elevation < 0.0) {
                k = LandKind::Water;
                z = -5;
            } else {
                // For example, elevation 0.2, height 0.3 and no bumps give 9 + 16 = 25. A river
                // cell with that ground sits at 21, and sea always sits at -5.
                const int ground = int(s.elevation * 45.0 + (s.height - s.elevation) * 160.0 + bumps);
                if (river) {
                    k = LandKind::Water;
                    z = std::max(-5, ground - 4);
                } else if (s.elevation < 0.035) {
                    k = LandKind::Sand;
                    z = std::clamp(ground, 0, 2);
                } else {
                    if (s.height > 0.9)
                        k = LandKind::Snow;
                    else if (s.height > 0.5)
                        k = LandKind::Rock;
                    else if (s.moisture > 0.12)
                        k = LandKind::ForestFloor;
                    else if (s.moisture < -0.28)
                        k = LandKind::Dirt;
                    else
                        k = LandKind::Grass;
                    z = ground;
                }
            }
            const size_t i = size_t(y) * m_width + x;
            m_kind[i] = quint8(k);
            // z is clamped so that very high ground cannot wrap when stored in qint8.
            m_z[i] = qint8(std::clamp(z, -128, 127));
        }
    }
}

void Terrain::generate()
{
    const size_t cells = size_t(m_width) * m_height;
    m_kind.assign(cells, 0);
    m_z.assign(cells, 0);
    m_reserved.assign(cells, 0);
    m_villages.clear();
    m_placements.clear();

    m_coarseWidth = m_width / CoarseStep + 2;
    m_coarseHeight = m_height / CoarseStep + 2;
    m_coarse.assign(size_t(m_coarseWidth) * m_coarseHeight, Sample());
    // Coarse filling must finish before fillRows starts, because each row interpolates coarse rows
    // that other threads fill. That is why these are two separate parallel passes rather than one.
    inParallel(m_coarseHeight, [this](int begin, int end) { fillCoarse(begin, end); });
    inParallel(m_height, [this](int begin, int end) { fillRows(begin, end); });
    // The coarse grid is only needed during row filling, so it is released here.
    m_coarse = {};

    // Villages need m_kind and m_z to be complete, so this call must come last.
    buildVillages();
}

void Terrain::reserve(int x0, int y0, int x1, int y1)
{
    // The rectangle is inclusive on both ends and is clipped to the map.
    for (int y = std::max(0, y0); y <= std::min(m_height - 1, y1); ++y) {
        for (int x = std::max(0, x0); x <= std::min(m_width - 1, x1); ++x)
            m_reserved[size_t(y) * m_width + x] = 1;
    }
}

void Terrain::buildVillages()
{
    const qint64 area = qint64(m_width) * m_height;
    // One village is wanted per three million cells, held between 2 and 6. For example, 7168 ×
    // 4096 cells gives 9, which is clamped to 6.
    const int wanted = int(std::clamp<qint64>(area / 3000000, 2, 6));
    // The margin keeps a centre at least 28 cells from each side. The ±16 plot and the ±18 probes
    // used below therefore stay inside the arrays.
    const int margin = m_falloff + 24;
    if (m_width <= 2 * margin || m_height <= 2 * margin)
        return;
    const Noise pick(Noise::hash(m_seed, quint32(m_mapIndex), 0x1111u));
    // If the 4000 attempts run out, there may be fewer villages than wanted. A site qualifies when
    // all 49 probes, spaced 6 cells apart within ±18, are grass, dirt or forest floor, and it lies
    // more than 150 cells (Manhattan distance) from every earlier village.
    for (int attempt = 0; attempt < 4000 && m_villages.size() < wanted; ++attempt) {
        const int cx = margin + int(pick.random(attempt, 0) * (m_width - 2 * margin));
        const int cy = margin + int(pick.random(attempt, 1) * (m_height - 2 * margin));
        bool good = true;
        for (int dy = -18; dy <= 18 && good; dy += 6) {
            for (int dx = -18; dx <= 18 && good; dx += 6) {
                const LandKind k = kind(cx + dx, cy + dy);
                good = k == LandKind::Grass || k == LandKind::Dirt || k == LandKind::ForestFloor;
            }
        }
        for (const Village &v : m_villages)
            good = good && (std::abs(v.centre.x() - cx) + std::abs(v.centre.y() - cy)) > 150;
        if (!good)
            continue;
        m_villages.append({QPoint(cx, cy), std::clamp(z(cx, cy), 0, 30)});
    }

    // Roads join villages in the order they were found, forming a chain rather than a network.
    for (int i = 1; i < m_villages.size(); ++i)
        buildRoad(m_villages[i - 1].centre, m_villages[i].centre);

    const QList<int> houses = MultiCatalog::houseNumbers();
    for (int i = 0; i < m_villages.size(); ++i) {
        const Village &v = m_villages[i];
        const int cx = v.centre.x();
        const int cy = v.centre.y();
        // Level ground and cobbled streets.
        for (int y = cy - 16; y <= cy + 16; ++y) {
            for (int x = cx - 16; x <= cx + 16; ++x) {
                const size_t c = size_t(y) * m_width + x;
                m_z[c] = qint8(v.z);
                // The 33 × 33 plot is levelled to the village z. A cross of streets three cells
                // wide and a 7 × 7 square become cobblestone, and forest floor becomes grass.
                const bool street = std::abs(x - cx) <= 1 || std::abs(y - cy) <= 1;
                const bool square = std::abs(x - cx) <= 3 && std::abs(y - cy) <= 3;
                m_kind[c] = quint8(street || square ? LandKind::Cobblestone
                                   : LandKind(m_kind[c]) == LandKind::ForestFloor ? LandKind::Grass
                                                                                 : LandKind(m_kind[c]));
            }
        }
        // Reserving the plot keeps natureStatic() from placing trees and rocks inside it.
        reserve(cx - 16, cy - 16, cx + 16, cy + 16);
        m_placements.append({11, v.centre, v.z});
        const QPoint spots[4] = {{-9, -9}, {9, -9}, {-9, 9}, {9, 9}};
        for (int s = 0; s < 4; ++s) {
            // Each of the four house spots gets a house number chosen by hashing the seed, the
            // village and spot index, and the map index.
            const int multi = houses[int(Noise::hash(m_seed, quint32(i * 4 + s), quint32(m_mapIndex)) % houses.size())];
            m_placements.append({multi, v.centre + spots[s], v.z});
        }
        m_placements.append({10, v.centre + QPoint(-5, 5), v.z});
        placeBoat(v);
    }
}

void Terrain::buildRoad(QPoint from, QPoint to)
{
    // Paving covers cells y and y + 1 and skips water, rock and snow. Reserving each paved cell
    // keeps nature statics off the road.
    auto pave = [this](int x, int y) {
        for (int d = 0; d < 2; ++d) {
            if (!inside(x, y + d))
                continue;
            const size_t c = size_t(y + d) * m_width + x;
            const LandKind k = LandKind(m_kind[c]);
            if (k == LandKind::Water || k == LandKind::Rock || k == LandKind::Snow)
                continue;
            m_kind[c] = quint8(LandKind::Cobblestone);
            m_reserved[c] = 1;
        }
    };
    // The road is L-shaped. It runs east or west along the start row, then north or south along
    // the end column two cells wide, and it stops one step short of the end on each leg.
    const int sx = from.x() < to.x() ? 1 : -1;
    for (int x = from.x(); x != to.x(); x += sx)
        pave(x, from.y());
    const int sy = from.y() < to.y() ? 1 : -1;
    for (int y = from.y(); y != to.y(); y += sy) {
        pave(to.x(), y);
        pave(to.x() + 1, y);
    }
}

void Terrain::placeBoat(const Village &village)
{
    // The first stretch of open water near the village, searched outwards.
    for (int r = 20; r <= 120; r += 4) {
        for (int a = 0; a < 16; ++a) {
            const double angle = a * M_PI / 8.0;
            const int cx = village.centre.x() + int(std::cos(angle) * r);
            const int cy = village.centre.y() + int(std::sin(angle) * r);
            bool open = true;
            for (int y = cy - 4; y <= cy + 4 && open; ++y) {
                for (int x = cx - 8; x <= cx + 8 && open; ++x)
                    open = inside(x, y) && kind(x, y) == LandKind::Water && !m_reserved[size_t(y) * m_width + x];
            }
            if (open) {
                reserve(cx - 8, cy - 4, cx + 8, cy + 4);
                // -5 is the z that fillRows() gives to sea cells.
                m_placements.append({9, QPoint(cx, cy), -5});
                return;
            }
        }
    }
}

quint16 Terrain::landId(int x, int y) const
{
    const LandKind k = kind(x, y);
    // The low two bits of a position hash choose one of four plain variants for the cell.
    const int variant = int(Noise::hash(quint32(x), quint32(y), m_seed) & 3);
    const QList<TileSet::Pair> &pairs = TileSet::pairs();
    for (int p = 0; p < pairs.size(); ++p) {
        if (pairs[p].from != k)
            continue;
        const LandKind other = pairs[p].to;
        const bool n = kind(x, y - 1) == other;
        const bool e = kind(x + 1, y) == other;
        const bool s = kind(x, y + 1) == other;
        const bool w = kind(x - 1, y) == other;
        // A cell with the other kind on opposite sides has no tile to match that pair, so the next
        // pair is tried.
        if ((n && s) || (e && w))
            continue;
        int slot = -1;
        // Two neighbouring sides: the half-cell diagonal, so that a coast
        // running diagonally across the grid comes out straight.
        if (n && e)
            slot = TileSet::DiagNE;
        else if (e && s)
            slot = TileSet::DiagSE;
        else if (s && w)
            slot = TileSet::DiagSW;
        else if (w && n)
            slot = TileSet::DiagNW;
        else if (n)
            slot = TileSet::N;
        else if (e)
            slot = TileSet::E;
        else if (s)
            slot = TileSet::S;
        else if (w)
            slot = TileSet::W;
        else if (kind(x + 1, y - 1) == other)
            slot = TileSet::NESmall;
        else if (kind(x + 1, y + 1) == other)
            slot = TileSet::SESmall;
        else if (kind(x - 1, y + 1) == other)
            slot = TileSet::SWSmall;
        else if (kind(x - 1, y - 1) == other)
            slot = TileSet::NWSmall;
        // For example, a cell with the other kind only to its north and east takes DiagNE. A cell
        // touched only at its north-east corner takes NESmall. If no pair gives a slot, the cell
        // falls through to its plain land tile.
        if (slot >= 0)
            return quint16(TileSet::transitionId(p, slot));
    }
    return quint16(TileSet::landId(k, variant));
}

void Terrain::writeMap(MapFileWriter &out) const
{
    std::vector<quint16> ids(size_t(m_width) * m_height);
    // Ids are computed in parallel into a buffer, and the writer is then fed from one thread in
    // row order.
    inParallel(m_height, [this, &ids](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            for (int x = 0; x < m_width; ++x)
                ids[size_t(y) * m_width + x] = landId(x, y);
        }
    });
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x)
            out.setCell(x, y, ids[size_t(y) * m_width + x], qint8(z(x, y)));
    }
}

void Terrain::natureStatic(int x, int y, StaticsWriter &out) const
{
    using S = StaticTiles;
    // Two independent noise channels are used: r picks whether and what to place, and r2 picks
    // between alternatives.
    const double r = m_noise.random(x, y, 1);
    const double r2 = m_noise.random(x, y, 2);
    const qint8 cz = qint8(z(x, y));
    int id = 0;
    quint16 hue = 0;
    switch (kind(x, y)) {
    case LandKind::ForestFloor:
        if (r < 0.30)
            id = cz > 40 ? S::PineTree : r2 < 0.6 ? S::OakTree : r2 < 0.85 ? S::BirchTree : S::PineTree;
        else if (r < 0.36)
            id = S::Bush;
        else if (r < 0.40)
            id = S::Fern;
        break;
    case LandKind::Grass:
        if (r < 0.015)
            id = r2 < 0.7 ? S::OakTree : S::BirchTree;
        else if (r < 0.03)
            id = r2 < 0.7 ? S::Bush : S::FlowerBush;
        else if (r < 0.05) {
            id = S::Flowers;
            static const quint16 flowerHues[4] = {0, 33, 1153, 2118};
            // This assumes r2 is below 1, which keeps the index within 0 to 3.
            hue = flowerHues[int(r2 * 4)];
        } else if (r < 0.055)
            id = S::SmallRock;
        break;
    case LandKind::Dirt:
        id = r < 0.01 ? S::DeadTree : r < 0.02 ? S::Stump : r < 0.04 ? S::SmallRock : 0;
        break;
    case LandKind::Sand:
        id = r < 0.01 ? S::PalmTree : r < 0.02 ? S::SmallRock : 0;
        break;
    case LandKind::Rock:
        id = r < 0.04 ? S::LargeRock : r < 0.07 ? S::Boulders : r < 0.12 ? S::SmallRock : 0;
        break;
    case LandKind::Snow:
        id = r < 0.05 ? S::SnowPine : r < 0.07 ? S::SmallRock : 0;
        break;
    case LandKind::Water: {
        // A water cell with any non-water side counts as shore and gets reeds 15% of the time.
        // Open water gets lily pads 0.2% of the time.
        const bool shore = kind(x, y - 1) != LandKind::Water || kind(x + 1, y) != LandKind::Water
            || kind(x, y + 1) != LandKind::Water || kind(x - 1, y) != LandKind::Water;
        id = shore ? (r < 0.15 ? S::Reeds : 0) : (r < 0.002 ? S::LilyPad : 0);
        break;
    }
    case LandKind::Cobblestone:
        break;
    }
    // An id of 0 means nothing is placed on this cell.
    if (id)
        out.addStatic(x, y, quint16(id), cz, hue);
}

void Terrain::writeStatics(StaticsWriter &out) const
{
    // Cells are visited one 8 × 8 block at a time, with block columns in the outer loop. Reserved
    // cells such as village plots, roads and boat water are skipped.
    for (int bx = 0; bx < blockWidth(); ++bx) {
        for (int by = 0; by < blockHeight(); ++by) {
            for (int y = by * 8; y < by * 8 + 8; ++y) {
                for (int x = bx * 8; x < bx * 8 + 8; ++x) {
                    if (!m_reserved[size_t(y) * m_width + x])
                        natureStatic(x, y, out);
                }
            }
        }
    }
    for (const Placement &p : m_placements) {
        const MultiCatalog::Multi *multi = m_multis.find(p.multi);
        // Placements whose multi number is unknown to the catalog are skipped.
        if (!multi)
            continue;
        for (const MultiWriter::Part &part : multi->parts) {
            const int x = p.centre.x() + part.x;
            const int y = p.centre.y() + part.y;
            // Parts are offset from the placement centre. They are dropped if they fall off the
            // map and are added even on reserved cells, with the summed z clamped to the qint8
            // range.
            if (inside(x, y))
                out.addStatic(x, y, part.id, qint8(std::clamp(p.z + part.z, -128, 127)));
        }
    }
}
