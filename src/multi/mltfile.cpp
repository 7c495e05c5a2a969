/*
 * Loads an MLT file into a tile group, reading the version and then the fixed-size records through
 * a little-endian QDataStream. The group, the version and the left-out count are reset before
 * anything is read, so a failed read never keeps data from an earlier file.
 */
#include "multi/mltfile.h"

#include "data/tiledata.h"

#include <QDataStream>
#include <QFile>

MltFile::Status MltFile::read(const QString &path, const TileData *tileData)
{
    m_group = TileGroup();
    m_version = 0;
    m_leftOut = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Unreadable;
    QDataStream in(&file);
    in.setByteOrder(QDataStream::LittleEndian);
    qint32 version = 0;
    in >> version;
    if (in.status() != QDataStream::Ok)
        return Unreadable;
    m_version = quint32(version);
    if (version != 0)
        return BadVersion;

    // The record count comes from the file size; a trailing partial record is dropped, so a
    // 45-byte file gives (45 − 4) / 12 = 3 records.
    const qint64 count = (file.size() - 4) / RecordBytes;
    if (count > MaxRecords) {
        qWarning("MLT file with more than %d records ignored", MaxRecords);
        return TooLarge;
    }
    for (qint64 i = 0; i < count; ++i) {
        quint16 id = 0;
        qint16 x = 0;
        qint16 y = 0;
        qint16 z = 0;
        qint16 flag = 0;
        quint16 hue = 0;
        in >> id >> x >> y >> z >> flag >> hue;
        if (in.status() != QDataStream::Ok)
            return Unreadable;
        // Records with any other flag are skipped without being counted in leftOut.
        if (flag != 1)
            continue;
        if (!TileData::isKnownItem(tileData, id)) {
            ++m_leftOut;
            continue;
        }
        // The tile is built with its z, and x and y are set afterwards.
        Tile t(id, hue, z, TileKind::Static, tileData);
        t.x = x;
        t.y = y;
        m_group.add(t);
    }
    return Ok;
}
