#pragma once

#include "team/editstep.h"
#include "view/undomgr.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

class Facet;
class RadarCol;
class TeamClient;
class TileData;

// A facet of a team server's world, for a map view that cannot tell it from
// local files: a Facet over private blank files of the server facet's size,
// whose blocks take the contents the TeamClient shows as they arrive. A
// block the view reads is fetched from the server; every step the view's
// history applies (a command, an undo as its inverse, a redo) is sent as an
// edit step, and one the client cannot apply is taken back at once. A step
// the server rejects, and others' steps, reach the facet as changed blocks.
class TeamFacet : public QObject
{
    Q_OBJECT

public:
    // set up after the client opened its facet; facet() is nullptr and
    // errorString() says why when the blank files could not be made.
    TeamFacet(TeamClient *client, TileData *tileData, RadarCol *radarColors, QObject *parent = nullptr);
    ~TeamFacet() override;

    Facet *facet() const { return m_facet.get(); }
    QString errorString() const { return m_error; }
    // Sends the steps this history applies to the facet.
    void attach(UndoMgr *undo);

signals:
    // The facet's contents changed from the server's side.
    void changed();
    // A step was refused or taken back; text says why.
    void message(const QString &text);

private:
    bool makeBlankFiles(int mapIndex);
    void onBlockRead(int number, int set);
    void fetchWanted();
    void onBlocksChanged(const QList<int> &numbers);
    void onStepApplied(const UndoMgr::Step &entries, bool undone);
    // Puts the client's contents of the step's blocks back in the facet, or
    // for a block the client does not hold, applies the inverse step.
    void takeBack(const EditStep &step);
    // Drops a refused step from the history, so undo never replays it.
    void forget(quint32 seq);

    TeamClient *m_client;
    TileData *m_tileData;
    QTemporaryDir m_blankFolder;
    std::unique_ptr<Facet> m_facet;
    QString m_error;
    QSet<int> m_wanted;
    QList<int> m_toFetch;
    struct Sent {
        UndoMgr::Step step;
        bool undone = false;
    };
    UndoMgr *m_undo = nullptr;
    // The history's steps the server has not answered yet, by client number.
    QHash<quint32, Sent> m_sent;
};
