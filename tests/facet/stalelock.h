#pragma once

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

// Writes at path the lock file a process of this program would leave when it
// was killed while holding the lock: the lock file of a live lock, with the
// process id of a process that has ended.
inline bool writeStaleLock(const QString &path)
{
    QProcess ended;
    ended.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    if (!ended.waitForStarted())
        return false;
    const QByteArray deadPid = QByteArray::number(ended.processId());
    ended.kill();
    ended.waitForFinished();

    QTemporaryDir scratch;
    QLockFile live(scratch.filePath(QStringLiteral("live.lock")));
    if (!live.tryLock(0))
        return false;
    QFile liveFile(live.fileName());
    if (!liveFile.open(QIODevice::ReadOnly))
        return false;
    QByteArray contents = liveFile.readAll();
    contents.replace(0, contents.indexOf('\n'), deadPid);
    QFile stale(path);
    return stale.open(QIODevice::WriteOnly | QIODevice::Truncate) && stale.write(contents) == contents.size();
}
