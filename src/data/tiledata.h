#pragma once

#include "data/tileinfo.h"

#include <QString>
#include <QVector>

#include <optional>

// The tile data of every land and item id, read from tiledata.mul. The file
// holds 512 land blocks of 32 records, then item blocks of 32 records, each
// block led by an unused 32-bit header. Two layouts exist: the classic one
// (32-bit flags; land records of 26 bytes, item records of 37) and the newer
// one (64-bit flags; 30 and 41 bytes), with 0x4000, 0x8000 or 0x10000 items.
// The layout and item count are the ones whose size the file fits exactly; a
// file that fits none is read as the classic layout with 0x4000 items, its
// missing records reading as zeros. Lookups are answered from memory; an id
// outside the tables reads as zeros.
class TileData
{
public:
    enum class Layout { Classic, Newer };
    struct Format {
        Layout layout = Layout::Classic;
        int itemCount = 0;
    };

    static constexpr int LandCount = 0x4000;
    static constexpr int ClassicItemCount = 0x4000;
    static constexpr int MaxItemCount = 0x10000;

    // The byte size of a complete file of a format.
    static qint64 fileSize(Format format);
    // The format a file of this exact size holds, if any.
    static std::optional<Format> formatOfSize(qint64 size);

    bool load(const QString &path);
    // References into the tables, valid until the next load().
    const TileInfo &land(int id) const;
    const TileInfo &item(int id) const;
    bool isLoaded() const { return m_loaded; }
    Format format() const { return m_format; }
    // Item ids 0 to itemCount() - 1 have records.
    int itemCount() const { return int(m_items.size()); }
    bool knowsItem(int id) const { return id >= 0 && id < m_items.size(); }
    // Whether a multi or MLT part may use an item id: the ids tileData knows,
    // or the classic ids when there is no tile data.
    static bool isKnownItem(const TileData *tileData, int id);

private:
    QVector<TileInfo> m_land;
    QVector<TileInfo> m_items;
    Format m_format;
    bool m_loaded = false;
};
