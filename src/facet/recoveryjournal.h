#pragma once

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>

// The crash-recovery record of one patch set of one facet. Every undo step the
// editor commits, undoes or redoes is appended to a file in the user's data
// location and flushed to disk at once, so edits that were not saved survive
// when the editor is killed. A lock file beside the journal (its name +
// ".lock") is held while the editor runs: a journal whose lock is stale or
// missing belongs to an editor that no longer runs.
//
// The file is a signature followed by records, each the payload's length and
// CRC-32 (uint32, little-endian) and the payload. The first record names the
// facet set (map folder, map index, patch set); the others are steps with
// their undo entries, undos and redos, each with its time. A record cut short
// or damaged ends the journal: it and everything after it are ignored.
class RecoveryJournal
{
public:
    enum class Action : char { Step = 'S', Undo = 'U', Redo = 'R' };

    struct Record {
        Action action = Action::Step;
        QDateTime time;
        // A step's entries: "D:" or "I:" + a tile's text form.
        QStringList entries;
    };

    struct Contents {
        // False when the signature or the facet record is missing or damaged.
        bool valid = false;
        QString mapDir;
        int mapIndex = -1;
        int patchSet = -1;
        QDateTime created;
        QList<Record> records;
    };

    // A payload larger than this is taken for damage, so a length read from
    // a file never makes the reader allocate more.
    static constexpr quint32 MaxRecordBytes = 256u << 20;

    RecoveryJournal(const QString &folder, const QString &mapDir, int mapIndex, int patchSet);
    // Removes the journal: an editor that ends normally leaves nothing to
    // recover.
    ~RecoveryJournal();
    RecoveryJournal(const RecoveryJournal &) = delete;
    RecoveryJournal &operator=(const RecoveryJournal &) = delete;

    // Each append is on disk when it returns true. The first one creates the
    // journal and takes its lock. When a write fails the user is told once
    // and the journal records nothing more until it is cleared, so no record
    // ever follows a torn one.
    bool appendStep(const QStringList &entries);
    bool appendUndo();
    bool appendRedo();
    // Forgets every record (the set was saved or its edits discarded) and
    // releases the lock; the next append starts a new journal.
    void clear();

    // The journal file; empty while nothing is recorded.
    QString fileName() const { return m_file.isOpen() ? m_file.fileName() : QString(); }
    bool isBroken() const { return m_broken; }
    QString errorString() const { return m_error; }

    // Where the editor keeps its journals: "recovery" in the user's data
    // location.
    static QString defaultFolder();
    static QString suffix() { return QStringLiteral(".journal"); }
    static QString lockFileOf(const QString &journal) { return journal + QStringLiteral(".lock"); }
    // Reads a journal, keeping every record before the first damaged one.
    static Contents read(const QString &path);

private:
    bool start();
    bool append(const QByteArray &payload);
    bool fail(const QString &reason);

    QString m_folder;
    QString m_mapDir;
    int m_mapIndex;
    int m_patchSet;
    QFile m_file;
    std::unique_ptr<QLockFile> m_lock;
    bool m_broken = false;
    QString m_error;
};
