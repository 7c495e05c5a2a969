/*
 * Collects entries in memory and writes them as a package that UopPackage can open. addEntry
 * hashes the name and keeps the bytes, compressed or not. write lays out the header, then, for
 * each group of TableCapacity entries, a table followed at once by those entries' data. Each
 * table's offsets are computed from the running file position, so the data must be written in the
 * same order as its slots.
 */
#include "uoppackagewriter.h"

#include "uoppackage.h"

#include <QtEndian>

#include <zlib.h>

namespace {

// Writes value little-endian at byte at; the array must already be large enough.
template<typename T>
void put(QByteArray &bytes, qsizetype at, T value)
{
    qToLittleEndian<T>(value, bytes.data() + at);
}

}

void UopPackageWriter::addEntry(const QByteArray &name, const QByteArray &data, bool compress)
{
    Entry entry;
    entry.hash = UopPackage::hashName(name);
    entry.unpackedLength = qint32(data.size());
    entry.compressed = compress;
    if (compress) {
        // compressBound gives the largest size compress can produce; the array is shrunk to the
        // real length afterwards.
        uLongf length = compressBound(uLong(data.size()));
        entry.stored.resize(qsizetype(length));
        ::compress(reinterpret_cast<Bytef *>(entry.stored.data()), &length,
                   reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()));
        entry.stored.resize(qsizetype(length));
    } else {
        entry.stored = data;
    }
    m_entries.append(std::move(entry));
}

bool UopPackageWriter::write(QIODevice &out) const
{
    // At least one table is written, so an empty writer still yields a valid chain. For example,
    // 250 entries give 3 tables holding 100, 100 and 50.
    const qsizetype tableCount = qMax<qsizetype>(1, (m_entries.size() + TableCapacity - 1) / TableCapacity);
    // Every table takes its full slot capacity: 12 + 100 * 34 = 3412 bytes. Unused slots stay
    // zero, and the count field limits how many are read.
    const qint64 tableBytes = UopPackage::TableHeaderBytes + qint64(TableCapacity) * UopPackage::EntryBytes;

    QByteArray header(UopPackage::HeaderBytes, '\0');
    put<qint32>(header, 0, UopPackage::Magic);
    put<qint32>(header, 4, UopPackage::MaxVersion);
    put<quint32>(header, 8, UopPackage::Signature);
    // The first table comes right after the header.
    put<qint64>(header, 12, UopPackage::HeaderBytes);
    put<qint32>(header, 20, TableCapacity);
    put<qint32>(header, 24, qint32(m_entries.size()));
    if (out.write(header) != header.size())
        return false;

    qint64 position = UopPackage::HeaderBytes;
    for (qsizetype t = 0; t < tableCount; ++t) {
        const qsizetype first = t * TableCapacity;
        const qsizetype last = qMin(m_entries.size(), first + TableCapacity);
        qint64 dataBytes = 0;
        for (qsizetype i = first; i < last; ++i)
            dataBytes += m_entries[i].stored.size();
        // The next table follows this table and its data. The last table's 0 ends the chain for
        // the reader.
        const qint64 next = t + 1 < tableCount ? position + tableBytes + dataBytes : 0;

        QByteArray table(tableBytes, '\0');
        put<qint32>(table, 0, qint32(last - first));
        put<qint64>(table, 4, next);
        qint64 dataOffset = position + tableBytes;
        for (qsizetype i = first; i < last; ++i) {
            const Entry &entry = m_entries[i];
            const qsizetype at = UopPackage::TableHeaderBytes + (i - first) * UopPackage::EntryBytes;
            put<qint64>(table, at, dataOffset);
            // Header length 0, so the entry's data starts at dataOffset itself.
            put<qint32>(table, at + 8, 0);
            put<qint32>(table, at + 12, qint32(entry.stored.size()));
            put<qint32>(table, at + 16, entry.unpackedLength);
            put<quint64>(table, at + 20, entry.hash);
            put<quint32>(table, at + 28,
                         quint32(adler32(adler32(0, nullptr, 0),
                                         reinterpret_cast<const Bytef *>(entry.stored.constData()),
                                         uInt(entry.stored.size()))));
            put<quint16>(table, at + 32, entry.compressed ? UopPackage::Zlib : UopPackage::None);
            dataOffset += entry.stored.size();
        }
        if (out.write(table) != table.size())
            return false;
        for (qsizetype i = first; i < last; ++i)
            if (out.write(m_entries[i].stored) != m_entries[i].stored.size())
                return false;
        // After the loop, dataOffset equals next, which is where the following table goes.
        position = dataOffset;
    }
    return true;
}
