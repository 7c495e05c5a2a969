#pragma once

#include <QString>

// Finds the folder that holds the game's data files, for the defaults of the
// data file locations. It asks the game publisher's entries in the native
// settings store (the registry on Windows; elsewhere they normally do not
// exist) and falls back to the sample world that is installed beside the
// program.
class InstallLocation
{
public:
    // The publisher's install directory, or else sampleWorld() of the
    // program's own directory; empty when neither exists.
    static QString find();

    // The install directory named by the publisher's entries, tried newest
    // release first; empty when none of them holds a value.
    static QString fromPublisher();

    // programDir + "/sampleworld" when that folder exists, otherwise empty.
    static QString sampleWorld(const QString &programDir);
};
