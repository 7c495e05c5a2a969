/*
 * Keeps one RecoveryJournal per facet window index, each created up front in the default journal
 * folder for the facet and patch set that index resolves to, and tagged with the cleaned absolute
 * map folder. A facet's unmodified signal empties the journal of the matching index. Each window
 * that FacetWindows creates has its journal attached to its undo manager. offer() works in the
 * other direction: it claims abandoned journals and, after asking, replays those for this map
 * folder into a newly opened or activated window.
 */
#include "app/crashrecovery.h"

#include "data/messages.h"
#include "facet/abandonedjournal.h"
#include "facet/facet.h"
#include "facet/recoveryjournal.h"
#include "facet/spillfolder.h"
#include "view/glscroll.h"
#include "view/glwidget.h"
#include "view/undomgr.h"

#include <QDir>
#include <QLocale>

CrashRecovery::CrashRecovery(FacetWindows *windows, Facet *const facets[FacetWindows::FacetCount],
                             const QString &mapDir,
                             QObject *parent)
    : QObject(parent)
    , m_windows(windows)
    , m_mapDir(QDir::cleanPath(QDir(mapDir).absolutePath()))
{
    for (int i = 0; i < FacetWindows::FacetCount; ++i)
        m_facets[i] = facets[i];
    const QString folder = RecoveryJournal::defaultFolder();
    // The loop runs over window indexes, not facet slots: Felucca and Trammel can share map 0 with
    // patch sets 0 and 1, and each needs its own journal. Every index must resolve to a non-null
    // facet here, since mapIndex() is called on it.
    for (int index = 0; index < FacetWindows::Count; ++index) {
        int patchSet = 0;
        Facet *facet = facetOf(index, &patchSet);
        m_journals[index] = std::make_unique<RecoveryJournal>(folder, m_mapDir, facet->mapIndex(), patchSet);
    }
    for (Facet *facet : m_facets) {
        // Trammel's own map is absent where Trammel is map 0's second patch set.
        if (!facet)
            continue;
        // The signal carries the patch set, and the journal is found by map index and set
        // together. Saving Trammel as map 0's set 1 therefore clears index 1's journal and leaves
        // Felucca's alone.
        connect(facet, &Facet::unmodified, this, [this, facet](int set) {
            const int index = indexOf(facet->mapIndex(), set);
            if (index >= 0)
                m_journals[index]->clear();
        });
    }
    // The journal is attached when the window is created, so its edits are recorded from the
    // start. The journal is owned here, so it outlives the window.
    connect(m_windows, &FacetWindows::created, this, [this](int index, GLScroll *window) {
        window->view()->undoManager()->setJournal(journal(index));
    });
}

CrashRecovery::~CrashRecovery() = default;

RecoveryJournal *CrashRecovery::journal(int index) const
{
    // Returns nullptr for an index outside 0 to Count-1.
    return index >= 0 && index < FacetWindows::Count ? m_journals[index].get() : nullptr;
}

Facet *CrashRecovery::facetOf(int index, int *patchSet) const
{
    // Slot choice is left to FacetWindows, so Trammel resolves here just as it does for the
    // windows.
    return m_facets[FacetWindows::facetSlot(index, m_facets, patchSet)];
}

int CrashRecovery::indexOf(int mapIndex, int patchSet) const
{
    // The first index whose facet and set both match wins; -1 means the journal belongs to no
    // facet loaded here.
    for (int index = 0; index < FacetWindows::Count; ++index) {
        int set = 0;
        if (facetOf(index, &set)->mapIndex() == mapIndex && set == patchSet)
            return index;
    }
    return -1;
}

void CrashRecovery::offer()
{
    // Leftover spill folders are removed before the journals are claimed.
    SpillFolder::removeAbandoned();
    const auto abandoned = AbandonedJournal::claimAll(RecoveryJournal::defaultFolder());
    for (const auto &journal : abandoned) {
        const RecoveryJournal::Contents &contents = journal->contents();
        // A journal cut before its facet record holds no edits.
        if (!contents.valid) {
            journal->discard();
            continue;
        }
        const int index = indexOf(contents.mapIndex, contents.patchSet);
        // A journal for an unknown facet, another map folder or an invalid facet is skipped
        // without discard, so it stays on disk.
        if (index < 0 || QDir::cleanPath(contents.mapDir) != m_mapDir
            || !facetOf(index, nullptr)->isValid())
            continue;
        // A journal with no records is discarded without asking.
        if (!contents.records.isEmpty()) {
            const QString when = QLocale().toString(journal->lastEdit(), QLocale::ShortFormat);
            const int answer = Messages::question(
                parent(), QStringLiteral("Crash recovery"),
                QStringLiteral("Recover the unsaved edits of %1 from %2?").arg(FacetWindows::title(index), when),
                Messages::Yes | Messages::No, Messages::Yes);
            if (answer == Messages::Yes) {
                // The journal is discarded after Yes or No alike, so each abandoned journal is
                // offered once. If open() returns nullptr, nothing is replayed.
                if (GLScroll *window = m_windows->open(index)) {
                    window->view()->undoManager()->replayJournal(contents.records);
                    window->view()->update();
                }
            }
        }
        journal->discard();
    }
}
