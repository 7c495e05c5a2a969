#include "facet/savetransaction.h"
#include "filesizelimit.h"
#include "permissionsenforced.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    void replacesAllFiles()
    {
        QTemporaryDir dir;
        const QString index = dir.filePath(QStringLiteral("staidx0.mul"));
        const QString data = dir.filePath(QStringLiteral("statics0.mul"));
        QVERIFY(writeFile(index, "old index"));
        QVERIFY(QFile::setPermissions(index, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QFile::Permissions permissions = QFile::permissions(index);
        QVERIFY(writeFile(data, "old data"));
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
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    void plantedWorkLinkIsNotFollowed()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("map0.mul"));
        const QString victim = dir.filePath(QStringLiteral("victim"));
        QVERIFY(writeFile(target, "old"));
        QVERIFY(writeFile(victim, "keep me"));
        QVERIFY(QFile::link(victim, target + QStringLiteral(".qxg")));
        {
            SaveTransaction transaction;
            QFile *out = transaction.create(target);
            QVERIFY(out);
            QVERIFY(transaction.write(out, QByteArray("new")));
            QVERIFY(transaction.commit());
        }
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
            transaction.write(b, QByteArray(100000, 'x'));
            QVERIFY(!transaction.commit());
            QCOMPARE(transaction.failedFile(), second);
            QVERIFY(!transaction.errorString().isEmpty());
        }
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
            QFile *c = transaction.create(created);
            QFile *b = transaction.create(second);
            QVERIFY(a && b && c);
            QVERIFY(transaction.write(a, QByteArray("new a")));
            QVERIFY(transaction.write(b, QByteArray("new b")));
            QVERIFY(transaction.write(c, QByteArray("new c")));
            PermissionsEnforced enforced;
            QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner));
            const bool committed = transaction.commit();
            QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QVERIFY(!committed);
            QCOMPARE(transaction.failedFile(), second);
        }
        QCOMPARE(contents(first), QByteArray("old a"));
        QCOMPARE(contents(second), QByteArray("old b"));
        QVERIFY(!QFileInfo::exists(created));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.mul")});
        QCOMPARE(QDir(dir.filePath(QStringLiteral("locked"))).entryList(QDir::Files), QStringList{QStringLiteral("b.mul")});
    }
};

QTEST_GUILESS_MAIN(TestSaveTransaction)
#include "tst_savetransaction.moc"
