#pragma once

#include "facet/recoveryjournal.h"

#include <QDateTime>
#include <QLockFile>
#include <QString>

#include <memory>
#include <vector>

// A recovery journal left by an editor that no longer runs, claimed by this
// editor: its lock is held while this object lives, so no other editor offers
// the same edits at the same time. The journal of a running editor is never
// claimed.
class AbandonedJournal
{
public:
    // Claims every journal in folder whose editor is gone, the oldest edits
    // first.
    static std::vector<std::unique_ptr<AbandonedJournal>> claimAll(const QString &folder);

    AbandonedJournal(const AbandonedJournal &) = delete;
    AbandonedJournal &operator=(const AbandonedJournal &) = delete;

    QString path() const { return m_path; }
    const RecoveryJournal::Contents &contents() const { return m_contents; }
    // The time of the last recorded edit (or of the journal's start when it
    // records none).
    QDateTime lastEdit() const;
    // Removes the journal; its lock goes with this object.
    void discard();

private:
    AbandonedJournal(const QString &path, std::unique_ptr<QLockFile> lock);

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    RecoveryJournal::Contents m_contents;
};
