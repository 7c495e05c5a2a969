/*
 * Tests Selection on its own, fed with PickRecords made by rec(). The tests cover which fields
 * make two records the same tile and what add returns. They also check that terrain and statics
 * form separate layers that can be cleared apart, and that tiles() groups a layer by a packed cell
 * key in insertion order. Every Selection here is made with a null tile-data pointer.
 */
#include "testenvironment.h"
#include "view/selection.h"

#include <QtTest>

class TestSelection : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private:
    // Every record gets tag 1 and default corners and draw index, so only the given fields differ.
    static PickRecord rec(TileKind kind, int id, int x, int y, int z = 0, int hue = 0)
    {
        PickRecord r;
        r.kind = kind;
        r.id = id;
        r.x = x;
        r.y = y;
        r.z = z;
        r.hue = hue;
        r.tag = 1;
        return r;
    }

private slots:
    void addContainsRemove()
    {
        Selection s(nullptr);
        QVERIFY(s.isEmpty(Selection::Both));
        // The first add of a tile returns false and a repeat returns true; a single remove later
        // empties the layer.
        QCOMPARE(s.add(rec(TileKind::Static, 100, 5, 6)), false);
        QCOMPARE(s.add(rec(TileKind::Static, 100, 5, 6)), true);
        QVERIFY(s.contains(rec(TileKind::Static, 100, 5, 6)));
        // Altitude, hue and kind each take part in identity.
        QVERIFY(!s.contains(rec(TileKind::Static, 100, 5, 6, 1)));
        QVERIFY(!s.contains(rec(TileKind::Static, 100, 5, 6, 0, 3)));
        QVERIFY(!s.contains(rec(TileKind::Terrain, 100, 5, 6)));
        QVERIFY(s.isEmpty(Selection::Terrain));
        QVERIFY(!s.isEmpty(Selection::Statics));

        // Corners and draw index do not make another tile.
        PickRecord moved = rec(TileKind::Static, 100, 5, 6);
        moved.c0 = {9, 9};
        moved.drawIndex = 42;
        QVERIFY(s.contains(moved));

        s.remove(moved);
        QVERIFY(s.isEmpty(Selection::Statics));
        QVERIFY(s.tiles(Selection::Statics).isEmpty());
    }

    void clearFirstAndLayers()
    {
        Selection s(nullptr);
        s.add(rec(TileKind::Terrain, 3, 1, 1));
        s.add(rec(TileKind::Static, 4, 1, 1));
        s.add(rec(TileKind::Static, 5, 2, 1));
        // The true argument clears that tile's layer first: the two earlier statics go, the
        // terrain stays, and only cell (3, 3) is left.
        s.add(rec(TileKind::Static, 6, 3, 3), true);
        QCOMPARE(s.tiles(Selection::Statics).size(), 1);
        QVERIFY(!s.isEmpty(Selection::Terrain));
        s.clear(Selection::Statics);
        QVERIFY(s.isEmpty(Selection::Statics));
        QVERIFY(!s.isEmpty(Selection::Terrain));
        s.clear(Selection::Both);
        QVERIFY(s.isEmpty(Selection::Both));
    }

    void illegalKindRejected()
    {
        Selection s(nullptr);
        // A kind value outside the named ones is refused with false and nothing is stored.
        QCOMPARE(s.add(rec(TileKind(2), 1, 1, 1)), false);
        QVERIFY(s.isEmpty(Selection::Both));
        QVERIFY(!s.contains(rec(TileKind::None, 1, 1, 1)));
    }

    void tilesKeepCellAndInsertionOrder()
    {
        Selection s(nullptr);
        s.add(rec(TileKind::Static, 9, 70000, 2, -5, 7));
        s.add(rec(TileKind::Static, 8, 70000, 2, 3));
        const auto tiles = s.tiles(Selection::Statics);
        const quint32 key = Selection::cellKey(70000, 2);
        // The key packs y into the high 16 bits and the low 16 bits of x: 70000 & 0xFFFF is 4464,
        // so the key is 131072 + 4464 = 135536. The tile itself keeps x 70000 whole.
        QCOMPARE(key, (2u << 16) | (70000u & 0xFFFF));
        QCOMPARE(tiles.value(key).size(), 2);
        const Tile first = tiles.value(key).at(0);
        QCOMPARE(int(first.id), 9);
        QCOMPARE(first.x, 70000);
        QCOMPARE(int(first.z), -5);
        // sortZ starts equal to the altitude.
        QCOMPARE(first.sortZ, -5);
        QCOMPARE(int(first.hue), 7);
        // Tiles of one cell keep the order they were added in, not altitude order.
        QCOMPARE(int(tiles.value(key).at(1).id), 8);

        Tile t = first;
        QVERIFY(s.contains(t));
        t.z = 1;
        QVERIFY(!s.contains(t));
    }
};

QTEST_GUILESS_MAIN(TestSelection)
#include "tst_selection.moc"
