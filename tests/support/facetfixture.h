/*
 * Builds a throwaway facet for tests: an optional callback fills the map and statics writers, then
 * the fixture adds tile data with two items, writes every file into a temporary folder and opens
 * it as map 3. Each write, the tile data load and the facet's validity are folded into ok, which a
 * test should check before touching facet. Helpers build free-standing static tiles and read
 * terrain and statics back from a cell.
 */
#pragma once

#include "data/tile.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "mapfilewriter.h"
#include "staticswriter.h"
#include "tiledatawriter.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

// A small facet (16 x 4096 cells, map 3) written into a private folder, with
// terrain and statics set up by the test.
class FacetFixture
{
public:
    static constexpr int BlocksWide = 2;
    static constexpr int BlocksHigh = 512;

    explicit FacetFixture(const std::function<void(MapFileWriter &, StaticsWriter &)> &build = {})
    {
        MapFileWriter map(BlocksWide, BlocksHigh);
        StaticsWriter statics(BlocksWide, BlocksHigh);
        if (build)
            build(map, statics);
        TileDataWriter tiles;
        tiles.setItem(1300, 0, 0, QStringLiteral("flat"));
        tiles.setItem(1301, 0, 5, QStringLiteral("tall"));
        const QString folder = m_dir.path();
        // The && chain stops at the first failed step, leaving later files unwritten.
        ok = tiles.write(folder + QStringLiteral("/tiledata.mul"))
             && m_tileData.load(folder + QStringLiteral("/tiledata.mul"))
             && map.write(folder + QStringLiteral("/map3.mul"))
             && statics.write(folder + QStringLiteral("/staidx3.mul"), folder + QStringLiteral("/statics3.mul"));
        facet = std::make_unique<Facet>(folder, 3, &m_tileData, nullptr);
        ok = ok && facet->isValid();
    }

    const TileData *tileData() const { return &m_tileData; }

    Tile staticAt(int x, int y, int z, quint16 id = 1300, quint16 hue = 0) const
    {
        // The tile is not written into the facet; its default id 1300 is the flat item registered
        // in the constructor.
        Tile t(id, hue, qint16(z), TileKind::Static, &m_tileData);
        t.x = x;
        t.y = y;
        return t;
    }

    Tile terrainAt(int x, int y)
    {
        Tile t;
        facet->terrain(x, y, t, 0);
        return t;
    }

    // The statics of a cell as text forms, in draw order.
    QStringList staticsText(int x, int y)
    {
        QStringList texts;
        for (const Tile &t : facet->block(x, y, 0)->statics(x, y))
            texts.append(t.toText());
        return texts;
    }

private:
    // Declared first so that they outlive the facet.
    QTemporaryDir m_dir;
    TileData m_tileData;

public:
    bool ok = false;
    std::unique_ptr<Facet> facet;
};
