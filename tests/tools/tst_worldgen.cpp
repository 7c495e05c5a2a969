/*
 * Checks the world generator by writing sample worlds into one temporary folder and reading them
 * back through the editor's own loaders: Art, TileData, RadarCol, Hues, Facet, MapBlock,
 * UopPackage, MultiIndex and ClientFolder. initTestCase must run first. It writes the small
 * classic world to "world", a small uop-layout world with the same seed to "uop" and the program
 * files to "program", and it loads tile data, radar colours and art once from the classic world.
 * Later tests share those loaded tables and m_gen, and some write extra worlds beside them. Most
 * checks compare generated files byte for byte, either across runs or across the two layouts.
 */
#include "data/art.h"
#include "data/clientfolder.h"
#include "data/hues.h"
#include "data/radarcol.h"
#include "data/tile.h"
#include "data/tiledata.h"
#include "data/uoppackage.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "messagerecorder.h"
#include "multi/multiindex.h"
#include "multicatalog.h"
#include "statictiles.h"
#include "terrain.h"
#include "testenvironment.h"
#include "tileset.h"
#include "worldgen.h"

#include <QDataStream>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Generates the small sample world once and reads it back with the editor's
// own loaders.
class TestWorldGen : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain before it creates the application object, so
    // TestEnvironment::isolateSettings runs before any test slot.
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    void initTestCase();
    void sameSeedSameBytes();
    void everyFileLoadsWithoutMessage();
    void mapSizesGiveFacetSizes_data();
    void mapSizesGiveFacetSizes();
    void fullSizeMapFilesHaveTheGameSizes_data();
    void fullSizeMapFilesHaveTheGameSizes();
    void cellsAndStaticsReadBack();
    void everyUsedTileHasArtAndTileData();
    void trammelDiffersExactlyInPatchedBlocks();
    void paletteNamesOnlyTilesWithArt();
    void multisAndMltFiles();
    void edgeTilesShowTheirSlot_data();
    void edgeTilesShowTheirSlot();
    void installKeepsOrReplacesAWorld();
    void stampNamesTheLayout();
    void uopLayoutWritesTheExpectedFiles();
    void uopSameSeedSameBytes();
    void uopMapPackagesHoldTheClassicMaps_data();
    void uopMapPackagesHoldTheClassicMaps();
    void uopArtPackageHoldsTheClassicArt();
    void trammelMapFoldsInTrammelsPatches();
    void terMurUsesItemIdsAbove0x4000();
    void newerTileDataAnswersLikeTheClassic();
    void multiCollectionHoldsTheClassicMultis();
    void clientFolderFindsEitherWorld_data();
    void clientFolderFindsEitherWorld();
    void uopFullSizeMaps_data();
    void uopFullSizeMaps();

private:
    // An empty name gives the world folder itself, ending in a slash; the tests pass that form
    // wherever a folder is wanted.
    QString world(const QString &name) const { return m_dir.path() + QStringLiteral("/world/") + name; }
    // Same as world(), but for the uop-layout world that initTestCase writes beside it.
    QString uopWorld(const QString &name) const { return m_dir.path() + QStringLiteral("/uop/") + name; }
    // Gives an empty array when the file cannot be opened, so an unreadable file compares unequal
    // to any non-empty file but equal to another unreadable one.
    static QByteArray readAll(const QString &path);
    // The entries of a map package in entry order, joined: the map file.
    static QByteArray mapFromPackage(const QString &path, int mapIndex, int blockCount);
    // The statics records of every block of a statics file pair.
    static QList<QByteArray> staticsBlocks(const QString &indexPath, const QString &dataPath, int blockCount);

    // Holds every world the tests write; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // The generator of the small classic world, kept so tests can ask which blocks it patched or
    // emptied.
    std::unique_ptr<WorldGen> m_gen;
    // Loaded once from the classic world in initTestCase and shared with m_radar and m_art by the
    // tests that check ids against tile data, radar colours and art.
    TileData m_tileData;
    RadarCol m_radar;
    Art m_art;
    // stampNamesTheLayout expects "seed 7" in the stamp, and the tests that need a different world
    // use Seed + 1.
    static constexpr quint32 Seed = 7;
};

QByteArray TestWorldGen::readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads consecutive entries of up to 4096 blocks each by their hashed names and appends them. It
// returns an empty array if the package does not open, if any entry is missing or has the wrong
// length, or if the package holds more or fewer entries than the map needs.
QByteArray TestWorldGen::mapFromPackage(const QString &path, int mapIndex, int blockCount)
{
    UopPackage package;
    if (!package.open(path))
        return {};
    // Each entry holds 4096 blocks of 196 bytes, except the last, which holds the remainder.
    constexpr int EntryBlocks = 4096;
    QByteArray map;
    // Example: 5000 blocks give k = 0 with 4096 blocks and k = 1 with 904, so two entries; the
    // final check demands the same count, (5000 + 4095) / 4096 = 2, of the package's hashes.
    for (int k = 0; k * EntryBlocks < blockCount; ++k) {
        // Entry names carry the map index and k padded to eight digits, all in lower case, e.g.
        // "build/map1legacymul/00000001.dat" for the second entry of map 1.
        const QByteArray name = QStringLiteral("build/map%1legacymul/%2.dat")
                                    .arg(mapIndex)
                                    .arg(k, 8, 10, QLatin1Char('0'))
                                    .toLatin1();
        QByteArray entry;
        // A short entry empties the whole result, so a caller comparing with the classic map
        // cannot match a mere prefix.
        if (!package.read(UopPackage::hashName(name), entry)
            || entry.size() != qsizetype(std::min(EntryBlocks, blockCount - k * EntryBlocks)) * 196)
            return {};
        map.append(entry);
    }
    // Nothing but the map's entries.
    return package.hashes().size() == (blockCount + EntryBlocks - 1) / EntryBlocks ? map : QByteArray();
}

// Reads the 12-byte index records (offset, length, extra) in block order and cuts each block's
// records out of the data file. A negative offset or a non-positive length gives an empty array
// for that block, so the list has exactly blockCount items.
QList<QByteArray> TestWorldGen::staticsBlocks(const QString &indexPath, const QString &dataPath, int blockCount)
{
    const QByteArray index = readAll(indexPath);
    const QByteArray data = readAll(dataPath);
    QList<QByteArray> blocks;
    QDataStream in(index);
    // Index fields are little-endian 32-bit integers.
    in.setByteOrder(QDataStream::LittleEndian);
    for (int b = 0; b < blockCount; ++b) {
        qint32 offset, length, extra;
        in >> offset >> length >> extra;
        blocks.append(offset < 0 || length <= 0 ? QByteArray() : data.mid(offset, length));
    }
    return blocks;
}

void TestWorldGen::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The second argument true gives the small world; in stampNamesTheLayout the same seed with
    // false lacks " small" in its stamp.
    m_gen = std::make_unique<WorldGen>(Seed, true);
    // This classic world is the reference that most tests read, and its generator stays in m_gen.
    QVERIFY(m_gen->writeGameFiles(m_dir.path() + QStringLiteral("/world")));
    // Written with the same seed, so the files both layouts share can be compared byte for byte
    // with the classic folder.
    QVERIFY(WorldGen(Seed, true, WorldGen::Layout::Uop).writeGameFiles(m_dir.path() + QStringLiteral("/uop")));
    // palette.xml and multi.xml, which paletteNamesOnlyTilesWithArt and multisAndMltFiles read.
    QVERIFY(WorldGen::writeProgramFiles(m_dir.path() + QStringLiteral("/program")));
    // The recorder is created before the loads, so any message they emit fails the last check.
    MessageRecorder recorder;
    QVERIFY(m_tileData.load(world(QStringLiteral("tiledata.mul"))));
    QVERIFY(m_radar.load(world(QStringLiteral("radarcol.mul"))));
    QVERIFY(m_art.load(world(QStringLiteral("artidx.mul")), world(QStringLiteral("art.mul")),
                       world(QStringLiteral("texidx.mul")), world(QStringLiteral("texmaps.mul"))));
    QVERIFY(recorder.messages().isEmpty());
}

void TestWorldGen::sameSeedSameBytes()
{
    // A fresh generator with the same seed and size must write the same file names with identical
    // bytes.
    WorldGen again(Seed, true);
    const QString other = m_dir.path() + QStringLiteral("/again");
    QVERIFY(again.writeGameFiles(other));
    // Both lists are sorted by name, so the comparison checks the same set of files, and each is
    // then compared byte for byte.
    const QStringList files = QDir(world(QString())).entryList(QDir::Files, QDir::Name);
    QCOMPARE(QDir(other).entryList(QDir::Files, QDir::Name), files);
    for (const QString &name : files)
        QVERIFY2(readAll(other + QLatin1Char('/') + name) == readAll(world(name)), qPrintable(name));

    // A different seed must change map0.mul but leave art.mul as it is, so the art does not depend
    // on the seed.
    WorldGen different(Seed + 1, true);
    const QString third = m_dir.path() + QStringLiteral("/different");
    QVERIFY(different.writeGameFiles(third));
    QVERIFY(readAll(third + QStringLiteral("/map0.mul")) != readAll(world(QStringLiteral("map0.mul"))));
    QCOMPARE(readAll(third + QStringLiteral("/art.mul")), readAll(world(QStringLiteral("art.mul"))));
}

void TestWorldGen::everyFileLoadsWithoutMessage()
{
    MessageRecorder recorder;
    Hues hues;
    QVERIFY(hues.load(world(QStringLiteral("hues.mul"))));
    QVERIFY(hues.count() >= 3000);
    // Every hue is a ramp from dark to light.
    const quint16 *ramp = hues.colors(3000);
    QVERIFY(ramp);
    // Compares the first and last colours of the ramp of hue 3000 with the top bit masked off, so
    // only colour bits count.
    QVERIFY((ramp[31] & 0x7FFF) != (ramp[0] & 0x7FFF));
    // Each facet of the small world must open as valid through Facet, using the tile data and
    // radar colours from initTestCase.
    for (const WorldGen::FacetSize &size : WorldGen::facetSizes(true)) {
        Facet facet(world(QString()), size.mapIndex, &m_tileData, &m_radar);
        QVERIFY(facet.isValid());
    }
    QVERIFY(recorder.messages().isEmpty());
}

void TestWorldGen::mapSizesGiveFacetSizes_data()
{
    QTest::addColumn<int>("mapIndex");
    QTest::addColumn<int>("blockWidth");
    QTest::addColumn<int>("blockHeight");
    // One row per facet of the small world, named map0, map1 and so on, carrying the block
    // dimensions the generator reports.
    for (const WorldGen::FacetSize &s : WorldGen::facetSizes(true))
        QTest::addRow("map%d", s.mapIndex) << s.mapIndex << s.blockWidth << s.blockHeight;
}

void TestWorldGen::mapSizesGiveFacetSizes()
{
    QFETCH(int, mapIndex);
    QFETCH(int, blockWidth);
    QFETCH(int, blockHeight);
    const QString n = QString::number(mapIndex);
    // The map file holds 196 bytes per block and the statics index 12 per block; for example, 16
    // by 512 blocks are 8192 blocks, 1605632 and 98304 bytes.
    QCOMPARE(QFileInfo(world(QStringLiteral("map") + n + QStringLiteral(".mul"))).size(), qint64(blockWidth) * blockHeight * 196);
    QCOMPARE(QFileInfo(world(QStringLiteral("staidx") + n + QStringLiteral(".mul"))).size(), qint64(blockWidth) * blockHeight * 12);
    // Facet must derive from the files the same block dimensions the generator reports.
    Facet facet(world(QString()), mapIndex, &m_tileData, &m_radar);
    QCOMPARE(facet.blockWidth(), blockWidth);
    QCOMPARE(facet.blockHeight(), blockHeight);
}

void TestWorldGen::fullSizeMapFilesHaveTheGameSizes_data()
{
    QTest::addColumn<int>("mapIndex");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("cellsWide");
    QTest::addColumn<int>("cellsHigh");
    // Expected sizes of the full-size classic maps: map0 is 7168 by 4096 cells, 896 by 512 blocks,
    // 458752 blocks times 196 = 89915392 bytes; map4 is 181 by 181 blocks, 6421156 bytes.
    QTest::newRow("map0") << 0 << qint64(89915392) << 7168 << 4096;
    QTest::newRow("map2") << 2 << qint64(11289600) << 2304 << 1600;
    QTest::newRow("map3") << 3 << qint64(16056320) << 2560 << 2048;
    QTest::newRow("map4") << 4 << qint64(6421156) << 1448 << 1448;
}

void TestWorldGen::fullSizeMapFilesHaveTheGameSizes()
{
    QFETCH(int, mapIndex);
    QFETCH(qint64, bytes);
    QFETCH(int, cellsWide);
    QFETCH(int, cellsHigh);
    // Only the generator's full-size table is checked; this test writes no full-size files.
    for (const WorldGen::FacetSize &s : WorldGen::facetSizes(false)) {
        if (s.mapIndex != mapIndex)
            continue;
        QCOMPARE(qint64(s.blockWidth) * s.blockHeight * 196, bytes);
        QCOMPARE(s.blockWidth * 8, cellsWide);
        QCOMPARE(s.blockHeight * 8, cellsHigh);
        // Returns once the row's map is found, so the QFAIL below is reached only when the table
        // lacks that map index.
        return;
    }
    QFAIL("map missing from the full world");
}

void TestWorldGen::cellsAndStaticsReadBack()
{
    const MultiCatalog catalog;
    // Regenerates facet 0's terrain in memory from the same seed, so the land id and height that
    // Facet reads at each cell can be compared with what Terrain computes.
    Terrain terrain(Seed, 0, 16, 512, catalog);
    terrain.generate();
    QVERIFY(!terrain.villages().isEmpty());
    Facet facet(world(QString()), 0, &m_tileData, &m_radar);
    // Sample cells spread over the facet, including the origin, (127, 4095) and the first
    // village's centre.
    const QList<QPoint> cells = {{0, 0}, {127, 4095}, {64, 2048}, {5, 1000}, {100, 3000},
                                 terrain.villages().first().centre};
    for (const QPoint &c : cells) {
        Tile tile;
        // The last argument 0 selects the unpatched set, as in
        // trammelDiffersExactlyInPatchedBlocks, where 1 reads Trammel's.
        QVERIFY(facet.terrain(c.x(), c.y(), tile, 0));
        QCOMPARE(int(tile.id), int(terrain.landId(c.x(), c.y())));
        QCOMPARE(int(tile.z), terrain.z(c.x(), c.y()));
    }
    // The village square holds its well at the square's altitude.
    const Terrain::Village village = terrain.villages().first();
    bool well = false;
    const QList<Tile> statics = facet.block(village.centre.x(), village.centre.y(), 0)->statics(village.centre.x(), village.centre.y());
    // One match is enough: a well that is a static tile at exactly the village's altitude.
    for (const Tile &t : statics)
        well = well || (t.id == StaticTiles::Well && t.z == village.z && t.kind == TileKind::Static);
    QVERIFY(well);
    // The sea at the facet's edge is water at -5 without statics.
    Tile corner;
    QVERIFY(facet.terrain(0, 0, corner, 0));
    QCOMPARE(corner.z, qint16(-5));
    QVERIFY(corner.flags & 0x80);
}

void TestWorldGen::everyUsedTileHasArtAndTileData()
{
    QSet<int> land;
    QSet<int> items;
    // Walks every cell of every small facet and collects the distinct land ids and static ids.
    for (const WorldGen::FacetSize &s : WorldGen::facetSizes(true)) {
        Facet facet(world(QString()), s.mapIndex, &m_tileData, &m_radar);
        for (int bx = 0; bx < s.blockWidth; ++bx) {
            for (int by = 0; by < s.blockHeight; ++by) {
                // Block coordinates times 8 give the block's first cell; terrainAt and cellStatics
                // then take cell offsets 0 to 7 within that block.
                MapBlock *block = facet.block(bx * 8, by * 8, 0);
                for (int x = 0; x < 8; ++x) {
                    for (int y = 0; y < 8; ++y) {
                        land.insert(block->terrainAt(x, y).id);
                        for (const Tile &t : block->cellStatics(x, y))
                            items.insert(t.id);
                    }
                }
            }
        }
    }
    // The maps must use more land ids than TileSet's kind-by-variant count and more than 30 static
    // ids, so the checks below cover a broad set.
    QVERIFY(land.size() > TileSet::KindCount * TileSet::VariantCount);
    QVERIFY(items.size() > 30);
    // Each land id needs art, a named tile data entry, a positive texture index whose texmap
    // reads, and a radar colour other than 0x8000.
    for (int id : std::as_const(land)) {
        QVERIFY2(m_art.readLand(id), qPrintable(QString::number(id)));
        QVERIFY(!m_tileData.land(id).name.isEmpty());
        QVERIFY(m_tileData.land(id).texture > 0);
        int size = 0;
        QVERIFY(m_art.readTexmap(m_tileData.land(id).texture, size));
        QVERIFY(m_radar.color(id) != 0x8000);
    }
    for (int id : std::as_const(items)) {
        int w = 0, h = 0;
        QVERIFY2(m_art.readStatic(id, w, h), qPrintable(QString::number(id)));
        QVERIFY(!m_tileData.item(id).name.isEmpty());
        // Radar colours of statics are looked up at 0x4000 plus the item id.
        QVERIFY(m_radar.color(0x4000 + id) != 0x8000);
    }
    // This check does not depend on the maps: the static tile table must list at least 40 entries.
    QVERIFY(StaticTiles::all().size() >= 40);
}

void TestWorldGen::trammelDiffersExactlyInPatchedBlocks()
{
    // Block indices the generator reports as differing between Felucca's and Trammel's map and
    // statics.
    const QSet<int> patchedMap(m_gen->patchedMapBlocks().begin(), m_gen->patchedMapBlocks().end());
    QSet<int> patchedStatics(m_gen->patchedStaticsBlocks().begin(), m_gen->patchedStaticsBlocks().end());
    // Felucca's own patch replaces the statics of one more block.
    QVERIFY(m_gen->feluccaPatchedBlock() >= 0);
    // Felucca's block must lie outside both of Trammel's patch sets. Adding it to patchedStatics
    // makes the loop expect the two sets' statics to differ there too.
    QVERIFY(!patchedStatics.contains(m_gen->feluccaPatchedBlock()));
    QVERIFY(!patchedMap.contains(m_gen->feluccaPatchedBlock()));
    patchedStatics.insert(m_gen->feluccaPatchedBlock());
    QVERIFY(patchedMap.size() >= 4);
    // The emptied block has no map change but is in the statics set: Felucca keeps its statics
    // there, while Trammel's are empty.
    QVERIFY(m_gen->emptiedBlock() >= 0);
    QVERIFY(!patchedMap.contains(m_gen->emptiedBlock()));
    QVERIFY(patchedStatics.contains(m_gen->emptiedBlock()));

    Facet facet(world(QString()), 0, &m_tileData, &m_radar);
    const int bh = facet.blockHeight();
    // Block index b runs column by column: x = (b / bh) * 8 and y = (b % bh) * 8, so with bh =
    // 512, b = 513 is the block at cells (8, 8).
    for (int b = 0; b < facet.blockWidth() * bh; ++b) {
        const int x = (b / bh) * 8;
        const int y = (b % bh) * 8;
        const QByteArray felMap = facet.block(x, y, 0)->mapBytes();
        const QByteArray felStatics = facet.block(x, y, 0)->staticsBytes();
        const QByteArray trMap = facet.block(x, y, 1)->mapBytes();
        const QByteArray trStatics = facet.block(x, y, 1)->staticsBytes();
        // Bytes may differ between the sets only in the blocks the generator names, and they must
        // differ in each of those blocks.
        QVERIFY2((felMap != trMap) == patchedMap.contains(b), qPrintable(QString::number(b)));
        QVERIFY2((felStatics != trStatics) == patchedStatics.contains(b), qPrintable(QString::number(b)));
        if (b == m_gen->feluccaPatchedBlock()) {
            // Looks at the cell at offset (3, 3) inside the block; the campfire must be there in
            // set 0 and absent from set 1.
            auto hasCampfire = [&facet, x, y](int set) {
                const QList<Tile> cell = facet.block(x + 3, y + 3, set)->statics(x + 3, y + 3);
                return std::any_of(cell.begin(), cell.end(), [](const Tile &t) { return t.id == StaticTiles::Campfire; });
            };
            QVERIFY(hasCampfire(0));
            QVERIFY(!hasCampfire(1));
        }
        if (b == m_gen->emptiedBlock()) {
            QVERIFY(!felStatics.isEmpty());
            QVERIFY(trStatics.isEmpty());
        }
    }
}

void TestWorldGen::paletteNamesOnlyTilesWithArt()
{
    QFile file(m_dir.path() + QStringLiteral("/program/palette.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument doc;
    QVERIFY(doc.setContent(&file));
    QSet<QString> tags;
    int checked = 0;
    // Each section must occur exactly once, and it is walked depth first through all nested
    // elements, leaving out the section element itself.
    for (const QString &section : {QStringLiteral("terrain"), QStringLiteral("statics")}) {
        const QDomNodeList sections = doc.elementsByTagName(section);
        QCOMPARE(sections.size(), 1);
        QList<QDomElement> all;
        QList<QDomElement> pending = {sections.at(0).toElement()};
        while (!pending.isEmpty()) {
            const QDomElement e = pending.takeLast();
            for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
                all.append(c);
                pending.append(c);
            }
        }
        for (const QDomElement &e : std::as_const(all)) {
            tags.insert(e.tagName());
            // In the terrain section, id and image name land art; overlay, and every attribute in
            // the statics section, name static art.
            for (const QString &attribute : {QStringLiteral("id"), QStringLiteral("image"), QStringLiteral("overlay")}) {
                if (!e.hasAttribute(attribute))
                    continue;
                const int id = e.attribute(attribute).toInt();
                const bool land = section == QStringLiteral("terrain") && attribute != QStringLiteral("overlay");
                int w = 0, h = 0;
                QVERIFY2(land ? m_art.readLand(id) != nullptr : m_art.readStatic(id, w, h) != nullptr,
                         qPrintable(section + QLatin1Char(' ') + e.tagName() + QLatin1Char(' ') + QString::number(id)));
                ++checked;
            }
            // toInt gives 0 for a value that is not a number, which also passes; only values above
            // 3000 fail.
            QVERIFY(!e.hasAttribute(QStringLiteral("hue")) || e.attribute(QStringLiteral("hue")).toInt() <= 3000);
        }
    }
    // More than 500 checked attributes are required, so a nearly empty palette cannot pass.
    QVERIFY2(checked > 500, qPrintable(QString::number(checked)));
    // Every kind of entry and every transition slot occurs.
    for (const QString &tag : {QStringLiteral("group"), QStringLiteral("tile"), QStringLiteral("random"), QStringLiteral("list"),
                               QStringLiteral("multiTile"), QStringLiteral("transition"), QStringLiteral("transition-Custom")})
        QVERIFY2(tags.contains(tag), qPrintable(tag));
    // One tag per transition slot, named by TileSet::slotTag.
    for (int s = 0; s < TileSet::SlotCount; ++s)
        QVERIFY(tags.contains(TileSet::slotTag(s)));
}

void TestWorldGen::multisAndMltFiles()
{
    const QByteArray index = readAll(world(QStringLiteral("multi.idx")));
    const QByteArray data = readAll(world(QStringLiteral("multi.mul")));
    QDataStream in(index);
    in.setByteOrder(QDataStream::LittleEndian);
    int multis = 0;
    bool otherFlags = false;
    // multi.idx is read to its end in 12-byte records, and the record number is the multi number.
    for (int number = 0; !in.atEnd(); ++number) {
        qint32 lookup, length, extra;
        in >> lookup >> length >> extra;
        // Exactly numbers 6 and 7 must be unused (lookup -1); any other gap, or a filled 6 or 7,
        // fails.
        QCOMPARE(lookup == -1, number == 6 || number == 7);
        if (lookup == -1)
            continue;
        ++multis;
        // Each multi must be a non-empty run of whole 12-byte parts that ends inside multi.mul.
        QVERIFY(length > 0 && length % 12 == 0 && lookup + length <= data.size());
        QDataStream parts(data.mid(lookup, length));
        parts.setByteOrder(QDataStream::LittleEndian);
        while (!parts.atEnd()) {
            quint16 id;
            qint16 x, y, z;
            qint32 flags;
            // 2 + 2 + 2 + 2 + 4 = 12 bytes per part; each part's id must have static art.
            parts >> id >> x >> y >> z >> flags;
            int w = 0, h = 0;
            QVERIFY(m_art.readStatic(id, w, h));
            // At least one part of some multi must carry flags other than 1.
            otherFlags = otherFlags || flags != 1;
        }
    }
    QVERIFY(multis >= 10);
    QVERIFY(otherFlags);

    QFile xmlFile(m_dir.path() + QStringLiteral("/program/multi.xml"));
    QVERIFY(xmlFile.open(QIODevice::ReadOnly));
    QDomDocument doc;
    QVERIFY(doc.setContent(&xmlFile));
    // The text of the first MultiVisible element must be "1".
    QCOMPARE(doc.elementsByTagName(QStringLiteral("MultiVisible")).at(0).toElement().text().trimmed(), QStringLiteral("1"));
    const QDomNodeList named = doc.elementsByTagName(QStringLiteral("Multi"));
    // multi.xml must name at least half plus one of the multis but not all of them; with 12
    // multis, 7 to 11 names.
    QVERIFY(named.size() >= multis / 2 + 1);
    QVERIFY(named.size() < multis);

    // Each .mlt file is four zero bytes followed by at least one whole 12-byte record.
    for (const QString &name : {QStringLiteral("cottage.mlt"), QStringLiteral("camp.mlt"), QStringLiteral("garden.mlt")}) {
        const QByteArray mlt = readAll(world(name));
        QVERIFY(mlt.size() > 4);
        QCOMPARE((mlt.size() - 4) % 12, 0);
        QCOMPARE(mlt.left(4), QByteArray(4, '\0'));
    }
}

void TestWorldGen::edgeTilesShowTheirSlot_data()
{
    // A point of the cell (u east, v south) inside the water part and one
    // inside the sand part of the sand-to-water edge tile of each slot.
    QTest::addColumn<int>("slot");
    QTest::addColumn<QPointF>("water");
    QTest::addColumn<QPointF>("sand");
    QTest::newRow("N") << int(TileSet::N) << QPointF(0.5, 0.1) << QPointF(0.5, 0.9);
    QTest::newRow("E") << int(TileSet::E) << QPointF(0.9, 0.5) << QPointF(0.1, 0.5);
    QTest::newRow("S") << int(TileSet::S) << QPointF(0.5, 0.9) << QPointF(0.5, 0.1);
    QTest::newRow("W") << int(TileSet::W) << QPointF(0.1, 0.5) << QPointF(0.9, 0.5);
    QTest::newRow("NE") << int(TileSet::NE) << QPointF(0.9, 0.9) << QPointF(0.1, 0.9);
    QTest::newRow("NE Small") << int(TileSet::NESmall) << QPointF(0.92, 0.08) << QPointF(0.5, 0.5);
    QTest::newRow("Diag SE") << int(TileSet::DiagSE) << QPointF(0.8, 0.8) << QPointF(0.2, 0.2);
    QTest::newRow("Diag NW") << int(TileSet::DiagNW) << QPointF(0.2, 0.2) << QPointF(0.8, 0.8);
    // These two slots have no named constant here, so they are counted back from SlotCount.
    QTest::newRow("Diag Huge NE") << int(TileSet::SlotCount - 8) << QPointF(0.4, 0.6) << QPointF(0.05, 0.95);
    QTest::newRow("Diag Tiny NE") << int(TileSet::SlotCount - 4) << QPointF(0.95, 0.05) << QPointF(0.5, 0.5);
}

void TestWorldGen::edgeTilesShowTheirSlot()
{
    QFETCH(int, slot);
    QFETCH(QPointF, water);
    QFETCH(QPointF, sand);
    // The sand-to-water pair must exist; transitionId gives the land id of that pair's tile for
    // the slot.
    const int pair = TileSet::pairIndex(LandKind::Sand, LandKind::Water);
    QVERIFY(pair >= 0);
    const QImage image = m_art.landImage(TileSet::transitionId(pair, slot), nullptr, false);
    // Land art is a 44 by 44 diamond.
    QCOMPARE(image.size(), QSize(44, 44));
    // Cell point (u, v) lies at (22 + 22 (u - v), 22 (u + v)) in the diamond.
    auto at = [&image](QPointF p) {
        return image.pixel(int(22 + 22 * (p.x() - p.y())), int(22 * (p.x() + p.y())));
    };
    // Both points must be fully opaque, so they lie inside the diamond, before the colour channels
    // are compared.
    QVERIFY(qAlpha(at(water)) == 255 && qAlpha(at(sand)) == 255);
    QVERIFY2(qBlue(at(water)) > qRed(at(water)), "water is blue");
    QVERIFY2(qRed(at(sand)) > qBlue(at(sand)), "sand is yellow");
}

void TestWorldGen::installKeepsOrReplacesAWorld()
{
    const QString output = m_dir.path() + QStringLiteral("/installed");
    WorldGen first(Seed, true);
    QString error;
    // A work folder left by an interrupted run is thrown away.
    QVERIFY(QDir().mkpath(output + QStringLiteral(".partial/junk")));
    // The second argument false forbids replacing an existing world; with no world there yet, the
    // install succeeds.
    QVERIFY(first.install(output, false, error));
    QVERIFY(!QFileInfo::exists(output + QStringLiteral(".partial")));
    // The stamp file holds the generator's stamp as UTF-8, and map0.mul matches the classic folder
    // because seed and size are the same.
    QCOMPARE(readAll(output + QStringLiteral("/worldgen.stamp")), first.stamp().toUtf8());
    QCOMPARE(readAll(output + QStringLiteral("/map0.mul")), readAll(world(QStringLiteral("map0.mul"))));

    // Without permission to replace, an existing world stays as it is.
    WorldGen second(Seed + 1, true);
    // Refusal must also fill in error and leave the first world's stamp in place.
    QVERIFY(!second.install(output, false, error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(output + QStringLiteral("/worldgen.stamp")), first.stamp().toUtf8());

    // Replacing keeps the old world beside the new one.
    QVERIFY(second.install(output, true, error));
    // After replacing, the new stamp is in output and the old world sits in output.previous.
    QCOMPARE(readAll(output + QStringLiteral("/worldgen.stamp")), second.stamp().toUtf8());
    QCOMPARE(readAll(output + QStringLiteral(".previous/worldgen.stamp")), first.stamp().toUtf8());
    QVERIFY(first.stamp() != second.stamp());
}

void TestWorldGen::stampNamesTheLayout()
{
    // The stamp is the fixed text "worldgen 5", the seed, " small" for small worlds and " uop" for
    // the uop layout, ending with a newline.
    QCOMPARE(WorldGen(Seed, true).stamp(), QStringLiteral("worldgen 5 seed 7 small\n"));
    QCOMPARE(WorldGen(Seed, false, WorldGen::Layout::Classic).stamp(), QStringLiteral("worldgen 5 seed 7\n"));
    QCOMPARE(WorldGen(Seed, true, WorldGen::Layout::Uop).stamp(), QStringLiteral("worldgen 5 seed 7 small uop\n"));
}

void TestWorldGen::uopLayoutWritesTheExpectedFiles()
{
    QStringList expected = {
        QStringLiteral("artLegacyMUL.uop"), QStringLiteral("texidx.mul"),   QStringLiteral("texmaps.mul"),
        QStringLiteral("tiledata.mul"),     QStringLiteral("radarcol.mul"), QStringLiteral("hues.mul"),
        QStringLiteral("MultiCollection.uop"),
        // Felucca's own statics patch stays; Trammel's are folded into map 1.
        QStringLiteral("stadif0.mul"),      QStringLiteral("stadifi0.mul"), QStringLiteral("stadifl0.mul"),
        QStringLiteral("cottage.mlt"),      QStringLiteral("camp.mlt"),     QStringLiteral("garden.mlt")};
    // Facets 0 to 5 each get a map package and a classic statics index and data pair.
    for (int n = 0; n <= 5; ++n) {
        expected << QStringLiteral("map%1LegacyMUL.uop").arg(n) << QStringLiteral("staidx%1.mul").arg(n)
                 << QStringLiteral("statics%1.mul").arg(n);
    }
    expected.sort();
    QCOMPARE(QDir(uopWorld(QString())).entryList(QDir::Files, QDir::Name), expected);

    QList<int> maps;
    for (const WorldGen::FacetSize &size : WorldGen::facetSizes(true, WorldGen::Layout::Uop)) {
        maps << size.mapIndex;
        // The statics index holds 12 bytes per block, as in the classic layout.
        QCOMPARE(QFileInfo(uopWorld(QStringLiteral("staidx%1.mul").arg(size.mapIndex))).size(),
                 qint64(size.blockWidth) * size.blockHeight * 12);
    }
    QCOMPARE(maps, (QList<int>{0, 1, 2, 3, 4, 5}));
    // Fixed sizes: the tile data file is 3188736 bytes, and the radar table has 0x14000 two-byte
    // entries, 163840 bytes.
    QCOMPARE(QFileInfo(uopWorld(QStringLiteral("tiledata.mul"))).size(), qint64(3188736));
    QCOMPARE(QFileInfo(uopWorld(QStringLiteral("radarcol.mul"))).size(), qint64(0x14000 * 2));
}

void TestWorldGen::uopSameSeedSameBytes()
{
    const QString other = m_dir.path() + QStringLiteral("/uop-again");
    // Same check as sameSeedSameBytes, but for the uop layout: a second run writes the same names
    // with identical bytes.
    QVERIFY(WorldGen(Seed, true, WorldGen::Layout::Uop).writeGameFiles(other));
    const QStringList files = QDir(uopWorld(QString())).entryList(QDir::Files, QDir::Name);
    QCOMPARE(QDir(other).entryList(QDir::Files, QDir::Name), files);
    for (const QString &name : files)
        QVERIFY2(readAll(other + QLatin1Char('/') + name) == readAll(uopWorld(name)), qPrintable(name));
}

void TestWorldGen::uopMapPackagesHoldTheClassicMaps_data()
{
    QTest::addColumn<int>("mapIndex");
    QTest::addColumn<int>("blockCount");
    // Rows come from the classic layout's facets, so only facets that both layouts have are
    // compared.
    for (const WorldGen::FacetSize &s : WorldGen::facetSizes(true))
        QTest::addRow("map%d", s.mapIndex) << s.mapIndex << s.blockWidth * s.blockHeight;
}

// The facets both layouts share hold the same bytes; so do the files the uop
// layout keeps in the classic form.
void TestWorldGen::uopMapPackagesHoldTheClassicMaps()
{
    QFETCH(int, mapIndex);
    QFETCH(int, blockCount);
    const QString n = QString::number(mapIndex);
    const QByteArray classic = readAll(world(QStringLiteral("map") + n + QStringLiteral(".mul")));
    QCOMPARE(classic.size(), qsizetype(blockCount) * 196);
    // The package entries, joined in order, must equal the classic map byte for byte.
    QVERIFY(mapFromPackage(uopWorld(QStringLiteral("map") + n + QStringLiteral("LegacyMUL.uop")), mapIndex, blockCount)
            == classic);
    for (const QString &name : {QStringLiteral("staidx") + n + QStringLiteral(".mul"),
                                QStringLiteral("statics") + n + QStringLiteral(".mul")})
        QVERIFY2(readAll(uopWorld(name)) == readAll(world(name)), qPrintable(name));
    // Tied to the map0 row so that files not belonging to a facet are compared once.
    if (mapIndex == 0) {
        for (const QString &name : {QStringLiteral("texidx.mul"), QStringLiteral("texmaps.mul"), QStringLiteral("hues.mul"),
                                    QStringLiteral("stadif0.mul"), QStringLiteral("stadifi0.mul"),
                                    QStringLiteral("stadifl0.mul"), QStringLiteral("cottage.mlt")})
            QVERIFY2(readAll(uopWorld(name)) == readAll(world(name)), qPrintable(name));
    }
}

void TestWorldGen::uopArtPackageHoldsTheClassicArt()
{
    UopPackage package;
    QString error;
    QVERIFY2(package.open(uopWorld(QStringLiteral("artLegacyMUL.uop")), &error), qPrintable(error));
    const QByteArray index = readAll(world(QStringLiteral("artidx.mul")));
    const QByteArray data = readAll(world(QStringLiteral("art.mul")));
    // The classic art index has 0x8000 records of 12 bytes.
    QCOMPARE(index.size(), qsizetype(0x8000 * 12));
    const auto entryName = [](int i) {
        return QStringLiteral("build/artlegacymul/%1.tga").arg(i, 8, 10, QLatin1Char('0')).toLatin1();
    };
    QDataStream in(index);
    in.setByteOrder(QDataStream::LittleEndian);
    int entries = 0;
    // Index record i corresponds to package entry "build/artlegacymul/" plus i padded to eight
    // digits plus ".tga": an empty record must have no entry, and a filled one must have identical
    // bytes.
    for (int i = 0; i < 0x8000; ++i) {
        qint32 offset, length, extra;
        in >> offset >> length >> extra;
        const quint64 hash = UopPackage::hashName(entryName(i));
        if (offset < 0 || length <= 0) {
            QVERIFY2(!package.contains(hash), qPrintable(QString::number(i)));
            continue;
        }
        ++entries;
        QByteArray entry;
        QVERIFY(package.read(hash, entry));
        QVERIFY2(entry == data.mid(offset, length), qPrintable(QString::number(i)));
        // Ter Mur's copy of a static has the same art.
        if (i >= 0x4000) {
            QByteArray terMur;
            // The copy is stored under index i + TerMurItemBase.
            QVERIFY(package.read(UopPackage::hashName(entryName(i + WorldGen::TerMurItemBase)), terMur));
            QCOMPARE(terMur, entry);
        }
    }
    // The entry count must equal the filled records plus one per StaticTiles entry, leaving no
    // room for other entries.
    QCOMPARE(package.hashes().size(), entries + int(StaticTiles::all().size()));
}

// Map 1 is Felucca with Trammel's patches applied: block for block what the
// editor shows for Trammel in the classic world.
void TestWorldGen::trammelMapFoldsInTrammelsPatches()
{
    // The classic facet gives Trammel's view through set 1, which is the reference for the folded
    // map.
    Facet classic(world(QString()), 0, &m_tileData, &m_radar);
    const int bh = classic.blockHeight();
    const int count = classic.blockWidth() * bh;
    const QByteArray map1 = mapFromPackage(uopWorld(QStringLiteral("map1LegacyMUL.uop")), 1, count);
    QCOMPARE(map1.size(), qsizetype(count) * 196);
    const QList<QByteArray> statics1 = staticsBlocks(uopWorld(QStringLiteral("staidx1.mul")),
                                                     uopWorld(QStringLiteral("statics1.mul")), count);
    const QByteArray map0 = readAll(world(QStringLiteral("map0.mul")));
    int differing = 0;
    for (int b = 0; b < count; ++b) {
        const int x = (b / bh) * 8;
        const int y = (b % bh) * 8;
        MapBlock *trammel = classic.block(x, y, 1);
        // Builds a block from map 1's bytes and statics at index b, with its column and row, so
        // its bytes can be compared with Trammel's block.
        const MapBlock folded(b, b / bh, b % bh, map1.mid(qsizetype(b) * 196, 196), statics1[b], &m_tileData);
        QVERIFY2(folded.mapBytes() == trammel->mapBytes(), qPrintable(QString::number(b)));
        QVERIFY2(folded.staticsBytes() == trammel->staticsBytes(), qPrintable(QString::number(b)));
        // The comparison adds 0 or 1; the count of map 1 blocks that differ from map 0 must equal
        // the number of patched map blocks.
        differing += map1.mid(qsizetype(b) * 196, 196) != map0.mid(qsizetype(b) * 196, 196);
    }
    QCOMPARE(differing, int(m_gen->patchedMapBlocks().size()));
}

void TestWorldGen::terMurUsesItemIdsAbove0x4000()
{
    TileData tileData;
    RadarCol radar;
    MessageRecorder recorder;
    QVERIFY(tileData.load(uopWorld(QStringLiteral("tiledata.mul"))));
    QVERIFY(radar.load(uopWorld(QStringLiteral("radarcol.mul"))));
    Art art;
    QVERIFY(art.load(QString(), uopWorld(QStringLiteral("artLegacyMUL.uop")), uopWorld(QStringLiteral("texidx.mul")),
                     uopWorld(QStringLiteral("texmaps.mul"))));
    // Set from the newer tile data before the readStatic calls below.
    art.setItemCount(tileData.itemCount());
    QVERIFY(recorder.messages().isEmpty());
    int blocks = 0;
    for (const WorldGen::FacetSize &s : WorldGen::facetSizes(true, WorldGen::Layout::Uop)) {
        if (s.mapIndex == 5)
            blocks = s.blockWidth * s.blockHeight;
    }
    // Ter Mur in the small uop world is 4096 blocks, exactly one package entry.
    QCOMPARE(blocks, 8 * 512);
    QCOMPARE(mapFromPackage(uopWorld(QStringLiteral("map5LegacyMUL.uop")), 5, blocks).size(), qsizetype(blocks) * 196);
    QSet<int> ids;
    for (const QByteArray &records : staticsBlocks(uopWorld(QStringLiteral("staidx5.mul")),
                                                   uopWorld(QStringLiteral("statics5.mul")), blocks)) {
        // Statics records are 7 bytes, with the id in the first two bytes, little-endian; bytes
        // 0x34, 0x12 give 0x1234.
        QCOMPARE(records.size() % 7, 0);
        for (qsizetype r = 0; r < records.size(); r += 7)
            ids.insert(quint8(records[r]) | quint8(records[r + 1]) << 8);
    }
    QVERIFY(ids.size() > 10);
    for (int id : std::as_const(ids)) {
        // Each static id on Ter Mur must be at or above TerMurItemBase and, with the base
        // subtracted, name a StaticTiles entry; it also needs a tile data name, a radar colour and
        // art.
        QVERIFY2(id >= WorldGen::TerMurItemBase, qPrintable(QString::number(id, 16)));
        QVERIFY(StaticTiles::find(id - WorldGen::TerMurItemBase));
        QVERIFY(!tileData.item(id).name.isEmpty());
        QVERIFY(radar.color(0x4000 + id) != 0x8000);
        int w = 0, h = 0;
        QVERIFY2(art.readStatic(id, w, h), qPrintable(QString::number(id, 16)));
    }
}

// Both tile data layouts and both radar colour tables give the same answers
// for the ids the classic world has.
void TestWorldGen::newerTileDataAnswersLikeTheClassic()
{
    TileData newer;
    RadarCol radar;
    QVERIFY(newer.load(uopWorld(QStringLiteral("tiledata.mul"))));
    QVERIFY(radar.load(uopWorld(QStringLiteral("radarcol.mul"))));
    // The uop world's tile data must load as the newer layout with 0x10000 items, while the
    // classic world's stays classic.
    QCOMPARE(int(newer.format().layout), int(TileData::Layout::Newer));
    QCOMPARE(newer.itemCount(), 0x10000);
    QCOMPARE(int(m_tileData.format().layout), int(TileData::Layout::Classic));
    // Each land id the tile set uses must give the same name, flags, texture and radar colour in
    // both.
    for (int id : TileSet::landIds()) {
        QCOMPARE(newer.land(id).name, m_tileData.land(id).name);
        QCOMPARE(newer.land(id).flags, m_tileData.land(id).flags);
        QCOMPARE(newer.land(id).texture, m_tileData.land(id).texture);
        QCOMPARE(radar.color(id), m_radar.color(id));
    }
    for (const StaticTiles::Info &info : StaticTiles::all()) {
        // Each static is checked under its own id and under its Ter Mur copy, both against the
        // classic entry of the base id.
        for (int id : {int(info.id), WorldGen::TerMurItemBase + info.id}) {
            QCOMPARE(newer.item(id).name, m_tileData.item(info.id).name);
            QCOMPARE(newer.item(id).flags, m_tileData.item(info.id).flags);
            QCOMPARE(newer.item(id).height, m_tileData.item(info.id).height);
            QCOMPARE(radar.color(0x4000 + id), m_radar.color(0x4000 + info.id));
        }
    }
}

// Every multi of multi.mul comes back from the package with the same parts
// and the same meaning of their flags.
void TestWorldGen::multiCollectionHoldsTheClassicMultis()
{
    const QString collection = uopWorld(QStringLiteral("MultiCollection.uop"));
    const QString index = world(QStringLiteral("multi.idx"));
    const QString data = world(QStringLiteral("multi.mul"));
    // Multi numbers found through the classic index and data.
    const QList<int> numbers = MultiIndex::numbers(index, data);
    QVERIFY(numbers.size() >= 10);
    // With no index, the package must list the same numbers in the same order.
    QCOMPARE(MultiIndex::numbers(QString(), collection), numbers);
    // Parts are turned into text lines, so a mismatch shows which part and which field differ.
    const auto text = [](const QList<MultiIndex::Part> &parts) {
        QStringList lines;
        for (const MultiIndex::Part &p : parts)
            lines << QStringLiteral("%1 %2 %3 %4 %5").arg(p.id).arg(p.x).arg(p.y).arg(p.z).arg(p.flags);
        return lines;
    };
    for (int number : numbers) {
        const std::optional<QList<MultiIndex::Part>> classic = MultiIndex::parts(index, data, number);
        const std::optional<QList<MultiIndex::Part>> packaged
            = MultiIndex::parts(QString(), collection, number, TileData::Layout::Newer);
        QVERIFY(classic && packaged);
        QVERIFY(!classic->isEmpty());
        QCOMPARE(text(*packaged), text(*classic));
    }
}

void TestWorldGen::clientFolderFindsEitherWorld_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("package");
    // Each row names a folder under the temporary folder and whether art and multis should be
    // found as packages.
    QTest::newRow("classic") << QStringLiteral("world") << false;
    QTest::newRow("uop") << QStringLiteral("uop") << true;
}

// Either world, chosen as a client folder, has every file and loads without
// a message.
void TestWorldGen::clientFolderFindsEitherWorld()
{
    QFETCH(QString, folder);
    QFETCH(bool, package);
    const ClientFolder client(m_dir.path() + u'/' + folder);
    // The folder must lack no file and no start file.
    QCOMPARE(client.missing(), QStringList());
    const ClientFolder::Locations l = client.locations();
    QCOMPARE(ClientFolder::absentStartFiles(l), QStringList());
    // In the uop world the art and multi locations must be packages; in the classic world they
    // must not be.
    QCOMPARE(ClientFolder::isPackage(l.artMul), package);
    QCOMPARE(ClientFolder::isPackage(l.multiMul), package);

    MessageRecorder recorder;
    Art art;
    TileData tileData;
    Hues hues;
    RadarCol radar;
    // Everything loads from the located paths alone, and the recorder must stay empty.
    QVERIFY(art.load(l.artIdx, l.artMul, l.texIdx, l.texMapsMul));
    QVERIFY(tileData.load(l.tileDataMul));
    QVERIFY(hues.load(l.huesMul));
    QVERIFY(radar.load(l.radarCol));
    QVERIFY(!MultiIndex::numbers(l.multiIdx, l.multiMul).isEmpty());
    QVERIFY(recorder.messages().isEmpty());
}

void TestWorldGen::uopFullSizeMaps_data()
{
    QTest::addColumn<int>("mapIndex");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("cellsWide");
    QTest::addColumn<int>("cellsHigh");
    QTest::newRow("map0") << 0 << qint64(89915392) << 7168 << 4096;
    // Map 1 holds Trammel at Felucca's full size.
    QTest::newRow("map1") << 1 << qint64(89915392) << 7168 << 4096;
    QTest::newRow("map2") << 2 << qint64(11289600) << 2304 << 1600;
    QTest::newRow("map3") << 3 << qint64(16056320) << 2560 << 2048;
    QTest::newRow("map4") << 4 << qint64(6421156) << 1448 << 1448;
    // Ter Mur's map file is as long as Malas's.
    QTest::newRow("map5") << 5 << qint64(16056320) << 1280 << 4096;
}

void TestWorldGen::uopFullSizeMaps()
{
    QFETCH(int, mapIndex);
    QFETCH(qint64, bytes);
    QFETCH(int, cellsWide);
    QFETCH(int, cellsHigh);
    // Same check as fullSizeMapFilesHaveTheGameSizes, on the uop table. There, map5's 160 by 512
    // blocks and Malas's 320 by 256 are both 81920 blocks, 16056320 bytes.
    for (const WorldGen::FacetSize &s : WorldGen::facetSizes(false, WorldGen::Layout::Uop)) {
        if (s.mapIndex != mapIndex)
            continue;
        QCOMPARE(qint64(s.blockWidth) * s.blockHeight * 196, bytes);
        QCOMPARE(s.blockWidth * 8, cellsWide);
        QCOMPARE(s.blockHeight * 8, cellsHigh);
        return;
    }
    QFAIL("map missing from the full world");
}

QTEST_GUILESS_MAIN(TestWorldGen)
#include "tst_worldgen.moc"
