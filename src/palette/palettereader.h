#pragma once

#include "palette/palettegroup.h"
#include "palette/palettetile.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QDomElement;

// Reads "palette.xml" into the statics and terrain category trees, expanding
// transitions into their generated sets. The file is untrusted: its size,
// depth, element count and attribute lengths are checked before the DOM is
// built, numbers outside the range a field allows are clamped into it, and a
// file that would expand into more entries or more name text than the
// budget allows is refused as a whole.
class PaletteReader
{
public:
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
    static constexpr int MaxDepth = 64;
    static constexpr int MaxElements = 250000;
    // Names are shown under the icons of a list; no attribute needs more.
    static constexpr int MaxAttributeLength = 1024;
    static constexpr qint64 MaxEntries = 250000;
    // Name text of all entries made or copied, in bytes of UTF-16.
    static constexpr qint64 MaxNameBytes = 32 * 1024 * 1024;
    // Elements visited while transitions look for their slots below them; a
    // file whose transitions do not stand inside each other visits each
    // element at most once.
    static constexpr qint64 MaxSlotSearch = 2 * MaxElements;

    // Both return false and leave both trees empty when the file cannot be
    // read, is not well-formed XML or exceeds the limits above.
    bool load(const QString &path);
    bool read(const QByteArray &xml);

    // Which limit refused the last file and where; empty when the last file
    // was read, or failed for another reason (missing, not well-formed).
    const QString &limitError() const { return m_limitError; }

    const QList<PaletteGroup> &statics() const { return m_statics; }
    const QList<PaletteGroup> &terrain() const { return m_terrain; }

private:
    // What an entry costs the budget, its sub-entries included.
    struct Cost {
        qint64 entries = 0;
        qint64 nameBytes = 0;
    };

    void parseGroup(PaletteGroup *parent, const QDomElement &element, QList<PaletteGroup> &tree, TileKind tileType);
    PaletteTile parseTile(const QDomElement &element, TileKind tileType, int kind);
    QList<PaletteTile> parseTransition(const QDomElement &element, TileKind tileType);
    bool addTransitionSlot(PaletteTile &target, const QList<QDomElement> &elements, const QString &name,
                           TileKind tileType, int offsetX, int offsetY, int offsetZ);
    void runSteps(PaletteTile &set, PaletteTile &piece, const QList<QList<QDomElement>> &slotElements,
                  const QString &from, bool concave, TileKind tileType);

    // Charges entries made or copied; false once the budget is spent. The
    // element is where the reading stands, named when the budget runs out.
    bool charge(const QDomElement &element, Cost cost);
    bool chargeEntry(const QDomElement &element, const QString &name) { return charge(element, {1, nameBytes(name)}); }
    static Cost cost(const PaletteTile &entry);
    static qint64 nameBytes(const QString &name) { return qint64(name.size()) * qint64(sizeof(QChar)); }
    void clear();

    QList<PaletteGroup> m_statics;
    QList<PaletteGroup> m_terrain;
    Cost m_spent;
    qint64 m_slotSearch = 0;
    bool m_overBudget = false;
    QString m_limitError;
};
