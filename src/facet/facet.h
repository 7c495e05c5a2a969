#pragma once

#include "data/readahead.h"
#include "facet/basemap.h"
#include "facet/spillfolder.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <list>
#include <memory>

class MapBlock;
class RadarCol;
class SaveTransaction;
class Tile;
class TileData;

// One world map in memory: the terrain of mapN.mul (or of its UOP package
// mapNLegacyMUL.uop), the statics of
// staidxN.mul/staticsN.mul and the difference patches over them, per patch set
// (map 0 has two sets, Felucca and Trammel; other maps one). Blocks of 8 x 8
// cells are read on demand into a cache per set bounded by a memory budget;
// an edited block that leaves the cache is spilled to a private temporary
// folder, so edits are unlimited while memory stays bounded. Saving merges the
// edits into the base files or into the set's patch files.
class Facet : public QObject
{
    Q_OBJECT

public:
    // Enough for every block a full-screen view at its smallest zoom needs,
    // so it reads no block twice per pass; a radar sweep reads past the cache.
    static constexpr qint64 DefaultCacheBudget = 64 * 1024 * 1024;

    Facet(const QString &mapDir, int mapIndex, TileData *tileData, RadarCol *radarColors,
          QObject *parent = nullptr);
    ~Facet() override;

    int blockWidth() const { return m_blockWidth; }
    int blockHeight() const { return m_blockHeight; }
    bool isValid() const { return m_opened; }
    // The memory each set's cache may hold; least recently used blocks leave
    // beyond it (the block asked for last always stays).
    qint64 cacheBudget() const { return m_cacheBudget; }
    void setCacheBudget(qint64 bytes);
    int mapIndex() const { return m_mapIndex; }
    // The private folder of this facet's spill files.
    QString spillFolder() const { return m_spill.path(); }

    // The block holding cell (x, y), owned by the cache and valid until the
    // next block request of the same set; nullptr outside the facet or for a
    // set the facet does not have.
    MapBlock *block(int x, int y, int set);
    bool terrain(int x, int y, Tile &out, int set);
    bool cornerHeights(int x, int y, int z, int &zEast, int &zSouthEast, int &zSouth, int set);
    int averageHeight(int x, int y, int z, int set);
    // The average height of a cell at altitude z from its corner heights,
    // as averageHeight() gives it.
    static int cornerAverage(int z, int zEast, int zSouthEast, int zSouth);
    // Edits refuse (and return false) outside the facet and while a save runs.
    bool placeTile(int x, int y, const Tile &tile, int set);
    bool removeTile(int x, int y, const Tile &tile, int set);
    // Gives the block holding cell (x, y) the contents these bytes describe,
    // as an edit: how a world shared over the network takes a block whose
    // contents were decided elsewhere.
    bool replaceBlock(int x, int y, const QByteArray &mapBytes, const QByteArray &staticsBytes, int set);
    quint32 radarColor(int x, int y, int set);
    // The radar colours of the 64 cells of the block holding cell (x, y),
    // cell (x0 + i, y0 + j) at j * 8 + i; false outside the facet. A block
    // that is not cached is read but not built or cached, so a radar sweep
    // costs little more than reading the files and leaves the cache to the
    // views.
    bool blockRadarColors(int x, int y, int set, quint32 (&colors)[64]);

    bool isModified(int set) const;
    void discardEdits(int set);
    // True only when every file was written and swapped in; on failure the
    // old files and the edits stay and the user is told why.
    bool save(int set);
    bool isSaving() const { return m_saving; }

public slots:
    void setSaveType(bool dif);

signals:
    void startMap(int total);
    void startSta(int total);
    void progress(int value);
    void reset();
    // A block was read into the cache from the files or the spill folder:
    // how a facet whose files stand in for another source learns which
    // blocks its views want.
    void blockRead(int blockNumber, int set);
    // The set has no unsaved edits any more: they were all saved or
    // discarded.
    void unmodified(int set);

private:
    struct CacheEntry {
        MapBlock *block = nullptr;
        std::list<int>::iterator recent; // its place in PatchSet::recent
        qint64 bytes = 0;
        bool pinned = false; // its spill file could not be written: kept in memory
    };

    // Everything a patch set owns: its patch files and indexes, its edits and
    // its block cache.
    struct PatchSet {
        QString digit;
        QFile mapData;
        QFile staticsIndex;
        QFile staticsData;
        qint64 staticsDataSize = 0;
        QHash<int, int> mapPatches;
        QHash<int, int> staticsPatches;
        QSet<int> modifiedMap;
        QSet<int> modifiedStatics;
        QHash<int, CacheEntry> cache;
        // Cached block numbers, most recently used first.
        std::list<int> recent;
        qint64 cacheBytes = 0;
    };

    bool hasSet(int set) const;
    quint32 radarArgb(int index) const;
    bool inside(int x, int y) const;
    QString baseName(const QString &kind) const;
    QString patchName(const QString &kind, int set) const;
    QString spillName(int blockNumber, bool map, int set) const;
    void openPatchFiles(int set);
    void readPatchList(const QString &path, QHash<int, int> &index);

    QByteArray baseMapBytes(int blockNumber);
    QByteArray baseStaticsBytes(int blockNumber);
    QByteArray patchMapBytes(PatchSet &patchSet, int record);
    QByteArray patchStaticsBytes(PatchSet &patchSet, int blockNumber, int record);
    QByteArray spillBytes(int blockNumber, bool map, int set);
    QByteArray mapBytes(int blockNumber, int set);
    QByteArray staticsBytes(int blockNumber, int set);
    QByteArray editedMapBytes(int blockNumber, int set);
    QByteArray editedStaticsBytes(int blockNumber, int set);

    void evict(int set);
    void dropReadAhead();
    void recount(int blockNumber, int set);
    bool spill(MapBlock *block, int set);
    void dropCache(int set, bool keepDirty);
    void removeSpillFiles(int set, bool map, bool statics);

    bool fullSaveMap(int set);
    bool fullSaveStatics(int set);
    bool difSaveMap(int set);
    bool difSaveStatics(int set);
    void showProgress(int block, bool passStartsOrEnds);
    bool reportFailure(const SaveTransaction &transaction);
    bool reopen(QFile &file);

    QString m_mapDir;
    int m_mapIndex = 0;
    TileData *m_tileData = nullptr;
    RadarCol *m_radarColors = nullptr;
    BaseMap m_baseMap;
    QFile m_staidx;
    QFile m_statics;
    // Sizes are taken when a file is opened: a save replaces the files, never
    // changes them in place.
    qint64 m_staticsSize = 0;
    // Chunks of the statics index by chunk number, read on first use.
    QHash<int, QByteArray> m_indexChunks;
    // The statics of neighbouring blocks mostly follow each other.
    ReadAhead m_staticsAhead{16 * 1024};
    PatchSet m_sets[2];
    SpillFolder m_spill;
    int m_blockWidth = -1;
    int m_blockHeight = -1;
    qint64 m_cacheBudget = DefaultCacheBudget;
    bool m_opened = false;
    bool m_difSave = false;
    bool m_saving = false;
    QElapsedTimer m_progressClock;
    // Progress shows at most ten times a second, so a save spends its time
    // saving; the least time between two repaints also grows with how long
    // the last one took.
    static constexpr qint64 ProgressMilliseconds = 100;
    qint64 m_progressInterval = ProgressMilliseconds;
};
