#pragma once

#include <QFile>
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Replaces a group of files together, so that a save never leaves a partial
// file or a mismatched pair (an index and its data) in place. Every new file
// is written under its work name (the old name + ".qxg"), and `commit` flushes
// each one to disk and then swaps them in one by one with an atomic exchange
// of names; if any step fails, the swaps already made are undone and every
// old file is left as it was. The work names are removed when the
// transaction ends, holding either the unwanted new data or, after success,
// the replaced old data.
class SaveTransaction
{
public:
    SaveTransaction() = default;
    ~SaveTransaction();
    SaveTransaction(const SaveTransaction &) = delete;
    SaveTransaction &operator=(const SaveTransaction &) = delete;

    // Creates the work file for target, or returns nullptr and records the
    // failure. The work name is locked for the transaction's life, so two
    // editors never write the same work file; a leftover work file of an
    // editor that is no longer running is removed first (never followed if
    // it is a link).
    QFile *create(const QString &target);
    // Writes bytes to a work file of this transaction; false (and the failure
    // recorded) when the bytes did not all go out.
    bool write(QFile *work, const QByteArray &bytes);
    bool write(QFile *work, const char *data, qint64 size);
    // Overwrites bytes written before at offset (a table filled in once the
    // data it describes is out); later writes still append at the end.
    bool writeAt(QFile *work, qint64 offset, const QByteArray &bytes);
    // Appends length bytes of source from offset to a work file, inside the
    // kernel where the file system allows; bytes past the source's end are
    // written as zeros.
    bool copy(QFile *work, QFile &source, qint64 offset, qint64 length);
    bool commit();

    // The file and the reason of the first failure.
    QString failedFile() const { return m_failedFile; }
    QString errorString() const { return m_error; }

    // Removes the work files of targets that an editor which is no longer
    // running left behind (a crash in the middle of a save); the work file of
    // a save still running elsewhere is left alone.
    static void removeStaleWork(const QStringList &targets);
    // A write past the process's file size limit then fails with EFBIG and is
    // reported like a full disk, instead of the signal ending the program.
    // A handler the program installed itself is kept.
    static void ignoreFileSizeSignal();

private:
    struct Entry {
        QString target;
        std::unique_ptr<QLockFile> lock;
        std::unique_ptr<QFile> work;
        bool exchanged = false;
        bool created = false;
        bool keepWork = false;
        // Start of the bytes not yet handed to the kernel's writeback.
        qint64 writebackStart = 0;
    };

    bool fail(const QString &file, const QString &reason);
    bool failWrite(QFile *work, const QString &reason);
    Entry *entryOf(QFile *work);
    void startWriteback(QFile *work);
    void rollBack(size_t count);

    std::vector<Entry> m_entries;
    QString m_failedFile;
    QString m_error;
};
