/*
 * Checks the XML text that MultiTileXml::text builds from a TileGroup by comparing the whole
 * output string. Each test fills a group through a local helper that makes static tiles at given
 * cells. The cases cover a single tile, offsetZ and hue attributes that appear only when non-zero,
 * several cells written in the group's key order, and an empty group giving no text. The boolean
 * argument switches the name attribute between new static and new terrain.
 */
#include "data/tile.h"
#include "testenvironment.h"
#include "view/multitilexml.h"
#include "view/tilegroup.h"

#include <QtTest>

namespace {
// Builds a static tile from id, hue and z, then sets x and y after construction because the
// constructor takes no position.
Tile groupTile(int id, int x, int y, int z, int hue)
{
    Tile t(quint16(id), quint16(hue), qint16(z), TileKind::Static, nullptr);
    t.x = x;
    t.y = y;
    return t;
}
}

class TestMultiTileXml : public QObject
{
    Q_OBJECT

public:
    // QTest's main calls initMain before the test object is created, so the environment is set
    // before any test runs.
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    void oneStaticAtTheOrigin()
    {
        TileGroup group;
        group.add(groupTile(1300, 0, 0, 0, 0));
        QCOMPARE(MultiTileXml::text(group, true),
                 QStringLiteral("<multiTile image=\"1300\" name=\"new static\">\n"
                                "\t<tile id=\"1300\" offsetX=\"0\" offsetY=\"0\"/>\n"
                                "</multiTile>\n"));
    }

    void altitudeAndHueOnlyWhenNotZero()
    {
        TileGroup group;
        group.add(groupTile(1301, 0, 0, 3, 1150));
        QCOMPARE(MultiTileXml::text(group, true),
                 QStringLiteral("<multiTile image=\"1301\" name=\"new static\">\n"
                                "\t<tile id=\"1301\" offsetX=\"0\" offsetY=\"0\" offsetZ=\"3\" hue=\"1150\"/>\n"
                                "</multiTile>\n"));
    }

    // Tiles are added out of order, so the expected text shows the group's own cell order rather
    // than insertion order. The tile at (1, 0) also checks that a negative offsetZ is written.
    void terrainGroupWithSeveralCells()
    {
        TileGroup group;
        group.add(groupTile(4, 1, 0, -2, 0));
        group.add(groupTile(3, 0, 0, 0, 0));
        group.add(groupTile(5, 0, 1, 0, 0));
        // Cells in key order (y high, x low); the first tile names the image.
        QCOMPARE(MultiTileXml::text(group, false),
                 QStringLiteral("<multiTile image=\"3\" name=\"new terrain\">\n"
                                "\t<tile id=\"3\" offsetX=\"0\" offsetY=\"0\"/>\n"
                                "\t<tile id=\"4\" offsetX=\"1\" offsetY=\"0\" offsetZ=\"-2\"/>\n"
                                "\t<tile id=\"5\" offsetX=\"0\" offsetY=\"1\"/>\n"
                                "</multiTile>\n"));
    }

    void emptyGroupGivesNoText()
    {
        QCOMPARE(MultiTileXml::text(TileGroup(), true), QString());
    }
};

QTEST_GUILESS_MAIN(TestMultiTileXml)
#include "tst_multitilexml.moc"
