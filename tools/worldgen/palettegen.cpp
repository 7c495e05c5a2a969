/*
 * Builds palette.xml through PaletteXmlWriter. terrainSection() emits a group per land kind, one
 * transition group per TileSet pair and two raised ground shapes. staticsSection() then emits
 * nature, building, furnishing, boat and structure groups. Each begin() opens an element that the
 * matching end() closes, so the nesting of the file follows the begin/end pairs here, and every
 * group needs its end() in the right place. write() runs both sections in order and returns what
 * the writer's write() reports.
 */
#include "palettegen.h"

#include "multicatalog.h"
#include "palettexmlwriter.h"
#include "statictiles.h"
#include "tileset.h"

namespace {

using A = PaletteXmlWriter::Attributes;
using S = StaticTiles;

QString num(int v)
{
    return QString::number(v);
}

// Upper-cases the first character, so "grass" becomes "Grass". An empty text stays empty.
QString title(const QString &text)
{
    return text.left(1).toUpper() + text.mid(1);
}

// Attributes come out in the order id, name, then extra. An empty name leaves the name attribute
// out.
void tile(PaletteXmlWriter &xml, int id, const QString &name = QString(), const A &extra = {})
{
    A a{{QStringLiteral("id"), num(id)}};
    if (!name.isEmpty())
        a.append({QStringLiteral("name"), name});
    a.append(extra);
    xml.element(QStringLiteral("tile"), a);
}

void terrainSection(PaletteXmlWriter &xml)
{
    xml.begin(QStringLiteral("terrain"));
    xml.begin(QStringLiteral("group"), {{QStringLiteral("name"), QStringLiteral("Ground")}});
    // Each kind gets a group holding every variant as a named tile, then a random set over the
    // variants, then a list of them.
    for (int k = 0; k < TileSet::KindCount; ++k) {
        const LandKind kind = LandKind(k);
        const QString name = title(TileSet::kindName(kind));
        xml.begin(QStringLiteral("group"), {{QStringLiteral("name"), name}});
        for (int v = 0; v < TileSet::VariantCount; ++v)
            tile(xml, TileSet::landId(kind, v), QStringLiteral("%1 %2").arg(name).arg(v + 1));
        xml.begin(QStringLiteral("random"), {{QStringLiteral("image"), num(TileSet::landId(kind, 0))},
                                             {QStringLiteral("name"), name + QStringLiteral(" (mixed)")}});
        for (int v = 0; v < TileSet::VariantCount; ++v)
            tile(xml, TileSet::landId(kind, v), QString(), {{QStringLiteral("frequency"), num(4 - v)}});
        xml.end();
        // The list uses variant 1 as its image and sets noHeight to false.
        xml.begin(QStringLiteral("list"), {{QStringLiteral("image"), num(TileSet::landId(kind, 1))},
                                           {QStringLiteral("name"), name + QStringLiteral(" (step)")},
                                           {QStringLiteral("noHeight"), QStringLiteral("false")}});
        for (int v = 0; v < TileSet::VariantCount; ++v)
            tile(xml, TileSet::landId(kind, v));
        xml.end();
        // Closes the kind's group. The random set and the list were closed just before.
        xml.end();
    }
    // Closes the "Ground" group.
    xml.end();

    xml.begin(QStringLiteral("group"), {{QStringLiteral("name"), QStringLiteral("Transitions")}});
    const QList<TileSet::Pair> &pairs = TileSet::pairs();
    for (int p = 0; p < pairs.size(); ++p) {
        const QString from = TileSet::kindName(pairs[p].from);
        const QString to = TileSet::kindName(pairs[p].to);
        // The transition's image is the first slot of the pair.
        A a{{QStringLiteral("from"), from}, {QStringLiteral("to"), to},
            {QStringLiteral("image"), num(TileSet::transitionId(p, 0))}};
        // The naming options of transitions, one pair each.
        if (p == 0)
            a.append({QStringLiteral("name"), QStringLiteral("Beach")});
        else if (p == 1)
            a.append({QStringLiteral("shortName"), QStringLiteral("true")});
        else if (p == 2)
            a.append({QStringLiteral("shortName"), QStringLiteral("reverse")});
        xml.begin(QStringLiteral("group"), {{QStringLiteral("name"), title(from) + QStringLiteral(" to ") + to}});
        xml.begin(QStringLiteral("transition"), a);
        // One element per slot, tagged by TileSet::slotTag(), each pointing at that pair's tile
        // for the slot.
        for (int s = 0; s < TileSet::SlotCount; ++s)
            xml.element(TileSet::slotTag(s), {{QStringLiteral("id"), num(TileSet::transitionId(p, s))}});
        // A second straight piece: the plain kind, so north edges come out ragged.
        xml.element(TileSet::slotTag(TileSet::N), {{QStringLiteral("id"), num(TileSet::landId(pairs[p].from, 0))}});
        // The custom set sits inside the transition and holds the four small corners, followed by
        // a random set over the same four.
        xml.begin(QStringLiteral("transition-Custom"), {{QStringLiteral("name"), QStringLiteral("Small corners")}});
        for (int s : {TileSet::NESmall, TileSet::SESmall, TileSet::SWSmall, TileSet::NWSmall})
            tile(xml, TileSet::transitionId(p, s));
        xml.begin(QStringLiteral("random"), {{QStringLiteral("image"), num(TileSet::transitionId(p, TileSet::NESmall))},
                                             {QStringLiteral("name"), QStringLiteral("Any small corner")}});
        for (int s : {TileSet::NESmall, TileSet::SESmall, TileSet::SWSmall, TileSet::NWSmall})
            tile(xml, TileSet::transitionId(p, s));
        // Four ends, in order: the random set, the custom set, the transition and the pair's
        // group.
        xml.end();
        xml.end();
        xml.end();
        xml.end();
    }
    // Closes the "Transitions" group.
    xml.end();

    xml.begin(QStringLiteral("group"), {{QStringLiteral("name"), QStringLiteral("Shapes")}});
    const int grass = TileSet::landId(LandKind::Grass, 0);
    const int rock = TileSet::landId(LandKind::Rock, 0);
    // Terrain multi-tiles flatten by default; these shapes raise the ground.
    xml.begin(QStringLiteral("multiTile"), {{QStringLiteral("image"), num(grass)}, {QStringLiteral("name"), QStringLiteral("Mound")},
                                            {QStringLiteral("noHeight"), QStringLiteral("false")}});
    // A 3 x 3 mound: the centre tile is raised 8 and its eight neighbours are raised 3.
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            tile(xml, grass, QString(), {{QStringLiteral("offsetX"), num(x)}, {QStringLiteral("offsetY"), num(y)},
                                         {QStringLiteral("offsetZ"), num(x == 0 && y == 0 ? 8 : 3)}});
        }
    }
    xml.end();
    xml.begin(QStringLiteral("multiTile"), {{QStringLiteral("image"), num(rock)}, {QStringLiteral("name"), QStringLiteral("Rock ridge")},
                                            {QStringLiteral("noHeight"), QStringLiteral("false")}});
    for (int x = -2; x <= 2; ++x)
        tile(xml, rock, QString(), {{QStringLiteral("offsetX"), num(x)}, {QStringLiteral("offsetZ"), num(10 - 3 * std::abs(x))}});
    xml.end();
    xml.end();
    // Closes "Shapes", then the terrain element.
    xml.end();
}

// Opens a group and leaves it open, so callers can add further tiles before their own end(). Tiles
// that StaticTiles::find() knows get its name, capitalised; unknown ids get no name.
void staticTiles(PaletteXmlWriter &xml, const QString &group, std::initializer_list<int> ids)
{
    xml.begin(QStringLiteral("group"), {{QStringLiteral("name"), group}});
    for (int id : ids) {
        const StaticTiles::Info *info = StaticTiles::find(id);
        tile(xml, id, info ? title(QString::fromLatin1(info->name)) : QString());
    }
}

void multiTile(PaletteXmlWriter &xml, const MultiCatalog::Multi &multi, int image)
{
    xml.begin(QStringLiteral("multiTile"), {{QStringLiteral("image"), num(image)}, {QStringLiteral("name"), multi.name}});
    for (const MultiWriter::Part &p : multi.parts) {
        // Only structural parts (flags 1) become offsets. Doors, furniture, the boat's tiller and
        // crate, and other fitted parts are left out of the palette entry.
        if (p.flags != 1)
            continue;
        tile(xml, p.id, QString(), {{QStringLiteral("offsetX"), num(p.x)}, {QStringLiteral("offsetY"), num(p.y)},
                                    {QStringLiteral("offsetZ"), num(p.z)}});
    }
    xml.end();
}

void staticsSection(PaletteXmlWriter &xml)
{
    xml.begin(QStringLiteral("statics"));
    xml.begin(QStringLiteral("group"), {{QStringLiteral("name"), QStringLiteral("Nature")}});
    staticTiles(xml, QStringLiteral("Trees"), {S::OakTree, S::PineTree, S::BirchTree, S::DeadTree, S::PalmTree, S::SnowPine});
    xml.begin(QStringLiteral("random"), {{QStringLiteral("image"), num(S::OakTree)}, {QStringLiteral("name"), QStringLiteral("Woodland")}});
    // Oak and birch carry frequencies 3 and 2. Pine carries no frequency attribute.
    tile(xml, S::OakTree, QString(), {{QStringLiteral("frequency"), QStringLiteral("3")}});
    tile(xml, S::BirchTree, QString(), {{QStringLiteral("frequency"), QStringLiteral("2")}});
    tile(xml, S::PineTree);
    xml.end();
    // Closes "Trees". The Woodland random set was closed on the line before.
    xml.end();
    staticTiles(xml, QStringLiteral("Plants"), {S::Bush, S::FlowerBush, S::Fern, S::Reeds, S::LilyPad});
    tile(xml, S::Flowers, QStringLiteral("Red flowers"), {{QStringLiteral("hue"), QStringLiteral("33")}});
    tile(xml, S::Flowers, QStringLiteral("Blue flowers"), {{QStringLiteral("hue"), QStringLiteral("1153")}});
    // Closes "Plants", which also holds two hued entries of the same Flowers tile.
    xml.end();
    staticTiles(xml, QStringLiteral("Rocks"), {S::SmallRock, S::LargeRock, S::Boulders, S::Stump});
    xml.begin(QStringLiteral("random"), {{QStringLiteral("image"), num(S::Boulders)}, {QStringLiteral("name"), QStringLiteral("Scree")}});
    tile(xml, S::SmallRock, QString(), {{QStringLiteral("frequency"), QStringLiteral("5")}});
    tile(xml, S::LargeRock, QString(), {{QStringLiteral("frequency"), QStringLiteral("2")}});
    tile(xml, S::Boulders);
    xml.end();
    xml.end();
    // Closes the Scree set and "Rocks" on the lines before, and here "Nature".
    xml.end();

    xml.begin(QStringLiteral("group"), {{QStringLiteral("name"), QStringLiteral("Buildings")}});
    staticTiles(xml, QStringLiteral("Stone walls"), {S::StoneWallX, S::StoneWallY, S::StoneWallCorner, S::StoneWindowX,
                                                     S::StoneWindowY, S::StoneDoorwayX, S::StoneDoorwayY, S::StonePost, S::Battlement});
    // The list nests inside the still-open "Stone walls" group.
    xml.begin(QStringLiteral("list"), {{QStringLiteral("image"), num(S::StoneWallX)}, {QStringLiteral("name"), QStringLiteral("Stone wall pieces")}});
    for (int id : {S::StoneWallX, S::StoneWindowX, S::StoneDoorwayX, S::StoneWallY, S::StoneWindowY, S::StoneDoorwayY})
        tile(xml, id);
    xml.end();
    xml.end();
    staticTiles(xml, QStringLiteral("Wooden walls"), {S::WoodWallX, S::WoodWallY, S::WoodWallCorner, S::WoodWindowX, S::WoodWindowY});
    xml.end();
    staticTiles(xml, QStringLiteral("Floors"), {S::WoodFloor, S::StoneFloor, S::TileFloor});
    tile(xml, S::TileFloor, QStringLiteral("Green tiles"), {{QStringLiteral("hue"), QStringLiteral("1420")}});
    xml.end();
    staticTiles(xml, QStringLiteral("Roofs"), {S::RoofN, S::RoofE, S::RoofS, S::RoofW, S::RoofRidgeX, S::RoofRidgeY, S::RoofPeak});
    // One row north of the ridge, the ridge raised 6, one row south: the same 6-unit step that
    // house() in the multi catalogue uses for its roofs.
    xml.begin(QStringLiteral("multiTile"), {{QStringLiteral("image"), num(S::RoofRidgeX)}, {QStringLiteral("name"), QStringLiteral("Roof section")}});
    tile(xml, S::RoofN, QString(), {{QStringLiteral("offsetY"), QStringLiteral("-1")}});
    tile(xml, S::RoofRidgeX, QString(), {{QStringLiteral("offsetZ"), QStringLiteral("6")}});
    tile(xml, S::RoofS, QString(), {{QStringLiteral("offsetY"), QStringLiteral("1")}});
    xml.end();
    xml.end();
    staticTiles(xml, QStringLiteral("Doors and fences"), {S::DoorWoodX, S::DoorWoodY, S::DoorIronX, S::DoorIronY,
                                                          S::FenceX, S::FenceY, S::FenceCorner, S::FenceGateX});
    tile(xml, S::DoorIronX, QStringLiteral("Gilded door"), {{QStringLiteral("hue"), QStringLiteral("2213")}});
    // Transitions of statics: the straight pieces and corners of an
    // enclosure, once as a group entry and once inside a list.
    auto enclosure = [&xml](const QString &from, int alongX, int alongY, int corner) {
        xml.begin(QStringLiteral("transition"), {{QStringLiteral("from"), from}, {QStringLiteral("to"), QStringLiteral("yard")},
                                                 {QStringLiteral("image"), num(alongX)}, {QStringLiteral("overlay"), num(corner)},
                                                 {QStringLiteral("shortName"), QStringLiteral("reverse")}});
        for (int slot : {TileSet::N, TileSet::S})
            xml.element(TileSet::slotTag(slot), {{QStringLiteral("id"), num(alongX)}});
        for (int slot : {TileSet::E, TileSet::W})
            xml.element(TileSet::slotTag(slot), {{QStringLiteral("id"), num(alongY)}});
        for (int slot : {TileSet::NE, TileSet::SE, TileSet::SW, TileSet::NW})
            xml.element(TileSet::slotTag(slot), {{QStringLiteral("id"), num(corner)}});
        xml.end();
    };
    enclosure(QStringLiteral("stone wall"), S::StoneWallX, S::StoneWallY, S::StonePost);
    // The fence enclosure is nested inside a list together with the gate, while the stone wall
    // enclosure stands directly in the group.
    xml.begin(QStringLiteral("list"), {{QStringLiteral("image"), num(S::FenceX)}, {QStringLiteral("name"), QStringLiteral("Fencing")}});
    tile(xml, S::FenceGateX);
    enclosure(QStringLiteral("fence"), S::FenceX, S::FenceY, S::FenceCorner);
    xml.end();
    // Closes "Doors and fences", then "Buildings".
    xml.end();
    xml.end();

    xml.begin(QStringLiteral("group"), {{QStringLiteral("name"), QStringLiteral("Furnishings")}});
    staticTiles(xml, QStringLiteral("Lights"), {S::LampPost, S::WallTorch, S::Lantern, S::Campfire});
    tile(xml, S::Lantern, QStringLiteral("Lantern on a table"), {{QStringLiteral("offsetZ"), QStringLiteral("4")}});
    xml.end();
    staticTiles(xml, QStringLiteral("Signs"), {S::SignPost, S::HangingSign, S::Banner});
    tile(xml, S::Banner, QStringLiteral("Red banner"), {{QStringLiteral("hue"), QStringLiteral("38")}});
    xml.end();
    staticTiles(xml, QStringLiteral("Furniture"), {S::Well, S::Barrel, S::Crate, S::Table, S::Chair, S::Anvil});
    // Written directly rather than through tile(), so the overlay attribute comes before the name.
    xml.element(QStringLiteral("tile"), {{QStringLiteral("id"), num(S::Table)}, {QStringLiteral("overlay"), num(S::Lantern)},
                                         {QStringLiteral("name"), QStringLiteral("Lit table")}});
    xml.begin(QStringLiteral("multiTile"), {{QStringLiteral("image"), num(S::Table)}, {QStringLiteral("name"), QStringLiteral("Table set")}});
    tile(xml, S::Table);
    tile(xml, S::Chair, QString(), {{QStringLiteral("offsetX"), QStringLiteral("-1")}});
    tile(xml, S::Chair, QString(), {{QStringLiteral("offsetX"), QStringLiteral("1")}});
    tile(xml, S::Lantern, QString(), {{QStringLiteral("offsetZ"), QStringLiteral("4")}, {QStringLiteral("hue"), QStringLiteral("53")}});
    xml.end();
    xml.end();
    xml.end();

    xml.begin(QStringLiteral("group"), {{QStringLiteral("name"), QStringLiteral("Boats")}});
    staticTiles(xml, QStringLiteral("Boat parts"), {S::HullDeck, S::HullSideX, S::HullBow, S::HullStern, S::Mast, S::Tiller});
    xml.end();
    xml.end();

    xml.begin(QStringLiteral("group"), {{QStringLiteral("name"), QStringLiteral("Structures")}});
    // A fresh catalogue is built here. Every multi gets an entry, including ones whose named flag
    // is false.
    const MultiCatalog catalog;
    for (const MultiCatalog::Multi &m : catalog.multis()) {
        // Boats 8 and 9 use the mast as their image, the well plaza 11 uses the well, and every
        // other multi uses the stone wall corner.
        const int image = m.number == 8 || m.number == 9 ? S::Mast : m.number == 11 ? S::Well : S::StoneWallCorner;
        multiTile(xml, m, image);
    }
    xml.end();
    // Closes "Structures", then the statics element.
    xml.end();
}

} // namespace

bool PaletteGen::write(const QString &path)
{
    PaletteXmlWriter xml;
    // The comment is written first, then the terrain and statics sections in that order.
    xml.comment(QStringLiteral(" Palette of the bundled sample world "));
    terrainSection(xml);
    staticsSection(xml);
    return xml.write(path);
}
