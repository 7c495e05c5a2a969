/*
 * Tests Tile, the record for one placed tile. The tests cover how a tile is built from loaded tile
 * data, from a palette entry or from its colon-separated text form, and how two tiles compare for
 * draw order and for insertion. They also check which fields count for equality and which ids fall
 * in the built-in no-draw and invisible lists. initTestCase writes a small tile data file with a
 * land record and an item record, both at id 1300, and loads it into m_tileData, which the later
 * tests read names, flags and heights from. The make helper builds tiles field by field for the
 * ordering cases.
 */
#include "data/tile.h"
#include "data/tiledata.h"
#include "palette/palettetile.h"
#include "testenvironment.h"
#include "tiledatawriter.h"

#include <QTemporaryDir>
#include <QtTest>

class TestTile : public QObject
{
    Q_OBJECT

public:
    // Runs before the application object exists, so settings are isolated before any test can
    // touch them.
    static void initMain() { TestEnvironment::isolateSettings(); }

private:
    // Holds the written tile data file for the lifetime of the test object, so the file m_tileData
    // was loaded from stays on disk through every test.
    QTemporaryDir m_dir;
    TileData m_tileData;

    // Builds a tile without tile data and copies z into sortZ, so the two agree unless a test
    // changes one of them. z and height are narrowed to 16 and 8 bits.
    static Tile make(TileKind kind, int z, quint32 flags, int height, int order, int id)
    {
        Tile t;
        t.kind = kind;
        t.z = qint16(z);
        t.sortZ = z;
        t.flags = flags;
        t.height = qint8(height);
        t.order = order;
        t.id = quint16(id);
        return t;
    }

private slots:
    // QtTest runs this slot before all others, so m_tileData is loaded for every test. The item
    // and the land record share id 1300 to show that the kind, not the id, picks the table.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TileDataWriter writer;
        writer.setItem(1300, 0x40001, 7, QStringLiteral("stone wall"));
        writer.setLand(1300, 0x2, 88, QStringLiteral("grass"));
        const QString path = m_dir.filePath(QStringLiteral("tiledata.mul"));
        QVERIFY(writer.write(path));
        QVERIFY(m_tileData.load(path));
    }

    void emptyTile()
    {
        // A default tile is terrain with every number zero except tag, which starts at 1. Asking
        // for its name with no tile data gives an empty string.
        const Tile t;
        QCOMPARE(t.kind, TileKind::Terrain);
        QCOMPARE(t.id, quint16(0));
        QCOMPARE(t.z, qint16(0));
        QCOMPARE(t.hue, quint16(0));
        QCOMPARE(t.tag, qint16(1));
        QVERIFY(t.name(nullptr).isEmpty());
        QCOMPARE(t.flags, 0u);
        QCOMPARE(t.sortZ, 0);
        QCOMPARE(t.order, 0);
        QCOMPARE(t.noHeight, quint8(0));
        for (int v : t.view)
            QCOMPARE(v, 0);
    }

    void fromTileData()
    {
        // The arguments are id, hue, z, kind and tile data. The static tile takes flags, height
        // and name from item 1300 and keeps texture 0, and its z of -7 also goes into sortZ.
        const Tile item(1300, 33, -7, TileKind::Static, &m_tileData);
        QCOMPARE(item.flags, 0x40001u);
        QCOMPARE(item.height, qint8(7));
        QCOMPARE(item.name(&m_tileData), QStringLiteral("stone wall"));
        QCOMPARE(item.texture, quint16(0));
        QCOMPARE(item.hue, quint16(33));
        QCOMPARE(item.sortZ, -7);
        QCOMPARE(item.tag, qint16(1));

        // The terrain tile takes flags, texture 88 and name from land 1300, and its height stays
        // 0.
        const Tile land(1300, 0, 4, TileKind::Terrain, &m_tileData);
        QCOMPARE(land.flags, 0x2u);
        QCOMPARE(land.height, qint8(0));
        QCOMPARE(land.texture, quint16(88));
        QCOMPARE(land.name(&m_tileData), QStringLiteral("grass"));
    }

    void fromPaletteEntry_data()
    {
        QTest::addColumn<TileKind>("tileType");
        QTest::addColumn<bool>("noHeight");
        QTest::addColumn<QString>("name");
        QTest::newRow("static") << TileKind::Static << false << QStringLiteral("stone wall");
        QTest::newRow("terrain without height") << TileKind::Terrain << true << QStringLiteral("grass");
    }

    void fromPaletteEntry()
    {
        QFETCH(TileKind, tileType);
        QFETCH(bool, noHeight);
        PaletteTile entry;
        entry.id = 1300;
        entry.tileType = tileType;
        entry.hue = 33;
        entry.offsetX = -2;
        entry.offsetY = 3;
        entry.offsetZ = -9;
        entry.noHeight = noHeight;
        // The palette offsets become the position: offsetX gives x, offsetY gives y, and offsetZ
        // gives both z and sortZ. noHeight turns into 1 or 0, and tag comes out 1 and order 0.
        const Tile t = entry.toTile(&m_tileData);
        QCOMPARE(t.id, quint16(1300));
        QCOMPARE(t.kind, tileType);
        QCOMPARE(t.hue, quint16(33));
        QCOMPARE(t.z, qint16(-9));
        QCOMPARE(t.sortZ, -9);
        QCOMPARE(t.x, -2);
        QCOMPARE(t.y, 3);
        QCOMPARE(t.noHeight, quint8(noHeight ? 1 : 0));
        QCOMPARE(t.tag, qint16(1));
        QCOMPARE(t.order, 0);
        QTEST(t.name(&m_tileData), "name");
    }

    void drawOrder_data()
    {
        QTest::addColumn<Tile>("a");
        QTest::addColumn<Tile>("b");
        QTest::addColumn<bool>("aFirst");
        QTest::addColumn<bool>("bFirst");

        // make(kind, z, flags, height, order, id); bias: static +1 without flag bit 0, +1 with height
        QTest::newRow("terrain before background static at same z")
            << make(TileKind::Terrain, 0, 0, 0, 0, 3) << make(TileKind::Static, 0, 1, 0, 0, 1) << true << false;
        // Case one: terrain and the flag-1 static both have biased height 0, and terrain wins even
        // though its id is larger. Here the flat flag-1 static stays at 0, while the tall static
        // gets bias 2 and height 0 + 2 = 2, so it draws later.
        QTest::newRow("flat background static before tall static")
            << make(TileKind::Static, 0, 1, 0, 0, 9) << make(TileKind::Static, 0, 0, 5, 0, 1) << true << false;
        // 9 + 0 and 8 + 1 are both 9, so the tile with bias 0 comes first.
        QTest::newRow("equal biased height: smaller bias first")
            << make(TileKind::Static, 9, 1, 0, 0, 1) << make(TileKind::Static, 8, 0, 0, 0, 1) << true << false;
        // 5 + 2 = 7 is below 8 + 0 = 8, so a comes first even though its order is 9.
        QTest::newRow("biased heights differ")
            << make(TileKind::Static, 5, 0, 5, 9, 1) << make(TileKind::Static, 8, 1, 0, 0, 1) << true << false;
        // Terrain at 2 and the static at 0 + 2 tie at 2, and the terrain tile, with no bias, comes
        // first.
        QTest::newRow("terrain at biased height of static comes first")
            << make(TileKind::Terrain, 2, 0, 0, 5, 9) << make(TileKind::Static, 0, 0, 5, 0, 1) << true << false;
        // Same z, bias and kind, so order 2 beats 5 even though its id is larger.
        QTest::newRow("file order breaks ties")
            << make(TileKind::Static, 3, 0, 0, 2, 50) << make(TileKind::Static, 3, 0, 0, 5, 10) << true << false;
        QTest::newRow("id breaks the last tie")
            << make(TileKind::Static, 3, 0, 0, 2, 10) << make(TileKind::Static, 3, 0, 0, 2, 50) << true << false;
        // Compared as unsigned, 0x8000 is larger than 0x10, so the 0x10 tile comes first.
        QTest::newRow("id compares unsigned")
            << make(TileKind::Static, 3, 0, 0, 2, 0x10) << make(TileKind::Static, 3, 0, 0, 2, 0x8000) << true << false;
        QTest::newRow("identical tiles: neither first")
            << make(TileKind::Static, 3, 0, 0, 2, 10) << make(TileKind::Static, 3, 0, 0, 2, 10) << false << false;
        // The static reaches -20 + 1 = -19, which is still below the terrain's -5.
        QTest::newRow("negative altitudes")
            << make(TileKind::Static, -20, 0, 0, 0, 1) << make(TileKind::Terrain, -5, 0, 0, 0, 1) << true << false;
    }

    void drawOrder()
    {
        QFETCH(Tile, a);
        QFETCH(Tile, b);
        QFETCH(bool, aFirst);
        QFETCH(bool, bFirst);
        // Checking both directions holds lessThan to a strict order: at most one side comes first,
        // and identical tiles give neither.
        QCOMPARE(Tile::lessThan(a, b), aFirst);
        QCOMPARE(Tile::lessThan(b, a), bFirst);
    }

    void insertBeforeUsesSortZ()
    {
        Tile moved = make(TileKind::Static, 10, 1, 0, 0, 7);
        moved.z = 0; // changed after it was built; sortZ stays 10
        const Tile existing = make(TileKind::Static, 5, 1, 0, 0, 7);
        // lessThan compares z, 0 against 5, while insertBefore compares moved's sortZ of 10
        // against existing's z of 5, so the two answers differ.
        QVERIFY(Tile::lessThan(moved, existing));
        QVERIFY(!Tile::insertBefore(moved, existing));

        // The existing tile's sortZ is not used.
        Tile low = make(TileKind::Static, 0, 1, 0, 0, 7);
        Tile existingHigh = make(TileKind::Static, 5, 1, 0, 0, 7);
        existingHigh.sortZ = -100;
        // low's sortZ of 0 is compared with existingHigh's z of 5, so low goes before it.
        QVERIFY(Tile::insertBefore(low, existingHigh));
    }

    void equality()
    {
        Tile a(1300, 2, 5, TileKind::Static, &m_tileData);
        a.x = 10;
        a.y = 20;
        Tile b = a;
        b.order = 9;
        b.sortZ = 99;
        b.flags = 0;
        b.noHeight = 1;
        // order, sortZ, flags and noHeight all differ, yet a == b, so equality ignores those four
        // fields.
        QVERIFY(a == b);

        // Each call copies a, changes one field and reports whether the copy no longer equals a.
        // Each of the seven fields below breaks equality on its own.
        const auto differs = [&a](auto change) {
            Tile c = a;
            change(c);
            return !(a == c);
        };
        QVERIFY(differs([](Tile &t) { t.x = 11; }));
        QVERIFY(differs([](Tile &t) { t.y = 21; }));
        QVERIFY(differs([](Tile &t) { t.z = 6; }));
        QVERIFY(differs([](Tile &t) { t.hue = 3; }));
        QVERIFY(differs([](Tile &t) { t.kind = TileKind::Terrain; }));
        QVERIFY(differs([](Tile &t) { t.tag = 0; }));
        QVERIFY(differs([](Tile &t) { t.id = 1301; }));
    }

    void textForm()
    {
        Tile t(1300, 0, -5, TileKind::Static, &m_tileData);
        t.x = 10;
        t.y = 20;
        // The text holds id:x:y:z:hue:tag:kind, with a static tile written as kind 1. Here hue is
        // 0 and tag keeps its default of 1.
        QCOMPARE(t.toText(), QStringLiteral("1300:10:20:-5:0:1:1"));

        // Parsing with tile data resets sortZ from z and fills name, height and flags from item
        // 1300, so the round trip restores fields that equality ignores.
        const Tile parsed(&m_tileData, t.toText());
        QVERIFY(parsed == t);
        QCOMPARE(parsed.sortZ, -5);
        QCOMPARE(parsed.name(&m_tileData), QStringLiteral("stone wall"));
        QCOMPARE(parsed.height, qint8(7));
        QCOMPARE(parsed.flags, 0x40001u);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalised");
        QTest::addColumn<QString>("name");

        QTest::newRow("terrain") << "1300:0:0:0:0:1:0" << "1300:0:0:0:0:1:0" << "grass";
        // hue 1153, tag 0 and the negative x all parse back exactly as written.
        QTest::newRow("hue and tag kept") << "1300:-3:4:127:1153:0:1" << "1300:-3:4:127:1153:0:1"
                                          << "stone wall";
        // Missing sections read 0, tag included, even though a default tile's tag is 1. Kind 0 is
        // terrain, so the name comes from land 1300.
        QTest::newRow("missing sections read 0") << "1300:5" << "1300:5:0:0:0:0:0" << "grass";
        // Each non-numeric section reads 0 while the others still parse. Id 0 has no record in the
        // test file, so the name is empty.
        QTest::newRow("non-numbers read 0") << "x:1:y:2:z:1:1" << "0:1:0:2:0:1:1" << "";
        // Kind 2 is neither terrain nor static, so no name is looked up even though id 1300 exists
        // in both tables.
        QTest::newRow("other kind copies no tile data") << "1300:0:0:0:0:1:2"
                                                        << "1300:0:0:0:0:1:2" << "";
        QTest::newRow("empty") << "" << "0:0:0:0:0:0:0" << "";
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalised);
        QFETCH(QString, name);
        const Tile t(&m_tileData, text);
        QCOMPARE(t.toText(), normalised);
        QCOMPARE(t.name(&m_tileData), name);
        // A parsed tile always has sortZ equal to z and noHeight 0, whatever the text says.
        QCOMPARE(t.sortZ, int(t.z));
        QCOMPARE(t.noHeight, quint8(0));
    }

    void idLists_data()
    {
        QTest::addColumn<TileKind>("kind");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("noDraw");
        QTest::addColumn<bool>("invisible");

        // The rows probe each list at its edges. For example, land 0x1B5 is no-draw but 0x1B6 is
        // not, and land 0x3A08 is invisible but 0x3A09 is not.
        QTest::newRow("land 0x80") << TileKind::Terrain << 0x80 << true << false;
        QTest::newRow("land 2") << TileKind::Terrain << 2 << true << false;
        QTest::newRow("land 0x1AF") << TileKind::Terrain << 0x1AF << true << false;
        QTest::newRow("land 0x1B5") << TileKind::Terrain << 0x1B5 << true << false;
        QTest::newRow("land 0x1B6") << TileKind::Terrain << 0x1B6 << false << false;
        QTest::newRow("land 0") << TileKind::Terrain << 0 << false << true;
        QTest::newRow("land 0x33E6") << TileKind::Terrain << 0x33E6 << false << true;
        QTest::newRow("land 0x3A08") << TileKind::Terrain << 0x3A08 << false << true;
        QTest::newRow("land 0x3A09") << TileKind::Terrain << 0x3A09 << false << false;
        QTest::newRow("land 1") << TileKind::Terrain << 1 << false << false;
        QTest::newRow("static 0x21BC") << TileKind::Static << 0x21BC << true << false;
        QTest::newRow("static 1") << TileKind::Static << 1 << true << false;
        QTest::newRow("static 0x2198") << TileKind::Static << 0x2198 << true << false;
        QTest::newRow("static 0x21A5") << TileKind::Static << 0x21A5 << false << false;
        QTest::newRow("static 0") << TileKind::Static << 0 << false << true;
        QTest::newRow("static 0x2408") << TileKind::Static << 0x2408 << false << true;
        QTest::newRow("static 0x3A9B") << TileKind::Static << 0x3A9B << false << true;
        QTest::newRow("static 0x3A9C") << TileKind::Static << 0x3A9C << false << false;
        // The lists are kept per kind: land 2 and land 0x80 are no-draw, but statics with the same
        // ids are not.
        QTest::newRow("static 2 (a land no-draw id)") << TileKind::Static << 2 << false << false;
        QTest::newRow("static 0x80") << TileKind::Static << 0x80 << false << false;
    }

    void idLists()
    {
        QFETCH(TileKind, kind);
        QFETCH(int, id);
        QFETCH(bool, noDraw);
        QFETCH(bool, invisible);
        // No tile data is passed, so both answers depend on the id and kind alone.
        const Tile t(quint16(id), 0, 0, kind, nullptr);
        QCOMPARE(t.isNoDraw(), noDraw);
        QCOMPARE(t.isInvisible(), invisible);
    }
};

QTEST_GUILESS_MAIN(TestTile)
#include "tst_tile.moc"
