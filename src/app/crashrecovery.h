#pragma once

#include "app/facetwindows.h"

#include <QObject>
#include <QString>

#include <memory>

class Facet;
class RecoveryJournal;

// Crash recovery for the main window: one recovery journal per facet window
// (a facet and one of its patch sets), attached to the window's history while
// the window exists and emptied when the set is saved or its edits are
// discarded. At start it removes the spill folders of editors that no longer
// run and offers, journal by journal, the edits such editors did not save.
class CrashRecovery : public QObject
{
    Q_OBJECT

public:
    // facets: the facets by slot as FacetWindows keeps them, all read from
    // mapDir.
    CrashRecovery(FacetWindows *windows, Facet *const facets[FacetWindows::FacetCount], const QString &mapDir,
                  QObject *parent = nullptr);
    ~CrashRecovery() override;

    RecoveryJournal *journal(int index) const;

public slots:
    // Asks whether to recover each journal of a killed editor that belongs to
    // these facets; Yes opens the facet window and replays the edits into
    // its history, No removes the journal. Journals of other map folders are
    // left for an editor that opens them.
    void offer();

private:
    int indexOf(int mapIndex, int patchSet) const;
    // The facet a window index shows, and the patch set it edits.
    Facet *facetOf(int index, int *patchSet) const;

    FacetWindows *m_windows;
    Facet *m_facets[FacetWindows::FacetCount];
    QString m_mapDir;
    std::unique_ptr<RecoveryJournal> m_journals[FacetWindows::Count];
};
