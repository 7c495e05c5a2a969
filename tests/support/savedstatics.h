#pragma once

#include <QList>
#include <QString>

// The statics a save left in the classic files of one map (staidxN.mul and
// staticsN.mul), read straight from their bytes, so that a test checks what
// the game would find rather than what the editor reads back. Blocks whose
// index record points outside the data file read as empty.
class SavedStatics
{
public:
    struct Static {
        quint16 id = 0;
        int x = 0;
        int y = 0;
        int z = 0;
        quint16 hue = 0;
    };

    // The files of map mapIndex in folder, for a facet blocksHigh blocks high.
    SavedStatics(const QString &folder, int mapIndex, int blocksHigh);

    // False when either file could not be opened.
    bool isReadable() const { return m_readable; }
    // Every static, block by block, each block's in the order of its records.
    const QList<Static> &all() const { return m_statics; }
    // The statics of the block that holds cell (x, y).
    QList<Static> inBlockOf(int x, int y) const;
    // The statics standing in cell (x, y).
    QList<Static> inCell(int x, int y) const;

private:
    bool m_readable = false;
    QList<Static> m_statics;
};
