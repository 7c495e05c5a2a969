/*
 * Reads a map's blocks from either a classic .mul file or a UOP package of legacy entries,
 * addressing both through byte offsets in the classic layout. open decides which form the folder
 * holds. openFound opens it and, for a package, lists the entries in order and counts the blocks
 * they cover. readClassic and block then read by offset: straight from the file for a classic map,
 * or split across fixed-size package entries, with missing bytes read as zeros. dimensions derives
 * the grid of blocks from the map index and the total size.
 */
#include "facet/basemap.h"

#include "data/datafolder.h"
#include "data/readat.h"

#include <algorithm>
#include <cstdio>

namespace {

struct KnownSize {
    int mapIndex;
    int blockWidth;
    int blockHeight;
};

// Felucca and Trammel in current and old clients, Ilshenar, Malas, Tokuno
// Islands and Ter Mur. Ter Mur's map holds as many bytes as Malas's.
constexpr KnownSize KnownSizes[] = {
    {0, 896, 512}, {0, 768, 512}, {1, 896, 512}, {1, 768, 512},
    {2, 288, 200}, {3, 320, 256}, {4, 181, 181}, {5, 160, 512},
};

} // namespace

// Example: map 2, entry 7 gives build/map2legacymul/00000007.dat. Case does not matter, because
// hashName lower-cases the name.
QByteArray BaseMap::entryName(int mapIndex, int entry)
{
    return QByteArray("build/map") + QByteArray::number(mapIndex) + QByteArray("legacymul/")
           + QByteArray::number(entry).rightJustified(8, '0') + QByteArray(".dat");
}

// An exact match of index and byte size in KnownSizes wins. Otherwise the height is guessed from
// the total size alone, 512 by default, and the width is whatever the bytes fill.
void BaseMap::dimensions(int mapIndex, qint64 bytes, int &blockWidth, int &blockHeight)
{
    for (const KnownSize &known : KnownSizes) {
        if (known.mapIndex == mapIndex && bytes == qint64(known.blockWidth) * known.blockHeight * BlockBytes) {
            blockWidth = known.blockWidth;
            blockHeight = known.blockHeight;
            return;
        }
    }
    switch (bytes) {
    case 11289600:
        blockHeight = 200;
        break;
    case 16056320:
        blockHeight = 256;
        break;
    case 6421156:
        blockHeight = 181;
        break;
    default:
        blockHeight = 512;
    }
    // Integer division drops a partial column of blocks.
    blockWidth = int(bytes / BlockBytes / blockHeight);
}

namespace {

QString packageName(int mapIndex)
{
    return QStringLiteral("map") + QString::number(mapIndex) + QStringLiteral("LegacyMUL.uop");
}

QString classicName(int mapIndex)
{
    return QStringLiteral("map") + QString::number(mapIndex) + QStringLiteral(".mul");
}

} // namespace

bool BaseMap::exists(const QString &mapDir, int mapIndex)
{
    const DataFolder folder(mapDir);
    // Either form counts; open prefers the package.
    return !folder.find(packageName(mapIndex)).isEmpty() || !folder.find(classicName(mapIndex)).isEmpty();
}

bool BaseMap::open(const QString &mapDir, int mapIndex)
{
    m_mapIndex = mapIndex;
    const DataFolder folder(mapDir);
    const QString package = folder.find(packageName(mapIndex));
    m_isPackage = !package.isEmpty();
    // A classic path is built even when no such file exists, in which case openFound fails when it
    // tries to open it.
    m_fileName = m_isPackage ? package : folder.pathFor(classicName(mapIndex));
    return openFound();
}

bool BaseMap::reopen(QString *error)
{
    const bool ok = openFound();
    if (!ok && error)
        *error = m_isPackage ? QStringLiteral("not a readable package") : m_file.errorString();
    return ok;
}

bool BaseMap::openFound()
{
    // All state is reset first, so a reopen after a failure starts clean.
    m_file.close();
    m_ahead.reset();
    m_package.close();
    m_entries.clear();
    m_packageBlocks = 0;
    // Blocks are read at random, so reads go straight to the file. A package
    // keeps this second handle for copying its entries.
    m_file.setFileName(m_fileName);
    const bool fileOpen = m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_fileSize = fileOpen ? m_file.size() : 0;
    if (!m_isPackage)
        return fileOpen;
    QString error;
    if (!fileOpen || !m_package.open(m_fileName, &error)) {
        m_file.close();
        std::fprintf(stdout, "%s\n", qPrintable(error));
        std::fflush(stdout);
        return false;
    }
    // The map's entries run from 0 without a gap; every one but the last is full.
    for (int k = 0;; ++k) {
        const quint64 hash = UopPackage::hashName(entryName(m_mapIndex, k));
        if (!m_package.contains(hash))
            break;
        m_entries.append(hash);
    }
    if (!m_entries.isEmpty()) {
        const qint64 last = m_package.unpackedLength(m_entries.last());
        // A last entry that does not fit the file counts as full, so its blocks still read (as
        // zeros where data is missing). A longer last entry is capped at BlocksPerEntry.
        const qint64 lastBlocks = last < 0 ? BlocksPerEntry : std::min<qint64>(last / BlockBytes, BlocksPerEntry);
        // Example: three entries whose last holds 10 blocks give 2 * BlocksPerEntry + 10.
        m_packageBlocks = qint64(m_entries.size() - 1) * BlocksPerEntry + lastBlocks;
    }
    return true;
}

bool BaseMap::storedEntry(int entry, int blocks, qint64 &position, quint32 &checksum) const
{
    // True only for an uncompressed entry of exactly the given number of blocks, so it can be
    // copied unchanged.
    return m_isPackage && entry >= 0 && entry < m_entries.size()
           && m_package.unpackedLength(m_entries[entry]) == qint64(blocks) * BlockBytes
           && m_package.storedData(m_entries[entry], position, checksum);
}

qint64 BaseMap::size() const
{
    // Bytes past the last whole block of the last entry are not counted.
    if (m_isPackage)
        return m_packageBlocks * BlockBytes;
    return m_file.isOpen() ? m_fileSize : 0;
}

bool BaseMap::readClassic(qint64 offset, qint64 length, QByteArray &out)
{
    out.clear();
    if (offset < 0 || length < 0)
        return false;
    if (!m_isPackage) {
        // Example: size 1000, offset 900 and length 200 read 100 bytes and pad 100 zeros, and
        // still return true; only the bytes that lie within the file must be read.
        const qint64 available = std::clamp<qint64>(size() - offset, 0, length);
        if (available > 0)
            out = readAt(m_file, offset, available);
        const bool whole = out.size() == available;
        out.append(length - out.size(), '\0');
        return whole;
    }
    // A range can span entries; what an entry lacks reads as zeros.
    bool whole = true;
    constexpr qint64 EntryBytes = qint64(BlocksPerEntry) * BlockBytes;
    while (out.size() < length) {
        const qint64 at = offset + out.size();
        // entry picks the package entry and within the position in its unpacked data; part stops
        // at the entry's end.
        const qint64 entry = at / EntryBytes;
        const qint64 within = at % EntryBytes;
        const qint64 part = std::min(length - out.size(), EntryBytes - within);
        QByteArray bytes;
        const qint64 entryLength = entry < m_entries.size() ? m_package.unpackedLength(m_entries[entry]) : -1;
        // A damaged entry is still asked, so the package says what is wrong with it.
        const qint64 available = entryLength < 0 ? part : std::clamp<qint64>(entryLength - within, 0, part);
        if (entry < m_entries.size() && available > 0
            && !m_package.readRange(m_entries[entry], within, available, bytes))
            whole = false;
        // A shortfall counts as a failure only where the part lies inside size(); beyond that,
        // zeros are expected.
        if (bytes.size() < part && at + part <= size())
            whole = false;
        out.append(bytes);
        out.append(part - bytes.size(), '\0');
    }
    return whole;
}

QByteArray BaseMap::block(int number)
{
    // A negative number gives a negative offset, and nothing is read.
    const qint64 offset = qint64(number) * BlockBytes;
    QByteArray bytes;
    if (!m_isPackage) {
        // A short last block reads as far as the file goes.
        if (m_file.isOpen() && offset >= 0 && offset < m_fileSize)
            bytes = m_ahead.read(m_file, m_fileSize, offset, std::min<qint64>(BlockBytes, m_fileSize - offset));
    } else if (m_package.isOpen() && offset >= 0 && offset + BlockBytes <= size()
               && !readClassic(offset, BlockBytes, bytes)) {
        // A failed package read returns nothing rather than a partly zero-filled block.
        bytes.clear();
    }
    // Any short result, whether from the end of the map, an out-of-range number or a failed read,
    // prints this line.
    if (bytes.size() < BlockBytes) {
        std::fprintf(stdout, "facet getmap seek failed\n");
        std::fflush(stdout);
    }
    return bytes;
}
