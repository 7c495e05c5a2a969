#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include "data/tilekind.h"

#include <memory>
#include <optional>

class MapBlock;
class TileData;

// One command's edit as the undo history records it, in a form that travels:
// the removals and placements of tiles in the order they were made. Applying
// a step to a set of blocks is all or nothing, and every block it changes is
// left as it would read back from its own bytes, so every holder of the same
// blocks that applies the same steps in the same order holds the same bytes.
class EditStep
{
public:
    struct Entry {
        bool insert = false;
        TileKind kind = TileKind::Terrain;
        quint16 id = 0;
        qint32 x = 0;
        qint32 y = 0;
        qint16 z = 0;
        quint16 hue = 0;
        qint16 tag = 1;
        bool operator==(const Entry &other) const = default;
    };
    using Blocks = QHash<int, std::shared_ptr<MapBlock>>;

    QList<Entry> entries;

    // Reads the undo history's text entries ("I:" or "D:" and a tile's text
    // form); nothing when an entry is not one.
    static std::optional<EditStep> fromUndoStep(const QStringList &step);
    QStringList toUndoStep() const;
    // The step that takes its changes back: the entries reversed, placements
    // and removals swapped.
    EditStep inverse() const;

    // Block numbers as a facet of blockHeight blocks per column counts them.
    QSet<int> blockNumbers(int blockHeight) const;
    bool fitsFacet(int blockWidth, int blockHeight) const;

    // Applies the step to copies of the blocks it touches and, when every
    // removal found its tile and every touched block is in blocks, puts the
    // changed blocks in place. Otherwise blocks stay as they were and reason
    // says why.
    bool applyTo(Blocks &blocks, int blockHeight, const TileData *tileData, QString *reason = nullptr) const;

    QByteArray encode() const;
    // Nothing when bytes are not a whole step of at most maxEntries entries.
    static std::optional<EditStep> decode(const QByteArray &bytes, int maxEntries);

    bool operator==(const EditStep &other) const = default;
};
