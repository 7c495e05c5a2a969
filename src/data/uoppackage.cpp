/*
 * Reads UOP packages. open checks the header, walks the chain of tables that starts at the offset
 * in header byte 12, and indexes every entry by its name hash, keeping the order in which each
 * hash first appears. Later reads find an entry by hash and check it against the file with fits.
 * They then read its stored bytes from the unbuffered QFile and inflate them with zlib when the
 * entry is compressed. hashName gives the key callers use for an inner file's name. An entry that
 * fails a check is logged through fail and read as missing.
 */
#include "uoppackage.h"

#include "data/readat.h"

#include <QSet>
#include <QtEndian>

#include <zlib.h>

namespace {

// Rotates left. bits must be 1..31, because a shift by 32 is undefined; every call in this file
// passes a value in that range.
constexpr quint32 rotate(quint32 value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

// One lookup3 mixing round over a 12-byte block. The steps and their order are part of the hash,
// so changing any of them changes every key, and no stored entry would be found again.
void mix(quint32 &a, quint32 &b, quint32 &c)
{
    a -= c; a ^= rotate(c, 4); c += b;
    b -= a; b ^= rotate(a, 6); a += c;
    c -= b; c ^= rotate(b, 8); b += a;
    a -= c; a ^= rotate(c, 16); c += b;
    b -= a; b ^= rotate(a, 19); a += c;
    c -= b; c ^= rotate(b, 4); b += a;
}

// The final avalanche. It runs once, after the last 1..12 bytes have been added.
void finalMix(quint32 &a, quint32 &b, quint32 &c)
{
    c ^= b; c -= rotate(b, 14);
    a ^= c; a -= rotate(c, 11);
    b ^= a; b -= rotate(a, 25);
    c ^= b; c -= rotate(b, 16);
    a ^= c; a -= rotate(c, 4);
    b ^= a; b -= rotate(a, 14);
    c ^= b; c -= rotate(b, 24);
}

// Reads the byte as unsigned, so a byte above 0x7f adds 0..255 and not a sign-extended negative
// value.
quint32 byteAt(const QByteArray &key, qsizetype index)
{
    return quint8(key.at(index));
}

// The entries of one table, read in one piece.
struct TableHead {
    qint32 count = 0;
    qint64 next = 0;
};

}

UopPackage::UopPackage() = default;
UopPackage::~UopPackage() = default;

// Names match case-blind, because the name is lower-cased before hashing.
quint64 UopPackage::hashName(QByteArrayView name)
{
    const QByteArray key = name.toByteArray().toLower();
    qsizetype length = key.size();
    // The seed folds in the name's length, and all three words start equal.
    quint32 a = 0xdeadbeef + quint32(length);
    quint32 b = a;
    quint32 c = a;
    qsizetype at = 0;
    // The test is strictly greater, so a name of exactly 12 bytes skips this loop and goes through
    // the tail and finalMix, not mix. A 20-byte name runs one round here and leaves 8 bytes, which
    // fill a and b below.
    while (length > 12) {
        a += byteAt(key, at) | byteAt(key, at + 1) << 8 | byteAt(key, at + 2) << 16
             | byteAt(key, at + 3) << 24;
        b += byteAt(key, at + 4) | byteAt(key, at + 5) << 8 | byteAt(key, at + 6) << 16
             | byteAt(key, at + 7) << 24;
        c += byteAt(key, at + 8) | byteAt(key, at + 9) << 8 | byteAt(key, at + 10) << 16
             | byteAt(key, at + 11) << 24;
        mix(a, b, c);
        length -= 12;
        at += 12;
    }
    if (length > 0) {
        // The last 1..12 bytes fill a, b and c from their low bytes up.
        quint32 *words[3] = {&a, &b, &c};
        for (qsizetype i = 0; i < length; ++i)
            *words[i / 4] += byteAt(key, at + i) << (8 * (i % 4));
        finalMix(a, b, c);
    }
    // The packages' keys hold lookup3's secondary result (b) in the high half.
    return (quint64(b) << 32) | c;
}

// Reads only the first four bytes; a file shorter than that is not a package.
bool UopPackage::isPackage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray magic = file.read(4);
    return magic.size() == 4 && qFromLittleEndian<qint32>(magic.constData()) == Magic;
}

void UopPackage::close()
{
    m_file.reset();
    m_path.clear();
    m_fileSize = 0;
    m_entries.clear();
    m_order.clear();
}

bool UopPackage::open(const QString &path, QString *error)
{
    // Closing first means a failed open leaves the object closed, not still holding the previous
    // package.
    close();
    auto setError = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    auto file = std::make_unique<QFile>(path);
    // Entries are read at random, so reads go straight to the file.
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return setError(QStringLiteral("Unable to open %1: %2").arg(path, file->errorString()));
    const qint64 fileSize = file->size();
    // The header is 28 bytes: the magic at 0, the version at 4, and the first table's offset as a
    // 64-bit value at 12.
    const QByteArray header = file->read(HeaderBytes);
    if (header.size() != HeaderBytes)
        return setError(QStringLiteral("%1 is too short for a UOP package").arg(path));
    const char *h = header.constData();
    if (qFromLittleEndian<qint32>(h) != Magic)
        return setError(QStringLiteral("%1 is not a UOP package").arg(path));
    const qint32 version = qFromLittleEndian<qint32>(h + 4);
    // Only versions above MaxVersion are refused; lower ones are read with the same layout.
    if (version > MaxVersion)
        return setError(QStringLiteral("%1 is a UOP package of version %2; versions up to %3 are known")
                            .arg(path)
                            .arg(version)
                            .arg(MaxVersion));

    // The tables fill local copies, and the members are set only at the end, so an error return
    // leaves the package closed.
    QHash<quint64, Entry> entries;
    QList<quint64> order;
    // Offsets already visited, so a chain that points back to an earlier table stops instead of
    // looping forever.
    QSet<qint64> seenTables;
    qint64 tableOffset = qFromLittleEndian<qint64>(h + 12);
    // An offset of 0 ends the chain. A broken link stops the walk, but open still succeeds with
    // the entries gathered so far.
    while (tableOffset != 0) {
        // A table must lie wholly inside the file after the header, and be new.
        if (tableOffset < HeaderBytes || tableOffset > fileSize - TableHeaderBytes
            || seenTables.contains(tableOffset)) {
            qWarning("%s: table chain broken at offset %lld; later tables ignored",
                     qPrintable(path), static_cast<long long>(tableOffset));
            break;
        }
        seenTables.insert(tableOffset);
        if (!file->seek(tableOffset))
            return setError(QStringLiteral("Unable to read %1").arg(path));
        const QByteArray head = file->read(TableHeaderBytes);
        if (head.size() != TableHeaderBytes)
            return setError(QStringLiteral("Unable to read %1").arg(path));
        const qint32 count = qFromLittleEndian<qint32>(head.constData());
        const qint64 next = qFromLittleEndian<qint64>(head.constData() + 4);
        // The bytes left after the table head. count * EntryBytes is computed in 64 bits, so a
        // huge count cannot overflow before the comparison.
        const qint64 room = fileSize - tableOffset - TableHeaderBytes;
        if (count < 0 || qint64(count) * EntryBytes > room) {
            qWarning("%s: table at offset %lld claims %d entries beyond the file; ignored",
                     qPrintable(path), static_cast<long long>(tableOffset), count);
            break;
        }
        const QByteArray table = file->read(qint64(count) * EntryBytes);
        if (table.size() != qint64(count) * EntryBytes)
            return setError(QStringLiteral("Unable to read %1").arg(path));
        for (qint32 i = 0; i < count; ++i) {
            // Each 34-byte entry holds the data offset (8 bytes), header length (4), stored length
            // (4), unpacked length (4), name hash (8), checksum (4) and compression (2).
            const char *e = table.constData() + qsizetype(i) * EntryBytes;
            Entry entry;
            entry.dataOffset = qFromLittleEndian<qint64>(e);
            entry.headerLength = qFromLittleEndian<qint32>(e + 8);
            entry.storedLength = qFromLittleEndian<qint32>(e + 12);
            entry.unpackedLength = qFromLittleEndian<qint32>(e + 16);
            const quint64 hash = qFromLittleEndian<quint64>(e + 20);
            entry.checksum = qFromLittleEndian<quint32>(e + 28);
            entry.compression = qFromLittleEndian<quint16>(e + 32);
            // A zero data offset marks an unused slot. When a hash repeats, the first entry seen
            // is kept and later ones are dropped.
            if (entry.dataOffset == 0 || entries.contains(hash))
                continue;
            entries.insert(hash, entry);
            order.append(hash);
        }
        tableOffset = next;
    }
    m_file = std::move(file);
    m_path = path;
    m_fileSize = fileSize;
    m_entries = std::move(entries);
    m_order = std::move(order);
    return true;
}

// Checks an entry before any read. Every read path calls it, because the table values were taken
// from the file unchecked.
bool UopPackage::fits(const Entry &entry) const
{
    if (entry.dataOffset < HeaderBytes || entry.headerLength < 0 || entry.storedLength < 0
        || entry.unpackedLength < 0 || entry.unpackedLength > MaxUnpackedLength)
        return false;
    const qint64 start = entry.dataOffset + entry.headerLength;
    // Compared as a difference, so start + storedLength cannot overflow. An entry that ends
    // exactly at the end of the file fits.
    if (start > m_fileSize || entry.storedLength > m_fileSize - start)
        return false;
    // A compression value other than None or Zlib fails the final test, so the entry reads as
    // missing.
    if (entry.compression == None)
        return entry.storedLength == entry.unpackedLength;
    // zlib cannot expand data by more than about 1032 to 1.
    return entry.compression == Zlib && entry.unpackedLength <= qint64(entry.storedLength) * 1032;
}

// Always returns false, so callers can log and return its result in one step.
bool UopPackage::fail(quint64 hash, const char *why) const
{
    qWarning("%s: entry %016llx %s; read as missing", qPrintable(m_path),
             static_cast<unsigned long long>(hash), why);
    return false;
}

qint64 UopPackage::unpackedLength(quint64 hash) const
{
    const auto it = m_entries.constFind(hash);
    if (it == m_entries.constEnd() || !fits(*it))
        return -1;
    return it->unpackedLength;
}

bool UopPackage::storedData(quint64 hash, qint64 &position, quint32 &checksum) const
{
    const auto it = m_entries.constFind(hash);
    // Only uncompressed entries qualify, because the position points at bytes that are copied as
    // they are.
    if (it == m_entries.constEnd() || it->compression != None || !fits(*it))
        return false;
    position = it->dataOffset + it->headerLength;
    checksum = it->checksum;
    return true;
}

// offset counts from the start of the entry's stored bytes, past its header; a short read gives
// false. Callers must have checked fits first.
bool UopPackage::readStored(const Entry &entry, qint64 offset, qint64 length, QByteArray &out) const
{
    out = readAt(*m_file, entry.dataOffset + entry.headerLength + offset, length);
    return out.size() == length;
}

bool UopPackage::read(quint64 hash, QByteArray &out) const
{
    // Cleared first, so every false return leaves out empty.
    out.clear();
    const auto it = m_entries.constFind(hash);
    if (!m_file || it == m_entries.constEnd())
        return false;
    const Entry &entry = *it;
    if (!fits(entry))
        return fail(hash, "has offsets or lengths that do not fit the file");
    QByteArray stored;
    if (!readStored(entry, 0, entry.storedLength, stored)) {
        out.clear();
        return fail(hash, "could not be read");
    }
    if (entry.compression == None) {
        out = std::move(stored);
        return true;
    }
    out.resize(entry.unpackedLength);
    // uncompress writes at most produced bytes and sets it to the number it wrote. The check below
    // refuses a stream that ends early or would overrun.
    uLongf produced = uLongf(entry.unpackedLength);
    const int result = uncompress(reinterpret_cast<Bytef *>(out.data()), &produced,
                                  reinterpret_cast<const Bytef *>(stored.constData()),
                                  uLong(stored.size()));
    if (result != Z_OK || produced != uLongf(entry.unpackedLength)) {
        out.clear();
        return fail(hash, "does not inflate to its unpacked length");
    }
    return true;
}

bool UopPackage::readRange(quint64 hash, qint64 offset, qint64 length, QByteArray &out) const
{
    out.clear();
    const auto it = m_entries.constFind(hash);
    if (!m_file || it == m_entries.constEnd())
        return false;
    const Entry &entry = *it;
    if (!fits(entry))
        return fail(hash, "has offsets or lengths that do not fit the file");
    // Written as a difference to avoid overflow. With an unpacked length of 100, offset 90 and
    // length 20 give 20 > 10 and are refused without a log line, while offset 100 with length 0 is
    // allowed.
    if (offset < 0 || length < 0 || offset > entry.unpackedLength
        || length > entry.unpackedLength - offset)
        return false;
    // For an uncompressed entry, only the requested range is read from the file.
    if (entry.compression == None) {
        if (!readStored(entry, offset, length, out)) {
            out.clear();
            return fail(hash, "could not be read");
        }
        return true;
    }
    // A compressed range must inflate the whole entry, so its cost does not shrink with length.
    QByteArray whole;
    if (!read(hash, whole))
        return false;
    out = whole.mid(offset, length);
    return true;
}
