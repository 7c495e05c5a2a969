#pragma once

#include "palette/palettegroup.h"
#include "palette/palettetile.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QDomElement;

// Reads "palette.xml" into the statics and terrain category trees, expanding
// transitions into their generated sets. The file is untrusted: it is size-,
// depth- and element-checked before the DOM is built, numbers outside the
// range a tile can hold fall back to their defaults, and a file that would
// expand into more entries than the budget allows is refused as a whole.
class PaletteReader
{
public:
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
    static constexpr int MaxDepth = 64;
    static constexpr int MaxElements = 250000;
    static constexpr qint64 MaxEntries = 250000;

    // Both return false and leave both trees empty when the file cannot be
    // read, is not well-formed XML or exceeds the limits above.
    bool load(const QString &path);
    bool read(const QByteArray &xml);

    const QList<PaletteGroup> &statics() const { return m_statics; }
    const QList<PaletteGroup> &terrain() const { return m_terrain; }

private:
    void parseGroup(PaletteGroup *parent, const QDomElement &element, QList<PaletteGroup> &tree, int tileType);
    PaletteTile parseTile(const QDomElement &element, int tileType, int kind);
    QList<PaletteTile> parseTransition(const QDomElement &element, int tileType);
    bool addTransitionSlot(PaletteTile &target, const QList<QDomElement> &elements, const QString &name,
                           int tileType, int offsetX, int offsetY, int offsetZ);
    void runSteps(PaletteTile &set, PaletteTile &piece, const QList<QList<QDomElement>> &slotElements,
                  const QString &from, bool concave, int tileType);

    // Counts entries made or copied; false once the budget is spent.
    bool charge(qint64 count);
    static qint64 entryCount(const PaletteTile &entry);
    static bool withinLimits(const QByteArray &xml);
    void clear();

    QList<PaletteGroup> m_statics;
    QList<PaletteGroup> m_terrain;
    qint64 m_entries = 0;
    bool m_overBudget = false;
};
