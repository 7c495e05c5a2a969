#include "data/tiledata.h"

#include "data/messages.h"

#include <QFile>
#include <QtEndian>

namespace {

constexpr int BlockCount = 512;
constexpr int RecordsPerBlock = 32;
constexpr int LandRecordSize = 26;
constexpr int ItemRecordSize = 37;
constexpr int NameSize = 20;
constexpr qint64 LandBlockSize = 4 + RecordsPerBlock * LandRecordSize;
constexpr qint64 ItemBlockSize = 4 + RecordsPerBlock * ItemRecordSize;
constexpr qint64 ItemStart = BlockCount * LandBlockSize; // 0x68800
constexpr qint64 FileSize = ItemStart + BlockCount * ItemBlockSize;

// Reads fields of a possibly short file: everything past its end is zero.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    quint32 u32(qint64 pos) const { return quint32(u16(pos)) | quint32(u16(pos + 2)) << 16; }
    quint16 u16(qint64 pos) const { return quint16(u8(pos) | u8(pos + 1) << 8); }
    quint8 u8(qint64 pos) const { return pos < m_bytes.size() ? quint8(m_bytes.at(pos)) : 0; }

    // The name field as Latin-1 text up to its first zero byte.
    QString name(qint64 pos) const
    {
        if (pos >= m_bytes.size())
            return QString();
        const qint64 available = qMin<qint64>(NameSize, m_bytes.size() - pos);
        const char *start = m_bytes.constData() + pos;
        return QString::fromLatin1(start, qstrnlen(start, uint(available)));
    }

private:
    const QByteArray &m_bytes;
};

}

bool TileData::load(const QString &path)
{
    m_loaded = false;
    m_land.clear();
    m_items.clear();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Messages::critical(QStringLiteral("Error"), QStringLiteral("Unable to open ") + path);
        return false;
    }
    // Only the 512 + 512 blocks are read, however long the file is.
    const QByteArray bytes = file.read(FileSize);
    file.close();
    const Reader in(bytes);

    m_items.resize(EntryCount);
    for (int id = 0; id < EntryCount; ++id) {
        const qint64 pos = ItemStart + (id / RecordsPerBlock) * ItemBlockSize + 4
                           + (id % RecordsPerBlock) * ItemRecordSize;
        TileInfo &info = m_items[id];
        info.flags = in.u32(pos);
        info.height = qint8(in.u8(pos + 16));
        info.name = in.name(pos + 17);
    }

    m_land.resize(EntryCount);
    for (int id = 0; id < EntryCount; ++id) {
        const qint64 pos = (id / RecordsPerBlock) * LandBlockSize + 4
                           + (id % RecordsPerBlock) * LandRecordSize;
        TileInfo &info = m_land[id];
        info.flags = in.u32(pos);
        info.texture = in.u16(pos + 4);
        info.name = in.name(pos + 6);
    }

    m_loaded = true;
    return true;
}

TileInfo TileData::land(int id) const
{
    if (id < 0 || id >= m_land.size())
        return TileInfo();
    return m_land.at(id);
}

TileInfo TileData::item(int id) const
{
    if (id < 0 || id >= m_items.size())
        return TileInfo();
    return m_items.at(id);
}
