#pragma once

#include "artwriter.h"
#include "data/art.h"
#include "data/hues.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "hueswriter.h"
#include "mapfilewriter.h"
#include "staticswriter.h"
#include "texmapwriter.h"
#include "tiledatawriter.h"

#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>

// A small world for the map view tests: a 16 x 4096 cell facet (map 2) whose
// terrain and statics the test sets, and art in plain colours so a pixel read
// back names the tile that drew it.
//
// Land 3 (texture map 5) and land 4 (no texture map) are solid diamonds;
// land 2 is never drawn outside flat mode. Static 1300 is a 20 x 30 block
// standing in the background, static 1301 a 10 x 40 block of height 5 with
// the partial hue flag, static 1302 a 20 x 30 pane whose left half (columns
// 0 to 9) is transparent, static 1 is never drawn outside flat mode. Texture
// map 5 is a 64 x 64 square. Hue 53 turns every pixel into HueColor.
class ViewWorld
{
public:
    static constexpr int BlocksWide = 2;
    static constexpr int BlocksHigh = 512;

    // 15-bit colours; each colour byte read back is the 5-bit value times 8.
    static constexpr quint16 Land3Color = (4 << 10) | (20 << 5) | 4;      // green
    static constexpr quint16 Land4Color = (20 << 10) | (12 << 5) | 2;     // brown
    static constexpr quint16 Land2Color = (31 << 10) | (31 << 5) | 0;     // yellow
    static constexpr quint16 Texmap5Color = (2 << 10) | (10 << 5) | 28;   // blue
    static constexpr quint16 Static1300Color = (28 << 10) | (2 << 5) | 2; // red
    static constexpr quint16 Static1301Color = (16 << 10) | (16 << 5) | 16; // grey
    static constexpr quint16 Static1302Color = (2 << 10) | (28 << 5) | 2; // bright green
    static constexpr quint16 Static1Color = (0 << 10) | (28 << 5) | 28;   // cyan
    static constexpr quint16 HueColor = (30 << 10) | (0 << 5) | 30;       // magenta

    static QRgb rgb(quint16 color)
    {
        return qRgb(((color >> 10) & 0x1F) * 8, ((color >> 5) & 0x1F) * 8, (color & 0x1F) * 8);
    }

    explicit ViewWorld(const std::function<void(MapFileWriter &, StaticsWriter &)> &build = {})
    {
        MapFileWriter map(BlocksWide, BlocksHigh);
        StaticsWriter statics(BlocksWide, BlocksHigh);
        if (build)
            build(map, statics);

        TileDataWriter tiles;
        tiles.setLand(2, 0, 0, QStringLiteral("nodraw"));
        tiles.setLand(3, 0, 5, QStringLiteral("grass"));
        tiles.setLand(4, 0, 0, QStringLiteral("dirt"));
        tiles.setItem(1, 0, 0, QStringLiteral("nodraw"));
        tiles.setItem(1300, 1, 0, QStringLiteral("block"));
        tiles.setItem(1301, 0x40000, 5, QStringLiteral("post"));
        tiles.setItem(1302, 0, 0, QStringLiteral("pane"));

        ArtWriter art;
        art.setLand(2, filled(44, 44, Land2Color));
        art.setLand(3, filled(44, 44, Land3Color));
        art.setLand(4, filled(44, 44, Land4Color));
        art.setStatic(1, 20, 20, filled(20, 20, Static1Color));
        art.setStatic(1300, 20, 30, filled(20, 30, Static1300Color));
        art.setStatic(1301, 10, 40, filled(10, 40, Static1301Color));
        QVector<quint16> pane = filled(20, 30, Static1302Color);
        for (int row = 0; row < 30; ++row)
            std::fill_n(pane.begin() + row * 20, 10, quint16(0));
        art.setStatic(1302, 20, 30, pane);

        TexMapWriter texmaps;
        texmaps.setTexmap(5, 64, filled(64, 64, Texmap5Color));

        HuesWriter hues;
        hues.setHue(53, QVector<quint16>(32, HueColor));

        const QString folder = m_dir.path() + QLatin1Char('/');
        ok = tiles.write(folder + QStringLiteral("tiledata.mul"))
             && art.write(folder + QStringLiteral("artidx.mul"), folder + QStringLiteral("art.mul"))
             && texmaps.write(folder + QStringLiteral("texidx.mul"),
                              folder + QStringLiteral("texmaps.mul"))
             && hues.write(folder + QStringLiteral("hues.mul"))
             && map.write(folder + QStringLiteral("map2.mul"))
             && statics.write(folder + QStringLiteral("staidx2.mul"),
                              folder + QStringLiteral("statics2.mul"))
             && tileData.load(folder + QStringLiteral("tiledata.mul"))
             && this->art.load(folder + QStringLiteral("artidx.mul"), folder + QStringLiteral("art.mul"),
                               folder + QStringLiteral("texidx.mul"),
                               folder + QStringLiteral("texmaps.mul"))
             && this->hues.load(folder + QStringLiteral("hues.mul"));
        facet = std::make_unique<Facet>(m_dir.path(), 2, &tileData, nullptr);
        ok = ok && facet->isValid();
    }

    static QVector<quint16> filled(int width, int height, quint16 color)
    {
        return QVector<quint16>(width * height, color);
    }

    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;

public:
    TileData tileData;
    Art art;
    Hues hues;
    bool ok = false;
    std::unique_ptr<Facet> facet;
};
