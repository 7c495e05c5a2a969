#pragma once

#include "data/tiledata.h"
#include "view/tilegroup.h"

#include <QList>
#include <QString>

#include <optional>

// Reads the game's multi data: the index (12-byte records lookup, length,
// extra per multi number) and the parts of one multi in the data file. With
// the classic tile data a part record is 12 bytes (id, x, y, z, int32 flags),
// with the newer one 16 bytes (id, x, y, z, uint64 flags). Where the data file
// is absent, or names a package, the multis come from MultiCollection.uop
// instead (see MultiCollection). The files come from the user's game folder,
// so counts are capped and every record must lie inside its file.
class MultiIndex
{
public:
    // More multi numbers than any client uses; index records beyond are ignored.
    static constexpr int MaxEntries = 0x10000;
    // The largest multis have a few thousand parts; a record claiming more is
    // not a multi.
    static constexpr int MaxParts = 0x10000;
    static constexpr int RecordBytes = 12;
    static constexpr int NewerRecordBytes = 16;

    struct Part {
        quint16 id = 0;
        qint16 x = 0;
        qint16 y = 0;
        qint16 z = 0;
        // 1: always inserted; anything else only when all parts are asked for.
        qint64 flags = 0;
    };

    // The bytes of one part record in the data file of a tile data layout.
    static int recordBytes(TileData::Layout layout);
    // The multi collection package to read instead of dataPath: dataPath when
    // it names a package, MultiCollection.uop in its folder when dataPath is
    // absent, else empty.
    static QString collectionFor(const QString &dataPath);

    // The multi numbers that have data (lookup not -1), in file order, or
    // those of the collection in ascending order; empty when neither can be
    // read.
    static QList<int> numbers(const QString &indexPath, const QString &dataPath = QString());

    // The parts of multi number, in file order. Nothing when the number has no
    // data (lookup -1, length 0 or less), a file cannot be read, or the
    // record points outside the data file or holds more than MaxParts parts.
    static std::optional<QList<Part>> parts(const QString &indexPath, const QString &dataPath, int number,
                                            TileData::Layout layout = TileData::Layout::Classic);

    // The statics of parts as a group around (0, 0, 0): the parts whose flags
    // are 1, or all when allParts. Parts whose id the tile data does not know
    // are left out and counted in leftOut, when given.
    static TileGroup group(const QList<Part> &parts, bool allParts, const TileData *tileData,
                           int *leftOut = nullptr);
};
