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

    // The sample world folder beside the program (a build tree) or in the
    // installed data folder, programDir/../share/tessaron; empty when neither
    // exists.
    static QString sampleWorld(const QString &programDir);
    // The path of a file that comes with the program (palette.xml,
    // multi.xml): beside the program, or else in the installed data folder
    // when it is there; programDir/fileName when it is in neither.
    static QString bundledFile(const QString &programDir, const QString &fileName);
};
