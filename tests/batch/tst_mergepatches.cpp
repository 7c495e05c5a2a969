/*
 * Runs the program's merge-patches command in a child process on game data written into temporary
 * folders, and checks the result through what a Facet reads. writeBase lays down a base map and
 * statics, and writePatches adds patch files with every awkward kind of record. reads flattens
 * every block of a facet into one byte array, and snapshot with othersUnchanged checksums the
 * folder to show which files the command touched. Each test writes the game data files, then base
 * and patches, records reads and a snapshot, runs the command and compares.
 */
#include "batchrun.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "gamedatafiles.h"
#include "data/tiledata.h"
#include "mapfilewriter.h"
#include "mappackagewriter.h"
#include "patchwriter.h"
#include "staticswriter.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

// merge-patches run as a program without a display: every facet reads the
// same before and after, the patch files end empty, and a merge that fails
// changes nothing.
class TestMergePatches : public QObject
{
    Q_OBJECT

private:
    // The facet is 4 by 512 blocks of 8 by 8 cells, so Blocks is 2048 and the cell loops below run
    // over 32 by 4096 cells.
    static constexpr int BlocksWide = 4;
    static constexpr int BlocksHigh = 512;
    static constexpr int Blocks = BlocksWide * BlocksHigh;

    // Only the map file follows the layout: Package writes it as map<N>LegacyMUL.uop through
    // MapPackageWriter, while statics are a .mul pair in both layouts.
    enum Layout { Classic, Package };

    // Starts the program under test with the given arguments and returns its exit code, output,
    // error output and whether it crashed.
    static BatchRun run(const QStringList &arguments)
    {
        return BatchRun::run(QStringLiteral(TESSARON_PROGRAM), arguments);
    }

    // The command line without the program path, e.g. merge-patches --data <dir> --map 0.
    static QStringList mergeArguments(const QString &dir, int mapIndex)
    {
        return {QStringLiteral("merge-patches"), QStringLiteral("--data"), dir, QStringLiteral("--map"),
                QString::number(mapIndex)};
    }

    // Path of a numbered .mul file: mul("/d", "staidx", 1) gives /d/staidx1.mul.
    static QString mul(const QString &dir, const char *kind, int digit)
    {
        return dir + QLatin1Char('/') + QLatin1String(kind) + QString::number(digit) + QStringLiteral(".mul");
    }

    // A base map whose every cell and statics differ with seed.
    static bool writeBase(const QString &dir, int mapIndex, int seed, Layout layout)
    {
        MapFileWriter map(BlocksWide, BlocksHigh);
        StaticsWriter statics(BlocksWide, BlocksHigh);
        for (int x = 0; x < BlocksWide * 8; ++x) {
            for (int y = 0; y < BlocksHigh * 8; ++y) {
                // Land ids run 0..49 and heights -10..9; at x 1, y 2, seed 0 the id is (7 + 6) %
                // 50 = 13 and the height 3 % 20 - 10 = -7.
                map.setCell(x, y, quint16((x * 7 + y * 3 + seed) % 50), qint8((x + y + seed) % 20 - 10));
                // About one cell in nine gets a static, its id cycling through four ids from
                // StaticId, its height y % 30 and its last field set to seed, so bases with
                // different seeds also differ in statics.
                if ((x + 2 * y + seed) % 9 == 0)
                    statics.addStatic(x, y, quint16(GameDataFiles::StaticId + (x + y) % 4), qint8(y % 30),
                                      quint16(seed));
            }
        }
        // Every 97th block, 22 blocks from 0 to 2037, gets the header b * 31 + seed; the others
        // keep what the writer gives them.
        for (int b = 0; b < Blocks; b += 97)
            map.setHeader(b, b * 31 + seed);
        // A record that points outside the data reads as no statics.
        statics.setEntry(700, 1 << 24, 14);
        // The helper fails when either the map or the statics pair cannot be written.
        const bool mapOk = layout == Package
                               ? MapPackageWriter::write(map, mapIndex,
                                                         dir + QStringLiteral("/map%1LegacyMUL.uop").arg(mapIndex))
                               : map.write(mul(dir, "map", mapIndex));
        return mapOk && statics.write(mul(dir, "staidx", mapIndex), mul(dir, "statics", mapIndex));
    }

    // One 8 by 8 block as patch bytes, with tile 100 + seed + x, height seed - y and header seed,
    // so each seed gives a different block.
    static QByteArray block(int seed)
    {
        MapFileWriter map(1, 1);
        for (int x = 0; x < 8; ++x) {
            for (int y = 0; y < 8; ++y)
                map.setCell(x, y, quint16(100 + seed + x), qint8(seed - y));
        }
        map.setHeader(0, seed);
        return map.block(0);
    }

    // Patches of every kind a folder may hold: a block patched twice (the
    // last record counts), numbers outside the facet, a statics patch
    // emptying a block, one whose record points past the data and one whose
    // record is missing from the index.
    static bool writePatches(const QString &dir, int digit, int seed)
    {
        PatchWriter patches;
        patches.addMapBlock(3, block(seed));
        // Blocks - 1 is the last block inside the facet, the edge that an off-by-one would miss.
        patches.addMapBlock(Blocks - 1, block(seed + 1));
        patches.addMapBlock(3, block(seed + 2));
        // Blocks + 40 and -2 lie outside block numbers 0..2047.
        patches.addMapBlock(Blocks + 40, block(seed + 3));
        patches.addMapBlock(-2, block(seed + 4));
        // 600 + seed moves with the seed, so Felucca's and Trammel's sets patch different blocks.
        patches.addMapBlock(600 + seed, block(seed + 5));
        // The static record is reused below so that the two patches of block 5 differ only in
        // their contents.
        const QByteArray record = StaticsWriter::record(GameDataFiles::StaticId, 2, 3, 7, quint16(seed));
        patches.addStatics(5, record + StaticsWriter::record(GameDataFiles::StaticId, 0, 7, -4));
        patches.addStatics(6, {});
        patches.addStatics(5, record + record);
        patches.addStaticsEntry(9, 1 << 20, 7);
        patches.addStatics(Blocks + 1, record);
        patches.addStatics(800 + seed, record);
        if (!patches.write(dir, digit))
            return false;
        // A list entry past the end of the statics index.
        QFile list(mul(dir, "stadifl", digit));
        // One little-endian 32-bit block number, 11, appended with no record to match it; the
        // helper fails if the file cannot be opened or fewer than 4 bytes are written.
        const qint32 extra[] = {qToLittleEndian<qint32>(11)};
        return list.open(QIODevice::Append) && list.write(reinterpret_cast<const char *>(extra), 4) == 4;
    }

    // Every block of a facet as it reads: terrain with headers, and statics
    // in draw order.
    static QByteArray reads(const QString &dir, int mapIndex, int set)
    {
        TileData tileData;
        // An empty result means the world could not be read; tests check their first reading is
        // not empty, so two failed reads cannot pass a comparison.
        if (!tileData.load(dir + QStringLiteral("/tiledata.mul")))
            return {};
        Facet facet(dir, mapIndex, &tileData, nullptr);
        if (!facet.isValid() || facet.blockWidth() != BlocksWide || facet.blockHeight() != BlocksHigh)
            return {};
        QByteArray all;
        for (int bx = 0; bx < BlocksWide; ++bx) {
            for (int by = 0; by < BlocksHigh; ++by) {
                // block takes cell coordinates, so block (bx, by) is asked for at (bx * 8, by *
                // 8); set chooses the patch set applied over the map.
                const MapBlock *cells = facet.block(bx * 8, by * 8, set);
                // The statics count is added as decimal text after each block's terrain and
                // statics bytes, blocks in column-major order.
                all += cells->mapBytes() + cells->staticsBytes() + QByteArray::number(cells->staticsCount());
            }
        }
        return all;
    }

    // The checksum of every file in the folder by its name.
    static QMap<QString, QByteArray> snapshot(const QString &dir)
    {
        QMap<QString, QByteArray> files;
        // Hidden and system files are listed too, so a leftover temporary file shows up; only the
        // top folder is walked.
        QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            QFile file(it.next());
            // One unreadable file makes the whole snapshot empty, which then differs from any real
            // snapshot.
            if (!file.open(QIODevice::ReadOnly))
                return {};
            // Files are keyed by name alone, with the SHA-1 of their contents.
            files.insert(it.fileName(), QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1));
        }
        return files;
    }

    // Whether every file whose name does not contain part is unchanged.
    static bool othersUnchanged(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after,
                                const QString &part)
    {
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // A file missing from after reads as an empty checksum and counts as changed; files
            // that exist only in after are not looked at.
            if (!it.key().contains(part) && after.value(it.key()) != it.value()) {
                qWarning("%s changed", qPrintable(it.key()));
                return false;
            }
        }
        return true;
    }

    static bool patchesEmpty(const QString &dir, int digit)
    {
        // All five patch files must still exist at zero bytes, so a deleted patch file fails as
        // much as a non-empty one.
        for (const char *kind : {"mapdifl", "mapdif", "stadifl", "stadifi", "stadif"}) {
            const QFileInfo info(mul(dir, kind, digit));
            if (!info.exists() || info.size() != 0)
                return false;
        }
        return true;
    }

private slots:
    void mapZeroKeepsFeluccaAndTrammel_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("feluccaPatches");
        QTest::newRow("classic") << int(Classic) << true;
        QTest::newRow("package") << int(Package) << true;
        // Only Trammel's set exists here, so map 0's files must come through untouched.
        QTest::newRow("only Trammel patched") << int(Classic) << false;
    }

    // Felucca's set goes into map 0, Trammel's into map 1 files of its own
    // in the same layout.
    void mapZeroKeepsFeluccaAndTrammel()
    {
        QFETCH(int, layout);
        QFETCH(bool, feluccaPatches);
        QTemporaryDir dir;
        QVERIFY(GameDataFiles(dir.path()).write());
        QVERIFY(writeBase(dir.path(), 0, 0, Layout(layout)));
        if (feluccaPatches)
            QVERIFY(writePatches(dir.path(), 0, 10));
        QVERIFY(writePatches(dir.path(), 1, 20));
        // Map 0 read with set 0 is Felucca and with set 1 is Trammel; they must differ, or the
        // check of map 1 could not tell Trammel's data from Felucca's.
        const QByteArray felucca = reads(dir.path(), 0, 0);
        const QByteArray trammel = reads(dir.path(), 0, 1);
        QVERIFY(!felucca.isEmpty());
        QVERIFY(felucca != trammel);
        const QMap<QString, QByteArray> before = snapshot(dir.path());

        // The merge must succeed, not crash, and write nothing to stderr.
        const BatchRun result = run(mergeArguments(dir.path(), 0));
        QVERIFY(!result.crashed);
        QVERIFY2(result.exitCode == 0, result.err.constData());
        QVERIFY2(result.err.isEmpty(), result.err.constData());

        // Map 1 did not exist before the run and is expected in the same layout as map 0.
        const QString map1 = layout == Package ? dir.filePath(QStringLiteral("map1LegacyMUL.uop"))
                                               : mul(dir.path(), "map", 1);
        QVERIFY(QFileInfo::exists(map1));
        QCOMPARE(reads(dir.path(), 0, 0), felucca);
        // Trammel, once map 0 with set 1, must read the same from the new map 1 with set 0.
        QCOMPARE(reads(dir.path(), 1, 0), trammel);
        QVERIFY(patchesEmpty(dir.path(), 1));
        if (feluccaPatches)
            QVERIFY(patchesEmpty(dir.path(), 0));
        else // Felucca had nothing to merge: its files stay as they were.
            QVERIFY(othersUnchanged(before, snapshot(dir.path()), QStringLiteral("1")));
        // Nothing is left beside the files.
        const QStringList names = snapshot(dir.path()).keys();
        for (const QString &name : names)
            QVERIFY2(!name.endsWith(QStringLiteral(".qxg")), qPrintable(name));

        // With every patch file now empty, a second run succeeds and reports that there are no
        // patches.
        const BatchRun again = run(mergeArguments(dir.path(), 0));
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.out.contains("no patches"), again.out.constData());
    }

    // With map 1 files present, Trammel reads them with patch set 1: map 0
    // merges only Felucca's set, map 1 then takes Trammel's.
    void trammelWithItsOwnMap()
    {
        QTemporaryDir dir;
        QVERIFY(GameDataFiles(dir.path()).write());
        QVERIFY(writeBase(dir.path(), 0, 0, Classic));
        // Map 1 gets its own base with seed 5, different from map 0.
        QVERIFY(writeBase(dir.path(), 1, 5, Classic));
        QVERIFY(writePatches(dir.path(), 0, 10));
        QVERIFY(writePatches(dir.path(), 1, 20));
        const QByteArray felucca = reads(dir.path(), 0, 0);
        const QByteArray trammel = reads(dir.path(), 1, 0);
        QVERIFY(!trammel.isEmpty());
        const QMap<QString, QByteArray> before = snapshot(dir.path());

        const BatchRun first = run(mergeArguments(dir.path(), 0));
        QVERIFY2(first.exitCode == 0, first.err.constData());
        // While Trammel's patches are still unmerged, the output must point to --map 1.
        QVERIFY2(first.out.contains("--map 1"), first.out.constData());
        QVERIFY(patchesEmpty(dir.path(), 0));
        // Map 1 and Trammel's patches are untouched.
        QVERIFY(othersUnchanged(before, snapshot(dir.path()), QStringLiteral("0")));
        QCOMPARE(reads(dir.path(), 0, 0), felucca);
        QCOMPARE(reads(dir.path(), 1, 0), trammel);

        const BatchRun second = run(mergeArguments(dir.path(), 1));
        QVERIFY2(second.exitCode == 0, second.err.constData());
        QVERIFY(patchesEmpty(dir.path(), 1));
        // The second run must leave Felucca as the first run left it and Trammel reading as it did
        // before any merge.
        QCOMPARE(reads(dir.path(), 0, 0), felucca);
        QCOMPARE(reads(dir.path(), 1, 0), trammel);
    }

    void otherMapsTakeTheirOwnSet_data()
    {
        QTest::addColumn<int>("mapIndex");
        QTest::addColumn<int>("layout");
        QTest::newRow("Ilshenar") << 2 << int(Classic);
        QTest::newRow("Malas") << 3 << int(Classic);
        QTest::newRow("Tokuno Islands") << 4 << int(Classic);
        // The package row checks that the layout of a map other than 0 is kept.
        QTest::newRow("Malas package") << 3 << int(Package);
    }

    void otherMapsTakeTheirOwnSet()
    {
        QFETCH(int, mapIndex);
        QFETCH(int, layout);
        QTemporaryDir dir;
        QVERIFY(GameDataFiles(dir.path()).write());
        // Map 0 gets a base and patches of its own so the run can be seen to leave them alone.
        QVERIFY(writeBase(dir.path(), 0, 0, Classic));
        QVERIFY(writePatches(dir.path(), 0, 10));
        // The seed equals the map index, so each map's base differs from map 0's.
        QVERIFY(writeBase(dir.path(), mapIndex, mapIndex, Layout(layout)));
        QVERIFY(writePatches(dir.path(), mapIndex, 30));
        const QByteArray expected = reads(dir.path(), mapIndex, 0);
        QVERIFY(!expected.isEmpty());
        const QMap<QString, QByteArray> before = snapshot(dir.path());

        const BatchRun result = run(mergeArguments(dir.path(), mapIndex));
        QVERIFY2(result.exitCode == 0, result.err.constData());
        QCOMPARE(reads(dir.path(), mapIndex, 0), expected);
        QVERIFY(patchesEmpty(dir.path(), mapIndex));
        // Map 0 and its patches are another map's business.
        const QMap<QString, QByteArray> after = snapshot(dir.path());
        QVERIFY(othersUnchanged(before, after, QString::number(mapIndex)));
        // othersUnchanged cannot see a file that is new after the run; the equal file count
        // catches that.
        QCOMPARE(after.size(), before.size());
    }

    void fullDiskChangesNothing_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("limitBlocks");
        // 512-byte units: below the size of one map, and enough for every
        // map but not for both statics of Trammel's new files and map 0's.
        QTest::newRow("classic, first file") << int(Classic) << 400;
        // 400 units are 204800 bytes, 800 are 409600.
        QTest::newRow("package, first file") << int(Package) << 400;
        QTest::newRow("classic, later file") << int(Classic) << 800;
    }

    // The merge runs under a file size limit, as on a full disk: it fails
    // naming the file and the reason, and every file is byte-identical.
    void fullDiskChangesNothing()
    {
        QFETCH(int, layout);
        QFETCH(int, limitBlocks);
        QTemporaryDir dir;
        QVERIFY(GameDataFiles(dir.path()).write());
        QVERIFY(writeBase(dir.path(), 0, 0, Layout(layout)));
        QVERIFY(writePatches(dir.path(), 0, 10));
        QVERIFY(writePatches(dir.path(), 1, 20));
        // Only the later-file row replaces map 0's statics with a far larger pair, so the map
        // files stay under the limit and a later file exceeds it.
        if (limitBlocks > 400) {
            // Statics larger than any map file, so the map files fit the limit.
            StaticsWriter statics(BlocksWide, BlocksHigh);
            // i % 32 and i % 4096 spread the 70000 statics over every cell column and row of the
            // 32 by 4096 facet.
            for (int i = 0; i < 70000; ++i)
                statics.addStatic(i % 32, i % 4096, GameDataFiles::StaticId, 0);
            QVERIFY(statics.write(mul(dir.path(), "staidx", 0), mul(dir.path(), "statics", 0)));
            QVERIFY(QFileInfo(mul(dir.path(), "statics", 0)).size() > limitBlocks * 512);
        }
        const QMap<QString, QByteArray> before = snapshot(dir.path());

        // ulimit -f sets the shell's file size limit in 512-byte blocks, then exec replaces the
        // shell with the program; sh -c takes the first argument after the script as $0, so the
        // program path is $0 and the merge arguments are $@.
        const BatchRun result = BatchRun::run(
            QStringLiteral("/bin/sh"),
            QStringList{QStringLiteral("-c"), QStringLiteral("ulimit -f %1 && exec \"$0\" \"$@\"").arg(limitBlocks),
                        QStringLiteral(TESSARON_PROGRAM)}
                + mergeArguments(dir.path(), 0));
        QVERIFY(!result.crashed);
        // A write past the limit is expected to fail: the run exits 1 and stderr names the folder
        // and "File too large".
        QCOMPARE(result.exitCode, 1);
        const QString err = QString::fromLocal8Bit(result.err);
        QVERIFY2(err.contains(QStringLiteral("File too large")), result.err.constData());
        QVERIFY2(err.contains(dir.path()), result.err.constData());
        // An equal snapshot shows the failed run left no partial or extra file behind.
        QCOMPARE(snapshot(dir.path()), before);
    }

    void refusesWhatItCannotMerge_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        // Exit code 1 is a refusal on the data, 2 a bad command line; reason is a substring
        // expected on stderr.
        QTest::newRow("map 1 without files") << QStringList{QStringLiteral("--map"), QStringLiteral("1")} << 1
                                             << QStringLiteral("--map 0");
        QTest::newRow("map without files") << QStringList{QStringLiteral("--map"), QStringLiteral("4")} << 1
                                           << QStringLiteral("map 4");
        QTest::newRow("map 6") << QStringList{QStringLiteral("--map"), QStringLiteral("6")} << 2
                               << QStringLiteral("Usage:");
        QTest::newRow("map not a number") << QStringList{QStringLiteral("--map"), QStringLiteral("one")} << 2
                                          << QStringLiteral("Usage:");
        QTest::newRow("no map") << QStringList() << 2 << QStringLiteral("--map");
        QTest::newRow("extra argument") << QStringList{QStringLiteral("--map"), QStringLiteral("0"),
                                                       QStringLiteral("out")}
                                        << 2 << QStringLiteral("out");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--map"), QStringLiteral("0"),
                                                       QStringLiteral("--force")}
                                        << 2 << QStringLiteral("force");
    }

    void refusesWhatItCannotMerge()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(GameDataFiles(dir.path()).write());
        QVERIFY(writeBase(dir.path(), 0, 0, Classic));
        // Only Trammel's patches are written, so --map 1 has patches but no map 1 files and --map
        // 4 has no files at all.
        QVERIFY(writePatches(dir.path(), 1, 20));
        const QMap<QString, QByteArray> before = snapshot(dir.path());
        const BatchRun result =
            run(QStringList{QStringLiteral("merge-patches"), QStringLiteral("--data"), dir.path()} + arguments);
        QVERIFY(!result.crashed);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(QString::fromLocal8Bit(result.err).contains(reason), result.err.constData());
        // Every refusal, of either exit code, leaves the folder byte-identical.
        QCOMPARE(snapshot(dir.path()), before);
    }
};

QTEST_GUILESS_MAIN(TestMergePatches)
#include "tst_mergepatches.moc"
