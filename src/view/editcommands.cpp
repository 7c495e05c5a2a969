/*
 * Carries out the map view's selection and paste edits against the facet and records every change
 * with the undo manager. Each edit brackets its work in beginStep and commitStep, so one command
 * undoes as one step, and tiles pass through recordDelete and recordInsert rather than being
 * written to the facet directly. Most selection edits share changeSelection, which empties the
 * layer's selection and reselects each tile it puts back, so the changed tiles stay selected for
 * the next command. Paste placement reads the ground at the hover cell and lets the Placement
 * decide each tile's altitude.
 */
#include "view/editcommands.h"

#include "data/art.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "view/pastebuffer.h"
#include "view/tilegroup.h"
#include "view/undomgr.h"

#include <QImage>

#include <algorithm>

EditCommands::EditCommands(const TileData *tileData, Facet *facet, int patchSet, Selection *selection,
                           UndoMgr *undo)
    : m_tileData(tileData)
    , m_facet(facet)
    , m_patchSet(patchSet)
    , m_selection(selection)
    , m_undo(undo)
{
}

// Altitude of the terrain at (x, y) in this patch set; 0 when the facet gives no terrain there, as
// for a cell off the map.
int EditCommands::groundZ(int x, int y)
{
    Tile ground;
    return m_facet->terrain(x, y, ground, m_patchSet) ? ground.z : 0;
}

std::optional<Tile> EditCommands::changeSelection(Selection::Layer layer,
                                                  const std::function<void(Tile &)> &change)
{
    // The hash is held by value before the selection is cleared, since the loop below refills that
    // same selection.
    const QHash<quint32, QList<Tile>> tiles = m_selection->tiles(layer);
    m_selection->clear(layer);
    std::optional<Tile> last;
    m_undo->beginStep();
    for (const QList<Tile> &cell : tiles) {
        for (Tile t : cell) {
            // A tile the facet no longer holds is not put back: that would
            // make a tile out of nothing.
            if (!m_undo->recordDelete(t))
                continue;
            change(t);
            // Only tiles the undo manager puts back are reselected and reported as last; the
            // result stays empty when none was put back.
            if (m_undo->recordInsert(t)) {
                m_selection->add(t);
                last = t;
            }
        }
    }
    m_undo->commitStep();
    return last;
}

std::optional<Tile> EditCommands::adjustSelection(Selection::Layer layer, int dx, int dy, int dz)
{
    // Terrain cannot leave its cell, so a sideways move returns at once without opening an undo
    // step; a pure altitude change, with dx and dy both zero, still goes through.
    if (layer == Selection::Terrain && (dx != 0 || dy != 0))
        return std::nullopt;
    return changeSelection(layer, [dx, dy, dz](Tile &t) {
        t.x += dx;
        t.y += dy;
        // Placement::limit keeps the altitude within -128 to 127, so a tile at 126 raised by 3
        // ends at 127; sortZ follows z so the draw order matches the new height.
        t.z = Placement::limit(t.z + dz);
        t.sortZ = t.z;
    });
}

void EditCommands::setSelectionAltitude(Selection::Layer layer, int z)
{
    const qint16 altitude = Placement::limit(z);
    changeSelection(layer, [altitude](Tile &t) {
        t.z = altitude;
        t.sortZ = altitude;
    });
}

void EditCommands::setSelectionHue(Selection::Layer layer, int hue)
{
    if (layer != Selection::Statics)
        return;
    // The hue is clamped into the 16-bit field: 70000 becomes 65535 and -5 becomes 0.
    changeSelection(layer, [hue](Tile &t) { t.hue = quint16(std::clamp(hue, 0, 0xFFFF)); });
}

void EditCommands::offsetSelectionFromGround(Selection::Layer layer, int offset)
{
    changeSelection(layer, [this, offset](Tile &t) {
        // groundZ is read per tile, so tiles in different cells end at different altitudes: offset
        // 5 over ground at 10 gives 15, over ground at -3 gives 2.
        t.z = Placement::limit(offset + groundZ(t.x, t.y));
        t.sortZ = t.z;
    });
}

bool EditCommands::deleteSelection(Selection::Layer layer, TileGroup *copy)
{
    // For the terrain layer or an empty selection nothing is recorded, and false tells the caller
    // nothing went.
    if (layer != Selection::Statics || m_selection->isEmpty(layer))
        return false;
    const QHash<quint32, QList<Tile>> tiles = m_selection->tiles(layer);
    m_undo->beginStep();
    for (const QList<Tile> &cell : tiles) {
        for (const Tile &t : cell)
            m_undo->recordDelete(t);
    }
    m_undo->commitStep();
    // The selection still lists the deleted tiles here, because it is cleared only after the group
    // for the clipboard is built.
    if (copy)
        *copy = m_selection->group(layer, m_facet, m_patchSet);
    m_selection->clear(layer);
    return true;
}

void EditCommands::applyTerrainBuffer(const PasteBuffer &buffer, QPoint hoverCell, Placement placement,
                                      const ClipRange &clip)
{
    // The destination height comes from the hover cell's terrain, or 0 off the facet, and is
    // shared by every cell of the buffer.
    placement.destinationHeight = groundZ(hoverCell.x(), hoverCell.y());
    m_selection->clear(Selection::Terrain);
    m_undo->beginStep();
    // Each buffer key holds a cell offset from the buffer's (0, 0): a key with offsets (2, -1) at
    // hover cell (100, 50) lands on (102, 49).
    for (auto it = buffer.cells().cbegin(); it != buffer.cells().cend(); ++it) {
        const int x = hoverCell.x() + TileGroup::keyX(it.key());
        const int y = hoverCell.y() + TileGroup::keyY(it.key());
        Tile old;
        // Cells without terrain and cells whose current altitude the clip range hides keep their
        // ground unchanged.
        if (!m_facet->terrain(x, y, old, m_patchSet) || !clip.contains(old.z))
            continue;
        for (const Tile &t : it.value()) {
            Tile placed = t;
            placed.x = x;
            placed.y = y;
            placed.z = placement.altitude(t, old.z);
            placed.sortZ = placed.z;
            // The cell's old terrain is recorded as deleted before the new tile goes in, so the
            // step replaces the ground rather than adding to it.
            m_undo->recordDelete(old);
            if (m_undo->recordInsert(placed))
                m_selection->add(placed);
        }
    }
    m_undo->commitStep();
}

void EditCommands::applyStaticsBuffer(const PasteBuffer &buffer, QPoint hoverCell, Placement placement,
                                      bool moveSelection)
{
    placement.destinationHeight = groundZ(hoverCell.x(), hoverCell.y());
    m_undo->beginStep();
    // The selected statics are deleted inside the same step as the inserts, so one undo returns a
    // dragged group to where it came from.
    if (moveSelection) {
        const QHash<quint32, QList<Tile>> tiles = m_selection->tiles(Selection::Statics);
        for (const QList<Tile> &cell : tiles) {
            for (const Tile &t : cell)
                m_undo->recordDelete(t);
        }
    }
    // The statics selection is emptied whether or not the selection moved; the placed tiles become
    // the new selection.
    m_selection->clear(Selection::Statics);
    for (auto it = buffer.cells().cbegin(); it != buffer.cells().cend(); ++it) {
        const int x = hoverCell.x() + TileGroup::keyX(it.key());
        const int y = hoverCell.y() + TileGroup::keyY(it.key());
        Tile ground;
        // Statics need terrain under them, so cells off the facet are skipped; placed statics join
        // what a cell already holds.
        if (!m_facet->terrain(x, y, ground, m_patchSet))
            continue;
        for (const Tile &t : it.value()) {
            Tile placed = t;
            placed.x = x;
            placed.y = y;
            placed.z = placement.altitude(t, ground.z);
            placed.sortZ = placed.z;
            if (m_undo->recordInsert(placed))
                m_selection->add(placed);
        }
    }
    m_undo->commitStep();
}

void EditCommands::selectClick(Selection::Layer layer, const PickRecord &hit, bool ctrl)
{
    // A hit that is neither terrain nor a static counts as a click on nothing.
    if (hit.kind != TileKind::Terrain && hit.kind != TileKind::Static) {
        m_selection->clear(layer);
        return;
    }
    // Without Ctrl, add with true makes the hit the layer's selection; with Ctrl, a true result
    // from add is followed by remove, which makes the click a toggle.
    if (!ctrl)
        m_selection->add(hit, true);
    else if (m_selection->add(hit))
        m_selection->remove(hit);
}

void EditCommands::selectHits(const QList<PickRecord> &hits, bool ctrl)
{
    if (hits.isEmpty())
        return;
    // The layer to clear is taken from the first hit's kind alone.
    if (!ctrl)
        m_selection->clear(hits.first().kind == TileKind::Terrain ? Selection::Terrain : Selection::Statics);
    for (const PickRecord &hit : hits)
        m_selection->add(hit);
}

void EditCommands::selectRange(Selection::Layer layer, QPoint a, QPoint b, bool remove, const ClipRange &clip)
{
    if (a.x() < 0 || a.y() < 0 || b.x() < 0 || b.y() < 0)
        return;
    // Only the right and bottom edges are clamped, to the last cell blockWidth * 8 - 1: on a facet
    // 10 blocks wide b.x 200 stops at 79, and a start past the edge leaves the loop empty.
    const int right = std::min(std::max(a.x(), b.x()), m_facet->blockWidth() * 8 - 1);
    const int bottom = std::min(std::max(a.y(), b.y()), m_facet->blockHeight() * 8 - 1);
    for (int i = std::min(a.x(), b.x()); i <= right; ++i) {
        for (int j = std::min(a.y(), b.y()); j <= bottom; ++j) {
            QList<Tile> tiles;
            if (layer == Selection::Statics) {
                // Statics are fetched through the cell's block; terrain is read through the facet,
                // and a cell without terrain adds nothing.
                tiles = m_facet->block(i, j, m_patchSet)->statics(i, j);
            } else {
                Tile terrain;
                if (m_facet->terrain(i, j, terrain, m_patchSet))
                    tiles.append(terrain);
            }
            for (const Tile &t : std::as_const(tiles)) {
                if (!clip.contains(t.z))
                    continue;
                if (remove)
                    m_selection->remove(t);
                else
                    m_selection->add(t);
            }
        }
    }
}

std::optional<TileGroup> EditCommands::itemGroup(Art *art, const TileData *tileData, int id,
                                                 Selection::Layer layer)
{
    const TileKind kind = layer == Selection::Statics ? TileKind::Static : TileKind::Terrain;
    // The image only proves the id has artwork; without Art there is no image, so no group is
    // made.
    const QImage picture = !art ? QImage()
                           : kind == TileKind::Terrain ? art->landImage(id, nullptr, false)
                                                       : art->staticImage(id, nullptr, false);
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1)
        return std::nullopt;
    TileGroup group;
    // The single tile sits at cell (0, 0) with altitude 0, so a paste puts it at the hover cell.
    group.add(Tile(quint16(id), 0, 0, kind, tileData));
    return group;
}

QString EditCommands::locationText(const Tile &t)
{
    return QStringLiteral("Location: %1,%2,%3").arg(t.x).arg(t.y).arg(t.z);
}
