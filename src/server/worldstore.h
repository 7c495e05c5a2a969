#pragma once

#include "batch/gamefiles.h"
#include "team/editstep.h"
#include "team/teammessage.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class Facet;

// The server's world: the facets of one world folder, opened on demand, and
// the only path by which steps change them. A step is checked and worked out
// on copies of its blocks first (prepare), recorded by the caller, and only
// then put into the facet (commit). A save writes every edited facet with the
// editor's atomic save, after copying the files it replaces into a backup
// folder; the last few backups are kept.
class WorldStore
{
public:
    explicit WorldStore(const QString &worldDir);
    ~WorldStore();

    bool load(QString *error);
    QString worldDir() const { return m_worldDir; }
    const TileData *tileData() { return m_files.tileData(); }

    // The facet of a window index (0 Felucca ... 5 Ter Mur); nullptr when
    // the world lacks its files.
    Facet *facet(int index);
    int patchSet(int index) const;
    QList<TeamMessage::Block> fetch(int index, const QList<qint32> &numbers);
    // The blocks the step leaves, or false with the reason it is refused.
    bool prepare(int index, const EditStep &step, QList<TeamMessage::Block> &result, QString &reason);
    bool commit(int index, const QList<TeamMessage::Block> &blocks);

    bool isSaving() const { return m_saving; }
    bool isModified() const;
    // Saves every edited facet. saved lists the window indexes whose edits
    // are now in the files.
    bool save(int keepBackups, QList<int> &saved, QString &error);

private:
    // Where a window index reads: its map and patch set.
    struct Place {
        int mapIndex = 0;
        int set = 0;
    };

    bool backUp(int mapIndex, int keepBackups, QString &error);

    QString m_worldDir;
    GameFiles m_files;
    QHash<int, Place> m_places;
    // By map index: Felucca and Trammel may share map 0.
    QHash<int, std::shared_ptr<Facet>> m_maps;
    bool m_saving = false;
};
