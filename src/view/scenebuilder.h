#pragma once

#include "data/texinfo.h"
#include "data/tile.h"
#include "view/drawlist.h"
#include "view/pickrecord.h"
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
class SceneBuilder
{
public:
    static constexpr int SelectedHue = 53;

    explicit SceneBuilder(TextureSource *textures);

    void build(Facet *facet, int patchSet, const ViewGeometry &view, const SceneOptions &options,
               const Selection *selection);

    const DrawList &drawList() const { return m_drawList; }
    const QList<PickRecord> &terrainPicks() const { return m_terrainPicks; }
    const QList<PickRecord> &staticsPicks() const { return m_staticsPicks; }
    const QList<PickRecord> &cellPicks() const { return m_cellPicks; }

private:
    void drawTile(const Tile &tile, QPoint s);
    void drawStatic(const Tile &tile, QPoint s, int hue, bool partialHue, bool visible);
    void drawTerrain(const Tile &tile, QPoint s, int hue, bool partialHue, bool visible);
    bool isVisible(const Tile &tile) const;
    void addQuad(const TexInfo &tex, const Quad &quad);
    void appendPick(QList<PickRecord> &list, const Quad &quad, const Tile &tile, int drawIndex);

    TextureSource *m_textures;
    SceneOptions m_options;
    const Selection *m_selection = nullptr;
    int m_drawIndex = 0;
    // The terrain of the cell being drawn, and its corner heights when it
    // has a texture map and is not level.
    Tile m_terrain;
    bool m_sloped = false;
    int m_zEast = 0;
    int m_zSouthEast = 0;
    int m_zSouth = 0;
    DrawList m_drawList;
    QList<PickRecord> m_terrainPicks;
    QList<PickRecord> m_staticsPicks;
    QList<PickRecord> m_cellPicks;
};
