#pragma once

#include <QString>

// A small, complete and valid set of the game's art, texture-map, tile data,
// hues and radar colour files in a folder, for tests that build the main
// window. store() writes their locations into the settings the locations
// dialog reads.
class GameDataFiles
{
public:
    explicit GameDataFiles(const QString &folder);

    bool write() const;
    void store() const;
    // Writes maps 0, 2, 3 and 4 of blocksWide x blocksHigh blocks, all
    // terrain id 0 at altitude 0 and without statics.
    bool writeEmptyMaps(int blocksWide, int blocksHigh) const;

    QString path(const QString &fileName) const;
    QString folder() const { return m_folder; }

    // What the files hold, for tests that check a load.
    static constexpr int StaticId = 3;
    static constexpr int LandId = 4;
    static constexpr quint32 ItemFlags = 0x41;
    static constexpr quint16 RadarColor = 0x1234;
    static QString itemName() { return QStringLiteral("test item"); }

private:
    QString m_folder;
};
