/*
 * Tests how Selection turns one layer into a TileGroup relative to a reference cell and ground
 * altitude, and how MimeMgr carries such a group through QMimeData. FacetFixture supplies the
 * facet and builds tiles at given cells. The statics test mixes in a terrain tile to show that the
 * other layer is left out. The terrain test starts from an empty layer.
 */
#include "facetfixture.h"
#include "testenvironment.h"
#include "view/mimemgr.h"
#include "view/selection.h"
#include "view/tilegroup.h"

#include <QMimeData>
#include <QtTest>

#include <memory>

class TestSelectionGroup : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    void copyOfTwoStaticsIsRelativeToTheGroundAtTheNorthWestCell()
    {
        // The ground at the reference cell (10, 20) is raised to 3, so relative altitudes differ
        // from stored ones.
        FacetFixture f([](MapFileWriter &map, StaticsWriter &) { map.setCell(10, 20, 3, 3); });
        QVERIFY(f.ok);
        Selection selection(f.tileData());
        selection.add(f.staticAt(12, 21, 8, 1301, 1150));
        selection.add(f.staticAt(10, 20, 5));
        selection.add(f.terrainAt(15, 15));

        // The reference is (10, 20), the smallest x and y of the two statics, with its ground
        // altitude 3; the terrain at (15, 15) is left out.
        const TileGroup group = selection.group(Selection::Statics, f.facet.get(), 0);
        QCOMPARE(group.referenceX, 10);
        QCOMPARE(group.referenceY, 20);
        QCOMPARE(group.referenceZ, qint16(3));
        QCOMPARE(group.tiles.size(), 2);
        // Keys are offsets from the reference. The static at (10, 20), altitude 5, becomes offset
        // (0, 0) at altitude 2; the one at (12, 21), altitude 8, becomes (2, 1) at altitude 5.
        QCOMPARE(group.tiles.value(TileGroup::key(0, 0)), QList<Tile>{f.staticAt(0, 0, 2)});
        QCOMPARE(group.tiles.value(TileGroup::key(2, 1)), QList<Tile>{f.staticAt(2, 1, 5, 1301, 1150)});
        QCOMPARE(group.tiles.value(TileGroup::key(2, 1)).first().height, qint8(5));

        MimeMgr mime(f.tileData());
        std::unique_ptr<QMimeData> data(mime.encode(TileKind::Static, group));
        int rx = 0, ry = 0;
        qint16 rz = 0;
        const PasteBuffer buffer = mime.decode(TileKind::Static, data.get(), rx, ry, rz);
        // Decoding hands back the reference cell and altitude alongside the buffer.
        QCOMPARE(QStringLiteral("%1:%2:%3").arg(rx).arg(ry).arg(rz), QStringLiteral("10:20:3"));
        QCOMPARE(buffer.at(TileGroup::key(2, 1)).first().toText(), QStringLiteral("1301:2:1:5:1150:1:1"));
    }

    void terrainGroupAndEmptyLayer()
    {
        FacetFixture f([](MapFileWriter &map, StaticsWriter &) {
            map.setCell(4, 4, 9, -2);
            map.setCell(5, 4, 9, 6);
        });
        QVERIFY(f.ok);
        Selection selection(f.tileData());
        // An empty layer gives an empty group with a zero reference.
        const TileGroup empty = selection.group(Selection::Terrain, f.facet.get(), 0);
        QVERIFY(empty.isEmpty());
        QCOMPARE(empty.referenceX, 0);
        QCOMPARE(empty.referenceZ, qint16(0));

        selection.add(f.terrainAt(5, 4));
        // The reference is not simply the first tile added: (4, 4) is chosen over (5, 4).
        selection.add(f.terrainAt(4, 4));
        const TileGroup group = selection.group(Selection::Terrain, f.facet.get(), 0);
        // Terrain altitudes become relative to the reference ground -2: 6 turns into 8, and -2
        // into 0.
        QCOMPARE(group.referenceZ, qint16(-2));
        QCOMPARE(group.tiles.value(TileGroup::key(1, 0)).first().z, qint16(8));
        QCOMPARE(group.tiles.value(TileGroup::key(0, 0)).first().z, qint16(0));
        QCOMPARE(group.tiles.value(TileGroup::key(1, 0)).first().kind, TileKind::Terrain);
    }
};

QTEST_GUILESS_MAIN(TestSelectionGroup)
#include "tst_selectiongroup.moc"
