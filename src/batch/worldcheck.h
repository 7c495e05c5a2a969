#pragma once

#include <QBitArray>
#include <QMap>
#include <QList>
#include <QString>
#include <QStringList>

class Art;
class ProgressLine;
class TileData;

// Reads every block of a world's maps, statics and patches straight from the
// files and collects what a reader would have to skip or guess: index records
// that point outside their data file, statics placed outside their block,
// tile ids without art or tile data, patch entries for blocks outside the
// facet, and files too short for the facet.
class WorldCheck
{
public:
    enum Kind { IndexOutsideFile, StaticOutsideBlock, MissingId, PatchOutsideFacet, ShortFile, KindCount };
    // Problems listed per kind; the rest are only counted.
    static constexpr int ListedPerKind = 50;

    WorldCheck(TileData *tileData, Art *art);

    // The blocks that checkMap() will read for a map, for progress.
    static qint64 blockCount(const QString &mapDir, int mapIndex);
    // Checks map mapIndex's base files and the patch files numbered by each
    // of patchDigits. False, with error(), when a needed file cannot be read
    // at all; what was found before stays.
    bool checkMap(const QString &mapDir, int mapIndex, const QList<int> &patchDigits, ProgressLine *progress);
    // Checks the ids seen by every checkMap() so far against art and tile
    // data, each id once.
    void checkIds();

    QString error() const { return m_error; }
    int count(Kind kind) const { return m_counts[kind]; }
    int total() const;
    qint64 blocksRead() const { return m_blocksRead; }
    // The listed problems, "file: what", kind by kind.
    QStringList report() const;
    QString summary() const;

private:
    struct Seen {
        QString file;
        int block;
    };

    void add(Kind kind, const QString &file, const QString &text);
    void noteLand(const char *mapBlock, const QString &file, int block);
    void checkStatics(const char *records, qint64 length, const QString &file, int block);
    bool checkPatches(const QString &mapDir, int digit, int blocks);

    TileData *m_tileData;
    Art *m_art;
    // Where each id was first seen; the bit arrays answer "seen before?"
    // for the millions of cells without a map lookup.
    QMap<int, Seen> m_landIds;
    QMap<int, Seen> m_itemIds;
    QBitArray m_landSeen;
    QBitArray m_itemSeen;
    int m_counts[KindCount] = {};
    QStringList m_listed[KindCount];
    qint64 m_blocksRead = 0;
    ProgressLine *m_progress = nullptr;
    QString m_error;
};
