#pragma once

#include "view/editcommands.h"
#include "view/mimemgr.h"
#include "view/paintsource.h"
#include "view/pastebuffer.h"
#include "view/picker.h"
#include "view/scenebuilder.h"
#include "view/sceneoptions.h"
#include "view/selection.h"
#include "view/viewgeometry.h"
#include "view/viewinteraction.h"

#include <QColor>
#include <QOpenGLWidget>

#include <vector>

class Art;
class Facet;
class QDropEvent;
class QMimeData;
class TexMgr;
class TileGroup;
class TileData;
class UndoMgr;

// The map view of one facet and patch set: draws the terrain and statics
// around a centre cell in the game's isometric projection, back to front by
// the painter's order alone (no depth test), with textures from the shared
// texture manager. Every paint rebuilds the pick lists in world units.
// It is also the editor of its facet: the mouse picks and selects tiles of the
// edit layer, the edit commands change them through the view's undo manager
// (one undo step per command), and tiles travel to and from the clipboard and
// other views as tile groups, previewed under the pointer until placed.
// Its events become inputs of a ViewInteraction, which decides what each
// does; the view carries that out and draws what its mode shows.
class GLWidget : public QOpenGLWidget, private ViewInteraction::Host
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
    UndoMgr *undoManager() const { return m_undo; }
    MimeMgr *mimeManager() const { return m_mime; }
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
    Qt::KeyboardModifiers modifiers() const { return m_interaction.modifiers(); }

    // The selection rectangle in world units (x1 <= x2, y1 >= y2); drawn
    // while active.
    void setRubberBand(bool active, int x1 = 0, int y1 = 0, int x2 = 0, int y2 = 0);

    // Picking in widget pixels against the last paint.
    PickRecord pickAt(QPoint widgetPoint, Picker::Mode mode) const;
    // The terrain cell under a widget point, (-1, -1) when there is none.
    QPoint cellAt(QPoint widgetPoint) const override;
    QPoint lastClick() const { return m_interaction.lastClick(); }
    QPoint hoverCell() const { return m_interaction.hoverCell(); }
    bool isPasting() const { return m_interaction.mode() == ViewInteraction::Mode::Pasting; }
    bool isPreviewShown() const { return m_interaction.previewShown(); }
    bool isPainting() const { return m_interaction.mode() == ViewInteraction::Mode::Painting; }
    const PaintSource &paintSource() const { return m_paint; }
    const PasteBuffer &pasteBuffer() const { return m_pasteBuffer; }
    bool fixHeightOn() const { return m_fixHeightOn; }
    int fixHeight() const { return m_fixHeight; }

    // Edit commands on the selection of the edit layer, one undo step each.
    void adjustSelection(int dx, int dy, int dz);
    void setSelectionAltitude(int z);
    void setSelectionHue(int hue);
    void offsetSelectionFromGround(int offset);
    // While on, every tile placed by a paste or a drop takes the altitude
    // value (limited to what the files store).
    void setFixHeight(bool on, int value);
    // Asks for an item id and starts pasting that one tile.
    void insertItem();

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
    void fixHeightStatus(bool on);
    void sigUndo(bool available);
    void sigRedo(bool available);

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
    void capture();
    void setEditStatics(bool on);
    void setEditTerrain(bool on);
    void setGrid(bool on);
    void setGhostCursorTiles(bool on);
    void undo();
    void redo();
    void cancel();
    void copy();
    void cut();
    void paste();
    void del();
    // Empties the history, then saves the facet's patch set; false when the
    // save failed (the facet keeps the edits and has reported why).
    bool save();
    void copyAsXML();
    // Starts painting with a palette entry of the edit layer's kind: every
    // click or drag step places its tiles, previewed under the pointer.
    void startPaint(PaletteTile entry);
    void stopPaint();
    // Lets the wheel step again; the wheel steps at most once every 250 ms.
    void resetScrollWheel();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    Selection::Layer layer() const;
    TileKind layerKind() const { return layer() == Selection::Statics ? TileKind::Static : TileKind::Terrain; }
    Picker::Mode layerMode() const;
    EditCommands::ClipRange clipRange() const;
    Placement placement() const;
    void viewChanged();
    void refreshStatus();
    // "Location: ..." for what lies under a widget point, or the fallback
    // cell when nothing does.
    QString statusText(QPoint widgetPoint, QPoint fallback) const;
    void emitStatus(QPoint widgetPoint);
    ViewInteraction::Input input(const QMouseEvent *event) const;
    // Places the paste buffer at the hover cell as one undo step.
    void placeBuffer(bool moveSelection);

    // What the interaction asks of the view.
    bool selectedAt(QPoint widgetPoint) const override;
    // Whether cell lies on the facet and, with clipping on, its terrain lies
    // in the clip range.
    bool paintable(QPoint cell) const override;
    int dragDistance() const override;
    // Sets the cursor that goes with the mode: the pointing hand while a
    // paste or painting follows the pointer.
    void modeChanged() override;
    void redraw() override;
    void startDrag() override;
    void placePaste() override;
    // Fills the paste buffer with a new resolution of the painted entry.
    void preparePaint() override;
    // Places the painted tiles at the hover cell as one undo step, then
    // prepares the next tiles.
    void paintStep() override;
    void selectAt(QPoint widgetPoint, bool ctrl) override;
    void selectRange(QPoint from, QPoint to, bool ctrl) override;
    void selectRect(const ViewInteraction::RubberBand &band, bool ctrl) override;
    void clearSelection() override;
    void centreOn(QPoint cell) override;
    // Loads the paste buffer from clipboard or drag data of the edit layer's
    // kind; false, with the reason, when the data cannot be pasted (the
    // buffer then keeps what it held).
    bool loadBuffer(const QMimeData *mime, MimeMgr::Refusal &refusal);
    // Clipboard or drag data of group; null, after telling the user why,
    // when the group could not be pasted back.
    QMimeData *clipboardData(TileKind kind, const TileGroup &group, const QString &title);
    bool dropTarget(QDropEvent *event, QPoint &cell) const;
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
    UndoMgr *m_undo;
    MimeMgr *m_mime;
    EditCommands m_edit;
    ViewInteraction m_interaction;
    PasteBuffer m_pasteBuffer;
    PaintSource m_paint;
    qint16 m_sourceHeight = 0;
    bool m_fixHeightOn = false;
    qint16 m_fixHeight = 0;
    // The grid's vertices, reused from frame to frame.
    std::vector<qint32> m_gridVertices;
};
