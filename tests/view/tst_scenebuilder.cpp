/*
 * Checks SceneBuilder against small worlds built by ViewWorld, with RecordingTextures answering
 * every texture request. Each test builds one 200 x 200 frame centred on cell (5, 100), then reads
 * it back two ways: the draw list turned into texture names, and the terrain, statics and cell
 * pick records. Together the tests fix the back-to-front order of cells and of tiles within a
 * cell, and the corners of picks in world units. They also cover what flat mode, layer hiding and
 * altitude clipping draw, how slopes use texture maps, how selected tiles are hued, and where
 * paste previews of statics and terrain are placed.
 */
#include "testenvironment.h"
#include "view/pastebuffer.h"
#include "view/scenebuilder.h"
#include "view/selection.h"
#include "data/texturesource.h"
#include "view/viewgeometry.h"
#include "viewworld.h"

#include "facet/mapblock.h"

#include <QtTest>

// Registers Quad with the meta-type system so it can be a QTest data column in
// slopesStretchTextureMaps.
Q_DECLARE_METATYPE(Quad)

// Answers texture requests with made-up names and records them, so the order
// and arguments of what a paint would draw can be checked without OpenGL.
class RecordingTextures : public TextureSource
{
public:
    // One texture request as the builder made it; kind is 's', 'l' or 't' for static, land or
    // texture-map lookups.
    struct Request {
        char kind;
        int id;
        int hue;
        bool partialHue;
        bool translucent;
    };

    // Each kind adds its own multiple of 100000 to the id, so drawn() can read kind and id back
    // from the texture alone; static 1300 comes back as texture 101300.
    TexInfo staticTexture(int id, int hue, bool partialHue, bool translucent) override
    {
        requests.append({'s', id, hue, partialHue, translucent});
        return {quint32(100000 + id), 32, 64, 20, 30};
    }
    TexInfo landTexture(int id, int hue, bool partialHue, bool translucent) override
    {
        requests.append({'l', id, hue, partialHue, translucent});
        return {quint32(200000 + id), 64, 64, 44, 44};
    }
    TexInfo texmapTexture(int id, int hue, bool partialHue, bool translucent) override
    {
        requests.append({'t', id, hue, partialHue, translucent});
        // An id listed in badTexmaps gets an empty TexInfo, so a test can see what the builder
        // does when a texture map cannot be loaded.
        if (badTexmaps.contains(id))
            return {};
        return {quint32(300000 + id), 64, 64, 64, 64};
    }

    // Every request in call order, translucent preview requests included.
    QList<Request> requests;
    // Texture-map ids to refuse; a test fills this before building.
    QList<int> badTexmaps;
};

class TestSceneBuilder : public QObject
{
    Q_OBJECT

public:
    // QTest calls initMain before the application object exists, so settings are redirected before
    // anything can read them.
    static void initMain() { TestEnvironment::isolateSettings(); }

private:
    // Everything one build needs. builder is given the address of textures, and because textures
    // is declared first it is constructed before builder and destroyed after it.
    struct Frame {
        RecordingTextures textures;
        SceneBuilder builder{&textures};
        ViewGeometry view;
        SceneOptions options;
    };

    // Builds a frame of a 200 x 200 view centred on (5, 100).
    static void build(ViewWorld &world, Frame &frame, const Selection *selection = nullptr)
    {
        frame.view.setSize(200, 200);
        frame.view.setCenter(5, 100);
        frame.builder.build(world.facet.get(), 0, frame.view, frame.options, selection);
    }

    // Names of the drawn textures in order, as "s1300", "l3", "t5".
    static QStringList drawn(const Frame &frame)
    {
        QStringList names;
        for (const DrawList::Run &run : frame.builder.drawList().runs()) {
            // Maps a texture back by range: 200003 is at least 200000 but below 300000, so it
            // becomes "l3"; 101300 becomes "s1300".
            const QChar kind = run.texture >= 300000 ? u't' : run.texture >= 200000 ? u'l' : u's';
            // A run covers quadCount consecutive quads of one texture, so its name is repeated
            // once per quad, giving one entry per drawn tile.
            for (int i = 0; i < run.quadCount; ++i)
                names.append(kind + QString::number(run.texture % 100000));
        }
        return names;
    }

private slots:
    void terrainSitsAmongStaticsByDrawOrder_data()
    {
        QTest::addColumn<int>("terrainZ");
        QTest::addColumn<int>("backgroundZ");
        QTest::addColumn<int>("postZ");
        QTest::addColumn<QStringList>("order");

        // With all altitudes equal, terrain comes first and 1300 comes out ahead of 1301, even
        // though 1301 is added first.
        QTest::newRow("terrain below both") << 0 << 0 << 0 << QStringList{"l4", "s1300", "s1301"};
        QTest::newRow("static below terrain") << 0 << -5 << 0 << QStringList{"s1300", "l4", "s1301"};
        QTest::newRow("terrain above both") << 20 << 0 << 5 << QStringList{"s1300", "s1301", "l4"};
        // Altitude outranks that: 1301 at 2 is drawn before 1300 at 10.
        QTest::newRow("post below background") << 0 << 10 << 2
                                               << QStringList{"l4", "s1301", "s1300"};
    }

    void terrainSitsAmongStaticsByDrawOrder()
    {
        QFETCH(int, terrainZ);
        QFETCH(int, backgroundZ);
        QFETCH(int, postZ);
        QFETCH(QStringList, order);

        ViewWorld world([&](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(5, 100, 4, qint8(terrainZ));
            statics.addStatic(5, 100, 1301, qint8(postZ));
            statics.addStatic(5, 100, 1300, qint8(backgroundZ));
        });
        QVERIFY(world.ok);
        Frame frame;
        build(world, frame);
        QCOMPARE(drawn(frame), order);

        // Draw indexes follow the drawing order across terrain and statics.
        const auto &terrain = frame.builder.terrainPicks();
        const auto &statics = frame.builder.staticsPicks();
        QCOMPARE(terrain.size(), 1);
        QCOMPARE(statics.size(), 2);
        // terrainPlace is where l4 falls in the expected order; in "static below terrain" it is 1,
        // so the terrain's draw index must be one past the first static's.
        const int terrainPlace = int(order.indexOf(QStringLiteral("l4")));
        const int first = statics.at(0).drawIndex;
        // When terrain is drawn first (terrainPlace 0), its index is below the statics', the
        // difference is negative and the comparison must be false. Otherwise the difference must
        // equal terrainPlace, which requires draw indexes to step by one per drawn quad.
        QCOMPARE(terrain.at(0).drawIndex - first == terrainPlace, terrainPlace > 0);
    }

    void cellsAreDrawnBackToFront()
    {
        // (5, 100) is behind (6, 101), which stands straight below it; (6, 99)
        // is on the same screen row as (5, 100), to its right.
        ViewWorld world([](MapFileWriter &map, StaticsWriter &statics) {
            // From the centre cell (5, 100), one step in x moves a cell by (22, -22) and one in y
            // by (-22, -22). So (6, 99) lands at (44, 0) on the same row and (6, 101) at (0, -44).
            map.setCell(6, 101, 3, 0);
            map.setCell(5, 100, 4, 0);
            map.setCell(6, 99, 4, 0);
            statics.addStatic(5, 100, 1300, 0);
        });
        QVERIFY(world.ok);
        Frame frame;
        build(world, frame);
        // The whole of cell (5, 100), its static included, is drawn before the next cell on its
        // row.
        QCOMPARE(drawn(frame), (QStringList{"l4", "s1300", "l4", "l3"}));
        const auto &terrain = frame.builder.terrainPicks();
        QCOMPARE(terrain.size(), 3);
        // Terrain picks are listed in drawing order, as the draw list is.
        QCOMPARE(QPoint(terrain.at(0).x, terrain.at(0).y), QPoint(5, 100));
        QCOMPARE(QPoint(terrain.at(1).x, terrain.at(1).y), QPoint(6, 99));
        QCOMPARE(QPoint(terrain.at(2).x, terrain.at(2).y), QPoint(6, 101));
        // The cell list holds every terrain cell in view, drawn or not.
        QVERIFY(frame.builder.cellPicks().size() > 100);
        // The fourth quad is l3 at (6, 101): its cell offset (0, -44), less half of the 44-wide
        // land image, gives c0 = (-22, -44).
        QCOMPARE(frame.builder.drawList().quad(3).c0, QPoint(-22, -44));
    }

    void pickRecordsInWorldUnits()
    {
        ViewWorld world([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(5, 100, 4, 2);
            statics.addStatic(6, 100, 1300, 3, 7);
        });
        QVERIFY(world.ok);
        Frame frame;
        build(world, frame);
        const PickRecord terrain = frame.builder.terrainPicks().at(0);
        QCOMPARE(terrain.kind, TileKind::Terrain);
        QCOMPARE(terrain.id, 4);
        QCOMPARE(terrain.z, 2);
        QCOMPARE(terrain.tag, 1);
        // Corners are relative to cell (5, 100), with y growing upward by 4 per altitude unit. So
        // altitude 2 moves the level diamond's c0 from (0, 0) to (0, 8) and c2 from (0, -44) to
        // (0, -36).
        QCOMPARE(terrain.c0, QPoint(0, 8));
        QCOMPARE(terrain.c2, QPoint(0, -36));
        const PickRecord stat = frame.builder.staticsPicks().at(0);
        QCOMPARE(stat.kind, TileKind::Static);
        QCOMPARE(stat.id, 1300);
        QCOMPARE(QPoint(stat.x, stat.y), QPoint(6, 100));
        QCOMPARE(stat.hue, 7);
        // Cell (6, 100) lies at (22, -22); the 20 x 30 image stands centred on
        // its bottom vertex, 3 steps up.
        QCOMPARE(stat.c0, QPoint(12, -24));
        // Worked through: the cell's lowest vertex is at y -66, three units lift it by 12 to -54,
        // and the 30-high image reaches up to -24. The 20-wide image spans x 12 to 32 around x 22.
        QCOMPARE(stat.c2, QPoint(32, -54));
        // The static's cell (6, 100) is drawn after (5, 100), so its quad comes later.
        QVERIFY(stat.drawIndex > terrain.drawIndex);
    }

    void hidingAndFlatMode_data()
    {
        QTest::addColumn<bool>("flat");
        QTest::addColumn<bool>("showTerrain");
        QTest::addColumn<bool>("showStatics");
        QTest::addColumn<bool>("clip");
        QTest::addColumn<QStringList>("drawnTiles");

        // Cell (5, 100): land 2 (never drawn) at z -1 with static 1 (never
        // drawn) at z 0 and 1300 at z 11. Cell (5, 101): land 4 at z 10.
        QTest::newRow("normal") << false << true << true << false << QStringList{"s1300", "l4"};
        // Flat mode draws the land and static ids that are otherwise skipped.
        QTest::newRow("flat draws never-drawn ids")
            << true << true << true << false << QStringList{"l2", "s1", "s1300", "l4"};
        // Clipping to altitudes 0..10 drops 1300 at z 11; land 2 and static 1 stay undrawn as in
        // normal mode.
        QTest::newRow("clip 0..10") << false << true << true << true << QStringList{"l4"};
        // Clipping still uses stored altitudes in flat mode: land 2 at -1 and 1300 at 11 drop out,
        // while static 1 at 0 and land 4 at 10 stay.
        QTest::newRow("flat and clip") << true << true << true << true << QStringList{"s1", "l4"};
        QTest::newRow("no statics") << true << true << false << false << QStringList{"l2", "l4"};
        QTest::newRow("no terrain") << true << false << true << false
                                    << QStringList{"s1", "s1300"};
    }

    void hidingAndFlatMode()
    {
        QFETCH(bool, flat);
        QFETCH(bool, showTerrain);
        QFETCH(bool, showStatics);
        QFETCH(bool, clip);
        QFETCH(QStringList, drawnTiles);

        ViewWorld world([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(5, 100, 2, -1);
            map.setCell(5, 101, 4, 10);
            statics.addStatic(5, 100, 1300, 11);
            statics.addStatic(5, 100, 1, 0);
        });
        QVERIFY(world.ok);
        Frame frame;
        frame.options.flat = flat;
        frame.options.showTerrain = showTerrain;
        frame.options.showStatics = showStatics;
        frame.options.clipOn = clip;
        // clipTop 10 with clipBottom 0 keeps altitudes 0 through 10, as the clip rows expect.
        frame.options.clipTop = 10;
        frame.options.clipBottom = 0;
        build(world, frame);
        QStringList names = drawn(frame);
        // In flat mode the invisible id 0 terrain of every other cell is drawn.
        names.removeAll(QStringLiteral("l0"));
        QCOMPARE(names, drawnTiles);

        // Hidden statics are not pickable; every terrain cell stays in the
        // cell list whether drawn or not.
        QCOMPARE(frame.builder.staticsPicks().size(),
                 qsizetype(drawnTiles.count(QStringLiteral("s1300"))
                           + drawnTiles.count(QStringLiteral("s1"))));
        bool cellListed = false;
        for (const PickRecord &r : frame.builder.cellPicks())
            cellListed = cellListed || (r.x == 5 && r.y == 100);
        QVERIFY(cellListed);
        if (flat) {
            // Flat mode ignores altitudes: the terrain is drawn at z 0.
            for (const PickRecord &r : frame.builder.cellPicks()) {
                if (r.x == 5 && r.y == 101)
                    QCOMPARE(r.c0, QPoint(-22, -22));
            }
        }
    }

    void slopesStretchTextureMaps_data()
    {
        QTest::addColumn<int>("land");
        QTest::addColumn<int>("eastZ");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<bool>("badTexmap");
        QTest::addColumn<QString>("drawnAs");
        QTest::addColumn<Quad>("pick");

        // Level diamond of cell (5, 100) at altitude 0; c1 is the east corner, the one shared with
        // cell (6, 100).
        const Quad diamond{{0, 0}, {22, -22}, {0, -44}, {-22, -22}};
        QTest::newRow("slope with texture map")
            << 3 << 5 << false << false << "t5" << Quad{{0, 0}, {22, -2}, {0, -44}, {-22, -22}};
        // With the neighbour level, land 3 keeps its ordinary land texture and a plain diamond.
        QTest::newRow("level with texture map") << 3 << 0 << false << false << "l3" << diamond;
        // Land 4 is drawn as land even on a slope, and its pick stays a level diamond.
        QTest::newRow("slope without texture map") << 4 << 5 << false << false << "l4" << diamond;
        QTest::newRow("slope in flat mode") << 3 << 5 << true << false << "l3" << diamond;
        // When the texture map fails to load, the builder falls back to the land texture and the
        // level diamond.
        QTest::newRow("slope with a bad texture map") << 3 << 5 << false << true << "l3" << diamond;
    }

    void slopesStretchTextureMaps()
    {
        QFETCH(int, land);
        QFETCH(int, eastZ);
        QFETCH(bool, flat);
        QFETCH(bool, badTexmap);
        QFETCH(QString, drawnAs);
        QFETCH(Quad, pick);

        ViewWorld world([&](MapFileWriter &map, StaticsWriter &) {
            map.setCell(5, 100, quint16(land), 0);
            // Only the east neighbour's altitude varies, and it sets the height of the corner it
            // shares with (5, 100).
            map.setCell(6, 100, 4, qint8(eastZ));
        });
        QVERIFY(world.ok);
        Frame frame;
        frame.options.flat = flat;
        if (badTexmap)
            frame.textures.badTexmaps.append(5);
        build(world, frame);
        QStringList names = drawn(frame);
        names.removeAll(QStringLiteral("l0"));
        // Once the id 0 cells are removed, cell (5, 100) is the first tile drawn, so first() is
        // its tile.
        QCOMPARE(names.first(), drawnAs);
        QVERIFY(!frame.builder.terrainPicks().isEmpty());
        for (const PickRecord &r : frame.builder.terrainPicks()) {
            if (r.x == 5 && r.y == 100)
                QCOMPARE((Quad{r.c0, r.c1, r.c2, r.c3}), pick);
        }
    }

    void selectedTilesDrawnInHue53_data()
    {
        QTest::addColumn<bool>("editStatics");
        QTest::addColumn<int>("staticHue");
        QTest::addColumn<int>("terrainHue");

        // Editing statics: the selected static is drawn in hue 53 instead of its own 7. The
        // selected terrain, whose layer is not being edited, keeps hue 0.
        QTest::newRow("statics layer") << true << 53 << 0;
        // The reverse holds when the terrain layer is edited.
        QTest::newRow("terrain layer") << false << 7 << 53;
    }

    void selectedTilesDrawnInHue53()
    {
        QFETCH(bool, editStatics);
        QFETCH(int, staticHue);
        QFETCH(int, terrainHue);

        ViewWorld world([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(5, 100, 4, 0);
            statics.addStatic(5, 100, 1301, 0, 7);
        });
        QVERIFY(world.ok);
        Selection selection(&world.tileData);
        Tile terrain;
        // The selection holds tiles read back from the facet, so they match what the builder meets
        // at (5, 100).
        QVERIFY(world.facet->terrain(5, 100, terrain, 0));
        selection.add(terrain);
        // The cell's first static is the hue-7 1301 added above.
        selection.add(world.facet->block(5, 100, 0)->statics(5, 100).first());

        Frame frame;
        frame.options.editStatics = editStatics;
        frame.options.editTerrain = !editStatics;
        build(world, frame, &selection);
        bool sawStatic = false;
        bool sawTerrain = false;
        for (const RecordingTextures::Request &r : frame.textures.requests) {
            if (r.kind == 's' && r.id == 1301) {
                sawStatic = true;
                QCOMPARE(r.hue, staticHue);
                // The partial hue flag of the tile data goes with its own hue only.
                QCOMPARE(r.partialHue, staticHue != 53);
            }
            if (r.kind == 'l' && r.id == 4) {
                sawTerrain = true;
                QCOMPARE(r.hue, terrainHue);
                QVERIFY(!r.partialHue);
            }
        }
        QVERIFY(sawStatic && sawTerrain);
        // The pick record keeps the tile's own hue.
        QCOMPARE(frame.builder.staticsPicks().first().hue, 7);
    }

    void staticsPreviewAtThePlacementAltitude_data()
    {
        QTest::addColumn<bool>("translucent");
        QTest::newRow("ghost cursor tiles") << true;
        QTest::newRow("solid") << false;
    }

    void staticsPreviewAtThePlacementAltitude()
    {
        QFETCH(bool, translucent);
        ViewWorld world([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(5, 100, 4, 3);
            map.setCell(6, 100, 4, 7);
            statics.addStatic(5, 100, 1300, 20);
        });
        QVERIFY(world.ok);
        PasteBuffer buffer;
        // Tile takes id, hue, altitude here: the post stands 2 above the placement ground; the
        // block has hue 9.
        Tile post(1301, 0, 2, TileKind::Static, &world.tileData);
        buffer.insert(post);
        Tile block(1300, 9, 0, TileKind::Static, &world.tileData);
        // x is the offset from the hover cell, so this tile lands on (6, 100).
        block.x = 1;
        buffer.insert(block);

        Frame frame;
        frame.options.editStatics = true;
        frame.options.editTerrain = false;
        ScenePreview preview;
        preview.buffer = &buffer;
        preview.hoverCell = QPoint(5, 100);
        preview.translucent = translucent;
        frame.view.setSize(200, 200);
        frame.view.setCenter(5, 100);
        // Same view as build(), but with a preview and no selection.
        frame.builder.build(world.facet.get(), 0, frame.view, frame.options, nullptr, &preview);

        // After the cell's own tiles, on the hover cell's ground (z 3).
        QStringList order = drawn(frame);
        order.removeAll(QStringLiteral("l0"));
        // Each previewed static follows the real tiles of its own cell: 1301 after the real 1300
        // on (5, 100), and the block after the land of (6, 100).
        QCOMPARE(order, (QStringList{"l4", "s1300", "s1301", "l4", "s1300"}));
        QList<RecordingTextures::Request> previewed;
        for (const RecordingTextures::Request &r : frame.textures.requests) {
            if (r.translucent)
                previewed.append(r);
        }
        // In ghost mode only the two preview tiles are requested translucent; solid previews are
        // requested like real tiles.
        QCOMPARE(previewed.size(), translucent ? 2 : 0);
        QList<PickRecord> picks = frame.builder.staticsPicks();
        // Translucent preview tiles cannot be picked, leaving only the real 1300; solid ones add
        // two picks.
        QCOMPARE(picks.size(), translucent ? 1 : 3);
        if (!translucent) {
            QCOMPARE(picks.at(1).id, 1301);
            // The hover cell's ground is 3, so the post placed 2 above lands at z 5.
            QCOMPARE(picks.at(1).z, 5);
            QCOMPARE(picks.at(2).id, 1300);
            QCOMPARE(QPoint(picks.at(2).x, picks.at(2).y), QPoint(6, 100));
            // The block takes the hover cell's ground 3, not the ground 7 of its own cell.
            QCOMPARE(picks.at(2).z, 3);
            QCOMPARE(picks.at(2).hue, 9);
        }
    }

    void terrainPreviewCoversItsCellAndBendsTheNeighbours_data()
    {
        QTest::addColumn<bool>("ctrl");
        QTest::newRow("plain") << false;
        // Ctrl puts the tile on its own ground: nothing is raised.
        QTest::newRow("ctrl") << true;
    }

    void terrainPreviewCoversItsCellAndBendsTheNeighbours()
    {
        QFETCH(bool, ctrl);
        ViewWorld world([](MapFileWriter &map, StaticsWriter &) {
            // Cell (4, 100) has land 3 with texture map 5, so its slope toward the hover cell
            // shows in its east corner.
            map.setCell(4, 100, 3, 0);
            map.setCell(5, 100, 4, 0);
        });
        QVERIFY(world.ok);
        PasteBuffer buffer;
        // The preview is terrain 3 at altitude 4, placed on the hover cell.
        buffer.insert(Tile(3, 0, 4, TileKind::Terrain, &world.tileData));

        Frame frame;
        ScenePreview preview;
        preview.buffer = &buffer;
        preview.hoverCell = QPoint(5, 100);
        preview.placement.ctrl = ctrl;
        frame.view.setSize(200, 200);
        frame.view.setCenter(5, 100);
        frame.builder.build(world.facet.get(), 0, frame.view, frame.options, nullptr, &preview);

        bool ownDrawn = false;
        bool previewDrawn = false;
        for (const RecordingTextures::Request &r : frame.textures.requests) {
            // The preview replaces the hover cell's own land 4, so no request for it may appear.
            ownDrawn = ownDrawn || (r.kind == 'l' && r.id == 4);
            previewDrawn = previewDrawn || (r.translucent && (r.kind == 'l' || r.kind == 't'));
        }
        QVERIFY(!ownDrawn);
        QVERIFY(previewDrawn);
        // The covered cell is still outlined, but neither it nor the
        // translucent preview can be picked as terrain.
        bool covered = false;
        for (const PickRecord &r : frame.builder.cellPicks())
            covered = covered || (r.x == 5 && r.y == 100 && r.id == 4);
        QVERIFY(covered);
        for (const PickRecord &r : frame.builder.terrainPicks())
            QVERIFY(!(r.x == 5 && r.y == 100));

        // The west neighbour (texture map 5) meets the previewed altitude 4
        // with its east corner.
        int west = 0;
        for (const PickRecord &r : frame.builder.terrainPicks()) {
            if (r.x == 4 && r.y == 100) {
                ++west;
                // The west cell sits at (-22, 22) from (5, 100), so its east corner rests at (0,
                // 0). The previewed altitude 4 lifts it by 16; Ctrl leaves it at the ground
                // altitude 0.
                QCOMPARE(r.c1, QPoint(0, ctrl ? 0 : 16));
            }
        }
        QCOMPARE(west, 1);
    }

    void offFacetCellsAreSkipped()
    {
        ViewWorld world;
        QVERIFY(world.ok);
        Frame frame;
        frame.view.setSize(200, 200);
        // Centring on (0, -1) brings cells with negative coordinates into view; none of them, and
        // none past the facet's east edge, may give a pick record.
        frame.view.setCenter(0, -1);
        frame.builder.build(world.facet.get(), 0, frame.view, frame.options, nullptr);
        for (const PickRecord &r : frame.builder.cellPicks()) {
            QVERIFY(r.x >= 0 && r.y >= 0);
            // Blocks are 8 cells wide, so this is the facet's width in cells.
            QVERIFY(r.x < ViewWorld::BlocksWide * 8);
        }
    }
};

QTEST_GUILESS_MAIN(TestSceneBuilder)
#include "tst_scenebuilder.moc"
