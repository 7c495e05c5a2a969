#include "view/mimemgr.h"

#include "view/tilegroup.h"

#include <QBuffer>
#include <QDataStream>
#include <QMimeData>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <optional>

namespace {

const QString Version = QStringLiteral("1.0");

// Reads one QDataStream string at pos. Null strings, odd or oversized byte
// counts and strings cut short are refused.
std::optional<QString> readString(const QByteArray &bytes, qsizetype &pos)
{
    if (bytes.size() - pos < 4)
        return std::nullopt;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData()) + pos;
    const quint32 count = qFromLittleEndian<quint32>(data);
    if (count % 2 != 0 || count > MimeMgr::MaxStringBytes || bytes.size() - pos - 4 < qsizetype(count))
        return std::nullopt;
    QString text(qsizetype(count / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(data + 4 + 2 * i));
    pos += 4 + qsizetype(count);
    return text;
}

// Splits text at ":" into exactly count decimal integers, each within its bounds.
std::optional<QList<int>> readNumbers(const QString &text, const QList<QPair<int, int>> &bounds)
{
    const QStringList sections = text.split(QLatin1Char(':'));
    if (sections.size() != bounds.size())
        return std::nullopt;
    QList<int> numbers;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        bool ok = false;
        const int value = sections.at(i).toInt(&ok, 10);
        if (!ok || value < bounds.at(i).first || value > bounds.at(i).second)
            return std::nullopt;
        numbers.append(value);
    }
    return numbers;
}

}

MimeMgr::MimeMgr(const TileData *tileData, QObject *parent)
    : QObject(parent)
    , m_tileData(tileData)
{
}

QString MimeMgr::mimeType(int kind)
{
    return kind == 0 ? QStringLiteral("qx/terrain") : QStringLiteral("qx/statics");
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

QMimeData *MimeMgr::encode(int kind, const TileGroup &group) const
{
    auto *mime = new QMimeData;
    mime->setData(mimeType(kind), encodeBytes(group));
    return mime;
}

bool MimeMgr::hasFormat(int kind, const QMimeData *mime) const
{
    return mime && mime->formats().contains(mimeType(kind));
}

PasteBuffer MimeMgr::decode(int kind, const QMimeData *mime, int &referenceX, int &referenceY,
                            qint16 &referenceZ) const
{
    if (!mime)
        return {};
    return decodeBytes(kind, mime->data(mimeType(kind)), referenceX, referenceY, referenceZ);
}

PasteBuffer MimeMgr::decodeBytes(int kind, const QByteArray &bytes, int &referenceX, int &referenceY,
                                 qint16 &referenceZ) const
{
    if (bytes.isEmpty() || bytes.size() > MaxPayloadBytes)
        return {};
    qsizetype pos = 0;
    const std::optional<QString> version = readString(bytes, pos);
    if (!version || *version != Version)
        return {};
    const std::optional<QString> referenceText = readString(bytes, pos);
    if (!referenceText)
        return {};
    const std::optional<QList<int>> reference
        = readNumbers(*referenceText, {{-32768, 32767}, {-32768, 32767}, {-128, 127}});
    if (!reference)
        return {};

    // Relative cells must fit the 16-bit halves of a key; the kind must be
    // the one the MIME type announces, so statics data never replaces terrain.
    const QList<QPair<int, int>> tileBounds = {{0, 65535},      {-32768, 32767}, {-32768, 32767},
                                               {-32768, 32767}, {0, 65535},      {-32768, 32767},
                                               {kind, kind}};
    QHash<qint32, QList<Tile>> cells;
    while (pos < bytes.size()) {
        const std::optional<QString> text = readString(bytes, pos);
        if (!text || !readNumbers(*text, tileBounds))
            return {};
        const Tile t(m_tileData, *text);
        if (t.tag == 0)
            continue;
        QList<Tile> &cell = cells[TileGroup::key(t.x, t.y)];
        if (cell.size() == MaxTilesPerCell)
            return {};
        cell.append(t);
    }
    // Sorting each cell first (stably, so equal tiles keep their order) gives
    // the order inserting one by one would, in n log n.
    PasteBuffer buffer;
    for (QList<Tile> &cell : cells) {
        std::stable_sort(cell.begin(), cell.end(), Tile::lessThan);
        for (const Tile &t : std::as_const(cell))
            buffer.insert(t);
    }
    referenceX = reference->at(0);
    referenceY = reference->at(1);
    referenceZ = qint16(reference->at(2));
    return buffer;
}
