/*
 * Looks up file names inside one folder. The exact path is checked first with a single file test.
 * Otherwise the directory listing is scanned in order and the first name that matches in any case
 * is returned.
 */
#include "datafolder.h"

#include <QDir>
#include <QFileInfo>

DataFolder::DataFolder(const QString &dir)
    : m_dir(dir)
{
}

QString DataFolder::find(const QString &fileName) const
{
    if (m_dir.isEmpty() || fileName.isEmpty())
        return QString();
    const QDir dir(m_dir);
    if (QFileInfo(dir.filePath(fileName)).isFile())
        return dir.filePath(fileName);
    // Hidden and system files are listed too, so they can still be matched.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (name.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return QString();
}

QString DataFolder::pathFor(const QString &fileName) const
{
    const QString found = find(fileName);
    return found.isEmpty() ? QDir(m_dir).filePath(fileName) : found;
}
