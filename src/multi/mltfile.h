#pragma once

#include "view/tilegroup.h"

#include <QString>

class TileData;

// Reads an MLT file: an int32 version (only 0 is known) followed by 12-byte
// records (id, x, y, z, flag, hue; little-endian). Records whose flag is 1
// become statics of a group around (0, 0, 0), except those whose id the tile
// data does not know, which are counted in leftOut(). The file is the user's choice
// from anywhere, so its size is capped and a trailing partial record ignored.
class MltFile
{
public:
    static constexpr int RecordBytes = 12;
    static constexpr int MaxRecords = 0x10000;

    enum Status {
        Ok,
        Unreadable, // cannot be opened or shorter than its version
        BadVersion, // the version is not 0; see version()
        TooLarge,   // more than MaxRecords records
    };

    Status read(const QString &path, const TileData *tileData);

    quint32 version() const { return m_version; }
    int leftOut() const { return m_leftOut; }
    const TileGroup &group() const { return m_group; }

private:
    quint32 m_version = 0;
    int m_leftOut = 0;
    TileGroup m_group;
};
