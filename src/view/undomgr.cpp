/*
 * Records edits as lists of "I:" and "D:" text entries while applying them to the facet, between
 * beginStep and commitStep. A committed step goes on the undo stack, and into the journal when one
 * is set, and stepApplied reports each step applied, with undone set for an undo. Undo replays a
 * step placing its deleted tiles, redo replays it placing its inserted ones, and the static
 * entries of the other type are removed.
 */
#include "view/undomgr.h"

#include "data/tile.h"
#include "facet/facet.h"
#include "view/placement.h"

#include <cstdio>

UndoMgr::UndoMgr(const TileData *tileData, Facet *facet, int patchSet, QObject *parent)
    : QObject(parent)
    , m_tileData(tileData)
    , m_facet(facet)
    , m_patchSet(patchSet)
{
}

bool UndoMgr::onFacet(const Tile &t) const
{
    // A block is 8 cells across; without a facet, every tile is refused.
    return m_facet && t.x >= 0 && t.y >= 0 && t.x < m_facet->blockWidth() * 8
           && t.y < m_facet->blockHeight() * 8;
}

void UndoMgr::beginStep()
{
    m_current.clear();
}

bool UndoMgr::recordInsert(const Tile &t)
{
    if (!onFacet(t))
        return false;
    Tile placed = t;
    // The altitude is clamped by Placement::limit, and sortZ follows only when it is clamped, so
    // the recorded text holds the altitude actually placed.
    if (placed.z != Placement::limit(placed.z)) {
        placed.z = Placement::limit(placed.z);
        placed.sortZ = placed.z;
    }
    if (!m_facet->placeTile(placed.x, placed.y, placed, m_patchSet))
        return false;
    // Only a placement that succeeded is recorded.
    m_current.append(QStringLiteral("I:") + placed.toText());
    return true;
}

bool UndoMgr::recordDelete(const Tile &t)
{
    if (!onFacet(t))
        return false;
    // A removal that did not happen is not recorded: undoing it would put a
    // second copy of the tile on the facet.
    if (!m_facet->removeTile(t.x, t.y, t, m_patchSet)) {
        const QByteArray line = (QStringLiteral("ERROR, unable to delete ") + t.toText()).toUtf8() + '\n';
        std::fputs(line.constData(), stdout);
        return false;
    }
    m_current.append(QStringLiteral("D:") + t.toText());
    return true;
}

void UndoMgr::commitStep()
{
    // An empty step is not pushed and emits nothing.
    if (m_current.isEmpty())
        return;
    m_undoStack.append(m_current);
    if (m_journal)
        m_journal->appendStep(m_current);
    // A copy is taken because m_current is cleared before the signals are emitted.
    const Step committed = m_current;
    m_current.clear();
    emit sigUndo(true);
    emit stepApplied(committed, false);
}

void UndoMgr::replay(const Step &step, QChar place)
{
    for (const QString &entry : step) {
        // An entry without a colon is skipped.
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const Tile t(m_tileData, entry.mid(colon + 1));
        if (!onFacet(t))
            continue;
        if (entry.at(0) == place)
            m_facet->placeTile(t.x, t.y, t, m_patchSet);
        else if (t.kind == TileKind::Static)
            m_facet->removeTile(t.x, t.y, t, m_patchSet);
        // Terrain of the other type is skipped: placing the tile recorded for
        // the same cell replaces it.
    }
}

void UndoMgr::undo()
{
    if (m_undoStack.isEmpty())
        return;
    const Step step = m_undoStack.takeLast();
    replay(step, QLatin1Char('D'));
    m_redoStack.append(step);
    if (m_journal)
        m_journal->appendUndo();
    emit sigRedo(true);
    emit sigUndo(!m_undoStack.isEmpty());
    emit stepApplied(step, true);
}

void UndoMgr::redo()
{
    if (m_redoStack.isEmpty())
        return;
    const Step step = m_redoStack.takeLast();
    replay(step, QLatin1Char('I'));
    m_undoStack.append(step);
    if (m_journal)
        m_journal->appendRedo();
    emit sigUndo(true);
    emit sigRedo(!m_redoStack.isEmpty());
    emit stepApplied(step, false);
}

void UndoMgr::clearHistory()
{
    m_undoStack.clear();
    m_redoStack.clear();
    emit sigUndo(false);
    emit sigRedo(false);
}

void UndoMgr::forget(const Step &step, bool undone)
{
    QList<Step> &stack = undone ? m_redoStack : m_undoStack;
    // The whole step is compared, and the newest equal copy on the stack is the one removed.
    const qsizetype at = stack.lastIndexOf(step);
    if (at < 0)
        return;
    stack.removeAt(at);
    emit sigUndo(!m_undoStack.isEmpty());
    emit sigRedo(!m_redoStack.isEmpty());
}

void UndoMgr::replayJournal(const QList<RecoveryJournal::Record> &records)
{
    for (const RecoveryJournal::Record &record : records) {
        switch (record.action) {
        case RecoveryJournal::Action::Step:
            // A recorded step holds only what happened, so it replays as a
            // redo does.
            replay(record.entries, QLatin1Char('I'));
            // Replayed steps are appended to the journal again when one is set, so the journal
            // keeps holding them.
            m_undoStack.append(record.entries);
            if (m_journal)
                m_journal->appendStep(record.entries);
            emit sigUndo(true);
            break;
        case RecoveryJournal::Action::Undo:
            undo();
            break;
        case RecoveryJournal::Action::Redo:
            redo();
            break;
        }
    }
}
