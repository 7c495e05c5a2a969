#pragma once

#include "view/picker.h"
#include "view/scenebuilder.h"
#include "view/sceneoptions.h"
#include "view/selection.h"
#include "view/viewgeometry.h"

#include <QColor>
#include <QOpenGLWidget>

#include <vector>

class Art;
class Facet;
class TexMgr;
class TileData;

// The map view of one facet and patch set: draws the terrain and statics
// around a centre cell in the game's isometric projection, back to front by
// the painter's order alone (no depth test), with textures from the shared
// texture manager. Every paint rebuilds the pick lists in world units.
class GLWidget : public QOpenGLWidget
{
    Q_OBJECT

public:
    GLWidget(Art *art, TileData *tileData, Facet *facet, int patchSet, TexMgr *textures,
             QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // The program-wide grid line colour; every view reads it when it draws
    // the grid.
    static QColor gridColor();
    static void setGridColor(const QColor &color);

    QPoint position() const { return m_view.center(); }
    const ViewGeometry &viewGeometry() const { return m_view; }
    double scale() const { return m_view.scale(); }
    const SceneOptions &options() const { return m_options; }
    bool grid() const { return m_grid; }
    bool ghostCursorTiles() const { return m_ghostCursorTiles; }
    Selection &selection() { return m_selection; }
    Facet *facet() const { return m_facet; }
    int patchSet() const { return m_patchSet; }

    // The quads of the last paint, in world units.
    const QList<PickRecord> &terrainPicks() const { return m_scene.terrainPicks(); }
    const QList<PickRecord> &staticsPicks() const { return m_scene.staticsPicks(); }
    const QList<PickRecord> &cellPicks() const { return m_scene.cellPicks(); }
    const DrawList &drawList() const { return m_scene.drawList(); }
    Picker::Lists pickLists() const;
    QPointF widgetToWorld(QPointF widgetPoint) const { return m_view.widgetToWorld(widgetPoint); }

    // The last known Shift/Ctrl state, for placing pasted and painted tiles;
    // the main window passes it on from its key events.
    void setModifiers(Qt::KeyboardModifiers modifiers);
    Qt::KeyboardModifiers modifiers() const { return m_modifiers; }

    // The selection rectangle in world units (x1 <= x2, y1 >= y2); drawn
    // while active.
    void setRubberBand(bool active, int x1 = 0, int y1 = 0, int x2 = 0, int y2 = 0);

signals:
    void statusBarText(const QString &text);
    void flatMode(bool on);
    void staticsMode(bool on);
    void terrainMode(bool on);
    void lowerAlt(int bottom);
    void higherAlt(int top);
    void clipEnable(bool on);
    void myScale(int step);
    void editStatics(bool on);
    void editTerrain(bool on);
    void myGrid(bool on);
    void myGhostCursorTiles(bool on);

public slots:
    void scrollHoriz(int x);
    void scrollVert(int y);
    void setStatics(bool show);
    void setTerrain(bool show);
    void setFlat(bool flat);
    void setMaxAlt(int top);
    void setMinAlt(int bottom);
    void setAltCheck(bool on);
    void query();
    void gotoPoint(QPoint cell);
    void setScale(int step);
    void setEditStatics(bool on);
    void setEditTerrain(bool on);
    void setGrid(bool on);
    void setGhostCursorTiles(bool on);
    void cancel();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void viewChanged();
    void refreshStatus();
    void drawScene();
    void drawGrid();
    void drawRubberBand();

    Art *m_art;
    TileData *m_tileData;
    Facet *m_facet;
    int m_patchSet;
    TexMgr *m_textures;
    ViewGeometry m_view;
    SceneOptions m_options;
    bool m_grid = false;
    bool m_ghostCursorTiles = true;
    Selection m_selection;
    SceneBuilder m_scene;
    Picker m_picker;
    Qt::KeyboardModifiers m_modifiers;
    bool m_rubberBandActive = false;
    int m_rubberBand[4] = {0, 0, 0, 0};
    // The grid's vertices, reused from frame to frame.
    std::vector<qint32> m_gridVertices;
};
