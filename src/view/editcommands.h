#pragma once

#include "data/tile.h"
#include "view/placement.h"
#include "view/selection.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

class Art;
class Facet;
class PasteBuffer;
class TileData;
class TileGroup;
class UndoMgr;

// The map view's edit commands without the widget: each changes the selected
// tiles of a layer (or places a paste buffer) through the undo manager as one
// undo step and selects what it changed, so a command can be repeated.
// Altitudes stop at -128 and 127, the range of the files' altitude byte.
class EditCommands
{
public:
    struct ClipRange {
        bool on = false;
        int bottom = Placement::MinAltitude;
        int top = Placement::MaxAltitude;
        bool contains(int z) const { return !on || (z >= bottom && z <= top); }
    };

    EditCommands(const TileData *tileData, Facet *facet, int patchSet, Selection *selection, UndoMgr *undo);

    // Moves the selection by (dx, dy) cells and dz altitude steps; terrain
    // only changes altitude (a sideways move of terrain does nothing). Returns
    // the last tile changed, for the status text.
    std::optional<Tile> adjustSelection(Selection::Layer layer, int dx, int dy, int dz);
    void setSelectionAltitude(Selection::Layer layer, int z);
    // Statics only.
    void setSelectionHue(Selection::Layer layer, int hue);
    // Every tile goes to offset over the terrain of its own cell.
    void offsetSelectionFromGround(Selection::Layer layer, int offset);
    // Removes the selected statics (terrain cannot be deleted) and empties
    // the statics selection; with copy set, the group that was deleted is
    // stored there for the clipboard. Returns whether anything was deleted.
    bool deleteSelection(Selection::Layer layer, TileGroup *copy = nullptr);

    // Places the buffer with its (0, 0) at the hover cell, skipping cells off
    // the facet and, for terrain, cells whose altitude the clip range hides.
    // The destination height is read from the facet at the hover cell.
    void applyTerrainBuffer(const PasteBuffer &buffer, QPoint hoverCell, Placement placement,
                            const ClipRange &clip);
    // moveSelection: the selected statics leave their cells first (a drag
    // within one view).
    void applyStaticsBuffer(const PasteBuffer &buffer, QPoint hoverCell, Placement placement,
                            bool moveSelection);

    // A click's selection change: no hit (kind None) empties the layer; a hit
    // replaces the layer's selection, or with Ctrl toggles the one tile.
    void selectClick(Selection::Layer layer, const PickRecord &hit, bool ctrl);
    // A rubber band's hits, in draw-index order: unless Ctrl is held they
    // replace the selection of their layer. No hits change nothing.
    void selectHits(const QList<PickRecord> &hits, bool ctrl);
    // Shift click: adds (or with remove, takes away) the layer's tiles of every
    // cell between a and b whose altitude the clip range shows. Nothing
    // happens when a coordinate is negative.
    void selectRange(Selection::Layer layer, QPoint a, QPoint b, bool remove, const ClipRange &clip);

    // The group insert item puts on the clipboard: the one tile id of the
    // layer's kind at (0, 0, 0); none when the id has no artwork.
    static std::optional<TileGroup> itemGroup(Art *art, const TileData *tileData, int id,
                                              Selection::Layer layer);
    // "Location: x,y,z".
    static QString locationText(const Tile &t);

private:
    // The shared frame: each selected tile is taken off the facet, changed and
    // put back, all in one step; returns the last tile put back.
    std::optional<Tile> changeSelection(Selection::Layer layer, const std::function<void(Tile &)> &change);
    int groundZ(int x, int y);

    const TileData *m_tileData;
    Facet *m_facet;
    int m_patchSet;
    Selection *m_selection;
    UndoMgr *m_undo;
};
