/*
 * Paints the art of each static tile with an IsoPainter. draw() switches on the tile id, makes a
 * painter sized for that piece, calls shared helpers for trees, walls, doors, roofs, fences,
 * floors and rocks, and returns the result of finish(). Helpers place shapes through cell
 * coordinates, mostly between -0.5 and 0.5, with heights in z units, and the order of calls
 * decides what is drawn over what. Noise seeds are fixed constants, so rock outlines, flower spots
 * and reeds come out the same on every run. Ids without a case return a default-constructed
 * Image16.
 */
#include "staticart.h"

#include "isopainter.h"
#include "noise.h"
#include "statictiles.h"

#include <cmath>

namespace {

// Colours shared by the helpers and by draw(). Several pieces, such as flowers, the banner and the
// barrel, are drawn in neutral greys.
const QColor leaf(58, 120, 44);
const QColor darkLeaf(34, 86, 40);
const QColor bark(105, 72, 40);
const QColor stone(150, 146, 136);
const QColor wood(150, 104, 60);
const QColor plaster(206, 196, 170);
const QColor roofTiles(160, 64, 44);
const QColor iron(92, 96, 104);
const QColor grey(160, 160, 160);

// Shared by walls, stone courses and the timber frame. The stone post stands 4 units higher.
constexpr double wallHeight = 80.0;

// Six blobs at fixed offsets scaled by spread; their heights are scaled too, so spread 1.2 lifts
// the top blob to z + 21.6. Light and dark speckles are then scattered over a 200 x 200 area with
// seeds seed and seed + 1.
void canopy(IsoPainter &p, const QColor &colour, double z, double spread, quint32 seed)
{
    static const double offsets[6][3] = {{-0.28, 0.05, 0}, {0.25, -0.1, 4}, {0.0, 0.3, -4},
                                         {-0.1, -0.3, 10}, {0.2, 0.25, 8}, {0.0, 0.0, 18}};
    for (int i = 0; i < 6; ++i)
        p.blob(offsets[i][0] * spread, offsets[i][1] * spread, z + offsets[i][2] * spread, 13, 11, colour);
    p.speckle(QRectF(0, 0, 200, 200), 160, colour.lighter(140), seed, 1.2);
    p.speckle(QRectF(0, 0, 200, 200), 160, colour.darker(170), seed + 1, 1.2);
}

void pine(IsoPainter &p, const QColor &needles, bool snow)
{
    // A trunk up to 20, then four overlapping cones starting at 14, 30, 46 and 62, each 30 tall,
    // with radii 22, 17.5, 13 and 8.5. Snow caps cover the top 12 units of each cone at 0.42 of
    // its radius.
    p.cylinder(0, 0, 0, 20, 3, bark);
    for (int i = 0; i < 4; ++i) {
        const double z0 = 14 + i * 16;
        const double radius = 22 - i * 4.5;
        p.cone(0, 0, z0, z0 + 30, radius, needles);
        if (snow)
            p.cone(0, 0, z0 + 18, z0 + 30, radius * 0.42, QColor(236, 242, 250));
    }
}

// A wall piece along the north edge of the cell (x) or its west edge (y),
// optionally with an opening from z0 to z1 in its middle third.
void wall(IsoPainter &p, bool alongX, const QColor &colour, double gapZ0 = -1, double gapZ1 = -1)
{
    // The slab is 0.14 thick, from -0.5 to -0.36, on the north edge (alongX) or the west edge.
    auto piece = [&](double a0, double a1, double z0, double z1) {
        if (alongX)
            p.box(a0, -0.5, a1, -0.36, z0, z1, colour);
        else
            p.box(-0.5, a0, -0.36, a1, z0, z1, colour);
    };
    // The default -1 means a solid wall.
    if (gapZ0 < 0) {
        piece(-0.5, 0.5, 0, wallHeight);
    } else {
        // With a gap, the middle third from -0.17 to 0.17 is built only below gapZ0 and above
        // gapZ1. Windows pass 30 and 58. Doorways pass 0 and 64, so the lower middle piece has no
        // height.
        piece(-0.5, -0.17, 0, wallHeight);
        piece(-0.17, 0.17, 0, gapZ0);
        piece(-0.17, 0.17, gapZ1, wallHeight);
        piece(0.17, 0.5, 0, wallHeight);
    }
}

void stoneCourses(IsoPainter &p, bool alongX)
{
    // Seven mortar lines on the wall face, every 10 units from 10 to 70.
    for (int row = 1; row < 8; ++row) {
        const double z = row * 10.0;
        if (alongX)
            p.line(p.at(-0.5, -0.36, z), p.at(0.5, -0.36, z), stone.darker(150), 1.0);
        else
            p.line(p.at(-0.36, -0.5, z), p.at(-0.36, 0.5, z), stone.darker(150), 1.0);
    }
}

void door(IsoPainter &p, bool alongX, const QColor &colour)
{
    // The door slab lies inside the wall line, from -0.5 to -0.42. It is 64 tall, matching the
    // doorway's opening from 0 to 64.
    if (alongX)
        p.box(-0.35, -0.5, 0.35, -0.42, 0, 64, colour);
    else
        p.box(-0.5, -0.35, -0.42, 0.35, 0, 64, colour);
    // Five plank lines, 0.12 apart, from -0.24 to 0.24.
    for (int i = -2; i <= 2; ++i) {
        const double a = i * 0.12;
        if (alongX)
            p.line(p.at(a, -0.42, 2), p.at(a, -0.42, 62), colour.darker(160), 1.0);
        else
            p.line(p.at(-0.42, a, 2), p.at(-0.42, a, 62), colour.darker(160), 1.0);
    }
    const QPointF knob = alongX ? p.at(0.22, -0.42, 32) : p.at(-0.42, 0.22, 32);
    p.painter().setBrush(QColor(220, 190, 60));
    p.painter().drawEllipse(knob, 2, 2);
}

// facing is 0 north, 1 east, 2 south, 3 west. draw() computes it as id - RoofN, so RoofN, RoofE,
// RoofS and RoofW must be consecutive ids in that order.
void roof(IsoPainter &p, int facing)
{
    const double h = 24;
    QList<QPointF> quad;
    switch (facing) {
    case 0: // north: low edge north, rising south
        // Each quad lists the low edge (z 0) first and the high edge (z 24) last. The tile lines
        // below rely on this, running from point 0 towards point 3 and from point 1 towards point
        // 2.
        quad = {p.at(-0.5, -0.5, 0), p.at(0.5, -0.5, 0), p.at(0.5, 0.5, h), p.at(-0.5, 0.5, h)};
        break;
    case 1: // east
        quad = {p.at(0.5, -0.5, 0), p.at(0.5, 0.5, 0), p.at(-0.5, 0.5, h), p.at(-0.5, -0.5, h)};
        break;
    case 2: // south
        quad = {p.at(-0.5, 0.5, 0), p.at(0.5, 0.5, 0), p.at(0.5, -0.5, h), p.at(-0.5, -0.5, h)};
        break;
    default: // west
        quad = {p.at(-0.5, -0.5, 0), p.at(-0.5, 0.5, 0), p.at(0.5, 0.5, h), p.at(0.5, -0.5, h)};
        break;
    }
    // North and west use lighter(), east and south use darker(). In Qt, lighter(90) darkens
    // slightly and darker(100) leaves the colour unchanged, so the south face keeps the plain roof
    // colour.
    static const int shade[4] = {90, 150, 100, 115};
    p.polygon(quad, facing == 0 || facing == 3 ? roofTiles.lighter(shade[facing]) : roofTiles.darker(shade[facing]));
    // Lines at t = 1/6 up to 5/6 split the slope into six rows of tiles.
    for (int i = 1; i < 6; ++i) {
        const double t = i / 6.0;
        const QPointF a = quad[0] + (quad[3] - quad[0]) * t;
        const QPointF b = quad[1] + (quad[2] - quad[1]) * t;
        p.line(a, b, roofTiles.darker(190), 1.0);
    }
}

void ridge(IsoPainter &p, bool alongX)
{
    // Two slopes rise from opposite edges to a centre line at height 24, with a dark line marking
    // the ridge.
    const double h = 24;
    if (alongX) {
        p.polygon({p.at(-0.5, -0.5, 0), p.at(0.5, -0.5, 0), p.at(0.5, 0, h), p.at(-0.5, 0, h)}, roofTiles.lighter(110));
        p.polygon({p.at(-0.5, 0.5, 0), p.at(0.5, 0.5, 0), p.at(0.5, 0, h), p.at(-0.5, 0, h)}, roofTiles);
        p.line(p.at(-0.5, 0, h), p.at(0.5, 0, h), roofTiles.darker(200), 2.0);
    } else {
        p.polygon({p.at(-0.5, -0.5, 0), p.at(-0.5, 0.5, 0), p.at(0, 0.5, h), p.at(0, -0.5, h)}, roofTiles.lighter(120));
        p.polygon({p.at(0.5, -0.5, 0), p.at(0.5, 0.5, 0), p.at(0, 0.5, h), p.at(0, -0.5, h)}, roofTiles.darker(150));
        p.line(p.at(0, -0.5, h), p.at(0, 0.5, h), roofTiles.darker(200), 2.0);
    }
}

void fence(IsoPainter &p, bool alongX)
{
    // Posts are 0.1 square and 30 tall, at -0.45 and 0.45. The rails at 10 and 22 are drawn
    // between the two posts.
    auto post = [&](double a) {
        if (alongX)
            p.box(a - 0.05, -0.05, a + 0.05, 0.05, 0, 30, wood.darker(115));
        else
            p.box(-0.05, a - 0.05, 0.05, a + 0.05, 0, 30, wood.darker(115));
    };
    post(-0.45);
    for (double z : {10.0, 22.0}) {
        if (alongX)
            p.box(-0.5, -0.02, 0.5, 0.02, z, z + 3, wood);
        else
            p.box(-0.02, -0.5, 0.02, 0.5, z, z + 3, wood);
    }
    post(0.45);
}

// Pattern 0 draws planks with lines along one axis only. Pattern 1 adds cross lines for a 4 x 4
// grid of slabs. Pattern 2 also darkens alternate squares.
void floorTile(IsoPainter &p, const QColor &colour, int pattern)
{
    p.flat(-0.5, -0.5, 0.5, 0.5, 0, colour);
    for (int i = 1; i < 4; ++i) {
        // t takes the values -0.25, 0 and 0.25.
        const double t = -0.5 + i * 0.25;
        p.line(p.at(t, -0.5, 0), p.at(t, 0.5, 0), colour.darker(140), 1.0);
        if (pattern > 0)
            p.line(p.at(-0.5, t, 0), p.at(0.5, t, 0), colour.darker(140), 1.0);
    }
    if (pattern == 2) {
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                // Cells where i + j is odd are darkened, which is 8 of the 16 squares.
                if ((i + j) % 2)
                    p.flat(-0.5 + i * 0.25, -0.5 + j * 0.25, -0.25 + i * 0.25, -0.25 + j * 0.25, 0, grey.darker(130));
            }
        }
    }
}

void rock(IsoPainter &p, double x, double y, double size, quint32 seed)
{
    // The centre is lifted by half the size, so the outline sits on the ground.
    const QPointF c = p.at(x, y, size * 0.5);
    QList<QPointF> outline;
    const Noise noise(seed);
    for (int i = 0; i < 9; ++i) {
        const double a = i * 2 * M_PI / 9;
        // Nine points with radius from 0.75 to 1.1 of the size, vertical offsets squashed to 0.7.
        // For size 6 the radius ranges from 4.5 to 6.6.
        const double r = size * (0.75 + 0.35 * noise.random(i, 0));
        outline.append(c + QPointF(std::cos(a) * r, std::sin(a) * r * 0.7));
    }
    p.polygon(outline, stone.darker(125));
    p.blob(x, y, size * 0.6, size * 0.8, size * 0.55, stone);
    // The speckle count grows with the size: size 6 gives 18 dots and size 16 gives 48.
    p.speckle(QRectF(c.x() - size, c.y() - size, 2 * size, 2 * size), int(size * 3), stone.darker(170), seed, 0.8);
}

} // namespace

Image16 StaticArt::draw(int id)
{
    switch (id) {
    case StaticTiles::OakTree: {
        IsoPainter p(64, 112);
        p.cylinder(0, 0, 0, 40, 4, bark);
        // A single branch line from the trunk at height 30 up to 50.
        p.line(p.at(0, 0, 30), p.at(-0.3, 0.1, 50), bark, 2.0);
        canopy(p, leaf, 58, 1.2, 11);
        return p.finish();
    }
    case StaticTiles::PineTree: {
        IsoPainter p(52, 120);
        pine(p, darkLeaf, false);
        return p.finish();
    }
    case StaticTiles::SnowPine: {
        IsoPainter p(52, 120);
        pine(p, darkLeaf.darker(110), true);
        return p.finish();
    }
    case StaticTiles::BirchTree: {
        IsoPainter p(56, 112);
        p.cylinder(0, 0, 0, 52, 3, QColor(226, 222, 210));
        for (int i = 0; i < 5; ++i)
            p.line(p.at(0, 0, 6 + i * 9) + QPointF(-3, 0), p.at(0, 0, 6 + i * 9) + QPointF(1, 0), QColor(40, 40, 40), 1.5);
        canopy(p, QColor(112, 164, 60), 64, 0.9, 21);
        return p.finish();
    }
    case StaticTiles::DeadTree: {
        IsoPainter p(56, 100);
        const QColor dead(96, 84, 70);
        p.cylinder(0, 0, 0, 50, 3.5, dead);
        p.line(p.at(0, 0, 40), p.at(-0.4, 0.1, 62), dead, 3.0);
        p.line(p.at(0, 0, 46), p.at(0.35, -0.1, 70), dead, 2.5);
        p.line(p.at(-0.2, 0.05, 52), p.at(-0.1, 0.25, 66), dead, 2.0);
        p.line(p.at(0, 0, 50), p.at(0.05, 0, 74), dead, 2.0);
        return p.finish();
    }
    case StaticTiles::PalmTree: {
        IsoPainter p(72, 112);
        // The trunk is eight stacked blobs, each shifted 0.02 in x and -0.02 in y so it leans.
        // Their width shrinks from 4 to 2.6.
        for (int i = 0; i < 8; ++i)
            p.blob(0.02 * i, -0.02 * i, i * 8, 4 - i * 0.2, 3, QColor(140, 110, 70));
        const QPointF top = p.at(0.16, -0.16, 66);
        for (int i = 0; i < 7; ++i) {
            // Seven fronds spaced 2π/7 apart, starting at 0.3. Each frond is two segments whose
            // joint is raised 6 above the midpoint, so the frond arches and droops. End points lie
            // on a 28 by 12 ellipse shifted 10 down.
            const double a = i * 2 * M_PI / 7 + 0.3;
            const QPointF end = top + QPointF(std::cos(a) * 28, std::sin(a) * 12 + 10);
            p.line(top, (top + end) / 2 - QPointF(0, 6), QColor(60, 130, 50), 4.0);
            p.line((top + end) / 2 - QPointF(0, 6), end, QColor(50, 115, 45), 3.0);
        }
        return p.finish();
    }
    case StaticTiles::Bush: {
        IsoPainter p(44, 60);
        p.blob(-0.15, 0.05, 8, 11, 8, leaf.darker(110));
        p.blob(0.18, -0.05, 9, 10, 8, leaf);
        p.blob(0, 0.1, 15, 10, 8, leaf.lighter(110));
        p.speckle(QRectF(0, 0, 44, 60), 60, darkLeaf, 31, 1.0);
        return p.finish();
    }
    case StaticTiles::FlowerBush: {
        IsoPainter p(44, 60);
        p.blob(-0.15, 0.05, 8, 11, 8, leaf.darker(110));
        p.blob(0.18, -0.05, 9, 10, 8, leaf);
        p.blob(0, 0.1, 15, 10, 8, leaf.lighter(110));
        // The same shape as Bush, with pale speckles in place of dark leaves.
        p.speckle(QRectF(0, 0, 44, 60), 50, QColor(230, 230, 230), 41, 1.5);
        return p.finish();
    }
    case StaticTiles::Fern: {
        IsoPainter p(44, 50);
        const QPointF base = p.at(0, 0, 0);
        for (int i = 0; i < 7; ++i) {
            // Angles run from π to 2π in steps of π/6, giving seven fronds. Their sine is never
            // positive, so the fronds fan upward on screen.
            const double a = M_PI + i * M_PI / 6;
            p.line(base, base + QPointF(std::cos(a) * 16, std::sin(a) * 14 - 2), QColor(70, 140, 60), 2.0);
        }
        return p.finish();
    }
    case StaticTiles::Flowers: {
        IsoPainter p(44, 44);
        const Noise noise(51);
        // Nine flowers at positions from Noise(51), scaled into -0.4..0.4, each a stalk 8 tall
        // with a light blob on top.
        for (int i = 0; i < 9; ++i) {
            const double x = noise.random(i, 0) - 0.5;
            const double y = noise.random(i, 1) - 0.5;
            p.line(p.at(x * 0.8, y * 0.8, 0), p.at(x * 0.8, y * 0.8, 8), QColor(60, 130, 50), 1.0);
            p.blob(x * 0.8, y * 0.8, 9, 2.2, 2.2, QColor(200, 200, 200));
        }
        return p.finish();
    }
    case StaticTiles::Reeds: {
        IsoPainter p(44, 64);
        const Noise noise(61);
        for (int i = 0; i < 14; ++i) {
            const double x = (noise.random(i, 0) - 0.5) * 0.8;
            const double y = (noise.random(i, 1) - 0.5) * 0.8;
            // Heights run from 18 to 40. Every third reed gets a brown head on its top 6 units.
            const double h = 18 + noise.random(i, 2) * 22;
            p.line(p.at(x, y, 0), p.at(x + 0.05, y, h), QColor(110, 140, 60), 1.5);
            if (i % 3 == 0)
                p.line(p.at(x + 0.05, y, h - 6), p.at(x + 0.05, y, h), QColor(100, 70, 40), 3.0);
        }
        return p.finish();
    }
    case StaticTiles::LilyPad: {
        IsoPainter p(44, 44);
        p.blob(-0.15, 0.1, 1, 8, 4, QColor(60, 130, 60));
        p.blob(0.2, -0.1, 1, 6, 3, QColor(70, 140, 60));
        p.blob(0.2, -0.1, 3, 2, 2, QColor(240, 200, 220));
        return p.finish();
    }
    case StaticTiles::SmallRock: {
        IsoPainter p(44, 44);
        // Each rock piece uses its own seed, 71 to 75, so no two outlines match.
        rock(p, 0, 0, 6, 71);
        return p.finish();
    }
    case StaticTiles::LargeRock: {
        IsoPainter p(60, 72);
        rock(p, 0, 0, 16, 72);
        return p.finish();
    }
    case StaticTiles::Boulders: {
        IsoPainter p(64, 80);
        rock(p, -0.2, -0.2, 13, 73);
        rock(p, 0.25, -0.05, 11, 74);
        rock(p, 0, 0.25, 14, 75);
        return p.finish();
    }
    case StaticTiles::Stump: {
        IsoPainter p(44, 50);
        p.cylinder(0, 0, 0, 10, 7, bark);
        p.painter().setBrush(QColor(200, 170, 120));
        p.painter().drawEllipse(p.at(0, 0, 10), 6, 3);
        p.painter().setBrush(Qt::NoBrush);
        p.painter().setPen(QColor(150, 110, 70));
        p.painter().drawEllipse(p.at(0, 0, 10), 3, 1.5);
        return p.finish();
    }
    case StaticTiles::StoneWallX:
    case StaticTiles::StoneWallY: {
        IsoPainter p(44, 124);
        // X pieces stand on the north edge and Y pieces on the west edge.
        const bool x = id == StaticTiles::StoneWallX;
        wall(p, x, stone);
        stoneCourses(p, x);
        return p.finish();
    }
    case StaticTiles::StoneWallCorner: {
        IsoPainter p(44, 124);
        // The corner draws both walls, but stone courses only on the north face.
        wall(p, false, stone);
        wall(p, true, stone);
        stoneCourses(p, true);
        return p.finish();
    }
    case StaticTiles::StoneWindowX:
    case StaticTiles::StoneWindowY: {
        IsoPainter p(44, 124);
        wall(p, id == StaticTiles::StoneWindowX, stone, 30, 58);
        return p.finish();
    }
    case StaticTiles::StoneDoorwayX:
    case StaticTiles::StoneDoorwayY: {
        IsoPainter p(44, 124);
        // The opening runs from 0 to 64, the same height as the door slabs.
        wall(p, id == StaticTiles::StoneDoorwayX, stone, 0, 64);
        return p.finish();
    }
    case StaticTiles::StonePost: {
        IsoPainter p(44, 124);
        // The post fills the north-west corner from -0.5 to -0.3 and stands 4 above the walls.
        p.box(-0.5, -0.5, -0.3, -0.3, 0, wallHeight + 4, stone.lighter(105));
        return p.finish();
    }
    case StaticTiles::WoodWallX:
    case StaticTiles::WoodWallY:
    case StaticTiles::WoodWallCorner: {
        IsoPainter p(44, 124);
        // Only WoodWallCorner draws both plaster walls. WoodWallX draws only the north wall and
        // WoodWallY only the west wall.
        if (id != StaticTiles::WoodWallX)
            wall(p, false, plaster);
        if (id != StaticTiles::WoodWallY)
            wall(p, true, plaster);
        // Timber frame.
        const bool x = id != StaticTiles::WoodWallY;
        for (double a : {-0.45, 0.0, 0.45}) {
            if (x)
                p.line(p.at(a, -0.36, 0), p.at(a, -0.36, wallHeight), wood.darker(130), 3.0);
            else
                p.line(p.at(-0.36, a, 0), p.at(-0.36, a, wallHeight), wood.darker(110), 3.0);
        }
        return p.finish();
    }
    case StaticTiles::WoodWindowX:
    case StaticTiles::WoodWindowY: {
        IsoPainter p(44, 124);
        const bool x = id == StaticTiles::WoodWindowX;
        // A gap from 32 to 56, framed by lines at both heights.
        wall(p, x, plaster, 32, 56);
        const QColor frame = wood.darker(130);
        if (x) {
            p.line(p.at(-0.17, -0.36, 32), p.at(0.17, -0.36, 32), frame, 2.0);
            p.line(p.at(-0.17, -0.36, 56), p.at(0.17, -0.36, 56), frame, 2.0);
        } else {
            p.line(p.at(-0.36, -0.17, 32), p.at(-0.36, 0.17, 32), frame, 2.0);
            p.line(p.at(-0.36, -0.17, 56), p.at(-0.36, 0.17, 56), frame, 2.0);
        }
        return p.finish();
    }
    case StaticTiles::WoodFloor: {
        IsoPainter p(44, 44);
        floorTile(p, wood, 0);
        return p.finish();
    }
    case StaticTiles::StoneFloor: {
        IsoPainter p(44, 44);
        floorTile(p, stone, 1);
        return p.finish();
    }
    case StaticTiles::TileFloor: {
        IsoPainter p(44, 44);
        floorTile(p, QColor(220, 220, 220), 2);
        return p.finish();
    }
    case StaticTiles::RoofN:
    case StaticTiles::RoofE:
    case StaticTiles::RoofS:
    case StaticTiles::RoofW: {
        IsoPainter p(44, 70);
        roof(p, id - StaticTiles::RoofN);
        return p.finish();
    }
    case StaticTiles::RoofRidgeX:
    case StaticTiles::RoofRidgeY: {
        IsoPainter p(44, 70);
        ridge(p, id == StaticTiles::RoofRidgeX);
        return p.finish();
    }
    case StaticTiles::RoofPeak: {
        IsoPainter p(44, 80);
        const QPointF apex = p.at(0, 0, 36);
        // Only the south and east faces of the peak are drawn.
        p.polygon({p.at(-0.5, 0.5, 0), p.at(0.5, 0.5, 0), apex}, roofTiles);
        p.polygon({p.at(0.5, -0.5, 0), p.at(0.5, 0.5, 0), apex}, roofTiles.darker(150));
        return p.finish();
    }
    case StaticTiles::FenceX:
    case StaticTiles::FenceY: {
        IsoPainter p(44, 80);
        fence(p, id == StaticTiles::FenceX);
        return p.finish();
    }
    case StaticTiles::FenceCorner: {
        IsoPainter p(44, 80);
        // A post 34 tall capped by a cone up to 40.
        p.box(-0.07, -0.07, 0.07, 0.07, 0, 34, wood.darker(115));
        p.cone(0, 0, 34, 40, 3, wood.darker(115));
        return p.finish();
    }
    case StaticTiles::FenceGateX: {
        IsoPainter p(44, 80);
        // Posts at both ends, rails at 8 and 24, and a diagonal brace from height 8 up to 27.
        p.box(-0.5, -0.06, -0.4, 0.06, 0, 34, wood.darker(120));
        p.box(0.4, -0.06, 0.5, 0.06, 0, 34, wood.darker(120));
        for (double z : {8.0, 24.0})
            p.box(-0.4, -0.02, 0.4, 0.02, z, z + 3, wood.lighter(110));
        p.line(p.at(-0.4, 0, 8), p.at(0.4, 0, 27), wood.lighter(110), 2.0);
        return p.finish();
    }
    case StaticTiles::DoorWoodX:
    case StaticTiles::DoorWoodY: {
        IsoPainter p(44, 110);
        door(p, id == StaticTiles::DoorWoodX, wood);
        return p.finish();
    }
    case StaticTiles::DoorIronX:
    case StaticTiles::DoorIronY: {
        IsoPainter p(44, 110);
        door(p, id == StaticTiles::DoorIronX, grey.darker(115));
        return p.finish();
    }
    case StaticTiles::LampPost: {
        IsoPainter p(44, 96);
        // A base, a pole up to 44, a light box from 44 to 56 and a cone cap on top.
        p.cylinder(0, 0, 0, 4, 5, iron);
        p.cylinder(0, 0, 0, 44, 1.8, iron);
        p.box(-0.1, -0.1, 0.1, 0.1, 44, 56, QColor(250, 220, 110));
        p.cone(0, 0, 56, 62, 7, iron);
        return p.finish();
    }
    case StaticTiles::WallTorch: {
        IsoPainter p(44, 80);
        p.line(p.at(-0.4, -0.3, 34), p.at(-0.3, -0.2, 44), iron, 2.5);
        // An orange outer flame with a smaller yellow core, one unit higher.
        p.blob(-0.3, -0.2, 49, 3, 5, QColor(250, 160, 40));
        p.blob(-0.3, -0.2, 50, 1.5, 2.5, QColor(255, 240, 150));
        return p.finish();
    }
    case StaticTiles::Lantern: {
        IsoPainter p(44, 60);
        p.box(-0.08, -0.08, 0.08, 0.08, 0, 10, QColor(250, 210, 100));
        p.cone(0, 0, 10, 15, 5, iron);
        p.line(p.at(0, 0, 15), p.at(0, 0, 18), iron, 1.5);
        return p.finish();
    }
    case StaticTiles::Campfire: {
        IsoPainter p(44, 64);
        for (int i = 0; i < 8; ++i) {
            // Eight stones in a ring of radius 0.3, with two crossed logs and the flame inside.
            const double a = i * M_PI / 4;
            p.blob(std::cos(a) * 0.3, std::sin(a) * 0.3, 1, 3, 2, stone);
        }
        p.line(p.at(-0.2, -0.1, 1), p.at(0.2, 0.1, 3), bark, 3.0);
        p.line(p.at(-0.2, 0.1, 1), p.at(0.2, -0.1, 3), bark, 3.0);
        p.blob(0, 0, 8, 5, 8, QColor(240, 120, 30));
        p.blob(0, 0, 9, 2.5, 5, QColor(255, 230, 120));
        return p.finish();
    }
    case StaticTiles::SignPost: {
        IsoPainter p(44, 90);
        p.box(-0.05, -0.05, 0.05, 0.05, 0, 48, wood.darker(120));
        // A board from -0.4 to 0.35, between heights 30 and 46, fixed to the side of the post,
        // with two dark lines on it.
        p.box(-0.05, -0.4, 0.02, 0.35, 30, 46, wood.lighter(110));
        for (double z : {35.0, 40.0})
            p.line(p.at(0.02, -0.3, z), p.at(0.02, 0.25, z), wood.darker(180), 1.0);
        return p.finish();
    }
    case StaticTiles::HangingSign: {
        IsoPainter p(44, 100);
        // A beam at height 62 to 65 along the north edge, two chains down to 54, and a board from
        // 38 to 54.
        p.box(-0.5, -0.5, 0.3, -0.42, 62, 65, iron);
        p.line(p.at(-0.1, -0.46, 62), p.at(-0.1, -0.46, 54), iron, 1.0);
        p.line(p.at(0.2, -0.46, 62), p.at(0.2, -0.46, 54), iron, 1.0);
        p.box(-0.15, -0.48, 0.25, -0.44, 38, 54, QColor(180, 180, 180));
        return p.finish();
    }
    case StaticTiles::Banner: {
        IsoPainter p(44, 110);
        p.cylinder(-0.3, -0.3, 0, 70, 1.5, wood.darker(120));
        // A pennant with a notch whose point rises to height 44 at the middle of the lower edge.
        p.polygon({p.at(-0.3, -0.28, 68), p.at(0.2, -0.28, 68), p.at(0.2, -0.28, 36), p.at(-0.05, -0.28, 44),
                   p.at(-0.3, -0.28, 36)},
                  QColor(190, 190, 190));
        return p.finish();
    }
    case StaticTiles::HullDeck: {
        IsoPainter p(44, 44);
        floorTile(p, QColor(140, 100, 60), 0);
        return p.finish();
    }
    case StaticTiles::HullSideX: {
        IsoPainter p(44, 80);
        // The side reaches 10 units below the deck to form the hull.
        p.box(-0.5, 0.3, 0.5, 0.5, -10, 16, QColor(110, 74, 44));
        p.line(p.at(-0.5, 0.5, 4), p.at(0.5, 0.5, 4), QColor(70, 46, 26), 1.5);
        return p.finish();
    }
    case StaticTiles::HullBow: {
        IsoPainter p(44, 80);
        // The bow comes to a point at x = 0.5 and y = 0, with a lighter face and a darker side.
        p.polygon({p.at(-0.5, -0.5, 16), p.at(0.5, 0, 20), p.at(-0.5, 0.5, 16), p.at(-0.5, 0.5, -10), p.at(0.5, 0, -6)},
                  QColor(110, 74, 44));
        p.polygon({p.at(-0.5, -0.5, 16), p.at(0.5, 0, 20), p.at(0.5, 0, -6), p.at(-0.5, -0.5, -10)}, QColor(80, 52, 30));
        return p.finish();
    }
    case StaticTiles::HullStern: {
        IsoPainter p(44, 90);
        p.box(-0.5, -0.5, 0.5, 0.5, -10, 24, QColor(110, 74, 44));
        p.box(-0.45, -0.45, -0.35, 0.45, 24, 34, QColor(130, 90, 54));
        return p.finish();
    }
    case StaticTiles::Mast: {
        // The yard and sail span y from -0.9 to 0.9, beyond the cell, so this canvas is wider and
        // taller than the others.
        IsoPainter p(80, 180);
        p.cylinder(0, 0, 0, 140, 2.5, bark.lighter(110));
        p.line(p.at(0, -0.9, 120), p.at(0, 0.9, 120), bark, 3.0);
        p.polygon({p.at(0.05, -0.85, 118), p.at(0.05, 0.85, 118), p.at(0.2, 0.8, 40), p.at(0.2, -0.8, 40)},
                  QColor(236, 230, 212));
        p.line(p.at(0.12, -0.82, 80), p.at(0.12, 0.82, 80), QColor(200, 190, 170), 1.0);
        return p.finish();
    }
    case StaticTiles::Tiller: {
        IsoPainter p(44, 60);
        p.box(-0.05, -0.05, 0.05, 0.05, 0, 14, bark);
        p.line(p.at(0, 0, 14), p.at(0.4, 0, 16), bark.lighter(120), 2.5);
        return p.finish();
    }
    case StaticTiles::Well: {
        IsoPainter p(56, 110);
        // A stone drum 18 tall with dark water on top, two posts up to 50, and a small pitched
        // roof from 48 to 62.
        p.cylinder(0, 0, 0, 18, 16, stone);
        p.painter().setBrush(QColor(30, 50, 80));
        p.painter().drawEllipse(p.at(0, 0, 18), 12, 6);
        p.box(-0.45, -0.05, -0.35, 0.05, 0, 50, wood.darker(120));
        p.box(0.35, -0.05, 0.45, 0.05, 0, 50, wood.darker(120));
        p.polygon({p.at(-0.55, -0.3, 48), p.at(0.55, -0.3, 48), p.at(0.55, 0, 62), p.at(-0.55, 0, 62)}, roofTiles.lighter(110));
        p.polygon({p.at(-0.55, 0.3, 48), p.at(0.55, 0.3, 48), p.at(0.55, 0, 62), p.at(-0.55, 0, 62)}, roofTiles);
        return p.finish();
    }
    case StaticTiles::Barrel: {
        IsoPainter p(44, 60);
        p.cylinder(0, 0, 0, 20, 8, QColor(170, 170, 170));
        // Hoops at heights 4 and 16.
        for (double z : {4.0, 16.0})
            p.line(p.at(0, 0, z) - QPointF(8, 0), p.at(0, 0, z) + QPointF(8, 0), iron, 1.5);
        return p.finish();
    }
    case StaticTiles::Crate: {
        IsoPainter p(44, 60);
        p.box(-0.3, -0.3, 0.3, 0.3, 0, 16, wood.lighter(110));
        p.line(p.at(-0.3, 0.3, 0), p.at(0.3, 0.3, 16), wood.darker(150), 1.5);
        p.line(p.at(0.3, -0.3, 0), p.at(0.3, 0.3, 16), wood.darker(170), 1.5);
        return p.finish();
    }
    case StaticTiles::Table: {
        IsoPainter p(44, 60);
        // Four legs near the corners up to 14, then a top from 14 to 17.
        for (double x : {-0.35, 0.3}) {
            for (double y : {-0.35, 0.3})
                p.box(x, y, x + 0.05, y + 0.05, 0, 14, wood.darker(130));
        }
        p.box(-0.4, -0.4, 0.4, 0.4, 14, 17, wood);
        return p.finish();
    }
    case StaticTiles::Chair: {
        IsoPainter p(44, 70);
        // Legs up to 9, a seat from 9 to 11, and a back along the north edge up to 30.
        for (double x : {-0.2, 0.15}) {
            for (double y : {-0.2, 0.15})
                p.box(x, y, x + 0.05, y + 0.05, 0, 9, wood.darker(130));
        }
        p.box(-0.22, -0.22, 0.22, 0.22, 9, 11, wood);
        p.box(-0.22, -0.22, 0.22, -0.17, 11, 30, wood.darker(110));
        return p.finish();
    }
    case StaticTiles::Anvil: {
        IsoPainter p(44, 50);
        // A base, a narrower waist, the face from 10 to 14, and a horn polygon on the east side.
        p.box(-0.15, -0.1, 0.15, 0.1, 0, 6, iron.darker(120));
        p.box(-0.08, -0.05, 0.08, 0.05, 6, 10, iron);
        p.box(-0.3, -0.12, 0.25, 0.12, 10, 14, iron.lighter(115));
        p.polygon({p.at(0.25, -0.12, 14), p.at(0.45, 0, 13), p.at(0.25, 0.12, 14), p.at(0.25, 0.12, 11)}, iron);
        return p.finish();
    }
    case StaticTiles::Battlement: {
        IsoPainter p(44, 70);
        // A low wall 8 tall along the north edge, with merlons up to 20 at both ends, leaving a
        // gap from -0.15 to 0.15.
        p.box(-0.5, -0.5, 0.5, -0.3, 0, 8, stone);
        p.box(-0.5, -0.5, -0.15, -0.3, 8, 20, stone);
        p.box(0.15, -0.5, 0.5, -0.3, 8, 20, stone);
        return p.finish();
    }
    default:
        return {};
    }
}
