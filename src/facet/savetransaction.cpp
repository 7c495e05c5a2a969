#include "facet/savetransaction.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString workName(const QString &target)
{
    return target + QStringLiteral(".qxg");
}

// Held by the editor that writes the work file. A lock is never taken as
// stale by its age (a save of a large map may take long), only when the
// editor holding it is gone.
std::unique_ptr<QLockFile> workLock(const QString &target)
{
    auto lock = std::make_unique<QLockFile>(workName(target) + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    return lock;
}

// Removes a file or a link, never what a link points to.
bool removeWorkFile(const QString &name)
{
    const QFileInfo old(name);
    return !(old.exists() || old.isSymLink()) || QFile::remove(name);
}

// Makes the renames of a folder durable.
void syncFolder(const QString &file)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

SaveTransaction::~SaveTransaction()
{
    for (Entry &entry : m_entries) {
        entry.work->close();
        if (!entry.keepWork)
            QFile::remove(entry.work->fileName());
    }
}

bool SaveTransaction::fail(const QString &file, const QString &reason)
{
    if (m_failedFile.isEmpty()) {
        m_failedFile = file;
        m_error = reason;
    }
    return false;
}

QFile *SaveTransaction::create(const QString &target)
{
    ignoreFileSizeSignal();
    const QString name = workName(target);
    std::unique_ptr<QLockFile> lock = workLock(target);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            fail(target, QStringLiteral("another editor is saving it"));
        else
            fail(target, QStringLiteral("cannot create the lock file %1: %2")
                             .arg(lock->fileName(), lock->error() == QLockFile::PermissionError
                                                        ? systemError(EACCES)
                                                        : QStringLiteral("unknown error")));
        return nullptr;
    }
    // Removing an existing name first and then creating exclusively never
    // writes through a link that someone left under the work name.
    if (!removeWorkFile(name)) {
        fail(target, QStringLiteral("cannot remove the old work file %1").arg(name));
        return nullptr;
    }
    // Writes go straight to the descriptor (see write), so nothing is buffered here.
    auto work = std::make_unique<QFile>(name);
    if (!work->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        fail(target, work->errorString());
        return nullptr;
    }
    if (QFile::exists(target))
        work->setPermissions(QFile::permissions(target));
    QFile *file = work.get();
    m_entries.push_back({target, std::move(lock), std::move(work)});
    return file;
}

void SaveTransaction::removeStaleWork(const QStringList &targets)
{
    for (const QString &target : targets) {
        if (!QFileInfo(workName(target)).isSymLink() && !QFileInfo::exists(workName(target)))
            continue;
        std::unique_ptr<QLockFile> lock = workLock(target);
        if (lock->tryLock(0))
            removeWorkFile(workName(target));
    }
}

void SaveTransaction::ignoreFileSizeSignal()
{
    struct sigaction current = {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        std::signal(SIGXFSZ, SIG_IGN);
}

SaveTransaction::Entry *SaveTransaction::entryOf(QFile *work)
{
    for (Entry &entry : m_entries) {
        if (entry.work.get() == work)
            return &entry;
    }
    return nullptr;
}

bool SaveTransaction::failWrite(QFile *work, const QString &reason)
{
    if (const Entry *entry = entryOf(work))
        return fail(entry->target, reason);
    return fail(work->fileName(), reason);
}

// Hands every few megabytes written to the kernel's writeback at once, so the
// disk works while the rest of the file is still being built and the flush
// before the swap has little left to wait for.
void SaveTransaction::startWriteback(QFile *work)
{
    constexpr qint64 WritebackChunk = 8 * 1024 * 1024;
    Entry *entry = entryOf(work);
    if (!entry)
        return;
    const qint64 end = ::lseek(work->handle(), 0, SEEK_CUR);
    if (end - entry->writebackStart < WritebackChunk)
        return;
    ::sync_file_range(work->handle(), entry->writebackStart, end - entry->writebackStart,
                      SYNC_FILE_RANGE_WRITE);
    entry->writebackStart = end;
}

// Writes through the descriptor until every byte is out: a write cut short by
// a full disk or the file size limit is retried, so the failure is reported
// with its reason (QFile reports a short write without one).
bool SaveTransaction::write(QFile *work, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(work->handle(), data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return failWrite(work, systemError(written < 0 ? errno : EIO));
        data += written;
        size -= written;
    }
    startWriteback(work);
    return true;
}

bool SaveTransaction::copy(QFile *work, QFile &source, qint64 offset, qint64 length)
{
    const qint64 available = std::clamp<qint64>(source.size() - offset, 0, length);
    loff_t from = offset;
    qint64 left = available;
    while (left > 0) {
        const ssize_t copied = ::copy_file_range(source.handle(), &from, work->handle(), nullptr, size_t(left), 0);
        if (copied > 0) {
            left -= copied;
            continue;
        }
        if (copied < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return failWrite(work, systemError(errno));
        // No kernel copy between these files (or the source ended early):
        // the rest goes through memory.
        break;
    }
    if (left > 0) {
        QByteArray bytes;
        if (source.seek(from))
            bytes = source.read(left);
        if (bytes.size() < left && source.error() != QFileDevice::NoError)
            return fail(source.fileName(), source.errorString());
        bytes.append(left - bytes.size(), '\0');
        if (!write(work, bytes))
            return false;
    }
    if (available < length)
        return write(work, QByteArray(length - available, '\0'));
    startWriteback(work);
    return true;
}

bool SaveTransaction::write(QFile *work, const QByteArray &bytes)
{
    return write(work, bytes.constData(), bytes.size());
}

bool SaveTransaction::writeAt(QFile *work, qint64 offset, const QByteArray &bytes)
{
    const qint64 end = work->pos();
    if (!work->seek(offset) || work->write(bytes) != bytes.size() || !work->seek(end))
        return failWrite(work, work->errorString());
    return true;
}

bool SaveTransaction::commit()
{
    if (!m_failedFile.isEmpty())
        return false;
    // Every file's last bytes go to the disk at once, so the flushes below
    // wait for writes that overlap instead of one file after another.
    for (const Entry &entry : m_entries)
        ::sync_file_range(entry.work->handle(), entry.writebackStart, 0, SYNC_FILE_RANGE_WRITE);
    for (Entry &entry : m_entries) {
        if (::fsync(entry.work->handle()) != 0)
            return fail(entry.target, systemError(errno));
        entry.work->close();
    }

    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry &entry = m_entries[i];
        const QByteArray work = QFile::encodeName(entry.work->fileName());
        const QByteArray target = QFile::encodeName(entry.target);
        if (QFileInfo::exists(entry.target)) {
            // The exchange puts the new file in place in one step and keeps the
            // old one under the work name, so the swap can be undone.
            if (::renameat2(AT_FDCWD, work.constData(), AT_FDCWD, target.constData(),
                            RENAME_EXCHANGE)
                == 0) {
                entry.exchanged = true;
                continue;
            }
            if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
                fail(entry.target, systemError(errno));
                rollBack(i);
                return false;
            }
        } else {
            entry.created = true;
        }
        // The file system cannot exchange names (or there is no old file):
        // rename(2) still replaces the old name atomically.
        if (::rename(work.constData(), target.constData()) != 0) {
            fail(entry.target, systemError(errno));
            rollBack(i);
            return false;
        }
    }
    if (!m_entries.empty())
        syncFolder(m_entries.front().target);
    return true;
}

// Undoes the first count swaps, newest first, after a failure was recorded.
// A swap that cannot be undone is named in the failure; an old file that
// could not be put back stays under its work name.
void SaveTransaction::rollBack(size_t count)
{
    while (count-- > 0) {
        Entry &entry = m_entries[count];
        const QByteArray work = QFile::encodeName(entry.work->fileName());
        const QByteArray target = QFile::encodeName(entry.target);
        if (entry.exchanged) {
            if (::renameat2(AT_FDCWD, work.constData(), AT_FDCWD, target.constData(),
                            RENAME_EXCHANGE)
                != 0) {
                entry.keepWork = true;
                m_error += QStringLiteral("; %1 could not be restored, its previous version is kept as %2")
                               .arg(entry.target, entry.work->fileName());
            }
        } else if (entry.created) {
            // A file that did not exist before goes back to its work name.
            ::rename(target.constData(), work.constData());
        } else {
            m_error += QStringLiteral("; %1 was already replaced and could not be restored")
                           .arg(entry.target);
        }
    }
}
