/*
 * Builds a sample game data folder from one seed. Art, texture maps, tile data, radar colours and
 * hues come from the tile set and static tiles, map and statics files come from a Terrain
 * generated per facet, and multis are written in the layout's format together with three MLT
 * files. install writes everything into a ".partial" sibling, stamps it, moves an existing target
 * to ".previous" and renames the work folder into place. writeFacets derives Trammel (map 1) from
 * map 0's terrain with winter blocks, written as patches or folded into map 1 in the uop layout,
 * and adds one Felucca statics patch. The patched block numbers are kept in members.
 */
#include "worldgen.h"

#include "artwriter.h"
#include "data/tiledata.h"
#include "data/uoppackagewriter.h"
#include "hueset.h"
#include "hueswriter.h"
#include "landart.h"
#include "mapfilewriter.h"
#include "mltwriter.h"
#include "multicollectionwriter.h"
#include "multicatalog.h"
#include "multixmlwriter.h"
#include "palettegen.h"
#include "patchwriter.h"
#include "radarcolwriter.h"
#include "staticart.h"
#include "staticswriter.h"
#include "statictiles.h"
#include "terrain.h"
#include "texmapwriter.h"
#include "tiledatawriter.h"
#include "tileset.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QRect>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <optional>

// The mul layout lists only maps 0, 2, 3 and 4; there Trammel exists only as map 0's patch set 1
// written by writeFacets.
QList<WorldGen::FacetSize> WorldGen::facetSizes(bool small, Layout layout)
{
    if (layout == Layout::Uop) {
        if (small)
            return {{0, 16, 512}, {1, 16, 512}, {2, 8, 512}, {3, 8, 512}, {4, 8, 512}, {5, 8, 512}};
        return {{0, 896, 512}, {1, 896, 512}, {2, 288, 200}, {3, 320, 256}, {4, 181, 181}, {5, 160, 512}};
    }
    if (small)
        return {{0, 16, 512}, {2, 8, 512}, {3, 8, 512}, {4, 8, 512}};
    return {{0, 896, 512}, {2, 288, 200}, {3, 320, 256}, {4, 181, 181}};
}

WorldGen::WorldGen(quint32 seed, bool small, Layout layout)
    : m_seed(seed)
    , m_small(small)
    , m_layout(layout)
{
}

QString WorldGen::stamp() const
{
    // The two-argument arg fills %3 and %4 at once; for seed 7, small and uop the stamp reads
    // "worldgen <Version> seed 7 small uop".
    return QStringLiteral("worldgen %1 seed %2%3%4\n")
        .arg(Version)
        .arg(m_seed)
        .arg(m_small ? QStringLiteral(" small") : QString(),
             m_layout == Layout::Uop ? QStringLiteral(" uop") : QString());
}

bool WorldGen::writeGameFiles(const QString &folder)
{
    // Stops at the first writer that fails and leaves what was written so far in the folder.
    return QDir().mkpath(folder) && writeArt(folder) && writeFacets(folder) && writeMultis(folder);
}

// Any failure before the final renames leaves the target untouched. A leftover work folder is
// removed at the start of the next run.
bool WorldGen::install(const QString &output, bool replace, QString &error)
{
    const QString target = QDir::cleanPath(QFileInfo(output).absoluteFilePath());
    const QString work = target + QStringLiteral(".partial");
    const QString previous = target + QStringLiteral(".previous");
    const bool exists = QFileInfo::exists(target);
    if (exists && !replace) {
        error = target + QStringLiteral(" exists; use --replace to generate it again");
        return false;
    }
    if (QFileInfo::exists(work) && !QDir(work).removeRecursively()) {
        error = QStringLiteral("cannot remove the unfinished ") + work;
        return false;
    }
    if (!writeGameFiles(work)) {
        error = QStringLiteral("cannot write the game files into ") + work;
        return false;
    }
    // The stamp is written only after every game file succeeded, so a stamped folder is complete.
    QSaveFile stampFile(work + QStringLiteral("/worldgen.stamp"));
    if (!stampFile.open(QIODevice::WriteOnly) || stampFile.write(stamp().toUtf8()) < 0 || !stampFile.commit()) {
        error = QStringLiteral("cannot write the stamp file");
        return false;
    }
    // Only one backup is kept: an older ".previous" is deleted before the current target takes its
    // place.
    if (exists) {
        if (QFileInfo::exists(previous) && !QDir(previous).removeRecursively()) {
            error = QStringLiteral("cannot remove ") + previous;
            return false;
        }
        if (!QDir().rename(target, previous)) {
            error = QStringLiteral("cannot move ") + target + QStringLiteral(" aside");
            return false;
        }
    }
    if (!QDir().rename(work, target)) {
        error = QStringLiteral("cannot rename ") + work + QStringLiteral(" to ") + target;
        return false;
    }
    return true;
}

bool WorldGen::writeProgramFiles(const QString &folder)
{
    if (!QDir().mkpath(folder) || !PaletteGen::write(folder + QStringLiteral("/palette.xml")))
        return false;
    const MultiCatalog catalog;
    MultiXmlWriter xml;
    QString set;
    for (const MultiCatalog::Multi &m : catalog.multis()) {
        if (!m.named)
            continue;
        // A new set is begun whenever the group changes, so sets follow the catalog order: numbers
        // up to 5 are houses, 6-9 boats, the rest other. Unnamed multis are left out.
        const QString wanted = m.number <= 5 ? QStringLiteral("Houses")
            : m.number <= 9                  ? QStringLiteral("Boats")
                                             : QStringLiteral("Other");
        if (wanted != set) {
            xml.beginSet(wanted);
            set = wanted;
        }
        // Some numbers in hexadecimal, as the game's own lists write them.
        xml.addMulti(m.number, m.name, m.number >= 10);
    }
    xml.setMultiVisible(QStringLiteral("1"));
    return xml.write(folder + QStringLiteral("/multi.xml"));
}

namespace {

QByteArray entryNumber(qsizetype n)
{
    // For example 12 gives "00000012".
    return QByteArray::number(n).rightJustified(8, '0');
}

bool writePackage(const QString &path, const UopPackageWriter &package)
{
    // QSaveFile replaces the file only on commit, so a failed write leaves no half-written package
    // at path.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && package.write(file) && file.commit();
}

// A map package holds the map file in entries of 4096 blocks.
UopPackageWriter mapPackage(int mapIndex, const QByteArray &map)
{
    constexpr qsizetype EntryBytes = 4096 * qsizetype(MapFileWriter::BlockBytes);
    UopPackageWriter package;
    const QByteArray prefix = "build/map" + QByteArray::number(mapIndex) + "legacymul/";
    // The last entry may be short: 10000 blocks give two entries of 4096 blocks and a third of
    // 1808. Names look like "build/map0legacymul/00000000.dat".
    for (qsizetype k = 0; k * EntryBytes < map.size(); ++k)
        package.addEntry(prefix + entryNumber(k) + ".dat", map.mid(k * EntryBytes, EntryBytes));
    return package;
}

} // namespace

// Every land id from TileSet gets art, a radar colour and tile data. Each kind gets one texture
// map, and each static tile gets art, colour and tile data. Only the art file differs between
// layouts, as a uop package or an idx/mul pair; the other files are mul files in both.
bool WorldGen::writeArt(const QString &folder) const
{
    const bool uop = m_layout == Layout::Uop;
    ArtWriter art(uop ? ArtWriter::NewerEntryCount : ArtWriter::EntryCount);
    TexMapWriter texmaps;
    TileDataWriter tiledata = uop ? TileDataWriter(TileData::Layout::Newer, TileData::MaxItemCount) : TileDataWriter();
    RadarColWriter radar(uop ? RadarColWriter::NewerEntryCount : RadarColWriter::EntryCount);

    const LandArt landArt;
    for (int id : TileSet::landIds()) {
        const Image16 image = landArt.land(id);
        art.setLand(id, image.pixels());
        radar.setLandColor(id, image.averageColour());
        const TileSet::LandInfo info = TileSet::landInfo(id);
        tiledata.setLand(id, info.flags, info.texture, info.name);
    }
    for (int k = 0; k < TileSet::KindCount; ++k) {
        const LandKind kind = LandKind(k);
        const Image16 image = landArt.texmap(kind);
        texmaps.setTexmap(TileSet::texmapId(kind), image.width(), image.pixels());
    }
    for (const StaticTiles::Info &info : StaticTiles::all()) {
        const Image16 image = StaticArt::draw(info.id);
        art.setStatic(info.id, image.width(), image.height(), image.pixels());
        radar.setStaticColor(info.id, image.averageColour());
        tiledata.setItem(info.id, info.flags, info.height, QString::fromLatin1(info.name));
        // Map 5's statics are shifted by TerMurItemBase (see writeFacets), so the shifted ids need
        // the same art and data.
        if (uop) {
            const int terMurId = TerMurItemBase + info.id;
            art.setStatic(terMurId, image.width(), image.height(), image.pixels());
            radar.setStaticColor(terMurId, image.averageColour());
            tiledata.setItem(terMurId, info.flags, info.height, QString::fromLatin1(info.name));
        }
    }

    HuesWriter hues;
    for (int i = 0; i < HueSet::Count; ++i) {
        const HueSet::Hue hue = HueSet::hue(i);
        // Hue numbers start at 1, and each takes 32 colours.
        hues.setHue(i + 1, QVector<quint16>(hue.colours, hue.colours + 32), hue.name);
    }

    const QString f = folder + QLatin1Char('/');
    const bool artWritten = uop ? art.writePackage(f + QStringLiteral("artLegacyMUL.uop"))
                                : art.write(f + QStringLiteral("artidx.mul"), f + QStringLiteral("art.mul"));
    return artWritten && texmaps.write(f + QStringLiteral("texidx.mul"), f + QStringLiteral("texmaps.mul"))
        && tiledata.write(f + QStringLiteral("tiledata.mul")) && radar.write(f + QStringLiteral("radarcol.mul"))
        && hues.write(f + QStringLiteral("hues.mul"));
}

namespace {

// Trammel's winter: land that is snow in Felucca shows bare rock, everything
// else (frozen water included) lies under snow.
LandKind winter(LandKind kind)
{
    return kind == LandKind::Snow ? LandKind::Rock : LandKind::Snow;
}

// Trammel's statics of a patched block: leafy trees become snowy pines,
// small plants vanish under the snow, and a lantern marks the block.
QByteArray winterStatics(const QByteArray &records, int lanternZ)
{
    using S = StaticTiles;
    // Records are 7 bytes each: id, x, y, z and hue, little-endian. A short trailing record ends
    // the read. The listed plants are dropped, oak, birch and pine become snowy pines, and one
    // lantern is added at cell (4, 4).
    QByteArray out;
    QDataStream in(records);
    in.setByteOrder(QDataStream::LittleEndian);
    while (!in.atEnd()) {
        quint16 id, hue;
        qint8 x, y, z;
        in >> id >> x >> y >> z >> hue;
        if (in.status() != QDataStream::Ok)
            break;
        if (id == S::Bush || id == S::FlowerBush || id == S::Fern || id == S::Flowers || id == S::Reeds || id == S::LilyPad)
            continue;
        if (id == S::OakTree || id == S::BirchTree || id == S::PineTree)
            id = S::SnowPine;
        out.append(StaticsWriter::record(id, x, y, z, hue));
    }
    out.append(StaticsWriter::record(S::Lantern, 4, 4, qint8(lanternZ)));
    return out;
}

// The same statics records with every item id moved up by base.
QByteArray withItemBase(const QByteArray &records, int base)
{
    // The id addition is done in quint16 and wraps past 65535.
    QByteArray out;
    QDataStream in(records);
    in.setByteOrder(QDataStream::LittleEndian);
    while (!in.atEnd()) {
        quint16 id, hue;
        qint8 x, y, z;
        in >> id >> x >> y >> z >> hue;
        if (in.status() != QDataStream::Ok)
            break;
        out.append(StaticsWriter::record(quint16(id + base), x, y, z, hue));
    }
    return out;
}

} // namespace

bool WorldGen::writeFacets(const QString &folder)
{
    const MultiCatalog catalog;
    // These members are reset first, so a second call reports only its own blocks.
    m_patchedMap.clear();
    m_patchedStatics.clear();
    m_emptied = -1;
    m_feluccaPatched = -1;
    const bool uop = m_layout == Layout::Uop;
    for (const FacetSize &size : facetSizes(m_small, m_layout)) {
        // Trammel's own map is made with map 0's.
        if (size.mapIndex == 1)
            continue;
        // Each facet is generated from the same seed, with the map index making facets differ.
        Terrain terrain(m_seed, size.mapIndex, size.blockWidth, size.blockHeight, catalog);
        terrain.generate();
        MapFileWriter map(size.blockWidth, size.blockHeight);
        terrain.writeMap(map);
        StaticsWriter statics(size.blockWidth, size.blockHeight);
        terrain.writeStatics(statics);
        // Map 5's statics ids are all moved up by TerMurItemBase.
        if (size.mapIndex == 5) {
            StaticsWriter terMur(size.blockWidth, size.blockHeight);
            for (int b = 0; b < size.blockWidth * size.blockHeight; ++b)
                terMur.addRecord(b, withItemBase(statics.blockRecords(b), TerMurItemBase));
            statics = terMur;
        }
        if (!writeMap(folder, size.mapIndex, map, statics))
            return false;
        if (size.mapIndex != 0)
            continue;

        // Trammel (map 0, patch set 1): winter regions around the first
        // village and in two stretches of open country.
        const int bw = size.blockWidth;
        const int bh = size.blockHeight;
        QList<QRect> regions;
        if (!terrain.villages().isEmpty()) {
            const QPoint c = terrain.villages().first().centre / 8;
            regions.append(QRect(c.x() - 2, c.y() - 2, 5, 5));
        }
        // QRect takes x, y, width and height in blocks. With 896 × 512 blocks these regions start
        // at (537, 204) and (224, 384), and each is clamped to the map below.
        regions.append(QRect(bw * 6 / 10, bh * 4 / 10, 3, 3));
        regions.append(QRect(bw / 4, bh * 3 / 4, 2, 2));
        QSet<int> seen;
        PatchWriter patches;
        // In the uop layout Trammel's patches are folded into its own map.
        std::optional<MapFileWriter> trammelMap;
        if (uop)
            trammelMap = map;
        QHash<int, QByteArray> trammelStatics;
        for (const QRect &r : regions) {
            for (int bx = std::max(0, r.left()); bx <= std::min(bw - 1, r.right()); ++bx) {
                for (int by = std::max(0, r.top()); by <= std::min(bh - 1, r.bottom()); ++by) {
                    // Blocks are numbered column by column: with bh = 512, block (3, 10) is 3 ×
                    // 512 + 10 = 1546. `seen` keeps overlapping regions from patching a block
                    // twice.
                    const int b = bx * bh + by;
                    if (seen.contains(b))
                        continue;
                    seen.insert(b);
                    MapFileWriter block(1, 1);
                    for (int y = 0; y < 8; ++y) {
                        for (int x = 0; x < 8; ++x) {
                            const int cx = bx * 8 + x;
                            const int cy = by * 8 + y;
                            // Winter cells use plain variants in diagonal stripes and no edge
                            // tiles.
                            const int variant = (x + y) % TileSet::VariantCount;
                            const quint16 id = quint16(TileSet::landId(winter(terrain.kind(cx, cy)), variant));
                            block.setCell(x, y, id, qint8(terrain.z(cx, cy)));
                            if (uop)
                                trammelMap->setCell(cx, cy, id, qint8(terrain.z(cx, cy)));
                        }
                    }
                    const QByteArray winterRecords
                        = winterStatics(statics.blockRecords(b), terrain.z(bx * 8 + 4, by * 8 + 4));
                    patches.addMapBlock(b, block.block(0));
                    patches.addStatics(b, winterRecords);
                    trammelStatics.insert(b, winterRecords);
                    m_patchedMap.append(b);
                    m_patchedStatics.append(b);
                }
            }
        }
        // One block outside the winter regions whose statics Trammel clears:
        // the first block with statics from the middle of the map on.
        for (int i = 0; i < bw * bh && m_emptied < 0; ++i) {
            const int b = (i + (bw / 2) * bh) % (bw * bh);
            if (!seen.contains(b) && !statics.blockRecords(b).isEmpty())
                m_emptied = b;
        }
        if (m_emptied >= 0) {
            patches.addStatics(m_emptied, QByteArray());
            m_patchedStatics.append(m_emptied);
            trammelStatics.insert(m_emptied, QByteArray());
        }
        if (uop) {
            StaticsWriter trammel(bw, bh);
            for (int b = 0; b < bw * bh; ++b)
                trammel.addRecord(b, trammelStatics.value(b, statics.blockRecords(b)));
            if (!writeMap(folder, 1, *trammelMap, trammel))
                return false;
        } else if (!patches.write(folder, 1)) {
            return false;
        }

        // The camp sits 20 cells east of the second village, or at the map's centre cell when
        // there are fewer villages.
        const QPoint camp = terrain.villages().size() > 1 ? terrain.villages()[1].centre + QPoint(20, 0)
                                                          : QPoint(bw * 4, bh * 4);
        m_feluccaPatched = -1;
        for (int i = 0; i < bw * bh && m_feluccaPatched < 0; ++i) {
            // Starting at the camp's block, the first block that is neither winter nor emptied is
            // chosen, wrapping around the map.
            const int b = ((camp.x() / 8) * bh + camp.y() / 8 + i) % (bw * bh);
            if (!seen.contains(b) && b != m_emptied)
                m_feluccaPatched = b;
        }
        const int cx = (m_feluccaPatched / bh) * 8;
        const int cy = (m_feluccaPatched % bh) * 8;
        QByteArray records = statics.blockRecords(m_feluccaPatched);
        records.append(StaticsWriter::record(StaticTiles::Campfire, 3, 3, qint8(terrain.z(cx + 3, cy + 3))));
        records.append(StaticsWriter::record(StaticTiles::Banner, 5, 3, qint8(terrain.z(cx + 5, cy + 3)), 38));
        PatchWriter felucca;
        felucca.addStatics(m_feluccaPatched, records);
        // The Felucca patch is written as patch set 0 in both layouts.
        if (!felucca.write(folder, 0))
            return false;
    }
    return true;
}

bool WorldGen::writeMap(const QString &folder, int mapIndex, const MapFileWriter &map,
                        const StaticsWriter &statics) const
{
    const QString f = folder + QLatin1Char('/');
    const QString n = QString::number(mapIndex);
    // Only the map file changes with the layout; statics stay in staidx/statics mul pairs in both.
    const bool written = m_layout == Layout::Uop
        ? writePackage(f + QStringLiteral("map") + n + QStringLiteral("LegacyMUL.uop"), mapPackage(mapIndex, map.bytes()))
        : map.write(f + QStringLiteral("map") + n + QStringLiteral(".mul"));
    return written
        && statics.write(f + QStringLiteral("staidx") + n + QStringLiteral(".mul"),
                         f + QStringLiteral("statics") + n + QStringLiteral(".mul"));
}

bool WorldGen::writeMultis(const QString &folder) const
{
    const MultiCatalog catalog;
    const QString f = folder + QLatin1Char('/');
    if (m_layout == Layout::Uop) {
        // The package's flags 0 (always shown) and 1 (not shown) are
        // multi.mul's 1 and 0; other flags keep their value.
        MultiCollectionWriter collection;
        for (const MultiCatalog::Multi &m : catalog.multis()) {
            QList<MultiCollectionWriter::Part> parts;
            for (const MultiWriter::Part &p : m.parts) {
                const quint16 flags = p.flags == 1 ? 0 : p.flags == 0 ? 1 : quint16(p.flags);
                parts.append({p.id, p.x, p.y, p.z, flags, {}});
            }
            collection.setMulti(m.number, parts);
        }
        if (!collection.write(f + QStringLiteral("MultiCollection.uop")))
            return false;
    } else {
        MultiWriter multis;
        for (const MultiCatalog::Multi &m : catalog.multis())
            multis.setMulti(m.number, m.parts);
        if (!multis.write(f + QStringLiteral("multi.idx"), f + QStringLiteral("multi.mul")))
            return false;
    }

    // MLT files: a hued cottage, a camp and a garden with a part that is skipped.
    MltWriter cottage;
    // The cottage copies multi 1. Wood wall parts get hue 1150, and the fifth field is 1 only
    // where the part's flags were 1.
    for (const MultiWriter::Part &p : catalog.find(1)->parts) {
        const bool wall = p.id == StaticTiles::WoodWallX || p.id == StaticTiles::WoodWallY;
        cottage.add({p.id, p.x, p.y, p.z, qint16(p.flags == 1 ? 1 : 0), quint16(wall ? 1150 : 0)});
    }
    MltWriter camp;
    camp.add({StaticTiles::Campfire, 0, 0, 0, 1, 0});
    camp.add({StaticTiles::Crate, -2, 1, 0, 1, 0});
    camp.add({StaticTiles::Barrel, -2, 2, 0, 1, 33});
    // Two barrels share cell (-2, 2), stacked at z 0 and 5 with different hues.
    camp.add({StaticTiles::Barrel, -2, 2, 5, 1, 38});
    camp.add({StaticTiles::Stump, 2, -1, 0, 1, 0});
    camp.add({StaticTiles::Lantern, 2, -1, 3, 1, 0});
    MltWriter garden;
    for (int i = -2; i <= 2; ++i) {
        garden.add({StaticTiles::FenceX, qint16(i), -3, 0, 1, 0});
        garden.add({StaticTiles::FenceY, -3, qint16(i), 0, 1, 0});
        // Five flower beds along row 0 get hues 30, 230, 430, 630 and 830 for i = -2 to 2.
        garden.add({StaticTiles::Flowers, qint16(i), 0, 0, 1, quint16(30 + i * 200 + 400)});
    }
    garden.add({StaticTiles::FenceCorner, -3, -3, 0, 1, 0});
    // In the garden only this bush has 0 in the fifth field.
    garden.add({StaticTiles::Bush, 1, 1, 0, 0, 0});
    return cottage.write(f + QStringLiteral("cottage.mlt")) && camp.write(f + QStringLiteral("camp.mlt"))
        && garden.write(f + QStringLiteral("garden.mlt"));
}
