#pragma once

#include "data/texinfo.h"
#include "data/tile.h"
#include "view/drawlist.h"
#include "view/pickrecord.h"
#include "view/scenepreview.h"
#include "view/sceneoptions.h"

#include <QList>

class Facet;
class Selection;
class TextureSource;
class ViewGeometry;

// Builds one frame of the map view without OpenGL: walks the visible cells
// back to front, puts each cell's terrain among its statics in draw order,
// decides what is shown, asks the texture source for textures and emits the
// textured quads in painter's order into a draw list, together with the pick
// lists of the frame (terrain drawn, statics drawn, every terrain cell), all
// in world units. The lists keep their capacity from frame to frame.
// A preview puts the paste buffer's tiles into the cells it covers: a covered
// terrain cell shows the buffer's tile instead of its own (neighbouring
// slopes meet the previewed altitudes), and previewed statics are drawn after
// everything else of their cell.
class SceneBuilder
{
public:
    static constexpr int SelectedHue = 53;

    explicit SceneBuilder(TextureSource *textures);

    void build(Facet *facet, int patchSet, const ViewGeometry &view, const SceneOptions &options,
               const Selection *selection, const ScenePreview *preview = nullptr);

    const DrawList &drawList() const { return m_drawList; }
    const QList<PickRecord> &terrainPicks() const { return m_terrainPicks; }
    const QList<PickRecord> &staticsPicks() const { return m_staticsPicks; }
    const QList<PickRecord> &cellPicks() const { return m_cellPicks; }

private:
    void drawTile(const Tile &tile, QPoint s);
    void drawStatic(const Tile &tile, QPoint s, int hue, bool partialHue, bool visible,
                    bool translucent);
    struct Corners {
        bool sloped = false;
        int east = 0;
        int southEast = 0;
        int south = 0;
        // The heights are the facet's own, not ones a preview gives.
        bool facetHeights = true;
    };

    void drawTerrain(const Tile &tile, QPoint s, const Corners &corners, int hue, bool partialHue,
                     bool visible, bool translucent);
    bool isVisible(const Tile &tile) const;
    // The buffer's tiles for cell (x, y), or null when the preview covers
    // no such cell.
    const QList<Tile> *previewTiles(int x, int y) const;
    // The altitude a previewed tile takes in a cell whose ground is at groundZ.
    int previewAltitude(const Tile &tile, int groundZ) const;
    // The corner heights of a terrain cell at altitude z.
    Corners cornerHeights(int x, int y, int z) const;
    int neighbourZ(int x, int y, int z) const;
    void addQuad(const TexInfo &tex, const Quad &quad);
    void appendPick(QList<PickRecord> &list, const Quad &quad, const Tile &tile, int drawIndex);

    TextureSource *m_textures;
    Facet *m_facet = nullptr;
    int m_patchSet = 0;
    SceneOptions m_options;
    ScenePreview m_preview;
    bool m_previewOn = false;
    // Terrain neighbours take the altitudes the preview would give them.
    bool m_terrainPreviewHeights = false;
    const Selection *m_selection = nullptr;
    int m_drawIndex = 0;
    // The terrain of the cell being drawn, and its corner heights when it
    // has a texture map and is not level; the same for the previewed terrain
    // that covers it.
    Tile m_terrain;
    Corners m_corners;
    bool m_terrainCovered = false;
    Tile m_previewTerrain;
    Corners m_previewCorners;
    DrawList m_drawList;
    QList<PickRecord> m_terrainPicks;
    QList<PickRecord> m_staticsPicks;
    QList<PickRecord> m_cellPicks;
};
