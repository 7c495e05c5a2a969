/*
 * Generates the game's land art and texture maps procedurally. colour() gives a kind's colour at a
 * point (u, v) of the cell square, mixing noise with kind-specific patterns. diamond() samples it
 * over the 44 x 44 land diamond, optionally splitting the cell between two kinds along a
 * transition slot with a dark rim. land() maps a land id to a plain variant or a transition, and
 * texmap() samples the same colours over a full square.
 */
#include "landart.h"

#include <algorithm>
#include <cmath>

LandArt::LandArt()
    : m_noise(0x5EED)
{
}

static QColor scaled(const QColor &c, double f)
{
    return QColor(std::clamp(int(c.red() * f), 0, 255), std::clamp(int(c.green() * f), 0, 255),
                  std::clamp(int(c.blue() * f), 0, 255));
}

static QColor mix(const QColor &a, const QColor &b, double t)
{
    // Unclamped, so t must stay within 0 to 1; water calls it with at most (1 - 0.85) * 4 = 0.6.
    return QColor(int(a.red() + (b.red() - a.red()) * t), int(a.green() + (b.green() - a.green()) * t),
                  int(a.blue() + (b.blue() - a.blue()) * t));
}

QColor LandArt::colour(LandKind kind, double u, double v, int grain) const
{
    const double coarse = m_noise.periodic(u * 4, v * 4, 4);
    const double fine = m_noise.periodic(u * 16 + 40, v * 16 + 40, 16);
    // The speck seed adds the variant and 7 times the kind, so variants and kinds get different
    // speck layouts.
    const double speck = m_noise.random(int(u * 44), int(v * 44), grain + 7 * int(kind));
    switch (kind) {
    case LandKind::Grass: {
        QColor c = scaled(QColor(74, 132, 52), 1.0 + 0.18 * coarse + 0.12 * fine);
        if (speck > 0.9)
            c = scaled(c, 1.25);
        else if (speck < 0.08)
            c = scaled(c, 0.75);
        return c;
    }
    case LandKind::Dirt: {
        QColor c = scaled(QColor(124, 92, 58), 1.0 + 0.15 * coarse + 0.1 * fine);
        if (m_noise.periodic(u * 12 + 5, v * 12 + 5, 12) > 0.55)
            c = QColor(140, 128, 112);
        else if (speck > 0.93)
            c = scaled(c, 0.7);
        return c;
    }
    case LandKind::Sand: {
        const double ripple = std::sin((u + v) * 2 * M_PI * 3 + coarse * 2.0);
        return scaled(QColor(216, 198, 142), 1.0 + 0.05 * ripple + 0.06 * fine + (speck > 0.92 ? 0.08 : 0.0));
    }
    case LandKind::Water: {
        const double wave = std::sin((u - v) * 2 * M_PI * 3 + coarse * 3.0);
        QColor c = scaled(QColor(42, 88, 156), 1.0 + 0.1 * coarse + 0.05 * fine);
        if (wave > 0.85)
            c = mix(c, QColor(150, 190, 230), (wave - 0.85) * 4.0);
        return c;
    }
    case LandKind::Rock: {
        QColor c = scaled(QColor(128, 122, 116), 1.0 + 0.2 * coarse + 0.12 * fine);
        const double cracks = std::abs(m_noise.periodic(u * 6 + 11, v * 6 + 11, 6));
        if (cracks < 0.06)
            c = scaled(c, 0.6);
        return c;
    }
    case LandKind::Snow: {
        const double shade = 1.0 + 0.04 * coarse + 0.03 * fine;
        QColor c = scaled(QColor(232, 238, 246), std::min(shade, 1.08));
        if (speck > 0.95)
            c = QColor(200, 214, 236);
        return c;
    }
    case LandKind::ForestFloor: {
        QColor c = scaled(QColor(66, 84, 40), 1.0 + 0.2 * coarse + 0.1 * fine);
        const double leaves = m_noise.periodic(u * 10 + 3, v * 10 + 3, 10);
        if (leaves > 0.45)
            c = mix(c, QColor(130, 90, 40), 0.6);
        else if (speck > 0.92)
            c = QColor(46, 62, 30);
        return c;
    }
    case LandKind::Cobblestone: {
        // Stones in rows along the cell axes, every other row shifted by half a stone.
        const double rows = v * 4.0;
        // Four rows of stones across v; odd rows shift half a stone. At u = 0.3, v = 0.6: row 2,
        // cols 1.2, fu 0.2, fv 0.4, edge 0.2, so the point lies on a stone rather than in the
        // mortar.
        const int row = int(std::floor(rows));
        const double cols = u * 4.0 + (row % 2 ? 0.5 : 0.0);
        const double fu = cols - std::floor(cols);
        const double fv = rows - row;
        const double edge = std::min({fu, 1.0 - fu, fv, 1.0 - fv});
        if (edge < 0.1)
            return QColor(70, 66, 60);
        // Stone indices are masked to 0..3, so a half-shifted column 4 at the cell edge reuses
        // column 0's shade.
        const double stone = m_noise.random(int(std::floor(cols)) & 3, row & 3, 99);
        return scaled(QColor(142, 138, 130), 0.85 + 0.3 * stone - 0.25 * (fu + fv - 1.0) * 0.5 + 0.05 * fine);
    }
    }
    // Reached only for a kind the switch does not name; magenta makes it stand out.
    return QColor(255, 0, 255);
}

Image16 LandArt::diamond(LandKind from, LandKind to, int slot, int grain) const
{
    Image16 image(44, 44);
    for (int py = 0; py < 44; ++py) {
        // Rows 0..21 grow from the top corner, rows 22..43 shrink to the bottom corner.
        const int half = py < 22 ? py + 1 : 44 - py;
        for (int px = 22 - half; px < 22 + half; ++px) {
            const double sx = (px + 0.5 - 22.0) / 22.0;
            const double sy = (py + 0.5) / 22.0;
            // The top corner maps to u = v = 0, the right corner to u near 1, and the left corner
            // to v near 1. The clamp below 1 keeps floor-based patterns such as the cobble rows
            // inside the cell square.
            const double u = std::clamp((sy + sx) / 2.0, 0.0, 0.999);
            const double v = std::clamp((sy - sx) / 2.0, 0.0, 0.999);
            QColor c = colour(from, u, v, grain);
            if (slot >= 0) {
                // A small noise offset bends the border between the two kinds so transition edges
                // are not straight lines.
                const double wu = 0.06 * m_noise.periodic(u * 5 + 70, v * 5, 5);
                const double wv = 0.06 * m_noise.periodic(u * 5, v * 5 + 70, 5);
                const bool here = TileSet::slotShowsTo(slot, u + wu, v + wv);
                if (here)
                    c = colour(to, u, v, grain);
                // A darker rim where the two kinds meet.
                const bool near = TileSet::slotShowsTo(slot, u + wu + 0.05, v + wv)
                        != here
                    || TileSet::slotShowsTo(slot, u + wu, v + wv + 0.05) != here;
                if (near)
                    c = c.darker(125);
            }
            image.setPixel(px, py, Image16::colour(c.red(), c.green(), c.blue()));
        }
    }
    return image;
}

Image16 LandArt::land(int id) const
{
    // Plain land ids come in blocks of VariantCount per kind; the offset within a block becomes
    // the grain. Slot -1 skips transition blending, and the second kind passed is then unused.
    if (id >= TileSet::FirstLandId && id < TileSet::FirstLandId + TileSet::KindCount * TileSet::VariantCount) {
        const int index = id - TileSet::FirstLandId;
        return diamond(LandKind(index / TileSet::VariantCount), LandKind::Grass, -1, index % TileSet::VariantCount);
    }
    const int index = id - TileSet::FirstTransitionId;
    // Ids outside both ranges, including those below FirstTransitionId, give a null Image16.
    if (index < 0 || index >= int(TileSet::pairs().size()) * TileSet::SlotCount)
        return {};
    const TileSet::Pair pair = TileSet::pairs()[index / TileSet::SlotCount];
    return diamond(pair.from, pair.to, index % TileSet::SlotCount, 0);
}

Image16 LandArt::texmap(LandKind kind) const
{
    // Every pixel is sampled at its centre and comes out opaque; grain 0 matches the first land
    // variant's specks.
    const int size = TileSet::largeTexmap(kind) ? 128 : 64;
    Image16 image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QColor c = colour(kind, (x + 0.5) / size, (y + 0.5) / size, 0);
            image.setPixel(x, y, Image16::colour(c.red(), c.green(), c.blue()));
        }
    }
    return image;
}
