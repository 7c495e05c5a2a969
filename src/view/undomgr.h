#pragma once

#include "facet/recoveryjournal.h"

#include <QList>
#include <QObject>
#include <QStringList>

class Facet;
class Tile;
class TileData;

// The history of one map view, and the only path by which the view changes
// its facet. Every removal and placement is applied to the facet and recorded
// as text ("D:" or "I:" + the tile's text form); the entries one command made
// form one step. Undo and redo replay a step through the facet. A new command
// leaves the redo stack as it is; saving empties both stacks. With a recovery
// journal attached, every committed step, undo and redo is also written to
// it, and a journal read back replays into the history as it was.
class UndoMgr : public QObject
{
    Q_OBJECT

public:
    using Step = QStringList;

    UndoMgr(const TileData *tileData, Facet *facet, int patchSet, QObject *parent = nullptr);

    void beginStep();
    // Places t (its altitude limited to what the files can store) and
    // records it. Returns false, recording nothing, when the cell is off the
    // facet or the facet refuses the edit.
    bool recordInsert(const Tile &t);
    // Removes t and records it. Returns false, recording nothing, when the
    // cell is off the facet or the facet does not hold t.
    bool recordDelete(const Tile &t);
    void commitStep();

    void undo();
    void redo();
    void clearHistory();
    // Drops a step that took effect elsewhere but was refused there (a team
    // server), so undo and redo never replay it: the last equal step of the
    // undo stack, or of the redo stack when it was an undo that was refused.
    void forget(const Step &step, bool undone);
    bool canUndo() const { return !m_undoStack.isEmpty(); }
    bool canRedo() const { return !m_redoStack.isEmpty(); }

    // The journal every step, undo and redo is appended to; nullptr for
    // none. The journal must stay alive while this manager records.
    void setJournal(RecoveryJournal *journal) { m_journal = journal; }
    // Applies a journal's records in order: a step is applied and pushed as
    // an undoable step, an undo and a redo act as the user's did.
    void replayJournal(const QList<RecoveryJournal::Record> &records);

    const QList<Step> &undoStack() const { return m_undoStack; }
    const QList<Step> &redoStack() const { return m_redoStack; }
    const Step &currentStep() const { return m_current; }

signals:
    void sigUndo(bool available);
    void sigRedo(bool available);
    // The facet changed by a step: one just committed or redone (undone
    // false), or one undone, whose entries then apply in reverse.
    void stepApplied(const UndoMgr::Step &step, bool undone);

private:
    bool onFacet(const Tile &t) const;
    // Replays a step forward: entries of type apply are placed, statics of
    // the other type are removed.
    void replay(const Step &step, QChar place);

    const TileData *m_tileData;
    Facet *m_facet;
    int m_patchSet;
    QList<Step> m_undoStack;
    QList<Step> m_redoStack;
    Step m_current;
    RecoveryJournal *m_journal = nullptr;
};
