#pragma once

#include "data/texmgr.h"
#include "facet/mapblock.h"
#include "view/glwidget.h"
#include "viewworld.h"

#include <QtTest>

// A map view of a ViewWorld in its own 200 x 200 window centred on (5, 100),
// with pixels read back from its framebuffer. World point (wx, wy) lies at
// widget pixel (100 + wx, 100 - wy) at scale 1.0.
class Rig
{
public:
    explicit Rig(const std::function<void(MapFileWriter &, StaticsWriter &)> &build)
        : world(build)
        , textures(&world.art, &world.hues)
        , view(&world.art, &world.tileData, world.facet.get(), 0, &textures)
    {
        view.resize(200, 200);
        view.gotoPoint(QPoint(5, 100));
        view.show();
    }

    bool exposed() { return world.ok && QTest::qWaitForWindowExposed(&view); }

    // Paints a frame, which also rebuilds the pick lists.
    void grab() { image = view.grabFramebuffer(); }

    // The colour of the pixel whose area holds world point (wx, wy) - 0.5.
    QRgb at(int wx, int wy) const { return image.pixel(100 + wx, 100 - wy) & 0xFFFFFF; }

    static QPoint pixel(int wx, int wy) { return {100 + wx, 100 - wy}; }
    // The middle of cell (x, y)'s diamond at altitude z.
    QPoint cellPoint(int x, int y, int z = 0) const
    {
        const QPoint s = view.viewGeometry().cellPosition(x, y);
        return pixel(s.x(), s.y() + 4 * z - 22);
    }
    // The middle of a 30 tall static standing in cell (x, y) at altitude z.
    QPoint staticPoint(int x, int y, int z = 0) const
    {
        const QPoint s = view.viewGeometry().cellPosition(x, y);
        return pixel(s.x(), s.y() + 4 * z - 29);
    }

    Tile staticAt(int x, int y) { return statics(x, y).first(); }
    QList<Tile> statics(int x, int y) { return world.facet->block(x, y, 0)->statics(x, y); }
    Tile terrain(int x, int y)
    {
        Tile t;
        world.facet->terrain(x, y, t, 0);
        return t;
    }

    ViewWorld world;
    TexMgr textures;
    GLWidget view;
    QImage image;
};
