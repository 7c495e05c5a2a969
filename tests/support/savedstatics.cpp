/*
 * Parses a map's statics files byte by byte. Each 12-byte index record gives an offset and a
 * length into the data file, and each whole 7-byte data record in that span becomes one Static,
 * placed relative to its block's origin. The two lookups then filter that one parsed list.
 */
#include "savedstatics.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

namespace {
constexpr qsizetype IndexRecordBytes = 12;
constexpr qsizetype StaticRecordBytes = 7;
}

SavedStatics::SavedStatics(const QString &folder, int mapIndex, int blocksHigh)
{
    QFile indexFile(folder + QStringLiteral("/staidx%1.mul").arg(mapIndex));
    QFile dataFile(folder + QStringLiteral("/statics%1.mul").arg(mapIndex));
    if (!indexFile.open(QIODevice::ReadOnly) || !dataFile.open(QIODevice::ReadOnly))
        return;
    m_readable = true;
    const QByteArray index = indexFile.readAll();
    const QByteArray data = dataFile.readAll();
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    for (qsizetype block = 0; (block + 1) * IndexRecordBytes <= index.size(); ++block) {
        const char *entry = index.constData() + block * IndexRecordBytes;
        const qint64 offset = qFromLittleEndian<qint32>(entry);
        const qint64 length = qFromLittleEndian<qint32>(entry + 4);
        // Negative offsets, empty blocks and spans past the end of the data file are skipped; the
        // sum is 64-bit, so a large offset cannot wrap.
        if (offset < 0 || length <= 0 || offset + length > data.size())
            continue;
        // Block numbers run down each column first: with blocksHigh 512, block 513 is column 1,
        // row 1, origin (8, 8).
        const int originX = int(block / blocksHigh) * 8;
        const int originY = int(block % blocksHigh) * 8;
        // Each record is a 2-byte id, x and y within the block, a signed z and a 2-byte hue; a
        // trailing partial record is dropped.
        for (qint64 at = offset; at + StaticRecordBytes <= offset + length; at += StaticRecordBytes) {
            const uchar *record = bytes + at;
            m_statics.append({qFromLittleEndian<quint16>(record), originX + record[2], originY + record[3],
                              qint8(record[4]), qFromLittleEndian<quint16>(record + 5)});
        }
    }
}

QList<SavedStatics::Static> SavedStatics::inBlockOf(int x, int y) const
{
    QList<Static> found;
    std::copy_if(m_statics.cbegin(), m_statics.cend(), std::back_inserter(found),
                 [x, y](const Static &s) { return s.x / 8 == x / 8 && s.y / 8 == y / 8; });
    return found;
}

QList<SavedStatics::Static> SavedStatics::inCell(int x, int y) const
{
    QList<Static> found;
    std::copy_if(m_statics.cbegin(), m_statics.cend(), std::back_inserter(found),
                 [x, y](const Static &s) { return s.x == x && s.y == y; });
    return found;
}
