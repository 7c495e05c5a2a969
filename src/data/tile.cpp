/*
 * Builds tiles from ids or from their text form and orders them for drawing. Flags, height and
 * texture number are copied from the tile data for terrain and statics only. lessThan() and
 * insertBefore() share drawsBefore(), and differ only in taking the first tile at z or at sortZ.
 * The id tables back isNoDraw() and isInvisible().
 */
#include "data/tile.h"

#include "data/tiledata.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {

struct IdRange {
    quint16 first;
    quint16 last;
};

// Linear scan; both ends of each range are included.
template <std::size_t N>
bool inRanges(const IdRange (&ranges)[N], quint16 id)
{
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [id](const IdRange &r) { return id >= r.first && id <= r.last; });
}

const IdRange noDrawLand[] = {{2, 2}, {0x80, 0x80}, {0x1AF, 0x1B5}};
const IdRange noDrawStatic[] = {{1, 1}, {0x2198, 0x21A4}, {0x21BC, 0x21BC}};
const IdRange invisibleLand[] = {{0, 0}, {0x33E6, 0x33E6}, {0x39E8, 0x3A08}};
const IdRange invisibleStatic[] = {
    {0, 0},           {0x1C0E, 0x1C11}, {0x2051, 0x2052}, {0x2063, 0x2069}, {0x2408, 0x2408},
    {0x281D, 0x282F}, {0x2F29, 0x2F36}, {0x2F50, 0x2F55}, {0x2FBB, 0x2FBC}, {0x2FD3, 0x2FD3},
    {0x304E, 0x304F}, {0x3064, 0x3065}, {0x3122, 0x3126}, {0x39B0, 0x39B0}, {0x39BD, 0x39C2},
    {0x3A07, 0x3A08}, {0x3A55, 0x3A9B},
};

// Statics drawn in the background (flag bit 0) and flat ones sort below
// others standing at the same altitude.
int bias(const Tile &t)
{
    if (t.kind != TileKind::Static)
        return 0;
    // Example: a foreground static with height 4 gets 2, a flat background one gets 0, and terrain
    // always gets 0.
    return ((t.flags & 1) == 0 ? 1 : 0) + (t.height != 0 ? 1 : 0);
}

}

Tile::Tile(quint16 id, quint16 hue, qint16 z, TileKind kind, const TileData *tileData)
    : kind(kind)
    , id(id)
    , z(z)
    , hue(hue)
    , sortZ(z)
{
    copyTileData(tileData);
}

Tile::Tile(const TileData *tileData, const QString &text)
{
    const QStringList sections = text.split(QLatin1Char(':'));
    // A missing or non-numeric field reads as 0, tag included, although a default Tile has tag 1.
    auto field = [&sections](int i) { return i < sections.size() ? sections.at(i).toInt() : 0; };
    id = quint16(field(0));
    x = field(1);
    y = field(2);
    z = qint16(field(3));
    hue = quint16(field(4));
    tag = qint16(field(5));
    // The kind number is taken as it stands; tile data is copied only when it names terrain or a
    // static.
    kind = TileKind(field(6));
    sortZ = z;
    copyTileData(tileData);
}

void Tile::copyTileData(const TileData *tileData)
{
    if (!tileData || (kind != TileKind::Terrain && kind != TileKind::Static))
        return;
    const TileInfo &info = kind == TileKind::Terrain ? tileData->land(id) : tileData->item(id);
    // Every flag the editor draws or sorts by lies in the low half.
    flags = quint32(info.flags);
    height = info.height;
    texture = info.texture;
}

QString Tile::name(const TileData *tileData) const
{
    if (!tileData || (kind != TileKind::Terrain && kind != TileKind::Static))
        return {};
    return kind == TileKind::Terrain ? tileData->land(id).name : tileData->item(id).name;
}

QString Tile::toText() const
{
    return QStringLiteral("%1:%2:%3:%4:%5:%6:%7")
        .arg(id)
        .arg(x)
        .arg(y)
        .arg(z)
        .arg(hue)
        .arg(tag)
        .arg(qint32(kind));
}

bool Tile::operator==(const Tile &other) const
{
    // Order, sortZ, view and the copied tile data are left out of equality.
    return x == other.x && y == other.y && z == other.z && hue == other.hue
           && kind == other.kind && tag == other.tag && id == other.id;
}

bool Tile::drawsBefore(const Tile &a, int aZ, const Tile &b, int bZ)
{
    const int aBias = bias(a);
    const int bBias = bias(b);
    // Example: terrain and a flat foreground static, both at z 0, compare 0 against 0 + 1, so the
    // terrain is drawn first.
    int d = (aZ + aBias) - (bZ + bBias);
    if (d == 0)
        d = (a.kind == TileKind::Static ? 1 : 0) - (b.kind == TileKind::Static ? 1 : 0);
    if (d == 0)
        d = aBias - bBias;
    if (d != 0)
        return d < 0;
    // Equal in altitude, kind and bias: the lower order is drawn first, and the id settles
    // remaining ties.
    if (a.order != b.order)
        return a.order < b.order;
    return a.id < b.id;
}

bool Tile::lessThan(const Tile &a, const Tile &b)
{
    return drawsBefore(a, a.z, b, b.z);
}

bool Tile::insertBefore(const Tile &newTile, const Tile &existing)
{
    return drawsBefore(newTile, newTile.sortZ, existing, existing.z);
}

bool Tile::isNoDraw() const
{
    // Each kind has its own ranges; other kinds are never no-draw.
    if (kind == TileKind::Terrain)
        return inRanges(noDrawLand, id);
    if (kind == TileKind::Static)
        return inRanges(noDrawStatic, id);
    return false;
}

bool Tile::isInvisible() const
{
    if (kind == TileKind::Terrain)
        return inRanges(invisibleLand, id);
    if (kind == TileKind::Static)
        return inRanges(invisibleStatic, id);
    return false;
}
