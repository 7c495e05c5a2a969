#pragma once

#include <QString>
#include <QStringList>

// The game files of one client folder, in either layout: the classic files
// (art.mul and artidx.mul, multi.mul and multi.idx, map0.mul, ...) or the
// packages of current clients (artLegacyMUL.uop, MultiCollection.uop,
// map0LegacyMUL.uop). Names are matched without regard to letter case, and a
// package is preferred where both layouts are present, as current clients do.
class ClientFolder
{
public:
    // The ten locations of the data file locations dialog. A data set kept in
    // one package has the package in its data file field and an empty index
    // field.
    struct Locations {
        QString artIdx;
        QString artMul;
        QString multiIdx;
        QString multiMul;
        QString huesMul;
        QString tileDataMul;
        QString radarCol;
        QString mapDir;
        QString texIdx;
        QString texMapsMul;
    };

    explicit ClientFolder(const QString &dir);

    // Every file the folder holds; a file it lacks gets its classic name
    // appended to the folder, so the field shows where it was looked for.
    Locations locations() const;
    // Whether the folder holds map 0 in either layout, so it is a map folder.
    bool hasMaps() const;
    // The files the folder lacks, one line per missing file or pair, in the
    // order of the dialog's rows.
    QStringList missing() const;

    // Whether path names a package rather than a classic file.
    static bool isPackage(const QString &path);
    // The files among the locations that the start-up load needs and that do
    // not exist, in the order the loaders open them. Art needs no index when
    // it comes from a package, named or lying beside art.mul.
    static QStringList absentStartFiles(const Locations &locations);

private:
    QString find(const QString &fileName) const;
    QString pathOrDefault(const QString &fileName) const;

    QString m_dir;
};
