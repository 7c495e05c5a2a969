#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class BaseMap;
class ProgressLine;
class SaveTransaction;

// Folds the difference patches of one map into base files and empties the
// patch files, so every facet reads exactly as before from fewer files. A
// map takes its own patch set into its own base files. Map 0 is read by two
// facets: Felucca's set 0 goes into map 0, and Trammel's set 1 into map 1
// files of its own, written from map 0, since folding it into the shared
// base would change Felucca (the editor reads Trammel from map 1 wherever
// its files exist, with the patches numbered 1). Every file is written
// beside its target and all are swapped in together at the end, or none.
class PatchMerge
{
public:
    static constexpr int MapCount = 6;

    PatchMerge(const QString &mapDir, int mapIndex);

    // Works out what the merge writes; false with error() when the folder
    // does not allow it.
    bool plan();
    // Nothing to merge: every patch file of the map is absent or empty.
    bool isEmpty() const;
    // Blocks the merge goes through, for a progress line.
    qint64 workBlocks() const;
    bool run(ProgressLine *progress);

    // The file and the reason of the failure.
    QString error() const { return m_error; }
    // What the merge did, or what the plan left out and why.
    QStringList report() const { return m_report; }

private:
    // One patch set folded into one map's base files.
    struct Step {
        int source = 0;
        int digit = 0;
        int target = 0;
        bool hasPatches = false;
    };

    QString patchPath(const QString &kind, int digit) const;
    QString basePath(const QString &kind, int mapIndex) const;
    bool patchesPresent(int digit) const;
    bool readPatchList(const QString &path, qint64 blocks, QHash<int, int> &index);
    bool mergeMap(const Step &step, BaseMap &base, int blocks, SaveTransaction &transaction,
                  ProgressLine *progress);
    bool mergeStatics(const Step &step, int blocks, SaveTransaction &transaction, ProgressLine *progress);
    bool emptyPatches(int digit, SaveTransaction &transaction);
    bool fail(const QString &file, const QString &reason);

    QString m_mapDir;
    int m_mapIndex;
    QList<Step> m_steps;
    qint64 m_workBlocks = 0;
    qint64 m_done = 0;
    QString m_error;
    QStringList m_report;
};
