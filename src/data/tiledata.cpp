/*
 * Works out the file's format from its size, reads only that many bytes, and decodes every item
 * record and then every land record into in-memory tables. Reading goes through Reader, which
 * turns bytes past the end into zeros. The format's RecordLayout gives record and block sizes, so
 * id n lies at its block's start, plus the 4-byte header, plus n mod 32 records.
 */
#include "data/tiledata.h"

#include "data/messages.h"

#include <QFile>

namespace {

constexpr int RecordsPerBlock = 32;
constexpr int HeaderSize = 4;
constexpr int NameSize = 20;
constexpr int ItemCounts[] = {0x4000, 0x8000, 0x10000};
// What an id outside the tables reads as.
const TileInfo noTileInfo;

// Where the fields of a layout's records lie.
struct RecordLayout {
    int flagsSize;
    int landRecordSize;
    int itemRecordSize;

    qint64 landBlockSize() const { return HeaderSize + RecordsPerBlock * landRecordSize; }
    qint64 itemBlockSize() const { return HeaderSize + RecordsPerBlock * itemRecordSize; }
    qint64 itemStart() const { return (TileData::LandCount / RecordsPerBlock) * landBlockSize(); }
    // The 12 bytes between an item's flags and its height are not used.
    int itemHeightOffset() const { return flagsSize + 12; }
};

// A classic land block is 4 + 32 * 26 = 836 bytes, so classic items start at 512 * 836 = 428032;
// newer items start at 512 * 964 = 493568.
constexpr RecordLayout ClassicRecords{4, 4 + 2 + NameSize, 4 + 12 + 1 + NameSize};
constexpr RecordLayout NewerRecords{8, 8 + 2 + NameSize, 8 + 12 + 1 + NameSize};

const RecordLayout &recordsOf(TileData::Layout layout)
{
    return layout == TileData::Layout::Newer ? NewerRecords : ClassicRecords;
}

// Reads fields of a possibly short file: everything past its end is zero.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    quint64 flags(qint64 pos, int size) const
    {
        quint64 value = 0;
        // Little-endian: the bytes 01 02 03 04 give 0x04030201; with size 4 the upper half stays
        // zero.
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | u8(pos + i);
        return value;
    }
    quint16 u16(qint64 pos) const { return quint16(u8(pos) | u8(pos + 1) << 8); }
    quint8 u8(qint64 pos) const { return pos < m_bytes.size() ? quint8(m_bytes.at(pos)) : 0; }

    // The name field as Latin-1 text up to its first zero byte.
    QString name(qint64 pos) const
    {
        if (pos >= m_bytes.size())
            return QString();
        const qint64 available = qMin<qint64>(NameSize, m_bytes.size() - pos);
        const char *start = m_bytes.constData() + pos;
        // qstrnlen stops at the first zero byte or after the 20 bytes (fewer at the file's end),
        // so a name filling its whole field needs no terminator.
        return QString::fromLatin1(start, qstrnlen(start, uint(available)));
    }

private:
    // A reference only: the array must outlive the reader.
    const QByteArray &m_bytes;
};

}

qint64 TileData::fileSize(Format format)
{
    const RecordLayout &records = recordsOf(format.layout);
    // Example: classic with 0x4000 items is 428032 + 512 * 1188 = 1036288 bytes.
    return records.itemStart() + qint64(format.itemCount / RecordsPerBlock) * records.itemBlockSize();
}

std::optional<TileData::Format> TileData::formatOfSize(qint64 size)
{
    // Classic sizes are tried before newer ones, each from the fewest items up.
    for (const Layout layout : {Layout::Classic, Layout::Newer}) {
        for (const int count : ItemCounts) {
            const Format format{layout, count};
            if (fileSize(format) == size)
                return format;
        }
    }
    return std::nullopt;
}

bool TileData::load(const QString &path)
{
    m_loaded = false;
    m_land.clear();
    m_items.clear();
    m_format = Format();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Messages::critical(QStringLiteral("Error"), QStringLiteral("Unable to open ") + path);
        return false;
    }
    const std::optional<Format> fitted = formatOfSize(file.size());
    const Format format = fitted.value_or(Format{Layout::Classic, ClassicItemCount});
    // Only the blocks of the format are read, however long the file is.
    const QByteArray bytes = file.read(fileSize(format));
    file.close();
    const Reader in(bytes);
    const RecordLayout &records = recordsOf(format.layout);

    m_items.resize(format.itemCount);
    for (int id = 0; id < format.itemCount; ++id) {
        // Example: classic item 33 sits in item block 1 at 428032 + 1188 + 4 + 37 = 429261, with
        // its height at +16 and its name at +17.
        const qint64 pos = records.itemStart() + (id / RecordsPerBlock) * records.itemBlockSize()
                           + HeaderSize + (id % RecordsPerBlock) * records.itemRecordSize;
        TileInfo &info = m_items[id];
        info.flags = in.flags(pos, records.flagsSize);
        info.height = qint8(in.u8(pos + records.itemHeightOffset()));
        info.name = in.name(pos + records.itemHeightOffset() + 1);
    }

    m_land.resize(LandCount);
    for (int id = 0; id < LandCount; ++id) {
        const qint64 pos = (id / RecordsPerBlock) * records.landBlockSize() + HeaderSize
                           + (id % RecordsPerBlock) * records.landRecordSize;
        TileInfo &info = m_land[id];
        info.flags = in.flags(pos, records.flagsSize);
        // Land records keep a 16-bit texture number right after the flags, and no height.
        info.texture = in.u16(pos + records.flagsSize);
        info.name = in.name(pos + records.flagsSize + 2);
    }

    // These are set only once both tables are filled; a failed open leaves the tables empty and
    // the format cleared.
    m_format = format;
    m_loaded = true;
    return true;
}

bool TileData::isKnownItem(const TileData *tileData, int id)
{
    // Without tile data only ids 0 to 0x3FFF count.
    return tileData ? tileData->knowsItem(id) : id >= 0 && id < ClassicItemCount;
}

const TileInfo &TileData::land(int id) const
{
    // An out-of-range id gets the shared default record instead of failing.
    if (id < 0 || id >= m_land.size())
        return noTileInfo;
    return m_land.at(id);
}

const TileInfo &TileData::item(int id) const
{
    if (id < 0 || id >= m_items.size())
        return noTileInfo;
    return m_items.at(id);
}
