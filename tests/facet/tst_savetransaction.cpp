/*
 * Tests SaveTransaction, which writes each target through a work file named by adding .qxg and, on
 * commit, puts the work files in place of their targets. Each case builds files in a temporary
 * folder, drives create, write, copy and commit, then checks which files exist and what they hold.
 * Failed writes and failed swaps must leave the old files and no work files. A work file left by a
 * crash is removed while one under another editor's lock is left alone, and a symlink at the work
 * path is never written through. SIGXFSZ handling is checked too, since a write past the file size
 * limit must fail like a full disk instead of ending the process.
 */
#include "facet/savetransaction.h"
#include "filesizelimit.h"
#include "permissionsenforced.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// Empty when the file cannot be opened, so a missing file compares unequal to any expected
// content.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

class TestSaveTransaction : public QObject
{
    Q_OBJECT

public:
    // QTest's main macro calls this before the application object exists, so settings are isolated
    // before anything reads them.
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    // Every case starts as the editor does: a write past the file size
    // limit would end the process unless the save code ignores the signal.
    void init() { std::signal(SIGXFSZ, SIG_DFL); }

    void fileSizeLimitFailsLikeFullDisk()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("map0.mul"));
        QVERIFY(writeFile(target, "old"));
        {
            SaveTransaction transaction;
            QFile *out = transaction.create(target);
            QVERIFY(out);
            FileSizeLimit limit(64);
            // The size failure may surface at the write or only at commit, so either failing is
            // accepted; both report the target and the text of EFBIG.
            QVERIFY(!transaction.write(out, QByteArray(100000, 'x')) || !transaction.commit());
            QCOMPARE(transaction.failedFile(), target);
            QCOMPARE(transaction.errorString(), QString::fromLocal8Bit(std::strerror(EFBIG)));
        }
        // The old target is untouched and neither a work file nor a lock file is left.
        QCOMPARE(contents(target), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("map0.mul")});

        // A handler the program installed itself stays in place.
        struct sigaction own = {};
        own.sa_handler = [](int) {};
        QCOMPARE(::sigaction(SIGXFSZ, &own, nullptr), 0);
        // Must leave a non-default handler alone; the handler read back is compared with the one
        // installed.
        SaveTransaction::ignoreFileSizeSignal();
        struct sigaction now = {};
        QCOMPARE(::sigaction(SIGXFSZ, nullptr, &now), 0);
        QVERIFY(now.sa_handler == own.sa_handler);
    }

    // A work file is stale when no running editor holds its lock: one left by
    // a crash is removed, the one of a save running elsewhere is never touched.
    void staleWork_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("link");
        QTest::newRow("left by a crash") << false << false;
        QTest::newRow("left by a crash, a link") << false << true;
        QTest::newRow("of a running save") << true << false;
    }

    void staleWork()
    {
        QFETCH(bool, running);
        QFETCH(bool, link);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("statics0.mul"));
        const QString work = target + QStringLiteral(".qxg");
        const QString victim = dir.filePath(QStringLiteral("victim"));
        QVERIFY(writeFile(target, "old"));
        QVERIFY(writeFile(victim, "keep me"));
        // The work path is either a symlink to victim or a regular half-written file.
        QVERIFY(link ? QFile::link(victim, work) : writeFile(work, "half written"));
        QLockFile other(work + QStringLiteral(".lock"));
        // Only in the running row is the work file's lock taken, as another editor's save would
        // hold it.
        QVERIFY(!running || other.tryLock(0));

        // absent.mul has no work file and must simply be passed over.
        SaveTransaction::removeStaleWork({target, dir.filePath(QStringLiteral("absent.mul"))});
        // isSymLink is checked as well because exists follows the link and would miss one whose
        // target is gone.
        QCOMPARE(QFileInfo::exists(work) || QFileInfo(work).isSymLink(), running);
        QCOMPARE(contents(victim), QByteArray("keep me"));
        {
            SaveTransaction transaction;
            QFile *out = transaction.create(target);
            // With the lock held, create refuses the target and leaves the other save's work file
            // as it was.
            QCOMPARE(out == nullptr, running);
            if (running) {
                QCOMPARE(transaction.errorString(), QStringLiteral("another editor is saving it"));
                QCOMPARE(contents(work), QByteArray("half written"));
            } else {
                QVERIFY(transaction.write(out, QByteArray("new")));
                QVERIFY(transaction.commit());
            }
        }
        QCOMPARE(contents(target), running ? QByteArray("old") : QByteArray("new"));
        // Unlocking deletes the lock file, so the listing shows only what the transaction left;
        // entries sort by name, putting the work file between the target and victim.
        other.unlock();
        QStringList left{QStringLiteral("statics0.mul"), QStringLiteral("victim")};
        if (running)
            left.insert(1, QStringLiteral("statics0.mul.qxg"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System), left);
    }

    void replacesAllFiles()
    {
        QTemporaryDir dir;
        const QString index = dir.filePath(QStringLiteral("staidx0.mul"));
        const QString data = dir.filePath(QStringLiteral("statics0.mul"));
        QVERIFY(writeFile(index, "old index"));
        // A non-default permission set on the old index must carry over to the file that replaces
        // it.
        QVERIFY(QFile::setPermissions(index, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QFile::Permissions permissions = QFile::permissions(index);
        QVERIFY(writeFile(data, "old data"));
        // The source is the old data file, read while that same file is being replaced.
        QFile source(data);
        QVERIFY(source.open(QIODevice::ReadOnly));
        {
            SaveTransaction transaction;
            QFile *indexOut = transaction.create(index);
            QFile *dataOut = transaction.create(data);
            QVERIFY(indexOut && dataOut);
            QVERIFY(QFileInfo::exists(index + QStringLiteral(".qxg")));
            QVERIFY(transaction.write(indexOut, QByteArray("new index")));
            QVERIFY(transaction.write(dataOut, QByteArray("[")));
            // Past the end of the source, the copy is filled with zeros.
            QVERIFY(transaction.copy(dataOut, source, 4, 6));
            QVERIFY(transaction.write(dataOut, QByteArray("]")));
            QVERIFY(transaction.commit());
        }
        QCOMPARE(contents(index), QByteArray("new index"));
        QCOMPARE(contents(data), QByteArray("[data\0\0]", 8));
        QCOMPARE(QFile::permissions(index), permissions);
        // Only the two targets remain: no work file and no lock file stays.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    void plantedWorkLinkIsNotFollowed()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("map0.mul"));
        const QString victim = dir.filePath(QStringLiteral("victim"));
        QVERIFY(writeFile(target, "old"));
        QVERIFY(writeFile(victim, "keep me"));
        // A symlink already sits at the work path, pointing at victim.
        QVERIFY(QFile::link(victim, target + QStringLiteral(".qxg")));
        {
            SaveTransaction transaction;
            QFile *out = transaction.create(target);
            QVERIFY(out);
            QVERIFY(transaction.write(out, QByteArray("new")));
            QVERIFY(transaction.commit());
        }
        // The link was neither followed nor put in place: victim keeps its bytes and the target is
        // a regular file.
        QCOMPARE(contents(victim), QByteArray("keep me"));
        QCOMPARE(contents(target), QByteArray("new"));
        QVERIFY(!QFileInfo(target).isSymLink());
    }

    void failedWriteKeepsOldFiles()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("a.mul"));
        const QString second = dir.filePath(QStringLiteral("b.mul"));
        QVERIFY(writeFile(first, "old a"));
        QVERIFY(writeFile(second, "old b"));
        {
            SaveTransaction transaction;
            QFile *a = transaction.create(first);
            QFile *b = transaction.create(second);
            QVERIFY(a && b);
            QVERIFY(transaction.write(a, QByteArray("new a")));
            FileSizeLimit limit(64);
            // The result is not checked, since the failure may only show at commit.
            transaction.write(b, QByteArray(100000, 'x'));
            QVERIFY(!transaction.commit());
            QCOMPARE(transaction.failedFile(), second);
            QVERIFY(!transaction.errorString().isEmpty());
        }
        // Although a was written without error, neither target changes.
        QCOMPARE(contents(first), QByteArray("old a"));
        QCOMPARE(contents(second), QByteArray("old b"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    // The first file is swapped in, the second cannot be: the first swap is
    // undone, so an index never ends up paired with data it does not describe.
    void failedSwapIsUndone()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
        const QString first = dir.filePath(QStringLiteral("a.mul"));
        const QString second = dir.filePath(QStringLiteral("locked/b.mul"));
        const QString created = dir.filePath(QStringLiteral("c.mul"));
        QVERIFY(writeFile(first, "old a"));
        QVERIFY(writeFile(second, "old b"));
        {
            SaveTransaction transaction;
            QFile *a = transaction.create(first);
            // c has no old file, so undoing its swap means removing it; b lies in the folder that
            // will refuse the rename.
            QFile *c = transaction.create(created);
            QFile *b = transaction.create(second);
            QVERIFY(a && b && c);
            QVERIFY(transaction.write(a, QByteArray("new a")));
            QVERIFY(transaction.write(b, QByteArray("new b")));
            QVERIFY(transaction.write(c, QByteArray("new c")));
            PermissionsEnforced enforced;
            // Read and execute only: the folder's entries can be read, but nothing can be renamed
            // into it.
            QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner));
            const bool committed = transaction.commit();
            // Write access is restored before any check, since a failing QVERIFY returns at once
            // and the folder must be writable again for cleanup.
            QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QVERIFY(!committed);
            QCOMPARE(transaction.failedFile(), second);
        }
        QCOMPARE(contents(first), QByteArray("old a"));
        QCOMPARE(contents(second), QByteArray("old b"));
        QVERIFY(!QFileInfo::exists(created));
        // Only a.mul stays at the top, with c removed and no work file left, and the locked folder
        // holds only b.mul.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.mul")});
        QCOMPARE(QDir(dir.filePath(QStringLiteral("locked"))).entryList(QDir::Files), QStringList{QStringLiteral("b.mul")});
    }
};

QTEST_GUILESS_MAIN(TestSaveTransaction)
#include "tst_savetransaction.moc"
