/*
 * Checks DataFolder's case-insensitive lookup of a file name inside one directory. One temporary
 * folder is filled once in initTestCase and shared by every row. find() gives the on-disk path of
 * a file whose name matches ignoring case, and prefers an exact match. It gives an empty string
 * for absent names, for directories and for an empty name. pathFor() gives the found path or else
 * the folder joined with the asked name, also when the folder does not exist.
 */
#include "data/datafolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestDataFolder : public QObject
{
    Q_OBJECT

private:
    // Shared by all test functions and removed with the test object at the end of the run.
    QTemporaryDir m_dir;

    // Creates an empty file with the given name in the shared folder.
    void touch(const QString &name)
    {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // map2.mul and Map2.mul differ only in case, which lets the rows check that an exact match
        // is preferred.
        for (const char *name : {"Art.mul", "artLegacyMUL.uop", "MAP0.MUL", "map2.mul", "Map2.mul",
                                 "StaIdx0.Mul"})
            touch(QString::fromLatin1(name));
        // A directory with a data-file name, which find() must not return.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("statics0.mul")));
    }

    void find_data()
    {
        QTest::addColumn<QString>("asked");
        // The on-disk name that find() should return, or "" for no match.
        QTest::addColumn<QString>("found");
        QTest::newRow("other case") << "art.mul" << "Art.mul";
        QTest::newRow("uop name in lower case") << "artlegacymul.uop" << "artLegacyMUL.uop";
        QTest::newRow("all upper on disk") << "map0.mul" << "MAP0.MUL";
        // Both spellings exist on disk, so each exact request has to give its own file.
        QTest::newRow("exact match wins") << "Map2.mul" << "Map2.mul";
        QTest::newRow("exact match wins lower") << "map2.mul" << "map2.mul";
        QTest::newRow("mixed on both sides") << "STAIDX0.mul" << "StaIdx0.Mul";
        QTest::newRow("absent") << "map5.mul" << "";
        QTest::newRow("a folder is no file") << "Statics0.mul" << "";
        QTest::newRow("empty name") << "" << "";
    }

    void find()
    {
        QFETCH(QString, asked);
        QFETCH(QString, found);
        const DataFolder folder(m_dir.path());
        QCOMPARE(folder.dir(), m_dir.path());
        // A hit is compared as the full path built by QTemporaryDir::filePath, a miss as a null
        // QString.
        QCOMPARE(folder.find(asked), found.isEmpty() ? QString() : m_dir.filePath(found));
        // pathFor falls back to the folder plus the name as asked. For example, "map5.mul" gives
        // the folder plus "/map5.mul". An empty name is skipped.
        if (!asked.isEmpty())
            QCOMPARE(folder.pathFor(asked), m_dir.filePath(found.isEmpty() ? asked : found));
    }

    void missingFolder()
    {
        // The folder itself does not exist, so every lookup misses. pathFor still just joins the
        // two parts.
        const DataFolder folder(m_dir.filePath(QStringLiteral("absent")));
        QCOMPARE(folder.find(QStringLiteral("art.mul")), QString());
        QCOMPARE(folder.pathFor(QStringLiteral("art.mul")), m_dir.filePath(QStringLiteral("absent/art.mul")));
        // An empty folder path finds nothing.
        QCOMPARE(DataFolder(QString()).find(QStringLiteral("art.mul")), QString());
    }
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
