/*
 * Tests the folder that SpillFolder creates under a parent folder, the lock file kept for it, and
 * the static sweep that deletes folders left behind by editors that have ended. A SpillFolder
 * creates its folder and lock when constructed and removes both when it goes out of scope. The
 * first case checks this by keeping the path after the inner block ends. The sweep is tested
 * against look-alike folders built with makeFolderWithFile and given stale locks by
 * writeStaleLock.
 */
#include "facet/spillfolder.h"
#include "stalelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

namespace {
bool makeFolderWithFile(const QString &folder)
{
    // The && chain opens the file only after mkpath has made the folder, and it treats a short
    // write as failure. mkpath also succeeds on a folder that already exists, such as a live
    // SpillFolder's.
    QFile file(folder + QStringLiteral("/17.sta0"));
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) && file.write("edit") == 4;
}
}

class TestSpillFolder : public QObject
{
    Q_OBJECT

private slots:
    void namedAndLockedWhileAlive()
    {
        QTemporaryDir parent;
        QString path;
        {
            SpillFolder folder(3, parent.path());
            QVERIFY(folder.isValid());
            // The path is copied out so the checks after the block, which run once the destructor
            // has finished, still know where the folder was.
            path = folder.path();
            QVERIFY(QRegularExpression(QStringLiteral("^tessaron-spill3-[A-Za-z0-9]{6}$"))
                        .match(QFileInfo(path).fileName())
                        .hasMatch());
            QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(parent.path()).absoluteFilePath());
            // The lock is a file of its own beside the folder rather than inside it, as the empty
            // listing on the next check confirms.
            QVERIFY(QFileInfo(SpillFolder::lockFileOf(path)).isFile());
            // The folder holds spill files only.
            QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        }
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(SpillFolder::lockFileOf(path)));
    }

    void defaultsToTheTemporaryFolder()
    {
        SpillFolder folder(0);
        QVERIFY(folder.isValid());
        // With no parent given, the folder is created directly inside QDir::tempPath().
        QCOMPARE(QFileInfo(folder.path()).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    }

    // Only the folders of editors that have ended go; a running editor's
    // folder, and anything the editor cannot be sure it made, stay.
    void removesOnlyAbandonedFolders()
    {
        QTemporaryDir parent;
        const QString root = parent.path();
        SpillFolder live(0, root);
        QVERIFY(makeFolderWithFile(live.path()));

        const QString abandoned = root + QStringLiteral("/tessaron-spill2-aB3dE9");
        QVERIFY(makeFolderWithFile(abandoned));
        QVERIFY(writeStaleLock(SpillFolder::lockFileOf(abandoned)));

        const QString unlocked = root + QStringLiteral("/tessaron-spill4-unlckd");
        QVERIFY(makeFolderWithFile(unlocked));

        const QString otherName = root + QStringLiteral("/tessaron-spill4-toolongname");
        QVERIFY(makeFolderWithFile(otherName));
        QVERIFY(writeStaleLock(SpillFolder::lockFileOf(otherName)));

        const QString target = root + QStringLiteral("/precious");
        QVERIFY(makeFolderWithFile(target));
        const QString link = root + QStringLiteral("/tessaron-spill1-linked");
        QVERIFY(QFile::link(target, link));
        QVERIFY(writeStaleLock(SpillFolder::lockFileOf(link)));

        // Only one of the five look-alikes is removed. unlocked has no lock, otherName's suffix is
        // not six characters, the link is not a real folder, and live's lock is not stale.
        QCOMPARE(SpillFolder::removeAbandoned(root), 1);
        QVERIFY(!QFileInfo::exists(abandoned));
        QVERIFY(!QFileInfo::exists(SpillFolder::lockFileOf(abandoned)));
        for (const QString &kept : {live.path(), unlocked, otherName, target})
            QVERIFY2(QFileInfo::exists(kept + QStringLiteral("/17.sta0")), qPrintable(kept));
        // The sweep leaves the link itself in place, and the file in its target survives as well.
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(live.isValid());
        QVERIFY(QFileInfo(SpillFolder::lockFileOf(live.path())).isFile());

        // A second sweep finds nothing to remove, which shows the return value counts only folders
        // actually deleted.
        QCOMPARE(SpillFolder::removeAbandoned(root), 0);
    }
};

QTEST_GUILESS_MAIN(TestSpillFolder)
#include "tst_spillfolder.moc"
