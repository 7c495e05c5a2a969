/*
 * Finds multi definitions in either the classic index and data pair or the collection package.
 * collectionFor picks the source from dataPath, and both numbers and parts call it first. When it
 * yields a path they defer to MultiCollection; otherwise they read the little-endian index
 * records, and parts then reads the records an entry points at. group turns a part list into
 * statics placed at their offsets, filtered by flags and by the tile data.
 */
#include "multi/multiindex.h"

#include "data/datafolder.h"
#include "data/uoppackage.h"
#include "multi/multicollection.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>

int MultiIndex::recordBytes(TileData::Layout layout)
{
    return layout == TileData::Layout::Newer ? NewerRecordBytes : RecordBytes;
}

QString MultiIndex::collectionFor(const QString &dataPath)
{
    if (dataPath.isEmpty())
        return QString();
    if (UopPackage::isPackage(dataPath))
        return dataPath;
    // An existing file that is not a package is read as plain multi data. Only a missing data file
    // leads to a search for the collection.
    if (QFileInfo::exists(dataPath))
        return QString();
    // The search runs in the folder dataPath would have been in, and its result is returned as is.
    return DataFolder(QFileInfo(dataPath).absolutePath()).find(QLatin1String(MultiCollection::FileName));
}

QList<int> MultiIndex::numbers(const QString &indexPath, const QString &dataPath)
{
    const QString collectionPath = collectionFor(dataPath);
    if (!collectionPath.isEmpty()) {
        MultiCollection collection;
        return collection.open(collectionPath) ? collection.numbers() : QList<int>();
    }
    QList<int> found;
    QFile file(indexPath);
    if (!file.open(QIODevice::ReadOnly))
        return found;
    // Integer division drops a trailing partial record; e.g. a 30-byte index gives 2 records.
    qint64 count = file.size() / RecordBytes;
    if (count > MaxEntries) {
        qWarning("multi index: entries beyond %d ignored", MaxEntries);
        count = MaxEntries;
    }
    QDataStream in(&file);
    in.setByteOrder(QDataStream::LittleEndian);
    // The loop counter is the multi number, because record n describes multi n.
    for (int number = 0; number < count; ++number) {
        qint32 lookup = -1;
        qint32 length = 0;
        qint32 extra = 0;
        in >> lookup >> length >> extra;
        // A short read ends the list with the numbers found so far.
        if (in.status() != QDataStream::Ok)
            break;
        if (lookup != -1)
            found.append(number);
    }
    return found;
}

std::optional<QList<MultiIndex::Part>> MultiIndex::parts(const QString &indexPath, const QString &dataPath,
                                                         int number, TileData::Layout layout)
{
    if (number < 0 || number >= MaxEntries)
        return std::nullopt;
    const QString collectionPath = collectionFor(dataPath);
    if (!collectionPath.isEmpty()) {
        MultiCollection collection;
        if (!collection.open(collectionPath))
            return std::nullopt;
        return collection.parts(number);
    }
    QFile index(indexPath);
    // The whole record must fit in the file; e.g. number 5 needs at least 72 bytes, and the seek
    // goes to byte 60.
    if (!index.open(QIODevice::ReadOnly) || (qint64(number) + 1) * RecordBytes > index.size()
        || !index.seek(qint64(number) * RecordBytes))
        return std::nullopt;
    QDataStream entry(&index);
    entry.setByteOrder(QDataStream::LittleEndian);
    qint32 lookup = -1;
    qint32 length = 0;
    // The third field is not needed, so only the first eight bytes of the record are read.
    entry >> lookup >> length;
    index.close();
    if (entry.status() != QDataStream::Ok || length <= 0 || lookup == -1)
        return std::nullopt;

    const int size = recordBytes(layout);
    // A tail shorter than one record is dropped; e.g. length 100 with 12-byte records gives 8
    // parts.
    const qint64 count = length / size;
    QFile data(dataPath);
    if (!data.open(QIODevice::ReadOnly))
        return std::nullopt;
    // This check follows the open because it needs the data file's size. The qint64 arithmetic
    // keeps lookup + count * size from overflowing int.
    if (lookup < 0 || count > MaxParts || qint64(lookup) + count * size > data.size()) {
        qWarning("multi %d: record outside multi data ignored", number);
        return std::nullopt;
    }
    if (!data.seek(lookup))
        return std::nullopt;
    QDataStream in(&data);
    in.setByteOrder(QDataStream::LittleEndian);
    QList<Part> found;
    found.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        Part p;
        in >> p.id >> p.x >> p.y >> p.z;
        // Newer records hold a 64-bit flags field that is read straight into p.flags; classic
        // records hold 32 bits that are widened.
        if (size == NewerRecordBytes) {
            in >> p.flags;
        } else {
            qint32 flags = 0;
            in >> flags;
            p.flags = flags;
        }
        found.append(p);
    }
    // The status is checked once, after the loop, so a failed read anywhere discards the whole
    // list.
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return found;
}

TileGroup MultiIndex::group(const QList<Part> &parts, bool allParts, const TileData *tileData,
                            int *leftOut)
{
    TileGroup group;
    if (leftOut)
        *leftOut = 0;
    for (const Part &p : parts) {
        // Parts whose flags are not 1 are skipped when allParts is false, and they are not counted
        // in leftOut.
        if (p.flags != 1 && !allParts)
            continue;
        if (!TileData::isKnownItem(tileData, p.id)) {
            if (leftOut)
                ++*leftOut;
            continue;
        }
        // The tile takes its z from the part and is then moved to the part's x and y offsets, so
        // the group keeps the multi's layout relative to (0, 0, 0).
        Tile t(p.id, 0, p.z, TileKind::Static, tileData);
        t.x = p.x;
        t.y = p.y;
        group.add(t);
    }
    return group;
}
