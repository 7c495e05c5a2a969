/*
 * Runs the program's verify command on a small world written fresh for each test, where maps 0 and
 * 2 are built alike and map 0 carries the damage the Damage bits ask for. findsEachProblemOnce
 * checks the summary on the last line, the number of problem lines before it and that each names a
 * .mul file. unreadableWorldFails removes one file and expects the run to fail naming it.
 */
#include "batchrun.h"
#include "gamedatafiles.h"
#include "mapfilewriter.h"
#include "patchwriter.h"
#include "staticswriter.h"

#include <QTemporaryDir>
#include <QtTest>

// verify run as a program without a display, on a clean small world and on
// copies damaged in one way each.
class TestVerify : public QObject
{
    Q_OBJECT

private:
    static constexpr int BlocksWide = 4;
    static constexpr int BlocksHigh = 512;

    // Bit flags that combine with |; All is the four damages together.
    enum Damage { None = 0, IndexOutside = 1, StaticOutside = 2, MissingArt = 4, PatchOutside = 8, All = 15 };

    static BatchRun run(const QStringList &arguments)
    {
        return BatchRun::run(QStringLiteral(TESSARON_PROGRAM), arguments);
    }

    // Maps 0 and 2 of the game's ids only, with the damage asked for in map 0.
    static bool writeWorld(const QString &dir, int damage)
    {
        GameDataFiles files(dir);
        if (!files.write())
            return false;
        // Both maps get flat land of LandId at height 0, 30 statics and a patch of block 3 with
        // its own bytes, so an undamaged world has nothing to report.
        for (int mapIndex : {0, 2}) {
            MapFileWriter map(BlocksWide, BlocksHigh);
            StaticsWriter statics(BlocksWide, BlocksHigh);
            for (int x = 0; x < BlocksWide * 8; ++x) {
                for (int y = 0; y < BlocksHigh * 8; ++y)
                    map.setCell(x, y, GameDataFiles::LandId, 0);
            }
            // i % 32 and i * 7 keep all 30 statics inside the 32 by 4096 cells; the largest y is
            // 29 * 7 = 203.
            for (int i = 0; i < 30; ++i)
                statics.addStatic(i % 32, i * 7, GameDataFiles::StaticId, 5);
            PatchWriter patches;
            patches.addMapBlock(3, map.block(3));
            if (mapIndex == 0) {
                if (damage & IndexOutside)
                    statics.setEntry(40, 1 << 20, 7);
                if (damage & StaticOutside)
                    statics.addRecord(41, StaticsWriter::record(GameDataFiles::StaticId, 9, 2, 0));
                if (damage & MissingArt)
                    statics.addStatic(17, 300, GameDataFiles::StaticId + 1, 0);
                if (damage & PatchOutside)
                    patches.addMapBlock(BlocksWide * BlocksHigh + 5, map.block(3));
            }
            const QString digit = QString::number(mapIndex);
            if (!map.write(files.path(QStringLiteral("map") + digit + QStringLiteral(".mul")))
                || !statics.write(files.path(QStringLiteral("staidx") + digit + QStringLiteral(".mul")),
                                  files.path(QStringLiteral("statics") + digit + QStringLiteral(".mul")))
                || !patches.write(dir, mapIndex))
                return false;
        }
        return true;
    }

private slots:
    void findsEachProblemOnce_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<QStringList>("facet");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("clean world") << int(None) << QStringList() << 0 << QStringLiteral("no problems found");
        QTest::newRow("index record")
            << int(IndexOutside) << QStringList() << 1 << QStringLiteral("1 index record outside its file");
        QTest::newRow("static outside")
            << int(StaticOutside) << QStringList() << 1 << QStringLiteral("1 static outside its block");
        QTest::newRow("missing art")
            << int(MissingArt) << QStringList() << 1 << QStringLiteral("1 id without art or tile data");
        QTest::newRow("patch outside")
            << int(PatchOutside) << QStringList() << 1 << QStringLiteral("1 patch entry outside the facet");
        QTest::newRow("everything")
            << int(All) << QStringList() << 1
            << QStringLiteral("1 index record outside its file, 1 static outside its block, 1 id without art "
                              "or tile data, 1 patch entry outside the facet");
        QTest::newRow("damage in another facet")
            << int(All) << QStringList{QStringLiteral("--facet"), QStringLiteral("Ilshenar")} << 0
            << QStringLiteral("no problems found");
        // The facet name is given in lower case; the summary need only end with the patch problem.
        QTest::newRow("damaged facet alone")
            << int(All) << QStringList{QStringLiteral("--facet"), QStringLiteral("felucca")} << 1
            << QStringLiteral("1 patch entry outside the facet");
    }

    void findsEachProblemOnce()
    {
        QFETCH(int, damage);
        QFETCH(QStringList, facet);
        QFETCH(int, exitCode);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(writeWorld(dir.path(), damage));
        const BatchRun result = run(QStringList{QStringLiteral("verify"), QStringLiteral("--data"), dir.path()} + facet);
        QVERIFY(!result.crashed);
        QVERIFY2(result.exitCode == exitCode, result.out.constData());
        const QStringList lines = QString::fromLocal8Bit(result.out).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        QVERIFY2(lines.constLast().endsWith(expected), result.out.constData());
        // One line per problem before the summary, each naming its file.
        const int problems = lines.constLast().count(QStringLiteral(", ")) + (exitCode == 0 ? 0 : 1);
        QCOMPARE(lines.size() - 1, problems);
        // Every line but the summary is a problem line.
        for (int i = 0; i + 1 < lines.size(); ++i)
            QVERIFY2(lines.at(i).contains(QStringLiteral(".mul: ")), qPrintable(lines.at(i)));
        QVERIFY(result.err.isEmpty());
    }

    void unreadableWorldFails()
    {
        QTemporaryDir dir;
        QVERIFY(writeWorld(dir.path(), None));
        // With statics2.mul gone, map 2 cannot be read, and stderr must name the missing file.
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("statics2.mul"))));
        const BatchRun result = run({QStringLiteral("verify"), QStringLiteral("--data"), dir.path()});
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(QString::fromLocal8Bit(result.err).contains(QStringLiteral("statics2.mul")), result.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestVerify)
#include "tst_verify.moc"
