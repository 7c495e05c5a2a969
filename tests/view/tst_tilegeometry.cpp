/*
 * Checks the quads that TileGeometry builds for statics and terrain, and the order and texture
 * coordinates DrawList keeps for the quads it is given. A rectangle quad lists its corners
 * top-left, top-right, bottom-right, bottom-left, and a terrain diamond lists north, east, south,
 * west, with y growing upwards. In every expected row each unit of z lifts the quad by 4. A draw
 * quad spans the whole texture, while a pick quad spans only the image or diamond that can be hit.
 */
#include "testenvironment.h"
#include "view/drawlist.h"
#include "view/tilegeometry.h"

#include <QtTest>

// Lets Quad serve as a QTest data column; QCOMPARE on quads also needs its operator==.
Q_DECLARE_METATYPE(Quad)

class TestTileGeometry : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    // The rows follow left = cell x - width / 2 (45 / 2 truncates to 22), bottom = cell y - 44 + 4
    // z and top = bottom + height. The draw quad then runs texWidth to the right and texHeight
    // down from that top-left corner, so it can be larger than the pick quad.
    void staticQuads_data()
    {
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<int>("z");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("texWidth");
        QTest::addColumn<int>("texHeight");
        QTest::addColumn<Quad>("draw");
        QTest::addColumn<Quad>("pick");

        // A 45 x 10 static in a 64 x 32 texture at the centre cell, z 0:
        // left = -22, bottom = -44, top = -34.
        QTest::newRow("45x10 at z 0") << QPoint(0, 0) << 0 << 45 << 10 << 64 << 32
                                      << Quad{{-22, -34}, {42, -34}, {42, -66}, {-22, -66}}
                                      << Quad{{-22, -34}, {23, -34}, {23, -44}, {-22, -44}};
        // Cell x 44 gives left 44 - 22 = 22, bottom 0 - 44 + 4 * 5 = -24 and top -24 + 44 = 20;
        // the 64-high draw quad reaches 20 - 64 = -44.
        QTest::newRow("44x44 raised by 5") << QPoint(44, 0) << 5 << 44 << 44 << 64 << 64
                                           << Quad{{22, 20}, {86, 20}, {86, -44}, {22, -44}}
                                           << Quad{{22, 20}, {66, 20}, {66, -24}, {22, -24}};
        // A negative z lowers the quad: bottom -44 + 4 * -3 = -56, top -56 + 30 = -26, draw bottom
        // -26 - 32 = -58 and draw right -10 + 32 = 22.
        QTest::newRow("below zero") << QPoint(0, 0) << -3 << 20 << 30 << 32 << 32
                                    << Quad{{-10, -26}, {22, -26}, {22, -58}, {-10, -58}}
                                    << Quad{{-10, -26}, {10, -26}, {10, -56}, {-10, -56}};
    }

    void staticQuads()
    {
        QFETCH(QPoint, cell);
        QFETCH(int, z);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, texWidth);
        QFETCH(int, texHeight);
        QFETCH(Quad, draw);
        QFETCH(Quad, pick);

        TexInfo tex;
        tex.texture = 1;
        tex.width = width;
        tex.height = height;
        tex.texWidth = texWidth;
        tex.texHeight = texHeight;
        Quad d;
        Quad p;
        TileGeometry::staticQuads(cell, z, tex, d, p);
        QCOMPARE(d, draw);
        QCOMPARE(p, pick);
    }

    // In both rows terrain draws a 64 x 64 square whose top-left corner is 22 left of the cell and
    // 4 z above it, and picks the 44-high diamond hanging from that top.
    void flatTerrain_data()
    {
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<int>("z");
        QTest::addColumn<Quad>("draw");
        QTest::addColumn<Quad>("pick");

        QTest::newRow("centre z 0") << QPoint(0, 0) << 0
                                    << Quad{{-22, 0}, {42, 0}, {42, -64}, {-22, -64}}
                                    << Quad{{0, 0}, {22, -22}, {0, -44}, {-22, -22}};
        // The east neighbour sits at (22, -22), and z 10 lifts it by 40: the north corner is at
        // -22 + 40 = 18 and the south corner at 18 - 44 = -26.
        QTest::newRow("east neighbour z 10") << QPoint(22, -22) << 10
                                             << Quad{{0, 18}, {64, 18}, {64, -46}, {0, -46}}
                                             << Quad{{22, 18}, {44, -4}, {22, -26}, {0, -4}};
    }

    void flatTerrain()
    {
        QFETCH(QPoint, cell);
        QFETCH(int, z);
        QFETCH(Quad, draw);
        QFETCH(Quad, pick);
        Quad d;
        Quad p;
        TileGeometry::flatTerrainQuads(cell, z, d, p);
        QCOMPARE(d, draw);
        QCOMPARE(p, pick);
    }

    void stretchedTerrain()
    {
        // North corner at z 0, east at 5, south at 10, west at -2.
        const Quad q = TileGeometry::stretchedTerrainQuad({0, 0}, 0, 5, 10, -2);
        // Each corner starts at its flat diamond position and rises 4 per unit of its own z: east
        // -22 + 20 = -2, south -44 + 40 = -4, west -22 - 8 = -30.
        QCOMPARE(q, (Quad{{0, 0}, {22, -2}, {0, -4}, {-22, -30}}));
        // With all corners equal it is the flat diamond.
        Quad draw;
        Quad pick;
        TileGeometry::flatTerrainQuads({22, -22}, 3, draw, pick);
        // It is compared with the pick quad because the stretched quad is the diamond alone, not
        // the textured square.
        QCOMPARE(TileGeometry::stretchedTerrainQuad({22, -22}, 3, 3, 3, 3), pick);
    }

    // Consecutive quads with the same texture share one run; a texture that comes back after
    // another opens a new run, so texture 7 owns runs 0 and 2.
    void drawListKeepsOrderInRuns()
    {
        DrawList list;
        const Quad a{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const Quad b{{5, 5}, {6, 5}, {6, 6}, {5, 6}};
        list.add(7, a);
        // The four floats give a texture rectangle, and its corners follow the quad's corner
        // order: (0.25, 0.5), (0.375, 0.5), (0.375, 0.75), (0.25, 0.75).
        list.add(7, b, 0.25f, 0.5f, 0.375f, 0.75f);
        list.add(3, a);
        list.add(7, b);
        QCOMPARE(list.quadCount(), 4);
        QCOMPARE(list.quad(1), b);
        QCOMPARE(list.quad(2), a);
        QCOMPARE(list.runs().size(), std::size_t(3));
        QCOMPARE(list.runs()[0].texture, 7u);
        QCOMPARE(list.runs()[0].quadCount, 2);
        QCOMPARE(list.runs()[1].texture, 3u);
        QCOMPARE(list.runs()[1].firstQuad, 2);
        QCOMPARE(list.runs()[2].firstQuad, 3);
        // Texture coordinates follow the corners: the whole texture by default.
        const std::vector<float> whole{0, 0, 1, 0, 1, 1, 0, 1};
        const std::vector<float> part{0.25f, 0.5f, 0.375f, 0.5f, 0.375f, 0.75f, 0.25f, 0.75f};
        // Two floats per corner make eight per quad, so four quads give 32.
        QCOMPARE(list.texCoords().size(), std::size_t(32));
        QVERIFY(std::equal(whole.begin(), whole.end(), list.texCoords().begin()));
        QVERIFY(std::equal(part.begin(), part.end(), list.texCoords().begin() + 8));
        // clear empties the quads, runs and coordinates together.
        list.clear();
        QCOMPARE(list.quadCount(), 0);
        QVERIFY(list.runs().empty());
        QVERIFY(list.texCoords().empty());
    }
};

QTEST_GUILESS_MAIN(TestTileGeometry)
#include "tst_tilegeometry.moc"
