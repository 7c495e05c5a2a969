#pragma once

#include "view/tilegroup.h"

#include <QList>
#include <QString>

#include <optional>

class TileData;

// Reads the game's multi data: the index (12-byte records lookup, length,
// extra per multi number) and the parts of one multi in the data file
// (12-byte records id, x, y, z, flags). Both files come from the user's game
// folder, so counts are capped and every record must lie inside its file.
class MultiIndex
{
public:
    // More multi numbers than any client uses; index records beyond are ignored.
    static constexpr int MaxEntries = 0x10000;
    // The largest multis have a few thousand parts; a record claiming more is
    // not a multi.
    static constexpr int MaxParts = 0x10000;
    static constexpr int RecordBytes = 12;

    struct Part {
        quint16 id = 0;
        qint16 x = 0;
        qint16 y = 0;
        qint16 z = 0;
        qint32 flags = 0;
    };

    // The multi numbers that have data (lookup not -1), in file order; empty
    // when the index cannot be read.
    static QList<int> numbers(const QString &indexPath);

    // The parts of multi number, in file order. Nothing when the number has no
    // data (lookup -1, length 0 or less), a file cannot be read, or the
    // record points outside the data file or holds more than MaxParts parts.
    static std::optional<QList<Part>> parts(const QString &indexPath, const QString &dataPath, int number);

    // The statics of parts as a group around (0, 0, 0): the parts whose flags
    // are 1, or all when allParts. Parts whose id names no static are skipped.
    static TileGroup group(const QList<Part> &parts, bool allParts, const TileData *tileData);
};
