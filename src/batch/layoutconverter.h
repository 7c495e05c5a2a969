#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class ProgressLine;
class QFile;
class SaveTransaction;
class UopPackageWriter;

// Writes a data folder's maps and art in the other layout into another
// folder: the terrain of every map as mapNLegacyMUL.uop or mapN.mul, and
// art as artLegacyMUL.uop or artidx.mul with art.mul. Statics, patch files
// and the other game files the editor reads (tile data, hues, radar colours,
// textures, multis) are copied as they are, so the new folder is a whole
// data set. Whatever layout the source holds is read; the
// files are written beside their targets and renamed into place together
// once all are complete.
class LayoutConverter
{
public:
    enum Layout { Package, Classic };

    LayoutConverter(const QString &dataDir, const QString &outDir, Layout layout);

    // Whether outDir is the data folder itself, under whatever name.
    static bool isDataFolder(const QString &dataDir, const QString &outDir);

    // Finds the files to convert; false with error() when there are none or
    // the folder cannot take them.
    bool plan();
    // Blocks and art entries the conversion goes through, for a progress line.
    qint64 workUnits() const { return m_workUnits; }
    bool run(ProgressLine *progress);

    QString error() const { return m_error; }
    // One line per file written.
    QStringList report() const { return m_report; }

private:
    struct MapSize {
        int mapIndex = 0;
        int blocks = 0;
    };

    bool convertMap(const MapSize &map, SaveTransaction &transaction, ProgressLine *progress);
    bool copyPatches(SaveTransaction &transaction);
    bool copyAsIs(const QString &source, SaveTransaction &transaction);
    bool writePackage(const UopPackageWriter &package, const QString &fileName, SaveTransaction &transaction);
    bool convertArt(SaveTransaction &transaction, ProgressLine *progress);
    bool artToPackage(SaveTransaction &transaction, ProgressLine *progress);
    bool artToClassic(SaveTransaction &transaction, ProgressLine *progress);
    QFile *create(const QString &fileName, SaveTransaction &transaction);
    bool fail(const QString &file, const QString &reason);
    bool failed(const SaveTransaction &transaction);

    QString m_dataDir;
    QString m_mapDir;
    QString m_outDir;
    Layout m_layout;
    QList<MapSize> m_maps;
    QString m_artIndex;
    QString m_artData;
    QString m_artPackage;
    QStringList m_otherFiles;
    qint64 m_workUnits = 0;
    qint64 m_done = 0;
    QString m_error;
    QStringList m_report;
};
