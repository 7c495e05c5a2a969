/*
 * Builds one frame. It walks the visible cells, draws each cell's terrain in draw order among its
 * statics, overlays the paste preview, and records pick quads for terrain, statics and cells next
 * to the draw list. build resets the per-frame state first, and the helpers read members that
 * build sets for the current frame and cell (m_facet, m_options, m_preview, m_corners,
 * m_terrainCovered), so they only make sense during build. Draw indices count up across terrain
 * and statics, so the pick order follows the drawing order.
 */
#include "view/scenebuilder.h"

#include "facet/facet.h"
#include "facet/mapblock.h"
#include "view/cellwalk.h"
#include "view/pastebuffer.h"
#include "view/selection.h"
#include "data/texturesource.h"
#include "view/tilegroup.h"
#include "view/tilegeometry.h"
#include "view/viewgeometry.h"

#include <cstdio>

namespace {
// A bit in Tile::flags that asks for partial hueing and is passed on to the texture lookups.
constexpr quint32 PartialHueFlag = 0x40000;
}

SceneBuilder::SceneBuilder(TextureSource *textures)
    : m_textures(textures)
{
}

void SceneBuilder::build(Facet *facet, int patchSet, const ViewGeometry &view,
                         const SceneOptions &options, const Selection *selection,
                         const ScenePreview *preview)
{
    m_facet = facet;
    m_patchSet = patchSet;
    m_options = options;
    m_selection = selection;
    // Resetting before the facet check means a null facet gives an empty frame with no picks left
    // over.
    m_drawIndex = 0;
    m_drawList.clear();
    m_terrainPicks.clear();
    m_staticsPicks.clear();
    m_cellPicks.clear();
    if (!facet)
        return;

    m_previewOn = preview && preview->buffer && !preview->buffer->isEmpty();
    m_terrainPreviewHeights = false;
    if (m_previewOn) {
        m_preview = *preview;
        Tile ground;
        // The ground at the hover cell, or 0 off the facet, is written into the copy of the
        // preview, so the caller's placement is left unchanged.
        m_preview.placement.destinationHeight =
            facet->terrain(m_preview.hoverCell.x(), m_preview.hoverCell.y(), ground, patchSet)
                ? ground.z
                : 0;
        const Placement &placement = m_preview.placement;
        // Neighbour corner heights are taken from the preview only when terrain is edited and
        // neither Ctrl nor a height-keeping paint puts the previewed tiles on their own ground.
        m_terrainPreviewHeights = options.editTerrain && !placement.ctrl
                                  && !(placement.painting && placement.paintKeepsHeight);
    }

    // The walk is bounded by the facet's size in cells, which is eight per block on each axis.
    CellWalk walk(view.originX(), view.originY(), view.columns(), view.rows(),
                  facet->blockWidth() * 8, facet->blockHeight() * 8);
    while (walk.next()) {
        const int x = walk.x();
        const int y = walk.y();
        // The terrain and its neighbours are read before the block is taken:
        // a block is only valid until the next block request, so the
        // reference to the cell's statics must outlive no other facet call.
        if (!facet->terrain(x, y, m_terrain, patchSet))
            continue;
        // sortZ is the cell's own altitude unless a texmap is set, in which case it becomes the
        // average of the corner heights.
        m_terrain.sortZ = m_terrain.z;
        m_corners = Corners();
        if (m_terrain.texture != 0) {
            m_corners = cornerHeights(x, y, m_terrain.z);
            // The facet's corner heights give the average without reading
            // the three neighbours again.
            m_terrain.sortZ = m_corners.facetHeights
                                  ? Facet::cornerAverage(m_terrain.z, m_corners.east,
                                                         m_corners.southEast, m_corners.south)
                                  : facet->averageHeight(x, y, m_terrain.z, patchSet);
        }
        // The first tile of the covering preview cell stands in for the terrain, and the whole
        // list is drawn as statics below.
        const QList<Tile> *covering = m_previewOn ? previewTiles(x, y) : nullptr;
        m_terrainCovered = covering && options.editTerrain;
        if (m_terrainCovered) {
            m_previewTerrain = covering->first();
            m_previewTerrain.x = x;
            m_previewTerrain.y = y;
            // The preview terrain's altitude is worked out over the real terrain altitude of this
            // cell.
            m_previewTerrain.z = qint16(previewAltitude(m_previewTerrain, m_terrain.z));
            m_previewTerrain.sortZ = m_previewTerrain.z;
            m_previewCorners = Corners();
            if (m_previewTerrain.texture != 0)
                m_previewCorners = cornerHeights(x, y, m_previewTerrain.z);
        }
        const QPoint s = view.cellPosition(x, y);
        const QList<Tile> &statics = facet->block(x, y, patchSet)->cellStatics(x, y);

        bool terrainDrawn = false;
        // In flat mode the terrain is drawn first, under every static.
        if (options.flat) {
            drawTile(m_terrain, s);
            terrainDrawn = true;
        }
        for (const Tile &t : statics) {
            // The terrain goes before the first static it is drawn before, or after all of them
            // when none qualifies.
            if (!terrainDrawn && Tile::insertBefore(m_terrain, t)) {
                drawTile(m_terrain, s);
                terrainDrawn = true;
            }
            drawTile(t, s);
        }
        if (!terrainDrawn)
            drawTile(m_terrain, s);

        // Preview statics are drawn after the cell's real tiles and at their placement altitude.
        // When translucent they get no pick records.
        if (covering && options.editStatics) {
            for (const Tile &t : *covering) {
                Tile placed = t;
                placed.x = x;
                placed.y = y;
                placed.z = qint16(previewAltitude(t, m_terrain.z));
                placed.sortZ = placed.z;
                drawStatic(placed, s, placed.hue, (placed.flags & PartialHueFlag) != 0,
                           isVisible(placed), m_preview.translucent);
            }
        }
    }
}

const QList<Tile> *SceneBuilder::previewTiles(int x, int y) const
{
    const QHash<qint32, QList<Tile>> &cells = m_preview.buffer->cells();
    const auto it = cells.constFind(
        TileGroup::key(x - m_preview.hoverCell.x(), y - m_preview.hoverCell.y()));
    // An empty cell list counts as uncovered, which keeps callers' first() valid.
    return it == cells.constEnd() || it->isEmpty() ? nullptr : &*it;
}

int SceneBuilder::previewAltitude(const Tile &tile, int groundZ) const
{
    return m_preview.placement.altitude(tile, groundZ);
}

SceneBuilder::Corners SceneBuilder::cornerHeights(int x, int y, int z) const
{
    Corners c;
    // Only cells next to the previewed ones need more than the facet's heights.
    if (!m_terrainPreviewHeights
        || (!previewTiles(x + 1, y) && !previewTiles(x + 1, y + 1) && !previewTiles(x, y + 1))) {
        c.sloped = !m_facet->cornerHeights(x, y, z, c.east, c.southEast, c.south, m_patchSet);
        return c;
    }
    c.facetHeights = false;
    // Each neighbour's height takes its preview altitude into account when it is previewed.
    c.east = neighbourZ(x + 1, y, z);
    c.southEast = neighbourZ(x + 1, y + 1, z);
    c.south = neighbourZ(x, y + 1, z);
    c.sloped = c.east != z || c.southEast != z || c.south != z;
    return c;
}

int SceneBuilder::neighbourZ(int x, int y, int z) const
{
    Tile neighbour;
    const bool onFacet = m_facet->terrain(x, y, neighbour, m_patchSet);
    if (const QList<Tile> *covering = previewTiles(x, y))
        return previewAltitude(covering->first(), onFacet ? neighbour.z : 0);
    // An off-facet neighbour that is not previewed takes this cell's z, so the corners at the map
    // edge stay level.
    return onFacet ? neighbour.z : z;
}

bool SceneBuilder::isVisible(const Tile &tile) const
{
    // Checks run in order: the layer toggle, then the inclusive clip range, then the no-draw and
    // invisible flags, which flat mode ignores.
    if (tile.kind == TileKind::Terrain ? !m_options.showTerrain : !m_options.showStatics)
        return false;
    if (m_options.clipOn && (tile.z < m_options.clipBottom || tile.z > m_options.clipTop))
        return false;
    return m_options.flat || !(tile.isNoDraw() || tile.isInvisible());
}

void SceneBuilder::drawTile(const Tile &tile, QPoint s)
{
    const bool editLayer = tile.kind == TileKind::Terrain ? m_options.editTerrain : m_options.editStatics;
    // A tile is selected only when its layer is being edited and that layer's selection is
    // non-empty and holds it. Selected tiles take SelectedHue and lose partial hue.
    const bool selected = editLayer && m_selection && !m_selection->isEmpty(
                                                          tile.kind == TileKind::Terrain ? Selection::Terrain
                                                                         : Selection::Statics)
                          && m_selection->contains(tile);
    const int hue = selected ? SelectedHue : tile.hue;
    const bool partialHue = !selected && (tile.flags & PartialHueFlag) != 0;
    if (tile.kind != TileKind::Terrain) {
        drawStatic(tile, s, hue, partialHue, isVisible(tile), false);
        return;
    }
    // A covered real terrain is hidden but still gets a draw index and a cell pick. The preview
    // terrain is drawn after it, so it shows on top.
    drawTerrain(tile, s, m_corners, hue, partialHue, !m_terrainCovered && isVisible(tile), false);
    if (m_terrainCovered)
        drawTerrain(m_previewTerrain, s, m_previewCorners, m_previewTerrain.hue,
                    (m_previewTerrain.flags & PartialHueFlag) != 0, isVisible(m_previewTerrain),
                    m_preview.translucent);
}

void SceneBuilder::drawStatic(const Tile &tile, QPoint s, int hue, bool partialHue, bool visible,
                              bool translucent)
{
    if (!visible)
        return;
    const TexInfo tex = m_textures->staticTexture(tile.id, hue, partialHue, translucent);
    if (tex.texture == 0)
        return;
    // A draw index is used only once the static is visible and has a texture, so hidden statics
    // take no index.
    const int drawIndex = m_drawIndex++;
    Quad draw;
    Quad pick;
    // Flat mode draws every static at altitude 0.
    TileGeometry::staticQuads(s, m_options.flat ? 0 : tile.z, tex, draw, pick);
    addQuad(tex, draw);
    if (!translucent)
        appendPick(m_staticsPicks, pick, tile, drawIndex);
}

void SceneBuilder::drawTerrain(const Tile &tile, QPoint s, const Corners &corners, int hue,
                               bool partialHue, bool visible, bool translucent)
{
    bool stretched = false;
    Quad draw;
    Quad pick;
    // Sloped terrain is stretched only when its texmap reports a size. Otherwise a message is
    // printed and the flat land quad is used.
    if (!m_options.flat && corners.sloped) {
        const TexInfo probe = m_textures->texmapTexture(tile.texture, 0, false, false);
        if (probe.width != 0 && probe.height != 0) {
            stretched = true;
            draw = pick = TileGeometry::stretchedTerrainQuad(s, tile.z, corners.east,
                                                             corners.southEast, corners.south);
        } else {
            std::printf("Bad texmap %d for tile id %d\n", int(tile.texture), int(tile.id));
        }
    }
    if (!stretched)
        TileGeometry::flatTerrainQuads(s, m_options.flat ? 0 : tile.z, draw, pick);

    // The cell pick is recorded even for hidden terrain, so cell mode can still pick it. The
    // terrain pick shares the same draw index but is recorded only when the terrain is visible.
    const int drawIndex = m_drawIndex++;
    if (!translucent)
        appendPick(m_cellPicks, pick, tile, drawIndex);
    if (!visible)
        return;
    if (!translucent)
        appendPick(m_terrainPicks, pick, tile, drawIndex);
    // Stretched quads use the texmap, and flat quads use the land art of the tile id.
    const TexInfo tex = stretched
                            ? m_textures->texmapTexture(tile.texture, hue, partialHue, translucent)
                            : m_textures->landTexture(tile.id, hue, partialHue, translucent);
    if (tex.texture != 0)
        addQuad(tex, draw);
}

void SceneBuilder::addQuad(const TexInfo &tex, const Quad &quad)
{
    // Quads drawn from atlas pages share one texture, so the frame reaches
    // OpenGL in a few long runs.
    if (tex.atlas != 0)
        m_drawList.add(tex.atlas, quad, tex.s0, tex.t0, tex.s1, tex.t1);
    else
        m_drawList.add(tex.texture, quad);
}

void SceneBuilder::appendPick(QList<PickRecord> &list, const Quad &quad, const Tile &tile,
                              int drawIndex)
{
    // The tile's identity comes from Selection::record, and then the quad corners and the draw
    // index are filled in.
    PickRecord r = Selection::record(tile);
    r.c0 = quad.c0;
    r.c1 = quad.c1;
    r.c2 = quad.c2;
    r.c3 = quad.c3;
    r.drawIndex = drawIndex;
    list.append(r);
}
