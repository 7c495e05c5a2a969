/*
 * Builds small synthetic game data folders with the test writer classes, runs the program's
 * convert command on them as a child process, and checks the results through the program's own
 * readers. writeWorld produces a world in either the classic or the package layout. mapReads and
 * artReads flatten everything a reader returns into one byte array. The round trip converts source
 * into middle and middle into back, then demands identical reads, identical verify summaries and
 * the expected file names in each folder. The remaining tests require bad arguments to exit 2
 * without touching the data folder, and a failing write to exit 1 without leaving an output folder
 * behind.
 */
#include "artwriter.h"
#include "batchrun.h"
#include "data/art.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "gamedatafiles.h"
#include "mapfilewriter.h"
#include "mappackagewriter.h"
#include "patchwriter.h"
#include "staticswriter.h"

#include <QTemporaryDir>
#include <QtTest>

#include <tuple>

// convert run as a program without a display: a world taken to the other
// layout and back reads the same, and wrong targets are refused.
class TestConvert : public QObject
{
    Q_OBJECT

private:
    // 512 blocks of 8 cells give 4096 rows, and writeWorld fills every third of them in each of
    // the 80 columns.
    static constexpr int BlocksWide = 10;
    static constexpr int BlocksHigh = 512;
    // The number of land tiles and of statics ArtWriter gets, at ids spaced 3 and 5 apart, which
    // leaves gaps between them.
    static constexpr int ArtStatics = 40;

    static BatchRun run(const QStringList &arguments)
    {
        return BatchRun::run(QStringLiteral(TESSARON_PROGRAM), arguments);
    }

    static QStringList convertArguments(const QString &dir, const QString &layout, const QString &outDir)
    {
        return {QStringLiteral("convert"), QStringLiteral("--data"), dir, QStringLiteral("--to"), layout, outDir};
    }

    // Builds a classic file path from a kind and a digit, for example dir/staidx2.mul for "staidx"
    // and 2.
    static QString mul(const QString &dir, const char *kind, int digit)
    {
        return dir + QLatin1Char('/') + QLatin1String(kind) + QString::number(digit) + QStringLiteral(".mul");
    }

    // Maps 0 to 2 (each over more than one package entry) with statics and
    // patches (map 0's second set and map 1 share their files), and art with land tiles and statics, in either layout.
    static bool writeWorld(const QString &dir, bool packages)
    {
        // A false from any writer makes the whole world fail, so the caller's QVERIFY stops the
        // test.
        if (!GameDataFiles(dir).write())
            return false;
        for (int mapIndex : {0, 1, 2}) {
            MapFileWriter map(BlocksWide, BlocksHigh);
            StaticsWriter statics(BlocksWide, BlocksHigh);
            for (int x = 0; x < BlocksWide * 8; ++x) {
                for (int y = 0; y < BlocksHigh * 8; y += 3) {
                    // Tile id and height depend on x, y and the map index, so each map reads
                    // differently. For example, cell (2,3) of map 1 gets id (10+3+1)%60 = 14 and
                    // height (2-3)%30 = -1, because C++ keeps the sign of the remainder.
                    map.setCell(x, y, quint16((x * 5 + y + mapIndex) % 60), qint8((x - y) % 30));
                    // Cells where x+y is a multiple of 11 get a static, whose two further values
                    // are x%20 and y%7.
                    if ((x + y) % 11 == 0)
                        statics.addStatic(x, y, GameDataFiles::StaticId, qint8(x % 20), quint16(y % 7));
                }
            }
            map.setHeader(4097, 1234);
            // Block 12 is patched with a copy of block 40 and statics block 13 with one record, so
            // a conversion must carry the patch files along, not only the maps.
            PatchWriter patches;
            patches.addMapBlock(12, map.block(40));
            patches.addStatics(13, StaticsWriter::record(GameDataFiles::StaticId, 1, 1, 3));
            // In package mode the map goes into mapNLegacyMUL.uop instead of mapN.mul; statics and
            // patches are written as classic files in both modes.
            const bool mapOk =
                packages ? MapPackageWriter::write(map, mapIndex, dir + QStringLiteral("/map%1LegacyMUL.uop").arg(mapIndex))
                         : map.write(mul(dir, "map", mapIndex));
            if (!mapOk || !statics.write(mul(dir, "staidx", mapIndex), mul(dir, "statics", mapIndex))
                || !patches.write(dir, mapIndex))
                return false;
        }
        ArtWriter art;
        for (int id = 0; id < ArtStatics; ++id) {
            // Each land tile is a 44×44 pixel block of one value. Each static is (1 + id%4) pixels
            // wide and 2 high, so id 6 gives static 30 as 3×2 with 6 pixels.
            art.setLand(id * 3, QVector<quint16>(44 * 44, quint16(0x8000 | id * 100)));
            art.setStatic(id * 5, 1 + id % 4, 2, QVector<quint16>(2 * (1 + id % 4), quint16(0x8000 | id)));
        }
        if (packages) {
            // Any art.mul or artidx.mul already in the folder is removed, so in the package layout
            // only the .uop holds the art.
            QFile::remove(dir + QStringLiteral("/artidx.mul"));
            QFile::remove(dir + QStringLiteral("/art.mul"));
            return art.writePackage(dir + QStringLiteral("/artLegacyMUL.uop"));
        }
        return art.write(dir + QStringLiteral("/artidx.mul"), dir + QStringLiteral("/art.mul"));
    }

    // Every block of a map as it reads, with set 0's patches.
    static QByteArray mapReads(const QString &dir, int mapIndex)
    {
        // Null tile data and colours are passed, since only raw block bytes are compared here.
        Facet facet(dir, mapIndex, nullptr, nullptr);
        // An unreadable or wrongly sized map gives an empty array, which the caller's isEmpty and
        // equality checks catch.
        if (!facet.isValid() || facet.blockWidth() != BlocksWide || facet.blockHeight() != BlocksHigh)
            return {};
        QByteArray all;
        for (int bx = 0; bx < BlocksWide; ++bx) {
            for (int by = 0; by < BlocksHigh; ++by) {
                const MapBlock *cells = facet.block(bx * 8, by * 8, 0);
                // Map bytes and statics bytes are appended block by block, column after column, so
                // a change in either, or a change in order, shows in the comparison.
                all += cells->mapBytes() + cells->staticsBytes();
            }
        }
        return all;
    }

    // Every land tile and static image as the art reader returns it.
    static QByteArray artReads(const QString &dataDir, const QString &artDir, bool package)
    {
        Art art;
        const QString artMul = artDir + (package ? QStringLiteral("/artLegacyMUL.uop") : QStringLiteral("/art.mul"));
        // The art index and art data come from artDir, but the texture files always come from
        // dataDir, so converted folders are read against the source's textures.
        if (!art.load(artDir + QStringLiteral("/artidx.mul"), artMul, dataDir + QStringLiteral("/texidx.mul"),
                      dataDir + QStringLiteral("/texmaps.mul")))
            return {};
        QByteArray all;
        for (int id = 0; id < Art::StaticBase; ++id) {
            const QByteArray *land = art.readLand(id);
            // A missing land tile or static adds a single "-", so gaps count in the comparison. A
            // present static also adds width*1000+height, for example "3002" for a 3×2 image.
            all += land ? *land : QByteArray("-");
            int width = 0;
            int height = 0;
            const QByteArray *image = art.readStatic(id, width, height);
            all += image ? *image + QByteArray::number(width * 1000 + height) : QByteArray("-");
        }
        return all;
    }

    static QStringList fileNames(const QString &dir)
    {
        // Sorting makes two listings compare equal regardless of directory order; hidden and
        // system files are included so that stray files also count.
        QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.sort();
        return names;
    }

private slots:
    void roundTripReadsTheSame_data()
    {
        QTest::addColumn<bool>("packages");
        // Each row starts in one layout, converts to the other and then back again.
        QTest::newRow("mul to uop to mul") << false;
        QTest::newRow("uop to mul to uop") << true;
    }

    void roundTripReadsTheSame()
    {
        QFETCH(bool, packages);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source"));
        const QString middle = dir.filePath(QStringLiteral("middle"));
        const QString back = dir.filePath(QStringLiteral("back"));
        QVERIFY(QDir().mkpath(source));
        QVERIFY(writeWorld(source, packages));
        // These reads of the source are the reference that every converted folder must match.
        const QByteArray map0 = mapReads(source, 0);
        const QByteArray map1 = mapReads(source, 1);
        const QByteArray map2 = mapReads(source, 2);
        const QByteArray art = artReads(source, source, packages);
        QVERIFY(!map0.isEmpty());
        // Map 0 and map 2 must differ, or equal reads after conversion could hide two maps swapped
        // between indices.
        QVERIFY(map0 != map2);
        // Each missing image reads as one byte: some are there.
        QVERIFY(art.size() > 2 * Art::StaticBase);

        // The summary of the problems verify finds (ids without art here).
        const QByteArray verified =
            run({QStringLiteral("verify"), QStringLiteral("--data"), source}).out.trimmed().split('\n').constLast();
        // Only the last stdout line of verify is kept, and it must contain "blocks read".
        QVERIFY2(verified.contains("blocks read"), verified.constData());
        const QString there = packages ? QStringLiteral("mul") : QStringLiteral("uop");
        const QString home = packages ? QStringLiteral("uop") : QStringLiteral("mul");
        // The first pass converts source into middle in the other layout, and the second converts
        // middle into back in the starting layout. Each output folder's verify summary must equal
        // the source's.
        for (const auto &[from, to, layout] : {std::tuple{source, middle, there}, std::tuple{middle, back, home}}) {
            const BatchRun result = run(convertArguments(from, layout, to));
            QVERIFY(!result.crashed);
            QVERIFY2(result.exitCode == 0, result.err.constData());
            QVERIFY2(result.err.isEmpty(), result.err.constData());
            // A whole data set: the world checks alike from the new folder.
            const BatchRun check = run({QStringLiteral("verify"), QStringLiteral("--data"), to});
            QVERIFY2(check.err.isEmpty(), check.err.constData());
            QCOMPARE(check.out.trimmed().split('\n').constLast(), verified);
        }
        const QStringList expected{QStringLiteral("map0LegacyMUL.uop"), QStringLiteral("map1LegacyMUL.uop"),
                                   QStringLiteral("map2LegacyMUL.uop"),
                                   QStringLiteral("artLegacyMUL.uop")};
        // After the two passes the package-layout folder is back when the run started from
        // packages, otherwise middle; the classic folder is the other one.
        const QString packageFolder = packages ? back : middle;
        const QString classicFolder = packages ? middle : back;
        for (const QString &name : expected)
            QVERIFY2(fileNames(packageFolder).contains(name), qPrintable(name));
        // The package folder must not keep classic map or art files, while the classic folder must
        // hold them together with the statics and patch files.
        for (const char *name : {"map0.mul", "map2.mul", "art.mul", "artidx.mul"})
            QVERIFY(!fileNames(packageFolder).contains(QLatin1String(name)));
        for (const char *name : {"map0.mul", "map1.mul", "map2.mul", "art.mul", "artidx.mul", "staidx2.mul", "stadifi1.mul"})
            QVERIFY2(fileNames(classicFolder).contains(QLatin1String(name)), name);

        for (const QString &folder : {middle, back}) {
            QCOMPARE(mapReads(folder, 0), map0);
            QCOMPARE(mapReads(folder, 1), map1);
            QCOMPARE(mapReads(folder, 2), map2);
            // Textures are still taken from source, because artReads reads them from its first
            // argument.
            QCOMPARE(artReads(source, folder, folder == packageFolder), art);
        }
        // Byte equality is demanded only when the run starts from classic files; a package start
        // is checked through its reads alone.
        if (!packages) {
            // Classic files come back byte for byte.
            for (const char *name : {"map0.mul", "map1.mul", "map2.mul", "statics0.mul", "mapdif1.mul"}) {
                QFile before(source + QLatin1Char('/') + QLatin1String(name));
                QFile after(back + QLatin1Char('/') + QLatin1String(name));
                QVERIFY(before.open(QIODevice::ReadOnly) && after.open(QIODevice::ReadOnly));
                QVERIFY2(before.readAll() == after.readAll(), name);
            }
        }
    }

    void refusesWrongArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        // DATA is replaced by the real data path before the run. The second row then reaches the
        // same folder as "<path>/data/../data/." and must still be recognised.
        QTest::newRow("into the data folder") << QStringList{QStringLiteral("--to"), QStringLiteral("uop"),
                                                             QStringLiteral("DATA")}
                                              << QStringLiteral("is the data folder");
        QTest::newRow("into the data folder by another name")
            << QStringList{QStringLiteral("--to"), QStringLiteral("mul"), QStringLiteral("DATA/../data/.")}
            << QStringLiteral("is the data folder");
        QTest::newRow("unknown layout") << QStringList{QStringLiteral("--to"), QStringLiteral("zip"),
                                                       QStringLiteral("out")}
                                        << QStringLiteral("zip");
        // The lone word is the only argument, and the message must name --to.
        QTest::newRow("no layout") << QStringList{QStringLiteral("out")} << QStringLiteral("--to");
        QTest::newRow("no output folder") << QStringList{QStringLiteral("--to"), QStringLiteral("uop")}
                                          << QStringLiteral("output folder");
        QTest::newRow("two output folders") << QStringList{QStringLiteral("--to"), QStringLiteral("uop"),
                                                           QStringLiteral("out"), QStringLiteral("more")}
                                            << QStringLiteral("output folder");
    }

    void refusesWrongArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data));
        QVERIFY(writeWorld(data, false));
        const QStringList before = fileNames(data);
        const QString current = QDir::currentPath();
        // qScopeGuard restores the working folder however the function returns, including an early
        // return from a failing QVERIFY.
        const auto restore = qScopeGuard([&current] { QDir::setCurrent(current); });
        QVERIFY(QDir::setCurrent(dir.path()));
        arguments.replaceInStrings(QStringLiteral("DATA"), data);
        const BatchRun result = run(QStringList{QStringLiteral("convert"), QStringLiteral("--data"), data} + arguments);
        QVERIFY(!result.crashed);
        QCOMPARE(result.exitCode, 2);
        const QString err = QString::fromLocal8Bit(result.err);
        QVERIFY2(err.contains(reason), result.err.constData());
        QVERIFY2(err.contains(QStringLiteral("Usage:")), result.err.constData());
        // Neither the data folder's listing nor the temporary folder may change, so relative
        // outputs such as out or more must not have been created.
        QCOMPARE(fileNames(data), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("data")});
    }

    // Under a file size limit, as on a full disk, the conversion fails naming
    // the file and the reason, and leaves no output folder behind.
    void fullDiskWritesNothing()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(data));
        QVERIFY(writeWorld(data, false));
        // /bin/sh applies ulimit -f and then execs the program, with $0 set to its path and $@ to
        // the convert arguments, so the exit code is the program's. Going over the limit raises
        // SIGXFSZ, which ends a process by default. Exit code 1 therefore also requires the
        // program to survive that signal and see the write fail with EFBIG ("File too large").
        const BatchRun result = BatchRun::run(
            QStringLiteral("/bin/sh"),
            QStringList{QStringLiteral("-c"), QStringLiteral("ulimit -f 1000 && exec \"$0\" \"$@\""),
                        QStringLiteral(TESSARON_PROGRAM)}
                + convertArguments(data, QStringLiteral("uop"), out));
        QVERIFY(!result.crashed);
        QCOMPARE(result.exitCode, 1);
        const QString err = QString::fromLocal8Bit(result.err);
        QVERIFY2(err.contains(QStringLiteral("map0LegacyMUL.uop")), result.err.constData());
        QVERIFY2(err.contains(QStringLiteral("File too large")), result.err.constData());
        // Not even a partial out folder may remain after the failure.
        QVERIFY(!QFileInfo::exists(out));
    }
};

QTEST_GUILESS_MAIN(TestConvert)
#include "tst_convert.moc"
