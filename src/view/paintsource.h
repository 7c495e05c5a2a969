#pragma once

#include "palette/palettetile.h"

#include <functional>

class PasteBuffer;
class TileData;

// Turns the palette entry being painted into the tiles of one paint step:
// a Random entry picks one of its children anew each time it is resolved,
// every List entry in the tree shows the child at the shared list position,
// and a MultiTile entry places each of its pieces at the piece's own offsets.
// The mouse wheel steps the list position, wrapping at both ends.
class PaintSource
{
public:
    // Returns an index in 0 .. count - 1; count is at least 1.
    using Chooser = std::function<int(int count)>;

    PaintSource();
    explicit PaintSource(Chooser chooser);

    // Starts painting with entry: the list position goes back to the first
    // child.
    void start(const PaletteTile &entry);
    const PaletteTile &current() const { return m_current; }
    int listIndex() const { return m_listIndex; }
    // Whether the placed tiles keep the ground altitude of their cells (the
    // started entry's noHeight), known once an entry has been resolved.
    bool keepsHeight() const { return m_keepsHeight; }

    // The concrete entry that stands for e right now.
    PaletteTile resolve(const PaletteTile &e);
    // Empties buffer and fills it with the tiles of a new resolution of the
    // started entry.
    void prepare(PasteBuffer &buffer, const TileData *tileData);

    // Whether the wheel does anything for the started entry.
    bool wheelSteps() const { return !m_current.children.isEmpty(); }
    // One wheel notch: a List moves to the previous child for a positive
    // delta (turned away from the user), to the next one otherwise.
    void wheel(int delta);

private:
    void fill(const PaletteTile &e, PasteBuffer &buffer, const TileData *tileData);

    Chooser m_choose;
    PaletteTile m_current;
    int m_listIndex = 0;
    bool m_keepsHeight = false;
};
