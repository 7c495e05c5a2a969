/*
 * Writes a base map save into a transaction's work file. A classic file simply passes copies and
 * writes through to the transaction. A package is laid out in advance by start, which writes the
 * header; entry data then streams in order while each entry's Adler-32 checksum grows, and finish
 * fills in the zeroed table placeholders. Callers must give every block from 0 to totalBlocks in
 * ascending order and then call finish. m_written and m_current, shared by append, copyFromPackage
 * and reachCurrentEntry, track the output position and the entry being filled, and after a failure
 * copy, write and finish return false at once.
 */
#include "facet/basemapwriter.h"

#include "data/uoppackage.h"
#include "data/uoppackagewriter.h"
#include "facet/basemap.h"
#include "facet/savetransaction.h"

#include <QtEndian>

#include <algorithm>

#include <zlib.h>

namespace {

// One table's size: its header plus room for TableCapacity entries, reserved even when fewer are
// used.
constexpr qint64 TableBytes =
    UopPackage::TableHeaderBytes + qint64(UopPackageWriter::TableCapacity) * UopPackage::EntryBytes;

template<typename T>
void put(QByteArray &bytes, qsizetype at, T value)
{
    // The buffer must already be large enough: callers allocate whole header and table buffers
    // first.
    qToLittleEndian<T>(value, bytes.data() + at);
}

} // namespace

BaseMapWriter::BaseMapWriter(BaseMap &source, SaveTransaction &transaction, QFile *out, int totalBlocks,
                             const QList<int> &edited)
    : m_source(source)
    , m_transaction(transaction)
    , m_out(out)
    , m_totalBlocks(totalBlocks)
    , m_mapIndex(source.mapIndex())
{
    // A classic file needs no layout: m_ok stays true and copy and write go straight to the
    // transaction.
    if (m_source.isPackage())
        m_ok = start(edited);
}

// Lays the package out as UopPackageWriter does (each table followed by the
// data of its entries) and writes the header; tables are written as zeros now
// and filled in once their entries' checksums are known.
bool BaseMapWriter::start(const QList<int> &edited)
{
    // Ceiling division: for example, 10000 blocks make (10000 + 4095) / 4096 = 3 entries, the last
    // holding 10000 - 8192 = 1808 blocks, or 354368 bytes.
    const int entryCount = (m_totalBlocks + BaseMap::BlocksPerEntry - 1) / BaseMap::BlocksPerEntry;
    qint64 position = UopPackage::HeaderBytes;
    for (int e = 0; e < entryCount; ++e) {
        // A table opens before entry 0 and before each TableCapacity-th entry, and that group's
        // data follows it.
        if (e % UopPackageWriter::TableCapacity == 0) {
            m_tables.append(position);
            position += TableBytes;
        }
        Entry entry;
        entry.dataOffset = position;
        entry.length = qint32(std::min(BaseMap::BlocksPerEntry, m_totalBlocks - e * BaseMap::BlocksPerEntry))
                       * BaseMap::BlockBytes;
        // The checksum starts at Adler-32's initial value; append extends it over the entry's new
        // bytes.
        entry.checksum = quint32(adler32(0, nullptr, 0));
        const int first = e * BaseMap::BlocksPerEntry;
        // edited is sorted, so lower_bound finds the first edited block at or after this entry's
        // first block, and the entry is untouched when that block lies past the entry's range.
        const auto firstEdit = std::lower_bound(edited.cbegin(), edited.cend(), first);
        const bool untouched = firstEdit == edited.cend() || *firstEdit >= first + BaseMap::BlocksPerEntry;
        qint64 from = 0;
        quint32 checksum = 0;
        // The old entry's position and stored checksum are reused only when it holds exactly this
        // many blocks uncompressed; otherwise copyFromPackage passes the entry through memory.
        if (untouched && m_source.storedEntry(e, entry.length / BaseMap::BlockBytes, from, checksum)) {
            entry.copiedFrom = from;
            entry.checksum = checksum;
        }
        position += entry.length;
        m_entries.append(entry);
    }
    // With no entries, a table still goes after the header so the header's first-table offset
    // points at one.
    if (m_tables.isEmpty())
        m_tables.append(position);

    QByteArray header(UopPackage::HeaderBytes, '\0');
    put<qint32>(header, 0, UopPackage::Magic);
    put<qint32>(header, 4, UopPackage::MaxVersion);
    put<quint32>(header, 8, UopPackage::Signature);
    put<qint64>(header, 12, m_tables.first());
    put<qint32>(header, 20, UopPackageWriter::TableCapacity);
    put<qint32>(header, 24, qint32(m_entries.size()));
    if (!m_transaction.write(m_out, header))
        return false;
    m_written = UopPackage::HeaderBytes;
    // With no entries, reachCurrentEntry never runs, so the empty table placeholder is written
    // here; finish later gives it a count of zero.
    if (m_entries.isEmpty()) {
        m_written += TableBytes;
        return m_transaction.write(m_out, QByteArray(TableBytes, '\0'));
    }
    return true;
}

// The table placeholder in front of every hundredth entry goes out before
// the entry's data.
bool BaseMapWriter::reachCurrentEntry()
{
    const Entry &entry = m_entries[m_current];
    // The gap is a table placeholder; writing zeros keeps the file position equal to m_written, so
    // finish's writeAt lands on the tables' recorded positions.
    if (m_written < entry.dataOffset) {
        m_ok = m_transaction.write(m_out, QByteArray(entry.dataOffset - m_written, '\0'));
        m_written = entry.dataOffset;
    }
    return m_ok;
}

bool BaseMapWriter::append(const QByteArray &bytes)
{
    qsizetype done = 0;
    // The loop ends when the bytes are used up, all entries are full, or a write fails.
    while (done < bytes.size() && m_current < m_entries.size() && reachCurrentEntry()) {
        Entry &entry = m_entries[m_current];
        // A part never crosses an entry's end: with 100 bytes left in the entry and 196 given, 100
        // go here and the rest go after the next table.
        const qint64 part = std::min<qint64>(entry.dataOffset + entry.length - m_written, bytes.size() - done);
        const char *data = bytes.constData() + done;
        entry.checksum = quint32(adler32(entry.checksum, reinterpret_cast<const Bytef *>(data), uInt(part)));
        m_ok = m_transaction.write(m_out, data, part);
        m_written += part;
        done += part;
        if (m_written == entry.dataOffset + entry.length)
            ++m_current;
    }
    return m_ok;
}

// Untouched blocks: entries copied unchanged go from file to file in the
// kernel, the others pass through memory for their checksums.
bool BaseMapWriter::copyFromPackage(qint64 offset, qint64 length)
{
    while (length > 0 && m_current < m_entries.size() && reachCurrentEntry()) {
        const Entry &entry = m_entries[m_current];
        // The offset into the current entry, which is also the offset into the old entry's copied
        // bytes.
        const qint64 within = m_written - entry.dataOffset;
        const qint64 part = std::min<qint64>(entry.length - within, length);
        if (entry.copiedFrom >= 0) {
            m_ok = m_transaction.copy(m_out, m_source.file(), entry.copiedFrom + within, part);
            m_written += part;
            if (m_written == entry.dataOffset + entry.length)
                ++m_current;
        } else {
            QByteArray bytes;
            // readClassic gives zeros for bytes the package does not hold; append checksums them
            // and advances m_written and m_current.
            m_source.readClassic(offset, part, bytes);
            append(bytes);
        }
        offset += part;
        length -= part;
    }
    return m_ok;
}

bool BaseMapWriter::copy(int first, int count)
{
    if (!m_ok)
        return false;
    // Block numbers become classic byte offsets: block 10 starts at 1960.
    const qint64 offset = qint64(first) * BaseMap::BlockBytes;
    const qint64 length = qint64(count) * BaseMap::BlockBytes;
    if (!m_source.isPackage())
        return m_ok = m_transaction.copy(m_out, m_source.file(), offset, length);
    return copyFromPackage(offset, length);
}

bool BaseMapWriter::write(const QByteArray &block)
{
    if (!m_ok)
        return false;
    if (!m_source.isPackage())
        return m_ok = m_transaction.write(m_out, block);
    return append(block);
}

bool BaseMapWriter::finish()
{
    if (!m_ok)
        return false;
    if (!m_source.isPackage()) {
        // Bytes past the last whole block are kept as they are.
        const qint64 tail = qint64(m_totalBlocks) * BaseMap::BlockBytes;
        const qint64 size = m_source.file().size();
        // For example, an old file of 100 whole blocks plus 50 bytes keeps those 50 bytes.
        return size <= tail || m_transaction.copy(m_out, m_source.file(), tail, size - tail);
    }
    // Tables are written last because only now are every entry's checksums known.
    for (qsizetype t = 0; t < m_tables.size(); ++t) {
        const qsizetype first = t * UopPackageWriter::TableCapacity;
        const qsizetype last = std::min<qsizetype>(m_entries.size(), first + UopPackageWriter::TableCapacity);
        QByteArray table(TableBytes, '\0');
        put<qint32>(table, 0, qint32(last - first));
        // Each table's header holds its entry count and the next table's position, or 0 for the
        // last table.
        put<qint64>(table, 4, t + 1 < m_tables.size() ? m_tables[t + 1] : 0);
        for (qsizetype e = first; e < last; ++e) {
            const Entry &entry = m_entries[e];
            const qsizetype at = UopPackage::TableHeaderBytes + (e - first) * UopPackage::EntryBytes;
            put<qint64>(table, at, entry.dataOffset);
            // Both size fields hold the same length because entries are stored uncompressed.
            put<qint32>(table, at + 12, entry.length);
            put<qint32>(table, at + 16, entry.length);
            // Names come from m_mapIndex, so after setMapIndex the entries are named after the
            // other map.
            put<quint64>(table, at + 20, UopPackage::hashName(BaseMap::entryName(m_mapIndex, int(e))));
            put<quint32>(table, at + 28, entry.checksum);
        }
        if (!m_transaction.writeAt(m_out, m_tables[t], table))
            return m_ok = false;
    }
    return true;
}
