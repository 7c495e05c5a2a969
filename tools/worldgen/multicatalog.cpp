/*
 * Builds the catalogue of multis out of static tile ids. Small generator functions emit parts at
 * cell offsets around an origin, and the constructor pairs each list with a number, a name and a
 * listing flag. Parts default to flags 1, which marks structural pieces; doors, furniture and
 * fittings pass 0 or other flags explicitly. find() scans the list by number and returns a pointer
 * into it, which stays usable only while the catalogue and its list are unchanged.
 */
#include "multicatalog.h"

#include "statictiles.h"


namespace {

using Part = MultiWriter::Part;
using S = StaticTiles;

// The id is cast to quint16 and the offsets to qint16. Every caller here keeps offsets within a
// few cells of the origin.
void add(QList<Part> &parts, int id, int x, int y, int z, qint32 flags = 1)
{
    parts.append({quint16(id), qint16(x), qint16(y), qint16(z), flags});
}

// stone picks stone tiles over wood; floors counts storeys, each 20 units high; roof picks a
// pitched roof over a flat battlemented top; furniture adds ground-floor fittings.
struct HouseStyle {
    bool stone;
    int floors;
    bool roof;
    bool furniture;
};

// A rectangular house of w x d cells centred on the origin, door in the south
// wall, walls on the north and west edges of their cells.
QList<Part> house(int w, int d, const HouseStyle &style)
{
    QList<Part> parts;
    // Integer division centres the floor: for w = 5, x0 = -2 and x1 = 3, so floor columns run from
    // -2 to 2. For w = 7, they run from -3 to 3.
    const int x0 = -w / 2;
    const int y0 = -d / 2;
    const int x1 = x0 + w; // the east wall stands on the west edge of column x1
    const int y1 = y0 + d; // the south wall on the north edge of row y1
    const int wallX = style.stone ? S::StoneWallX : S::WoodWallX;
    const int wallY = style.stone ? S::StoneWallY : S::WoodWallY;
    const int windowX = style.stone ? S::StoneWindowX : S::WoodWindowX;
    const int windowY = style.stone ? S::StoneWindowY : S::WoodWindowY;
    const int corner = style.stone ? S::StoneWallCorner : S::WoodWallCorner;
    const int floorId = style.stone ? S::StoneFloor : S::WoodFloor;
    // This is the middle column, where the door goes. For w = 5 it is -2 + 2 = 0.
    const int doorX = x0 + w / 2;

    for (int level = 0; level < style.floors; ++level) {
        // Floor, walls and corner post are repeated on every storey, each storey raised by 20.
        const int z = level * 20;
        for (int x = x0; x < x1; ++x) {
            for (int y = y0; y < y1; ++y)
                add(parts, floorId, x, y, z);
        }
        // The corner piece fills the north-west cell, so the north wall starts one column east and
        // the west wall one row south.
        add(parts, corner, x0, y0, z);
        for (int x = x0 + 1; x < x1; ++x) {
            // Windows go at even offsets from the corner but never in the last column. For w = 5,
            // x runs from -1 to 2, and only x = 0 gets a window, because x = 2 is x1 - 1.
            const bool window = (x - x0) % 2 == 0 && x < x1 - 1;
            add(parts, window ? windowX : wallX, x, y0, z);
        }
        for (int y = y0 + 1; y < y1; ++y) {
            const bool window = (y - y0) % 2 == 0 && y < y1 - 1;
            add(parts, window ? windowY : wallY, x0, y, z);
        }
        // The south wall stands in row y1, just outside the floor rows, with windows at odd
        // offsets. For w = 5 that puts windows at x = -1 and 1 and the door at x = 0 on the ground
        // storey only. Upper storeys get a wall there, because the offset is 2.
        for (int x = x0; x < x1; ++x) {
            if (level == 0 && x == doorX) {
                add(parts, S::StoneDoorwayX, x, y1, z);
                // The door shares its cell with the doorway but has flags 0, so it is not one of
                // the structural parts.
                add(parts, style.stone ? S::DoorIronX : S::DoorWoodX, x, y1, z, 0);
            } else {
                add(parts, (x - x0) % 2 == 1 ? windowX : wallX, x, y1, z);
            }
        }
        // The east wall stands in column x1, outside the floor columns, with windows at odd row
        // offsets.
        for (int y = y0; y < y1; ++y)
            add(parts, (y - y0) % 2 == 1 ? windowY : wallY, x1, y, z);
        // The post fills cell (x1, y1), where the south and east walls meet.
        add(parts, S::StonePost, x1, y1, z);
    }
    // This is the height above the last storey. Two floors give 40.
    const int top = style.floors * 20;
    if (style.roof) {
        // Slopes rise from the north and south walls to a ridge along x.
        const int mid = y0 + d / 2;
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                if (y < mid)
                    add(parts, S::RoofN, x, y, top + (y - y0) * 6);
                else if (y == mid)
                    add(parts, S::RoofRidgeX, x, y, top + (y - y0) * 6);
                else
                    add(parts, S::RoofS, x, y, top + (y1 - y) * 6);
            }
        }
    } else {
        // A flat top has battlements along the north and south wall rows, including the east
        // column, and a stone floor over the interior cells.
        for (int x = x0; x <= x1; ++x) {
            add(parts, S::Battlement, x, y0, top);
            add(parts, S::Battlement, x, y1, top);
        }
        for (int x = x0; x < x1; ++x) {
            for (int y = y0; y < y1; ++y)
                add(parts, S::StoneFloor, x, y, top);
        }
        add(parts, S::Banner, x0 + 1, y0 + 1, top, 0);
    }
    // Fittings stand on the ground storey near the north-west corner with non-structural flags.
    // PaletteGen's multiTile() leaves them out.
    if (style.furniture) {
        add(parts, S::Table, x0 + 1, y0 + 1, 0, 0);
        add(parts, S::Chair, x0 + 2, y0 + 1, 0, 0);
        add(parts, S::Barrel, x1 - 1, y0 + 1, 0, 0);
        add(parts, S::WallTorch, x0, y0 + 2, 0, 0);
    }
    return parts;
}

// For length 5, half = 2. The deck runs three cells wide over x = -2..2, with the bow at x = 3 and
// the stern at x = -3, so the hull spans 7 cells. The side pieces sit in rows 1 and -2.
QList<Part> boat(int length)
{
    QList<Part> parts;
    const int half = length / 2;
    for (int x = -half; x <= half; ++x) {
        for (int y = -1; y <= 1; ++y)
            add(parts, S::HullDeck, x, y, 0);
        add(parts, S::HullSideX, x, 1, 0);
        add(parts, S::HullSideX, x, -2, 0);
    }
    add(parts, S::HullBow, half + 1, 0, 0);
    add(parts, S::HullStern, -half - 1, 0, 0);
    add(parts, S::Mast, 0, 0, 0);
    add(parts, S::Tiller, -half, 0, 0, 0);
    add(parts, S::Crate, half - 1, -1, 0, 0x200);
    return parts;
}

// Three tables in a row with roof pieces 20 units above them. The crate, barrel and sign carry
// flags 0.
QList<Part> stall()
{
    QList<Part> parts;
    for (int x = -1; x <= 1; ++x) {
        add(parts, S::Table, x, 0, 0);
        add(parts, S::RoofS, x, 0, 20);
    }
    add(parts, S::Crate, -1, 1, 0, 0);
    add(parts, S::Barrel, 1, 1, 0, 0);
    add(parts, S::HangingSign, 0, 0, 0, 0);
    return parts;
}

// A 5 x 5 stone floor with the well at the centre, lamp posts on two opposite corners, and a sign
// and flowers with flags 0 on the other two.
QList<Part> plaza()
{
    QList<Part> parts;
    for (int x = -2; x <= 2; ++x) {
        for (int y = -2; y <= 2; ++y)
            add(parts, S::StoneFloor, x, y, 0);
    }
    add(parts, S::Well, 0, 0, 0);
    add(parts, S::LampPost, -2, -2, 0);
    add(parts, S::LampPost, 2, 2, 0);
    add(parts, S::SignPost, 2, -2, 0, 0);
    add(parts, S::Flowers, -2, 2, 0, 0);
    return parts;
}

// Scattered wall fragments and rocks around the origin.
QList<Part> ruin()
{
    QList<Part> parts;
    add(parts, S::StoneWallCorner, -2, -2, 0);
    add(parts, S::StoneWallX, -1, -2, 0);
    add(parts, S::StoneWindowY, -2, -1, 0);
    add(parts, S::StonePost, 2, 2, 0);
    add(parts, S::Boulders, 1, -1, 0);
    add(parts, S::SmallRock, 0, 1, 0);
    add(parts, S::Fern, -1, 0, 0, 0);
    return parts;
}

} // namespace

// The numbers are not contiguous: 6 and 7 have no entry, so find() returns nullptr for them. The
// Tower is four storeys with a flat top, and the Keep is a 9 x 9, three-storey flat-topped house.
MultiCatalog::MultiCatalog()
{
    m_multis = {
        {0, QStringLiteral("Small stone house"), true, house(5, 5, {true, 1, true, true})},
        {1, QStringLiteral("Small wooden house"), true, house(5, 5, {false, 1, true, true})},
        {2, QStringLiteral("Stone cottage"), true, house(7, 5, {true, 1, true, true})},
        {3, QStringLiteral("Wooden cottage"), true, house(7, 7, {false, 1, true, false})},
        {4, QStringLiteral("Two-storey house"), true, house(7, 7, {true, 2, true, true})},
        {5, QStringLiteral("Tower"), true, house(5, 5, {true, 4, false, false})},
        {8, QStringLiteral("Small boat"), true, boat(5)},
        {9, QStringLiteral("Large boat"), true, boat(9)},
        {10, QStringLiteral("Market stall"), true, stall()},
        {11, QStringLiteral("Well plaza"), true, plaza()},
        {12, QStringLiteral("Ruin"), false, ruin()},
        {13, QStringLiteral("Keep"), true, house(9, 9, {true, 3, false, true})},
    };
}

// A linear scan that returns the first multi with that number, or nullptr when there is none.
const MultiCatalog::Multi *MultiCatalog::find(int number) const
{
    for (const Multi &m : m_multis) {
        if (m.number == number)
            return &m;
    }
    return nullptr;
}
