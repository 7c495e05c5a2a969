#include "view/mimemgr.h"

#include "view/tilegroup.h"

#include <QBuffer>
#include <QDataStream>
#include <QMimeData>
#include <QtEndian>

#include <algorithm>
#include <optional>

namespace {

const QString Version = QStringLiteral("1.0");

// A QDataStream string of the payload, read in place as UTF-16LE code units.
class Text
{
public:
    Text(const uchar *units, qsizetype size)
        : m_units(units)
        , m_size(size)
    {
    }
    qsizetype size() const { return m_size; }
    char16_t at(qsizetype i) const { return qFromLittleEndian<quint16>(m_units + 2 * i); }
    bool operator==(const QString &other) const
    {
        if (other.size() != m_size)
            return false;
        for (qsizetype i = 0; i < m_size; ++i) {
            if (at(i) != other.at(i).unicode())
                return false;
        }
        return true;
    }

private:
    const uchar *m_units;
    qsizetype m_size;
};

// Reads one QDataStream string at pos. Null strings, odd or oversized byte
// counts and strings cut short are refused.
std::optional<Text> readString(const QByteArray &bytes, qsizetype &pos)
{
    if (bytes.size() - pos < 4)
        return std::nullopt;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData()) + pos;
    const quint32 count = qFromLittleEndian<quint32>(data);
    if (count % 2 != 0 || count > MimeMgr::MaxStringBytes || bytes.size() - pos - 4 < qsizetype(count))
        return std::nullopt;
    pos += 4 + qsizetype(count);
    return Text(data + 4, qsizetype(count / 2));
}

struct Bounds {
    int low;
    int high;
};

// Reads the decimal integer in text[begin, end) as QString::toInt does:
// white space around it and a sign are allowed.
bool readInt(const Text &text, qsizetype begin, qsizetype end, Bounds bounds, int &value)
{
    while (begin < end && QChar::isSpace(text.at(begin)))
        ++begin;
    while (end > begin && QChar::isSpace(text.at(end - 1)))
        --end;
    bool negative = false;
    if (begin < end && (text.at(begin) == u'-' || text.at(begin) == u'+')) {
        negative = text.at(begin) == u'-';
        ++begin;
    }
    if (begin == end)
        return false;
    // Saturates far beyond every bound, so a long run of digits cannot overflow.
    constexpr qint64 Saturated = qint64(1) << 40;
    qint64 magnitude = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = text.at(i);
        if (c < u'0' || c > u'9')
            return false;
        magnitude = std::min(magnitude * 10 + (c - u'0'), Saturated);
    }
    const qint64 number = negative ? -magnitude : magnitude;
    if (number < bounds.low || number > bounds.high)
        return false;
    value = int(number);
    return true;
}

// Splits text at ":" into exactly N decimal integers, each within its bounds.
template <std::size_t N>
bool readNumbers(const Text &text, const Bounds (&bounds)[N], int (&numbers)[N])
{
    qsizetype begin = 0;
    for (std::size_t i = 0; i < N; ++i) {
        qsizetype end = begin;
        while (end < text.size() && text.at(end) != u':')
            ++end;
        // Every section but the last ends at a ":", the last at the end.
        if ((end == text.size()) != (i == N - 1))
            return false;
        if (!readInt(text, begin, end, bounds[i], numbers[i]))
            return false;
        begin = end + 1;
    }
    return true;
}

}

MimeMgr::MimeMgr(const TileData *tileData, QObject *parent)
    : QObject(parent)
    , m_tileData(tileData)
{
}

QString MimeMgr::mimeType(TileKind kind)
{
    return kind == TileKind::Terrain ? QStringLiteral("qx/terrain") : QStringLiteral("qx/statics");
}

QByteArray MimeMgr::encodeBytes(const TileGroup &group)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream << Version;
    stream << QStringLiteral("%1:%2:%3").arg(group.referenceX).arg(group.referenceY).arg(group.referenceZ);
    // Keys in ascending order so that equal groups give equal bytes.
    QList<qint32> keys = group.tiles.keys();
    std::sort(keys.begin(), keys.end());
    for (const qint32 key : std::as_const(keys)) {
        for (const Tile &t : group.tiles.value(key))
            stream << t.toText();
    }
    return bytes;
}

QString MimeMgr::refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None:
        break;
    case Refusal::Malformed:
        return QStringLiteral("The data is not tiles this editor can paste.");
    case Refusal::TooLarge:
        return QStringLiteral("The tiles take more than %1 MiB.").arg(MaxPayloadBytes / (1024 * 1024));
    case Refusal::CrowdedCell:
        return QStringLiteral("More than %1 tiles stand in one cell.").arg(MaxTilesPerCell);
    }
    return QString();
}

QMimeData *MimeMgr::encode(TileKind kind, const TileGroup &group, Refusal *refusal) const
{
    Refusal why = Refusal::None;
    for (const QList<Tile> &cell : group.tiles) {
        // Decoding leaves out tiles of tag 0, so they do not count.
        const auto kept = std::count_if(cell.cbegin(), cell.cend(), [](const Tile &t) { return t.tag != 0; });
        if (kept > MaxTilesPerCell) {
            why = Refusal::CrowdedCell;
            break;
        }
    }
    QByteArray bytes;
    if (why == Refusal::None) {
        bytes = encodeBytes(group);
        if (bytes.size() > MaxPayloadBytes)
            why = Refusal::TooLarge;
    }
    if (refusal)
        *refusal = why;
    if (why != Refusal::None)
        return nullptr;
    auto *mime = new QMimeData;
    mime->setData(mimeType(kind), bytes);
    return mime;
}

bool MimeMgr::hasFormat(TileKind kind, const QMimeData *mime) const
{
    return mime && mime->formats().contains(mimeType(kind));
}

PasteBuffer MimeMgr::decode(TileKind kind, const QMimeData *mime, int &referenceX, int &referenceY,
                            qint16 &referenceZ, Refusal *refusal) const
{
    if (!mime) {
        if (refusal)
            *refusal = Refusal::Malformed;
        return {};
    }
    return decodeBytes(kind, mime->data(mimeType(kind)), referenceX, referenceY, referenceZ, refusal);
}

PasteBuffer MimeMgr::decodeBytes(TileKind kind, const QByteArray &bytes, int &referenceX, int &referenceY,
                                 qint16 &referenceZ, Refusal *refusal) const
{
    // Refused before anything is kept, so an oversized payload is not held.
    if (bytes.size() > MaxPayloadBytes) {
        if (refusal)
            *refusal = Refusal::TooLarge;
        return {};
    }
    if (kind != m_lastKind || bytes != m_lastBytes) {
        m_last = parse(kind, bytes);
        m_lastKind = kind;
        m_lastBytes = bytes;
        ++m_payloadsParsed;
    }
    if (refusal)
        *refusal = m_last.refusal;
    if (m_last.refusal != Refusal::None)
        return {};
    referenceX = m_last.referenceX;
    referenceY = m_last.referenceY;
    referenceZ = m_last.referenceZ;
    return m_last.buffer;
}

MimeMgr::Decoded MimeMgr::parse(TileKind kind, const QByteArray &bytes) const
{
    Decoded result;
    qsizetype pos = 0;
    const std::optional<Text> version = readString(bytes, pos);
    if (!version || !(*version == Version))
        return result;
    const std::optional<Text> referenceText = readString(bytes, pos);
    const Bounds referenceBounds[3] = {{-32768, 32767}, {-32768, 32767}, {-128, 127}};
    int reference[3] = {};
    if (!referenceText || !readNumbers(*referenceText, referenceBounds, reference))
        return result;

    // id:x:y:z:hue:tag:kind. Relative cells must fit the 16-bit halves of a
    // key; the kind must be the one the MIME type announces, so statics data
    // never replaces terrain.
    const Bounds tileBounds[7] = {{0, 65535},      {-32768, 32767}, {-32768, 32767}, {-32768, 32767},
                                  {0, 65535},      {-32768, 32767}, {qint32(kind), qint32(kind)}};
    QHash<qint32, QList<Tile>> cells;
    // Room for as many cells as the payload could hold tiles (a tile takes
    // at least 30 bytes), so the table is never rebuilt while it fills.
    cells.reserve((bytes.size() - pos) / 30);
    while (pos < bytes.size()) {
        const std::optional<Text> text = readString(bytes, pos);
        int field[7] = {};
        if (!text || !readNumbers(*text, tileBounds, field))
            return result;
        if (field[5] == 0)
            continue;
        Tile t{quint16(field[0]), quint16(field[4]), qint16(field[3]), kind, m_tileData};
        t.x = field[1];
        t.y = field[2];
        t.tag = qint16(field[5]);
        QList<Tile> &cell = cells[TileGroup::key(t.x, t.y)];
        if (cell.size() == MaxTilesPerCell) {
            result.refusal = Refusal::CrowdedCell;
            return result;
        }
        cell.append(t);
    }
    // Sorting each cell (stably, so equal tiles keep their order) gives the
    // order inserting one by one would, in n log n.
    for (QList<Tile> &cell : cells) {
        if (cell.size() > 1)
            std::stable_sort(cell.begin(), cell.end(), Tile::lessThan);
    }
    result.buffer = PasteBuffer::fromOrderedCells(std::move(cells));
    result.referenceX = reference[0];
    result.referenceY = reference[1];
    result.referenceZ = qint16(reference[2]);
    result.refusal = Refusal::None;
    return result;
}
