/*
 * Tests that a Facet opened on a folder finds its terrain in a UOP package or a classic map file,
 * works out the map size from the map number and byte count, and saves edits back in the package's
 * layout. Each test first builds a world in a temporary folder with MapFileWriter,
 * MapPackageWriter, StaticsWriter or PatchWriter, then opens a Facet on it and reads cells back
 * through terrainId. The saving tests parse the written package with rawEntries and compare each
 * entry's bytes, hash and Adler-32 checksum against an expected map built the same way. The
 * failure tests also snapshot the folder before and after a save, so they can show the files were
 * left as they were.
 */
#include "data/tile.h"
#include "data/tiledata.h"
#include "data/uoppackage.h"
#include "facet/basemap.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "filesizelimit.h"
#include "mapfilewriter.h"
#include "mappackagewriter.h"
#include "messagerecorder.h"
#include "patchwriter.h"
#include "permissionsenforced.h"
#include "staticswriter.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>

#include <zlib.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Maps each plain file name in the folder to its bytes; subfolders are skipped, so two snapshots
// compare equal only if the same names hold the same contents.
QHash<QString, QByteArray> snapshot(const QString &dir)
{
    QHash<QString, QByteArray> files;
    const QStringList names = QDir(dir).entryList(QDir::Files);
    for (const QString &name : names)
        files.insert(name, contents(dir + QLatin1Char('/') + name));
    return files;
}

// One package table slot as rawEntries decodes it; offset is where the entry's data begins,
// already past its per-entry header.
struct RawEntry {
    qint64 offset = 0;
    qint32 stored = 0;
    qint32 unpacked = 0;
    quint64 hash = 0;
    quint32 checksum = 0;
    quint16 compression = 0;
};

// The used slots of every table of a package, in chain order.
QList<RawEntry> rawEntries(const QByteArray &bytes)
{
    QList<RawEntry> entries;
    // The qint64 at byte 12 of the package is the offset of the first table.
    qint64 table = qFromLittleEndian<qint64>(bytes.constData() + 12);
    // Stops on a zero or negative next-table offset, or on a table whose 12-byte header would run
    // past the end of the bytes.
    while (table > 0 && table + 12 <= bytes.size()) {
        const qint32 count = qFromLittleEndian<qint32>(bytes.constData() + table);
        for (qint32 i = 0; i < count; ++i) {
            // A table is a qint32 count and a qint64 next-table offset (12 bytes), then 34-byte
            // slots, so slot 1 starts at table + 46.
            const char *e = bytes.constData() + table + 12 + i * 34;
            RawEntry entry;
            // Data start is the slot's file offset plus the qint32 header length at +8; e.g.
            // offset 1000 with length 8 gives 1008.
            entry.offset = qFromLittleEndian<qint64>(e) + qFromLittleEndian<qint32>(e + 8);
            entry.stored = qFromLittleEndian<qint32>(e + 12);
            entry.unpacked = qFromLittleEndian<qint32>(e + 16);
            entry.hash = qFromLittleEndian<quint64>(e + 20);
            entry.checksum = qFromLittleEndian<quint32>(e + 28);
            entry.compression = qFromLittleEndian<quint16>(e + 32);
            // Slots with a zero file offset are unused and are left out, so only written entries
            // are returned.
            if (qFromLittleEndian<qint64>(e) != 0)
                entries.append(entry);
        }
        // The next table's offset is stored 4 bytes into the current table, after the count.
        table = qFromLittleEndian<qint64>(bytes.constData() + table + 4);
    }
    return entries;
}

} // namespace

// A map of 12 x 512 blocks (96 x 4096 cells), two package entries of 4096 and
// 2048 blocks: cell (x, y) holds land id 100 + (x + y) % 1000 at altitude 1.
class TestFacetUop : public QObject
{
    Q_OBJECT

public:
    // QTest runs initMain before the application object exists, so settings are isolated before
    // any test can read them.
    static void initMain() { TestEnvironment::isolateSettings(); }

private:
    static constexpr int Width = 12;
    static constexpr int Height = 512;
    static constexpr int Total = Width * Height;

    TileData m_tileData;

    // Gives ids from 100 to 1099; for (95, 4095) the sum 4190 leaves 190, so the id is 290.
    static quint16 idAt(int x, int y) { return quint16(100 + (x + y) % 1000); }

    // A non-zero marker replaces cell (0, 0), which lets a test tell which of two files the facet
    // actually read.
    static MapFileWriter sampleMap(quint16 marker = 0)
    {
        MapFileWriter map(Width, Height);
        // The map is Width * 8 = 96 cells wide and Height * 8 = 4096 cells tall, 8 cells per block
        // side.
        for (int x = 0; x < Width * 8; ++x) {
            for (int y = 0; y < Height * 8; ++y)
                map.setCell(x, y, idAt(x, y), 1);
        }
        if (marker)
            map.setCell(0, 0, marker, 1);
        return map;
    }

    // Writes the statics (one static at (1, 2)) under the given names.
    static void writeStatics(const QString &dir, const QString &index, const QString &data)
    {
        StaticsWriter statics(Width, Height);
        statics.addStatic(1, 2, 2000, 3, 7);
        QVERIFY(statics.write(dir + QLatin1Char('/') + index, dir + QLatin1Char('/') + data));
    }

    static void writePackageWorld(const QString &dir, int mapIndex)
    {
        QVERIFY(MapPackageWriter::write(sampleMap(), mapIndex,
                                        dir + QStringLiteral("/map%1LegacyMUL.uop").arg(mapIndex)));
        writeStatics(dir, QStringLiteral("staidx%1.mul").arg(mapIndex), QStringLiteral("statics%1.mul").arg(mapIndex));
    }

    std::unique_ptr<Facet> open(const QString &dir, int mapIndex)
    {
        return std::make_unique<Facet>(dir, mapIndex, &m_tileData, nullptr);
    }

    static Tile tile(TileKind kind, int x, int y, quint16 id, qint16 z)
    {
        Tile t(id, 0, z, kind, nullptr);
        t.x = x;
        t.y = y;
        return t;
    }

    static quint16 terrainId(Facet &facet, int x, int y, int set = 0)
    {
        Tile land;
        // 0xFFFF marks a cell the facet refuses, such as one past the map's edge, so it cannot
        // clash with a real id from idAt.
        return facet.terrain(x, y, land, set) ? land.id : quint16(0xFFFF);
    }

private slots:
    void readsTheRightFile_data()
    {
        QTest::addColumn<QString>("mulName");
        QTest::addColumn<QString>("packageName");
        QTest::addColumn<QString>("indexName");
        QTest::addColumn<QString>("dataName");
        QTest::addColumn<int>("marker");
        // Marker 2 means the package was read and 1 means the classic map file; both files present
        // must yield 2, and the mixed-case rows show names are matched regardless of case.
        QTest::newRow("package only") << "" << "map2LegacyMUL.uop" << "staidx2.mul" << "statics2.mul" << 2;
        QTest::newRow("package preferred") << "map2.mul" << "map2LegacyMUL.uop" << "staidx2.mul" << "statics2.mul"
                                           << 2;
        QTest::newRow("classic only") << "map2.mul" << "" << "staidx2.mul" << "statics2.mul" << 1;
        QTest::newRow("mixed case package") << "" << "MAP2legacymul.UOP" << "StaIdx2.MUL" << "STATICS2.mul" << 2;
        QTest::newRow("mixed case classic") << "Map2.Mul" << "" << "STAIDX2.MUL" << "Statics2.Mul" << 1;
    }

    void readsTheRightFile()
    {
        QFETCH(QString, mulName);
        QFETCH(QString, packageName);
        QFETCH(QString, indexName);
        QFETCH(QString, dataName);
        QFETCH(int, marker);
        QTemporaryDir dir;
        if (!mulName.isEmpty())
            QVERIFY(sampleMap(1).write(dir.filePath(mulName)));
        if (!packageName.isEmpty())
            QVERIFY(MapPackageWriter::write(sampleMap(2), 2, dir.filePath(packageName)));
        writeStatics(dir.path(), indexName, dataName);

        auto facet = open(dir.path(), 2);
        QVERIFY(facet->isValid());
        QCOMPARE(facet->blockWidth(), Width);
        QCOMPARE(facet->blockHeight(), Height);
        // Blocks run down each column first, so the first entry's 4096 blocks cover cells x 0 to
        // 63 and (64, 0) is the first cell of the second entry.
        QCOMPARE(terrainId(*facet, 0, 0), quint16(marker));
        // Cells of the second entry, up to the last one.
        for (const QPoint &cell : {QPoint(1, 0), QPoint(64, 0), QPoint(70, 3000), QPoint(95, 4095)})
            QCOMPARE(terrainId(*facet, cell.x(), cell.y()), idAt(cell.x(), cell.y()));
        // x = 96 is one column past the 96-cell width.
        QCOMPARE(terrainId(*facet, 96, 0), quint16(0xFFFF));
        QCOMPARE(facet->block(1, 2, 0)->statics(1, 2).size(), 1);
    }

    void damagedEntryReadsAsMissing()
    {
        QTemporaryDir dir;
        writePackageWorld(dir.path(), 2);
        const QString path = dir.filePath(QStringLiteral("map2LegacyMUL.uop"));
        QByteArray bytes = contents(path);
        // The first entry's data offset points past the end of the file.
        const qint64 table = qFromLittleEndian<qint64>(bytes.constData() + 12);
        // Overwrites the first slot's file offset (table + 12) with a value 10 bytes past the end
        // of the file.
        qToLittleEndian<qint64>(bytes.size() + 10, bytes.data() + table + 12);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        // Opening must log a warning containing "read as missing" rather than fail.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("read as missing")));
        auto facet = open(dir.path(), 2);
        QVERIFY(facet->isValid());
        QCOMPARE(facet->blockWidth(), Width);
        // The second entry still reads normally, while cells of the damaged first entry, up to
        // (63, 4095), read as land id 0.
        QCOMPARE(terrainId(*facet, 64, 0), idAt(64, 0));
        QCOMPARE(terrainId(*facet, 63, 4095), quint16(0));
    }

    void sizeFromMapNumber_data()
    {
        QTest::addColumn<int>("mapIndex");
        QTest::addColumn<bool>("package");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Ter Mur's map holds as many bytes as Malas's.
        QTest::newRow("Ter Mur") << 5 << false << 81920 << 160 << 512;
        QTest::newRow("Malas") << 3 << false << 81920 << 320 << 256;
        QTest::newRow("Ter Mur package") << 5 << true << 81920 << 160 << 512;
        QTest::newRow("Malas package") << 3 << true << 81920 << 320 << 256;
        QTest::newRow("Ilshenar package") << 2 << true << 57600 << 288 << 200;
        QTest::newRow("Tokuno package") << 4 << true << 32761 << 181 << 181;
        QTest::newRow("Trammel") << 1 << false << 458752 << 896 << 512;
        QTest::newRow("old Trammel") << 1 << false << 393216 << 768 << 512;
        QTest::newRow("Ter Mur of another size") << 5 << false << 3 * 512 << 3 << 512;
        QTest::newRow("Ter Mur package of another size") << 5 << true << 5 * 512 << 5 << 512;
    }

    void sizeFromMapNumber()
    {
        QFETCH(int, mapIndex);
        QFETCH(bool, package);
        QFETCH(int, blocks);
        QFETCH(int, width);
        QFETCH(int, height);
        QTemporaryDir dir;
        if (package) {
            // One block column holding blocks blocks gives a package of exactly that many blocks.
            QVERIFY(MapPackageWriter::write(MapFileWriter(1, blocks), mapIndex,
                                            dir.filePath(QStringLiteral("map%1LegacyMUL.uop").arg(mapIndex))));
        } else {
            QFile map(dir.filePath(QStringLiteral("map%1.mul").arg(mapIndex)));
            QVERIFY(map.open(QIODevice::WriteOnly));
            // Each block takes 196 bytes, the same per-block length the entry checks below use;
            // resizing leaves a file of that size.
            QVERIFY(map.resize(qint64(blocks) * 196));
        }
        // A statics pair with no statics, written so the facet finds both files it opens.
        QVERIFY(StaticsWriter(0, 0).write(dir.filePath(QStringLiteral("staidx%1.mul").arg(mapIndex)),
                                          dir.filePath(QStringLiteral("statics%1.mul").arg(mapIndex))));
        auto facet = open(dir.path(), mapIndex);
        QVERIFY(facet->isValid());
        QCOMPARE(facet->blockWidth(), width);
        QCOMPARE(facet->blockHeight(), height);
        Tile land;
        // The last cell inside the computed size must read and the first cell past its width must
        // not.
        QVERIFY(facet->terrain(width * 8 - 1, height * 8 - 1, land, 0));
        QVERIFY(!facet->terrain(width * 8, 0, land, 0));
    }

    void fullSaveKeepsThePackageLayout()
    {
        QTemporaryDir dir;
        writePackageWorld(dir.path(), 2);
        const auto before = snapshot(dir.path());
        auto facet = open(dir.path(), 2);
        // (9, 300) falls in the first entry, (70, 3000) and (95, 4095) in the second; the negative
        // altitude checks that signed z values are written back.
        QVERIFY(facet->placeTile(9, 300, tile(TileKind::Terrain, 9, 300, 4000, 5), 0));
        QVERIFY(facet->placeTile(70, 3000, tile(TileKind::Terrain, 70, 3000, 4001, -5), 0));
        QVERIFY(facet->placeTile(95, 4095, tile(TileKind::Terrain, 95, 4095, 4002, 0), 0));
        // Drops the cache budget to zero and reads one more block before saving; the byte checks
        // below then show all three edits still reached the file.
        facet->setCacheBudget(0);
        facet->block(0, 8 * 8, 0);
        QVERIFY(facet->save(0));
        QVERIFY(!facet->isModified(0));

        MapFileWriter expected = sampleMap();
        expected.setCell(9, 300, 4000, 5);
        expected.setCell(70, 3000, 4001, -5);
        expected.setCell(95, 4095, 4002, 0);
        const QString path = dir.filePath(QStringLiteral("map2LegacyMUL.uop"));
        const QByteArray bytes = contents(path);
        const QList<RawEntry> entries = rawEntries(bytes);
        QCOMPARE(entries.size(), 2);
        for (int k = 0; k < entries.size(); ++k) {
            const RawEntry &entry = entries[k];
            // 4096 * 196 = 802816 bytes for the first entry, 2048 * 196 = 401408 for the second.
            const qint32 length = (k == 0 ? 4096 : 2048) * 196;
            // Entries appear in chain order, and entry k must carry the hash of BaseMap::entryName
            // for map 2 and index k.
            QCOMPARE(entry.hash, UopPackage::hashName(BaseMap::entryName(2, k)));
            QCOMPARE(entry.stored, length);
            QCOMPARE(entry.unpacked, length);
            QCOMPARE(entry.compression, quint16(0));
            const QByteArray data = bytes.mid(entry.offset, length);
            QCOMPARE(data, expected.bytes().mid(qsizetype(k) * 4096 * 196, length));
            // adler32(0, nullptr, 0) returns zlib's starting value, so this is the plain Adler-32
            // of the entry's data.
            QCOMPARE(entry.checksum,
                     quint32(adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data.constData()),
                                     uInt(data.size()))));
        }
        // The same files as before: no classic map appeared, the statics are untouched.
        const auto after = snapshot(dir.path());
        QCOMPARE(after.keys(), before.keys());
        QCOMPARE(after.value(QStringLiteral("staidx2.mul")), before.value(QStringLiteral("staidx2.mul")));
        QCOMPARE(after.value(QStringLiteral("statics2.mul")), before.value(QStringLiteral("statics2.mul")));

        // The still-open facet keeps the edit after saving; the reopened facet below reads it from
        // disk.
        QCOMPARE(terrainId(*facet, 70, 3000), quint16(4001));
        auto reopened = open(dir.path(), 2);
        QCOMPARE(terrainId(*reopened, 9, 300), quint16(4000));
        QCOMPARE(terrainId(*reopened, 95, 4095), quint16(4002));
        // A neighbour of an edited cell keeps its generated id.
        QCOMPARE(terrainId(*reopened, 94, 4095), idAt(94, 4095));
    }

    // An entry without edits keeps its bytes and whatever checksum the tool
    // that wrote it stored; an edited one gets its Adler-32.
    void untouchedEntryCopiedUnchanged()
    {
        QTemporaryDir dir;
        writePackageWorld(dir.path(), 2);
        const QString path = dir.filePath(QStringLiteral("map2LegacyMUL.uop"));
        QByteArray bytes = contents(path);
        const qint64 table = qFromLittleEndian<qint64>(bytes.constData() + 12);
        // Plants two distinct values in the checksum field (+28) of both slots, so a kept checksum
        // can be told from a recomputed one.
        for (int k = 0; k < 2; ++k)
            qToLittleEndian<quint32>(0x12345678u + k, bytes.data() + table + 12 + k * 34 + 28);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        auto facet = open(dir.path(), 2);
        // Only the first entry is edited, so the second must come out byte for byte and with its
        // planted checksum.
        QVERIFY(facet->placeTile(9, 300, tile(TileKind::Terrain, 9, 300, 4000, 5), 0));
        QVERIFY(facet->save(0));
        MapFileWriter expected = sampleMap();
        expected.setCell(9, 300, 4000, 5);
        const QByteArray saved = contents(path);
        const QList<RawEntry> entries = rawEntries(saved);
        QCOMPARE(entries.size(), 2);
        const QByteArray first = saved.mid(entries[0].offset, entries[0].stored);
        QCOMPARE(first, expected.bytes().left(4096 * 196));
        QCOMPARE(entries[0].checksum,
                 quint32(adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(first.constData()),
                                 uInt(first.size()))));
        QCOMPARE(saved.mid(entries[1].offset, entries[1].stored), expected.bytes().mid(4096 * 196));
        QCOMPARE(entries[1].checksum, 0x12345679u);
    }

    void failureKeepsPackageAndEdits_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only folder") << true;
        QTest::newRow("disk full") << false;
    }

    void failureKeepsPackageAndEdits()
    {
        QFETCH(bool, readOnly);
        QTemporaryDir dir;
        writePackageWorld(dir.path(), 2);
        const auto before = snapshot(dir.path());
        MessageRecorder messages;
        auto facet = open(dir.path(), 2);
        QVERIFY(facet->placeTile(70, 3000, tile(TileKind::Terrain, 70, 3000, 4001, 0), 0));
        bool saved = true;
        {
            // Keeps the folder's permissions so they can be restored once the save has been tried.
            const QFile::Permissions folderPermissions = QFileInfo(dir.path()).permissions();
            PermissionsEnforced enforced;
            std::unique_ptr<FileSizeLimit> limit;
            if (readOnly)
                QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
            else
                limit = std::make_unique<FileSizeLimit>(300 * 1024);
            saved = facet->save(0);
            // The limit and the permissions are restored before the checks, so the retry at the
            // end can succeed and the temporary folder can be removed.
            limit.reset();
            QFile::setPermissions(dir.path(), folderPermissions);
        }
        QVERIFY(!saved);
        // A failed save must leave every file in the folder byte for byte as it was.
        QCOMPARE(snapshot(dir.path()), before);
        QVERIFY(facet->isModified(0));
        QCOMPARE(terrainId(*facet, 70, 3000), quint16(4001));
        // The failure is reported through exactly one recorded message.
        QCOMPARE(messages.messages().size(), 1);
        QVERIFY(messages.messages().at(0).text.startsWith(QStringLiteral("Unable to save ")));

        // Once the folder can take the file again, the kept edit is saved.
        QVERIFY(facet->save(0));
        QCOMPARE(terrainId(*open(dir.path(), 2), 70, 3000), quint16(4001));
    }

    void differenceSaveLeavesThePackage()
    {
        QTemporaryDir dir;
        writePackageWorld(dir.path(), 0);
        PatchWriter trammel;
        // Patches block 3 with a block from a fresh 1 x 1 writer; block 3 is column 0, rows 24 to
        // 31, so cell (0, 24) reads 0 through set 1.
        trammel.addMapBlock(3, MapFileWriter(1, 1).block(0));
        QVERIFY(trammel.write(dir.path(), 1));
        const QByteArray package = contents(dir.filePath(QStringLiteral("map0LegacyMUL.uop")));

        auto facet = open(dir.path(), 0);
        QCOMPARE(terrainId(*facet, 0, 24, 1), quint16(0));   // the patch
        QCOMPARE(terrainId(*facet, 0, 24, 0), idAt(0, 24));  // the package
        // With this save type, the edit made in set 1 must go to the difference files, leaving the
        // package unchanged and no classic map created.
        facet->setSaveType(true);
        QVERIFY(facet->placeTile(70, 3000, tile(TileKind::Terrain, 70, 3000, 4001, 0), 1));
        QVERIFY(facet->save(1));
        QCOMPARE(contents(dir.filePath(QStringLiteral("map0LegacyMUL.uop"))), package);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("map0.mul"))));

        auto reopened = open(dir.path(), 0);
        // After reopening, set 1 holds both the new edit and the older patch, while set 0 still
        // reads the package's original id.
        QCOMPARE(terrainId(*reopened, 70, 3000, 1), quint16(4001));
        QCOMPARE(terrainId(*reopened, 0, 24, 1), quint16(0));
        QCOMPARE(terrainId(*reopened, 70, 3000, 0), idAt(70, 3000));
    }
};

// Builds a main function that runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestFacetUop)
#include "tst_facetuop.moc"
