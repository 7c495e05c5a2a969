#pragma once

#include "data/art.h"
#include "data/clientfolder.h"
#include "data/radarcol.h"
#include "data/tiledata.h"

#include <QString>

// The game files a batch command reads from one data folder, loaded without
// settings or dialogs: what the loaders would show in a message box becomes
// the error text.
class GameFiles
{
public:
    enum Need { TileDataFile = 1, RadarColours = 2, ArtFiles = 4 };

    explicit GameFiles(const QString &dir);

    // Loads the files of needs; false with error() naming each file that
    // could not be read and why.
    bool load(int needs);
    QString error() const { return m_error; }

    const ClientFolder::Locations &locations() const { return m_locations; }
    QString mapDir() const { return m_locations.mapDir; }
    TileData *tileData() { return &m_tileData; }
    RadarCol *radarColors() { return &m_radarColors; }
    Art *art() { return &m_art; }

private:
    ClientFolder::Locations m_locations;
    TileData m_tileData;
    RadarCol m_radarColors;
    Art m_art;
    QString m_error;
};
