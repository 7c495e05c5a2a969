#include "data/art.h"
#include "data/hues.h"
#include "data/radarcol.h"
#include "data/tile.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "messagerecorder.h"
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

private:
    QString world(const QString &name) const { return m_dir.path() + QStringLiteral("/world/") + name; }
    static QByteArray readAll(const QString &path);

    QTemporaryDir m_dir;
    std::unique_ptr<WorldGen> m_gen;
    TileData m_tileData;
    RadarCol m_radar;
    Art m_art;
    static constexpr quint32 Seed = 7;
};

QByteArray TestWorldGen::readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestWorldGen::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_gen = std::make_unique<WorldGen>(Seed, true);
    QVERIFY(m_gen->writeGameFiles(m_dir.path() + QStringLiteral("/world")));
    QVERIFY(WorldGen::writeProgramFiles(m_dir.path() + QStringLiteral("/program")));
    MessageRecorder recorder;
    QVERIFY(m_tileData.load(world(QStringLiteral("tiledata.mul"))));
    QVERIFY(m_radar.load(world(QStringLiteral("radarcol.mul"))));
    QVERIFY(m_art.load(world(QStringLiteral("artidx.mul")), world(QStringLiteral("art.mul")),
                       world(QStringLiteral("texidx.mul")), world(QStringLiteral("texmaps.mul"))));
    QVERIFY(recorder.messages().isEmpty());
}

void TestWorldGen::sameSeedSameBytes()
{
    WorldGen again(Seed, true);
    const QString other = m_dir.path() + QStringLiteral("/again");
    QVERIFY(again.writeGameFiles(other));
    const QStringList files = QDir(world(QString())).entryList(QDir::Files, QDir::Name);
    QCOMPARE(QDir(other).entryList(QDir::Files, QDir::Name), files);
    for (const QString &name : files)
        QVERIFY2(readAll(other + QLatin1Char('/') + name) == readAll(world(name)), qPrintable(name));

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
    QVERIFY((ramp[31] & 0x7FFF) != (ramp[0] & 0x7FFF));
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
    for (const WorldGen::FacetSize &s : WorldGen::facetSizes(true))
        QTest::addRow("map%d", s.mapIndex) << s.mapIndex << s.blockWidth << s.blockHeight;
}

void TestWorldGen::mapSizesGiveFacetSizes()
{
    QFETCH(int, mapIndex);
    QFETCH(int, blockWidth);
    QFETCH(int, blockHeight);
    const QString n = QString::number(mapIndex);
    QCOMPARE(QFileInfo(world(QStringLiteral("map") + n + QStringLiteral(".mul"))).size(), qint64(blockWidth) * blockHeight * 196);
    QCOMPARE(QFileInfo(world(QStringLiteral("staidx") + n + QStringLiteral(".mul"))).size(), qint64(blockWidth) * blockHeight * 12);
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
    for (const WorldGen::FacetSize &s : WorldGen::facetSizes(false)) {
        if (s.mapIndex != mapIndex)
            continue;
        QCOMPARE(qint64(s.blockWidth) * s.blockHeight * 196, bytes);
        QCOMPARE(s.blockWidth * 8, cellsWide);
        QCOMPARE(s.blockHeight * 8, cellsHigh);
        return;
    }
    QFAIL("map missing from the full world");
}

void TestWorldGen::cellsAndStaticsReadBack()
{
    const MultiCatalog catalog;
    Terrain terrain(Seed, 0, 16, 512, catalog);
    terrain.generate();
    QVERIFY(!terrain.villages().isEmpty());
    Facet facet(world(QString()), 0, &m_tileData, &m_radar);
    const QList<QPoint> cells = {{0, 0}, {127, 4095}, {64, 2048}, {5, 1000}, {100, 3000},
                                 terrain.villages().first().centre};
    for (const QPoint &c : cells) {
        Tile tile;
        QVERIFY(facet.terrain(c.x(), c.y(), tile, 0));
        QCOMPARE(int(tile.id), int(terrain.landId(c.x(), c.y())));
        QCOMPARE(int(tile.z), terrain.z(c.x(), c.y()));
    }
    // The village square holds its well at the square's altitude.
    const Terrain::Village village = terrain.villages().first();
    bool well = false;
    const QList<Tile> statics = facet.block(village.centre.x(), village.centre.y(), 0)->statics(village.centre.x(), village.centre.y());
    for (const Tile &t : statics)
        well = well || (t.id == StaticTiles::Well && t.z == village.z && t.kind == 1);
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
    for (const WorldGen::FacetSize &s : WorldGen::facetSizes(true)) {
        Facet facet(world(QString()), s.mapIndex, &m_tileData, &m_radar);
        for (int bx = 0; bx < s.blockWidth; ++bx) {
            for (int by = 0; by < s.blockHeight; ++by) {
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
    QVERIFY(land.size() > TileSet::KindCount * TileSet::VariantCount);
    QVERIFY(items.size() > 30);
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
        QVERIFY(m_radar.color(0x4000 + id) != 0x8000);
    }
    QVERIFY(StaticTiles::all().size() >= 40);
}

void TestWorldGen::trammelDiffersExactlyInPatchedBlocks()
{
    const QSet<int> patchedMap(m_gen->patchedMapBlocks().begin(), m_gen->patchedMapBlocks().end());
    QSet<int> patchedStatics(m_gen->patchedStaticsBlocks().begin(), m_gen->patchedStaticsBlocks().end());
    // Felucca's own patch replaces the statics of one more block.
    QVERIFY(m_gen->feluccaPatchedBlock() >= 0);
    QVERIFY(!patchedStatics.contains(m_gen->feluccaPatchedBlock()));
    QVERIFY(!patchedMap.contains(m_gen->feluccaPatchedBlock()));
    patchedStatics.insert(m_gen->feluccaPatchedBlock());
    QVERIFY(patchedMap.size() >= 4);
    QVERIFY(m_gen->emptiedBlock() >= 0);
    QVERIFY(!patchedMap.contains(m_gen->emptiedBlock()));
    QVERIFY(patchedStatics.contains(m_gen->emptiedBlock()));

    Facet facet(world(QString()), 0, &m_tileData, &m_radar);
    const int bh = facet.blockHeight();
    for (int b = 0; b < facet.blockWidth() * bh; ++b) {
        const int x = (b / bh) * 8;
        const int y = (b % bh) * 8;
        const QByteArray felMap = facet.block(x, y, 0)->mapBytes();
        const QByteArray felStatics = facet.block(x, y, 0)->staticsBytes();
        const QByteArray trMap = facet.block(x, y, 1)->mapBytes();
        const QByteArray trStatics = facet.block(x, y, 1)->staticsBytes();
        QVERIFY2((felMap != trMap) == patchedMap.contains(b), qPrintable(QString::number(b)));
        QVERIFY2((felStatics != trStatics) == patchedStatics.contains(b), qPrintable(QString::number(b)));
        if (b == m_gen->feluccaPatchedBlock()) {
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
            QVERIFY(!e.hasAttribute(QStringLiteral("hue")) || e.attribute(QStringLiteral("hue")).toInt() <= 3000);
        }
    }
    QVERIFY2(checked > 500, qPrintable(QString::number(checked)));
    // Every kind of entry and every transition slot occurs.
    for (const QString &tag : {QStringLiteral("group"), QStringLiteral("tile"), QStringLiteral("random"), QStringLiteral("list"),
                               QStringLiteral("multiTile"), QStringLiteral("transition"), QStringLiteral("transition-Custom")})
        QVERIFY2(tags.contains(tag), qPrintable(tag));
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
    for (int number = 0; !in.atEnd(); ++number) {
        qint32 lookup, length, extra;
        in >> lookup >> length >> extra;
        QCOMPARE(lookup == -1, number == 6 || number == 7);
        if (lookup == -1)
            continue;
        ++multis;
        QVERIFY(length > 0 && length % 12 == 0 && lookup + length <= data.size());
        QDataStream parts(data.mid(lookup, length));
        parts.setByteOrder(QDataStream::LittleEndian);
        while (!parts.atEnd()) {
            quint16 id;
            qint16 x, y, z;
            qint32 flags;
            parts >> id >> x >> y >> z >> flags;
            int w = 0, h = 0;
            QVERIFY(m_art.readStatic(id, w, h));
            otherFlags = otherFlags || flags != 1;
        }
    }
    QVERIFY(multis >= 10);
    QVERIFY(otherFlags);

    QFile xmlFile(m_dir.path() + QStringLiteral("/program/multi.xml"));
    QVERIFY(xmlFile.open(QIODevice::ReadOnly));
    QDomDocument doc;
    QVERIFY(doc.setContent(&xmlFile));
    QCOMPARE(doc.elementsByTagName(QStringLiteral("MultiVisible")).at(0).toElement().text().trimmed(), QStringLiteral("1"));
    const QDomNodeList named = doc.elementsByTagName(QStringLiteral("Multi"));
    QVERIFY(named.size() >= multis / 2 + 1);
    QVERIFY(named.size() < multis);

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
    QTest::newRow("Diag Huge NE") << int(TileSet::SlotCount - 8) << QPointF(0.4, 0.6) << QPointF(0.05, 0.95);
    QTest::newRow("Diag Tiny NE") << int(TileSet::SlotCount - 4) << QPointF(0.95, 0.05) << QPointF(0.5, 0.5);
}

void TestWorldGen::edgeTilesShowTheirSlot()
{
    QFETCH(int, slot);
    QFETCH(QPointF, water);
    QFETCH(QPointF, sand);
    const int pair = TileSet::pairIndex(LandKind::Sand, LandKind::Water);
    QVERIFY(pair >= 0);
    const QImage image = m_art.landImage(TileSet::transitionId(pair, slot), nullptr, false);
    QCOMPARE(image.size(), QSize(44, 44));
    // Cell point (u, v) lies at (22 + 22 (u - v), 22 (u + v)) in the diamond.
    auto at = [&image](QPointF p) {
        return image.pixel(int(22 + 22 * (p.x() - p.y())), int(22 * (p.x() + p.y())));
    };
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
    QVERIFY(first.install(output, false, error));
    QVERIFY(!QFileInfo::exists(output + QStringLiteral(".partial")));
    QCOMPARE(readAll(output + QStringLiteral("/worldgen.stamp")), first.stamp().toUtf8());
    QCOMPARE(readAll(output + QStringLiteral("/map0.mul")), readAll(world(QStringLiteral("map0.mul"))));

    // Without permission to replace, an existing world stays as it is.
    WorldGen second(Seed + 1, true);
    QVERIFY(!second.install(output, false, error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(output + QStringLiteral("/worldgen.stamp")), first.stamp().toUtf8());

    // Replacing keeps the old world beside the new one.
    QVERIFY(second.install(output, true, error));
    QCOMPARE(readAll(output + QStringLiteral("/worldgen.stamp")), second.stamp().toUtf8());
    QCOMPARE(readAll(output + QStringLiteral(".previous/worldgen.stamp")), first.stamp().toUtf8());
    QVERIFY(first.stamp() != second.stamp());
}

QTEST_GUILESS_MAIN(TestWorldGen)
#include "tst_worldgen.moc"
