#include "facet/spillfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace {
const QLatin1String namePrefix("tessaron-spill");

QString parentOrTemp(const QString &parent)
{
    return parent.isEmpty() ? QDir::tempPath() : parent;
}

// A lock is judged by its process only: an editor that runs for days keeps
// its folder however old the lock file is.
void neverStaleByAge(QLockFile &lock)
{
    lock.setStaleLockTime(0);
}
}

SpillFolder::SpillFolder(int mapIndex, const QString &parent)
    : m_dir(parentOrTemp(parent) + u'/' + namePrefix + QString::number(mapIndex) + QStringLiteral("-XXXXXX"))
    , m_lock(lockFileOf(m_dir.path()))
{
    neverStaleByAge(m_lock);
    m_locked = m_dir.isValid() && m_lock.tryLock(0);
}

SpillFolder::~SpillFolder()
{
    m_dir.remove();
}

QString SpillFolder::errorString() const
{
    if (!m_dir.isValid())
        return m_dir.errorString();
    return m_locked ? QString() : QStringLiteral("unable to lock %1").arg(m_lock.fileName());
}

int SpillFolder::removeAbandoned(const QString &parent)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(namePrefix + QStringLiteral("[0-9]+-[A-Za-z0-9]{6}")));
    int removed = 0;
    const QFileInfoList entries = QDir(parentOrTemp(parent)).entryInfoList(
        {namePrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (!pattern.match(entry.fileName()).hasMatch() || entry.isSymLink() || entry.ownerId() != ::getuid())
            continue;
        const QString folder = entry.filePath();
        const QFileInfo lockInfo(lockFileOf(folder));
        // A folder whose lock is not there yet may belong to an editor that is
        // starting right now.
        if (!lockInfo.isFile() || lockInfo.isSymLink())
            continue;
        QLockFile lock(lockInfo.filePath());
        neverStaleByAge(lock);
        if (!lock.tryLock(0))
            continue;
        if (QDir(folder).removeRecursively())
            ++removed;
    }
    return removed;
}
