/*
 * Turns the started entry into concrete tiles. resolve descends through Random children (picked by
 * the chooser) and List children (picked by the shared list index), and fill puts the single tiles
 * of the resolved tree into a PasteBuffer. start must come before prepare, and wheel only changes
 * the index that the next resolve uses.
 */
#include "view/paintsource.h"

#include "data/tile.h"
#include "view/pastebuffer.h"

#include <QRandomGenerator>

// bounded(count) gives 0 .. count - 1, which is what Chooser promises.
PaintSource::PaintSource()
    : PaintSource([](int count) { return int(QRandomGenerator::global()->bounded(count)); })
{
}

PaintSource::PaintSource(Chooser chooser)
    : m_choose(std::move(chooser))
{
}

void PaintSource::start(const PaletteTile &entry)
{
    m_current = entry;
    m_listIndex = 0;
}

PaletteTile PaintSource::resolve(const PaletteTile &e)
{
    if (e.kind == PaletteTile::Random && !e.children.isEmpty()) {
        const int count = int(e.children.size());
        // qBound keeps a stray chooser result in range: 7 for three children picks index 2.
        return resolve(e.children.at(qBound(0, m_choose(count), count - 1)));
    }
    // A List with no child at the shared index falls through and is returned as it is.
    if (e.kind == PaletteTile::List && m_listIndex < e.children.size())
        return resolve(e.children.at(m_listIndex));
    // Taken from the started entry, not from e, each time a resolution ends.
    m_keepsHeight = m_current.noHeight;
    return e;
}

void PaintSource::prepare(PasteBuffer &buffer, const TileData *tileData)
{
    buffer.clear();
    fill(resolve(m_current), buffer, tileData);
}

void PaintSource::fill(const PaletteTile &e, PasteBuffer &buffer, const TileData *tileData)
{
    // An entry with id -1 adds no tile of its own, but its children are still filled.
    if (e.kind == PaletteTile::SingleTile && e.id != -1)
        buffer.insert(e.toTile(tileData));
    for (const PaletteTile &child : e.children) {
        PaletteTile p = resolve(child);
        // Stops at a single tile, or when resolve hands back the same entry (an empty Random, or a
        // List past the index), so the loop cannot spin.
        while (p.kind != PaletteTile::SingleTile) {
            PaletteTile q = resolve(p);
            if (q == p)
                break;
            p = std::move(q);
        }
        fill(p, buffer, tileData);
    }
}

void PaintSource::wheel(int delta)
{
    if (m_current.kind != PaletteTile::List || m_current.children.isEmpty())
        return;
    const int count = int(m_current.children.size());
    // With three children at index 0, a positive delta gives -1, which wraps to 2.
    m_listIndex += delta > 0 ? -1 : 1;
    if (m_listIndex > count - 1)
        m_listIndex = 0;
    else if (m_listIndex < 0)
        m_listIndex = count - 1;
}
