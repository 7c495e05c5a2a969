#pragma once

#include <QLockFile>
#include <QString>
#include <QTemporaryDir>

// A facet's private folder for the blocks it spills, created with a
// recognisable name in a parent folder (the temporary folder by default),
// with a lock file beside it (the folder's name + ".lock") held for as long
// as its editor runs. The lock tells the folder of a running editor from one
// left behind by an editor that was killed, so the next start can remove the
// leftovers and never a live folder.
class SpillFolder
{
public:
    explicit SpillFolder(int mapIndex, const QString &parent = QString());
    // Removes the folder while its lock is still held.
    ~SpillFolder();
    SpillFolder(const SpillFolder &) = delete;
    SpillFolder &operator=(const SpillFolder &) = delete;

    bool isValid() const { return m_dir.isValid() && m_locked; }
    QString path() const { return m_dir.path(); }
    QString errorString() const;

    // Removes every spill folder in parent whose editor no longer runs, with
    // its lock file, and returns how many went. A folder without its lock
    // file, a link, or a folder of another user is left alone.
    static int removeAbandoned(const QString &parent = QString());

    static QString lockFileOf(const QString &folder) { return folder + QStringLiteral(".lock"); }

private:
    QTemporaryDir m_dir;
    QLockFile m_lock;
    bool m_locked = false;
};
