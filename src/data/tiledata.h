#pragma once

#include "data/tileinfo.h"

#include <QString>
#include <QVector>

// The tile data of every land and item id, read from tiledata.mul: 512 land
// blocks of 32 records of 26 bytes, then 512 item blocks of 32 records of 37
// bytes, each block led by an unused 32-bit header. Lookups are answered from
// memory; an id outside the tables, or a record past the end of a short file,
// reads as zeros.
class TileData
{
public:
    static constexpr int EntryCount = 0x4000;

    bool load(const QString &path);
    TileInfo land(int id) const;
    TileInfo item(int id) const;
    bool isLoaded() const { return m_loaded; }

private:
    QVector<TileInfo> m_land;
    QVector<TileInfo> m_items;
    bool m_loaded = false;
};
