#pragma once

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
// leaves the redo stack as it is; saving empties both stacks.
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
    bool canUndo() const { return !m_undoStack.isEmpty(); }
    bool canRedo() const { return !m_redoStack.isEmpty(); }

    const QList<Step> &undoStack() const { return m_undoStack; }
    const QList<Step> &redoStack() const { return m_redoStack; }
    const Step &currentStep() const { return m_current; }

signals:
    void sigUndo(bool available);
    void sigRedo(bool available);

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
};
