#include "facet/abandonedjournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

AbandonedJournal::AbandonedJournal(const QString &path, std::unique_ptr<QLockFile> lock)
    : m_path(path)
    , m_lock(std::move(lock))
    , m_contents(RecoveryJournal::read(path))
{
}

std::vector<std::unique_ptr<AbandonedJournal>> AbandonedJournal::claimAll(const QString &folder)
{
    std::vector<std::unique_ptr<AbandonedJournal>> claimed;
    const QFileInfoList entries
        = QDir(folder).entryInfoList({u'*' + RecoveryJournal::suffix()}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            continue;
        // A stale lock (its process is gone) is taken over; a lock is never
        // stale by age alone, however long its editor has been running.
        auto lock = std::make_unique<QLockFile>(RecoveryJournal::lockFileOf(entry.filePath()));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue;
        // The journal may have been emptied by its editor between the listing
        // and the lock.
        if (!QFileInfo::exists(entry.filePath()))
            continue;
        claimed.push_back(std::unique_ptr<AbandonedJournal>(new AbandonedJournal(entry.filePath(), std::move(lock))));
    }
    std::stable_sort(claimed.begin(), claimed.end(),
                     [](const auto &a, const auto &b) { return a->lastEdit() < b->lastEdit(); });
    return claimed;
}

QDateTime AbandonedJournal::lastEdit() const
{
    return m_contents.records.isEmpty() ? m_contents.created : m_contents.records.constLast().time;
}

void AbandonedJournal::discard()
{
    QFile::remove(m_path);
}
