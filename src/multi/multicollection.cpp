/*
 * Reads multis out of a UOP package, where the entry for each multi number is found by the hash of
 * a name built from that number. `numbers` probes every number below MultiIndex::MaxEntries to see
 * which entries exist. `parts` reads a single entry and hands its bytes to `decode`, which turns
 * them into a list of parts. A multi that cannot be found or decoded yields nullopt.
 */
#include "multi/multicollection.h"

#include <QFile>
#include <QtEndian>

namespace {

constexpr quint16 AlwaysShown = 0;
constexpr quint16 NotShown = 1;
constexpr int HeaderBytes = 8;

}

QByteArray MultiCollection::entryName(int number)
{
    // The number is padded to six digits, so 42 becomes "build/multicollection/000042.bin".
    return QByteArrayLiteral("build/multicollection/") + QByteArray::number(number).rightJustified(6, '0')
           + QByteArrayLiteral(".bin");
}

bool MultiCollection::open(const QString &path)
{
    QString error;
    if (m_package.open(path, &error))
        return true;
    qWarning("%s", qPrintable(error));
    return false;
}

QList<int> MultiCollection::numbers() const
{
    QList<int> found;
    for (int number = 0; number < MultiIndex::MaxEntries; ++number) {
        if (m_package.contains(UopPackage::hashName(entryName(number))))
            found.append(number);
    }
    return found;
}

std::optional<QList<MultiIndex::Part>> MultiCollection::parts(int number) const
{
    if (number < 0 || number >= MultiIndex::MaxEntries)
        return std::nullopt;
    QByteArray data;
    // A missing entry returns nullopt without a warning; only an entry that fails to decode is
    // reported.
    if (!m_package.read(UopPackage::hashName(entryName(number)), data))
        return std::nullopt;
    const std::optional<QList<MultiIndex::Part>> found = decode(data);
    if (!found)
        qWarning("%s: multi %d cannot be read", qPrintable(m_package.path()), number);
    return found;
}

std::optional<QList<MultiIndex::Part>> MultiCollection::decode(const QByteArray &data)
{
    if (data.size() < HeaderBytes)
        return std::nullopt;
    const char *in = data.constData();
    const qsizetype size = data.size();
    // The part count is read at offset 4; the first four header bytes are not used.
    const quint32 count = qFromLittleEndian<quint32>(in + 4);
    if (count > quint32(MultiIndex::MaxParts))
        return std::nullopt;

    QList<MultiIndex::Part> found;
    // Every part takes at least MinPartBytes, so the entry bounds the list.
    found.reserve(qMin<qsizetype>(count, (size - HeaderBytes) / MinPartBytes));
    qsizetype pos = HeaderBytes;
    for (quint32 i = 0; i < count; ++i) {
        // An entry that ends early keeps the parts already read instead of failing as a whole.
        if (size - pos < MinPartBytes) {
            qWarning("multi collection: %u parts claimed, %lld read", count, qlonglong(found.size()));
            break;
        }
        MultiIndex::Part p;
        p.id = qFromLittleEndian<quint16>(in + pos);
        p.x = qFromLittleEndian<qint16>(in + pos + 2);
        p.y = qFromLittleEndian<qint16>(in + pos + 4);
        p.z = qFromLittleEndian<qint16>(in + pos + 6);
        const quint16 flags = qFromLittleEndian<quint16>(in + pos + 8);
        const quint32 clilocs = qFromLittleEndian<quint32>(in + pos + 10);
        pos += MinPartBytes;
        // Stored flag 0 becomes 1 and stored flag 1 becomes 0; any other value is kept as it is.
        p.flags = flags == AlwaysShown ? 1 : flags == NotShown ? 0 : flags;
        found.append(p);
        // The cliloc numbers take four bytes each and are skipped, with the check done in 64 bits
        // so that a huge count cannot overflow; the part just read is kept even when its numbers
        // run past the end.
        if (qint64(clilocs) * 4 > size - pos) {
            qWarning("multi collection: part %u claims %u cliloc numbers past the end", i, clilocs);
            break;
        }
        pos += qsizetype(clilocs) * 4;
    }
    return found;
}
