/*
 * Tests Facet, which reads a map, its statics and its patch files by cell coordinates and patch
 * set, caches blocks and keeps unsaved edits. Each test writes a small world into a temporary
 * directory with the writer helpers, then opens a Facet on it through open(). It then queries
 * terrain, blocks, statics order and radar colors, or damages files and checks what reads as
 * missing and what is printed. Edits go through placeTile and removeTile and survive eviction by
 * spilling to a private folder, until discardEdits drops them. Blocks run down a column first, so
 * block b starts at cell x = b / 512 * 8, y = b % 512 * 8.
 */
#include "data/radarcol.h"
#include "data/tile.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "mapfilewriter.h"
#include "patchwriter.h"
#include "radarcolwriter.h"
#include "staticswriter.h"
#include "testenvironment.h"
#include "tiledatawriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <limits>
#include <cstdio>
#include <memory>
#include <unistd.h>

// A map of 2 x 512 blocks (16 x 4096 cells): cell (x, y) has land id
// 100 + x + y and altitude x - y (mod a byte); the block header is the block
// number times 3.
class TestFacet : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private:
    // Collects what is written to standard output while it lives.
    class StdoutCapture
    {
    public:
        // Flushes C stdio before duplicating descriptors, so output buffered earlier does not land
        // in the capture file. Descriptor 1 then points at the file until restore.
        explicit StdoutCapture(const QString &path)
            : m_file(path)
        {
            m_file.open(QIODevice::ReadWrite | QIODevice::Truncate);
            std::fflush(stdout);
            m_saved = ::dup(STDOUT_FILENO);
            ::dup2(m_file.handle(), STDOUT_FILENO);
        }
        ~StdoutCapture() { restore(); }

        // Restores first, so the stream is flushed and later output is no longer captured, then
        // reads the file from its start.
        QString take()
        {
            restore();
            m_file.seek(0);
            return QString::fromLocal8Bit(m_file.readAll());
        }

    private:
        // Flushes again so captured output reaches the file, then puts the saved descriptor back.
        // Setting m_saved to -1 makes a second call do nothing, so take and the destructor may
        // both run it.
        void restore()
        {
            if (m_saved < 0)
                return;
            std::fflush(stdout);
            ::dup2(m_saved, STDOUT_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }

        QFile m_file;
        int m_saved = -1;
    };

    // The world is 2 blocks wide and 512 high, 16 x 4096 cells.
    static constexpr int Width = 2;
    static constexpr int Height = 512;

    // An empty TileData shared by every facet that open() creates; tests that need tile data load
    // their own.
    TileData m_tileData;

    // Only rows 0 to 63 of the 16 columns get cells, which covers blocks 0-7 and 512-519. Headers
    // are set for all 1024 blocks.
    static MapFileWriter sampleMap()
    {
        MapFileWriter map(Width, Height);
        for (int x = 0; x < Width * 8; ++x) {
            for (int y = 0; y < 64; ++y)
                map.setCell(x, y, quint16(100 + x + y), qint8(x - y));
        }
        for (int b = 0; b < Width * Height; ++b)
            map.setHeader(b, b * 3);
        return map;
    }

    // File names carry the map index, as in map2.mul, staidx2.mul and statics2.mul. QVERIFY in a
    // helper returns only from the helper, so a failure here does not stop the calling test.
    static void writeWorld(const QString &dir, int mapIndex, const MapFileWriter &map,
                           const StaticsWriter &statics)
    {
        QVERIFY(map.write(dir + QStringLiteral("/map%1.mul").arg(mapIndex)));
        QVERIFY(statics.write(dir + QStringLiteral("/staidx%1.mul").arg(mapIndex),
                              dir + QStringLiteral("/statics%1.mul").arg(mapIndex)));
    }

    std::unique_ptr<Facet> open(const QString &dir, int mapIndex, RadarCol *colors = nullptr)
    {
        return std::make_unique<Facet>(dir, mapIndex, &m_tileData, colors);
    }

    // Builds, at cell (x, y) and without tile data, the tile a test expects or passes to
    // placeTile.
    static Tile terrainTile(int x, int y, quint16 id, qint16 z)
    {
        Tile tile(id, 0, z, TileKind::Terrain, nullptr);
        tile.x = x;
        tile.y = y;
        return tile;
    }

    static Tile staticTile(int x, int y, quint16 id, qint16 z, quint16 hue = 0)
    {
        Tile tile(id, hue, z, TileKind::Static, nullptr);
        tile.x = x;
        tile.y = y;
        return tile;
    }

    static QList<quint16> ids(const QList<Tile> &tiles)
    {
        QList<quint16> result;
        for (const Tile &tile : tiles)
            result.append(tile.id);
        return result;
    }

private slots:
    void sizing_data()
    {
        // Map 2 must derive its height from the file size. The five named sizes are exact counts
        // of 196-byte blocks, such as 11289600 / 196 = 57600 = 288 x 200 and 6421156 / 196 = 32761
        // = 181 x 181.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("Ilshenar") << qint64(11289600) << 288 << 200;
        QTest::newRow("Malas") << qint64(16056320) << 320 << 256;
        QTest::newRow("Tokuno") << qint64(6421156) << 181 << 181;
        QTest::newRow("old Felucca") << qint64(77070336) << 768 << 512;
        QTest::newRow("new Felucca") << qint64(89915392) << 896 << 512;
        // Any other size keeps a height of 512. One hundred blocks are less than one column,
        // giving width 0, and three columns plus 50 bytes give width 3.
        QTest::newRow("short") << qint64(196 * 100) << 0 << 512;
        QTest::newRow("not whole blocks") << qint64(196 * 512 * 3 + 50) << 3 << 512;
    }

    void sizing()
    {
        QFETCH(qint64, size);
        QFETCH(int, width);
        QFETCH(int, height);
        QTemporaryDir dir;
        QFile map(dir.filePath(QStringLiteral("map2.mul")));
        QVERIFY(map.open(QIODevice::WriteOnly));
        QVERIFY(map.resize(size));
        map.close();
        // An empty statics index and data file, so only the map's size matters.
        QVERIFY(StaticsWriter(0, 0).write(dir.filePath(QStringLiteral("staidx2.mul")),
                                          dir.filePath(QStringLiteral("statics2.mul"))));
        auto facet = open(dir.path(), 2);
        QVERIFY(facet->isValid());
        QCOMPARE(facet->blockWidth(), width);
        QCOMPARE(facet->blockHeight(), height);
        Tile tile;
        // The last cell reads only when the facet has at least one column.
        QCOMPARE(facet->terrain(width * 8 - 1, height * 8 - 1, tile, 0), width > 0);
        QVERIFY(!facet->terrain(width * 8, 0, tile, 0));
        QVERIFY(!facet->terrain(0, height * 8, tile, 0));
        QVERIFY(!facet->terrain(-1, 0, tile, 0));
        QVERIFY(!facet->block(0, 0, 1)); // map 2 has only patch set 0
    }

    void missingFiles()
    {
        QTemporaryDir dir;
        // No files exist for map 3, so the facet is invalid and every query fails, placeTile
        // included.
        auto facet = open(dir.path(), 3);
        QVERIFY(!facet->isValid());
        QCOMPARE(facet->blockWidth(), 0);
        Tile tile;
        QVERIFY(!facet->terrain(0, 0, tile, 0));
        QVERIFY(!facet->block(0, 0, 0));
        QVERIFY(!facet->placeTile(0, 0, terrainTile(0, 0, 5, 0), 0));
    }

    void readsBlocks()
    {
        QTemporaryDir dir;
        const MapFileWriter map = sampleMap();
        StaticsWriter statics(Width, Height);
        // Cell (9, 3) of block 512: two equal statics keep their file order,
        // a higher one goes last; a record outside the block is dropped.
        statics.addStatic(9, 3, 700, 5);
        statics.addStatic(9, 3, 600, 20);
        statics.addStatic(9, 3, 800, 5);
        // Records use cell coordinates within the block, 0 to 7. Both x 8 and y -1 fall outside,
        // so the count below is 3.
        statics.addRecord(512, StaticsWriter::record(900, 8, 0, 0));
        statics.addRecord(512, StaticsWriter::record(901, 1, -1, 0));
        writeWorld(dir.path(), 4, map, statics);
        auto facet = open(dir.path(), 4);
        QVERIFY(facet->isValid());

        Tile tile;
        QVERIFY(facet->terrain(13, 45, tile, 0));
        QCOMPARE(tile.id, quint16(100 + 13 + 45));
        // Altitude is a signed byte: 13 - 45 = -32 reads back as -32 through qint8.
        QCOMPARE(tile.z, qint16(qint8(13 - 45)));
        QCOMPARE(tile.kind, TileKind::Terrain);
        QCOMPARE(tile.x, 13);
        QCOMPARE(tile.y, 45);

        MapBlock *block = facet->block(9, 3, 0);
        QVERIFY(block);
        // Cell (9, 3) lies in column 1, row 0, so it is in block 1 * 512 + 0 = 512, whose header
        // is 512 * 3.
        QCOMPARE(block->blockNumber(), 512);
        QCOMPARE(block->header(), 512 * 3);
        // 700 and 800 share altitude 5 and keep their file order; 600, at altitude 20, goes last.
        QCOMPARE(ids(block->statics(9, 3)), (QList<quint16>{700, 800, 600}));
        // order holds a record's position among the block's records: 800 was the third added, so
        // its order is 2.
        QCOMPARE(block->cellStatics(9, 3).at(1).order, 2);
        // Tiles in a block carry world coordinates, not the record's block-local ones.
        QCOMPARE(block->cellStatics(9, 3).at(2).x, 9);
        QCOMPARE(block->topAt(9, 3).id, quint16(600));
        // A cell without statics has its terrain as its top tile.
        QCOMPARE(block->topAt(10, 3).kind, TileKind::Terrain);
        int count = 0;
        for (int x = 8; x < 16; ++x) {
            for (int y = 0; y < 8; ++y)
                count += int(block->cellStatics(x, y).size());
        }
        QCOMPARE(count, 3);
    }

    // Crowded blocks load in O(n log n): a cell of 40,000 records once took
    // seconds with one linear search per record. The order is the one that
    // inserting the records one by one gives (checked against that for the
    // smaller rows), and a radar pass over the block reads it only once.
    void crowdedStatics_data()
    {
        // Each row spreads records over one cell or up to 64 cells, and altitudeStep sets how z
        // moves between records. With insideBlock false, every record sits at local x 8 or more,
        // where the block drops it.
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("altitudeStep");
        QTest::addColumn<bool>("insideBlock");
        QTest::newRow("one cell, 40,000 equal statics") << 40000 << 1 << 0 << true;
        QTest::newRow("one cell, 40,000 rising altitudes") << 40000 << 1 << 1 << true;
        QTest::newRow("one cell, 40,000 falling altitudes") << 40000 << 1 << -1 << true;
        QTest::newRow("64 cells, 40,000 mixed altitudes") << 40000 << 64 << 37 << true;
        QTest::newRow("40,000 records outside the block") << 40000 << 1 << 0 << false;
        QTest::newRow("one cell, 2,000 mixed tile data") << 2000 << 1 << 53 << true;
        QTest::newRow("4 cells, 2,000 mixed tile data") << 2000 << 4 << 11 << true;
    }

    void crowdedStatics()
    {
        QFETCH(int, records);
        QFETCH(int, cells);
        QFETCH(int, altitudeStep);
        QFETCH(bool, insideBlock);
        QTemporaryDir dir;
        // Ids 0-15 differ in background flag and height, so every draw order bias occurs.
        TileDataWriter tileDataWriter;
        // Odd ids get flag bit 1, and ids with bit 2 set get a height of 5. This gives four kinds,
        // repeated over ids 0 to 15.
        for (int id = 0; id < 16; ++id)
            tileDataWriter.setItem(id, quint32(id & 1), qint8(id & 2 ? 5 : 0), QStringLiteral("item"));
        QVERIFY(tileDataWriter.write(dir.filePath(QStringLiteral("tiledata.mul"))));
        TileData tileData;
        QVERIFY(tileData.load(dir.filePath(QStringLiteral("tiledata.mul"))));

        StaticsWriter statics(Width, Height);
        for (int i = 0; i < records; ++i) {
            const int cell = i % cells;
            const qint8 x = insideBlock ? qint8(cell % 8) : qint8(8 + cell % 8);
            // The altitude wraps i * altitudeStep into the range -128 to 127. With step -1, record
            // 1 gets ((-1 % 256) + 256) % 256 - 128 = 127.
            statics.addRecord(0, StaticsWriter::record(quint16(i % 16), x, qint8(cell / 8),
                                                       qint8(((i * altitudeStep) % 256 + 256) % 256 - 128)));
        }
        writeWorld(dir.path(), 2, sampleMap(), statics);
        // Uses the loaded tile data instead of m_tileData, so the order depends on the flags and
        // heights.
        Facet facet(dir.path(), 2, &tileData, nullptr);

        // The timed part is the block load plus a radar pass over the block's 64 cells.
        QElapsedTimer timer;
        timer.start();
        MapBlock *block = facet.block(0, 0, 0);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                facet.radarColor(x, y, 0);
        }
        // The radar pass and the second query get the same block object, so the block was read
        // once.
        QVERIFY(facet.block(7, 7, 0) == block);
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));

        int loaded = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const QList<Tile> &cell = block->cellStatics(x, y);
                loaded += int(cell.size());
                Tile top = block->terrainAt(x, y);
                for (qsizetype k = 0; k < cell.size(); ++k) {
                    // Neighbours must be strictly ordered, so equal tiles still differ by order.
                    if (k > 0)
                        QVERIFY(Tile::lessThan(cell.at(k - 1), cell.at(k)));
                    // top becomes the greatest of the terrain and all statics by Tile::lessThan;
                    // topAt must return that same tile.
                    if (Tile::lessThan(top, cell.at(k)))
                        top = cell.at(k);
                }
                QCOMPARE(block->topAt(x, y), top);
            }
        }
        QCOMPARE(loaded, insideBlock ? records : 0);
        // The one-at-a-time reference is quadratic, so only the rows of 2,000 records inside the
        // block run it.
        if (records > 2000 || !insideBlock)
            return;
        // The same records inserted one at a time, each after its equals.
        QList<Tile> expected[8][8];
        const QByteArray bytes = statics.blockRecords(0);
        for (int i = 0; i < records; ++i) {
            // Each record holds the id at byte 0, x at 2, y at 3, z at 4 and the hue at 5, all
            // little-endian.
            const auto *r = reinterpret_cast<const uchar *>(bytes.constData()) + i * StaticsWriter::RecordBytes;
            Tile tile(qFromLittleEndian<quint16>(r), qFromLittleEndian<quint16>(r + 5), qint8(r[4]), TileKind::Static,
                      &tileData);
            tile.x = r[2];
            tile.y = r[3];
            tile.order = i;
            QList<Tile> &cell = expected[r[2]][r[3]];
            // Inserts before the first tile the new one goes before, so each tile follows its
            // equals.
            cell.insert(std::find_if(cell.begin(), cell.end(),
                                     [&tile](const Tile &e) { return Tile::insertBefore(tile, e); }),
                        tile);
        }
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const QList<Tile> &cell = block->cellStatics(x, y);
                QCOMPARE(cell.size(), expected[x][y].size());
                for (qsizetype k = 0; k < cell.size(); ++k)
                    QCOMPARE(cell.at(k).order, expected[x][y].at(k).order);
            }
        }
    }

    // The cache is bounded by memory, not by a count of blocks: a pass over
    // more blocks than a small count keeps them all (a crowded block
    // included), so none is read again. Beyond the budget the least recently
    // used blocks leave and are read again. The data file is changed under
    // the facet, so a block read again shows the new ids.
    void cacheHoldsBlocksWithinItsBudget()
    {
        QTemporaryDir dir;
        StaticsWriter statics(Width, Height);
        // Block 0 gets 40,000 statics at cell (0, 0), and block 1 gets one static at (0, 8).
        for (int i = 0; i < 40000; ++i)
            statics.addStatic(0, 0, 1000, 0);
        statics.addStatic(0, 8, 1000, 0);
        writeWorld(dir.path(), 2, sampleMap(), statics);
        auto facet = open(dir.path(), 2);
        // Overwrites the id of every record in the statics data file in place. Cached blocks keep
        // the old id, so a new id shows that a block was read again.
        const auto rewriteIds = [&dir](quint16 id) {
            QFile data(dir.filePath(QStringLiteral("statics2.mul")));
            QVERIFY(data.open(QIODevice::ReadWrite));
            QByteArray bytes = data.readAll();
            for (qsizetype at = 0; at < bytes.size(); at += StaticsWriter::RecordBytes)
                qToLittleEndian<quint16>(id, bytes.data() + at);
            QVERIFY(data.seek(0));
            QCOMPARE(data.write(bytes), bytes.size());
        };
        QCOMPARE(facet->cacheBudget(), Facet::DefaultCacheBudget);
        QCOMPARE(facet->block(0, 0, 0)->statics(0, 0).first().id, quint16(1000));
        QCOMPARE(facet->block(0, 8, 0)->statics(0, 8).first().id, quint16(1000));

        rewriteIds(2000);
        // Each pass touches the 510 blocks from 2 to 511. Blocks 0 and 1 still show 1000
        // afterwards, so neither was evicted.
        for (int pass = 0; pass < 3; ++pass) {
            for (int b = 2; b < Height; ++b)
                facet->block(0, b * 8, 0);
            QCOMPARE(facet->block(0, 0, 0)->statics(0, 0).first().id, quint16(1000));
            QCOMPARE(facet->block(0, 8, 0)->statics(0, 8).first().id, quint16(1000));
        }

        // A budget below the crowded block's size keeps only the block asked for last.
        const qint64 crowded = facet->block(0, 0, 0)->memoryBytes();
        QVERIFY(crowded > 40000 * qint64(sizeof(Tile)));
        // At this budget block 0, asked for last, stays. Block 1 is read again with id 2000, which
        // pushes block 0 out, so block 0 then reads 2000 too.
        facet->setCacheBudget(crowded);
        QCOMPARE(facet->block(0, 0, 0)->statics(0, 0).first().id, quint16(1000));
        QCOMPARE(facet->block(0, 8, 0)->statics(0, 8).first().id, quint16(2000));
        QCOMPARE(facet->block(0, 0, 0)->statics(0, 0).first().id, quint16(2000));

        // Files may change with a save or a discard: the cache goes with them.
        facet->setCacheBudget(Facet::DefaultCacheBudget);
        QCOMPARE(facet->block(0, 8, 0)->statics(0, 8).first().id, quint16(2000));
        rewriteIds(3000);
        QCOMPARE(facet->block(0, 8, 0)->statics(0, 8).first().id, quint16(2000));
        // A rewrite alone changes nothing cached. discardEdits drops the cache along with the
        // edits, so the next read shows 3000.
        facet->discardEdits(0);
        QCOMPARE(facet->block(0, 8, 0)->statics(0, 8).first().id, quint16(3000));
    }

    void untrustedIndex_data()
    {
        QTest::addColumn<qint32>("offset");
        QTest::addColumn<qint32>("length");
        // Each row sets block 1's index entry, with records of 7 bytes. An offset of -1 marks no
        // statics; the other rows are invalid entries.
        QTest::newRow("no statics") << qint32(-1) << qint32(7);
        QTest::newRow("zero length") << qint32(0) << qint32(0);
        QTest::newRow("negative length") << qint32(0) << qint32(-7);
        QTest::newRow("negative offset") << qint32(-8) << qint32(7);
        QTest::newRow("offset past the end") << qint32(1000000) << qint32(7);
        QTest::newRow("length past the end") << qint32(7) << qint32(0x7fffffff);
    }

    void untrustedIndex()
    {
        QFETCH(qint32, offset);
        QFETCH(qint32, length);
        QTemporaryDir dir;
        StaticsWriter statics(Width, Height);
        statics.addStatic(0, 0, 300, 0);
        statics.addStatic(0, 8, 301, 0);
        statics.addStatic(0, 16, 302, 0);
        statics.setEntry(1, offset, length);
        writeWorld(dir.path(), 2, sampleMap(), statics);
        auto facet = open(dir.path(), 2);
        // Block 1 reads no statics whatever its entry says, while block 2's entry after it still
        // reads.
        QCOMPARE(ids(facet->block(0, 8, 0)->statics(0, 8)), QList<quint16>());
        QCOMPARE(ids(facet->block(0, 16, 0)->statics(0, 16)), QList<quint16>{302});
    }

    // Damaged or missing files read as no data, and the read that failed is
    // named on standard output.
    void diagnostics_data()
    {
        // damage names the file and the kind of damage, and expected is the exact text printed,
        // with %1 standing for the directory.
        QTest::addColumn<int>("mapIndex");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("expected");
        QTest::newRow("intact") << 2 << QString() << QString();
        // An offset of -1 marks a block without statics and prints nothing.
        QTest::newRow("no statics") << 2 << QStringLiteral("staidx -1") << QString();
        QTest::newRow("statics past the end") << 2 << QStringLiteral("staidx far")
                                              << QStringLiteral("facet get static stamul failed\n");
        QTest::newRow("statics at a negative offset") << 2 << QStringLiteral("staidx negative")
                                                      << QStringLiteral("facet get static stamul failed\n");
        // A 4-byte staidx ends before block 0's index entry is complete.
        QTest::newRow("short staidx") << 2 << QStringLiteral("staidx short")
                                      << QStringLiteral("facet get static failed\n");
        QTest::newRow("short mapdif") << 2 << QStringLiteral("mapdif short")
                                      << QStringLiteral("facet getmappatch failed\n");
        QTest::newRow("short stadifi") << 2 << QStringLiteral("stadifi short")
                                       << QStringLiteral("facet getstapatch failed for block 0 to index 1\n");
        QTest::newRow("stadif past the end")
            << 2 << QStringLiteral("stadif far")
            << QStringLiteral("facet getstapacth dif seek failed for block 0 to index 1\n");
        // Map 0 looks for the patch index files of sets 0 and 1 and reports each one it cannot
        // open. The map 2 rows report none.
        QTest::newRow("map 0 without patches") << 0 << QString()
                                               << QStringLiteral("Error opening %1/stadifi0.mul\n"
                                                                 "Error opening %1/stadifi1.mul\n");
        // A tile whose x differs from the cell it is placed at is reported, and placeTile still
        // returns true.
        QTest::newRow("location mismatched") << 2 << QStringLiteral("mismatch")
                                             << QStringLiteral("ERROR, location mismatched\n");
    }

    void diagnostics()
    {
        QFETCH(int, mapIndex);
        QFETCH(QString, damage);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        StaticsWriter statics(Width, Height);
        statics.addStatic(0, 0, 300, 0);
        if (damage == QStringLiteral("staidx -1"))
            statics.setEntry(0, -1, 7);
        else if (damage == QStringLiteral("staidx far"))
            statics.setEntry(0, 1000000, 7);
        else if (damage == QStringLiteral("staidx negative"))
            statics.setEntry(0, -8, 7);
        writeWorld(dir.path(), mapIndex, sampleMap(), statics);
        const QString staidx = dir.filePath(QStringLiteral("staidx%1.mul").arg(mapIndex));
        if (damage == QStringLiteral("staidx short"))
            QVERIFY(QFile::resize(staidx, 4));
        if (damage.startsWith(QStringLiteral("mapdif")) || damage.startsWith(QStringLiteral("stadif"))) {
            // Block 0 is listed twice, so its patches are record 1.
            PatchWriter patch;
            MapFileWriter one(1, 1);
            patch.addMapBlock(5, one.block(0));
            // The mapdif short row replaces block 0's patch record with 10 bytes, shorter than a
            // map block.
            patch.addMapBlock(0, damage == QStringLiteral("mapdif short") ? QByteArray(10, '\0') : one.block(0));
            patch.addStatics(5, StaticsWriter::record(66, 0, 0, 0));
            // The stadif far row points block 0's patch statics at offset 700, past the single
            // 7-byte record that the data file holds.
            patch.addStaticsEntry(0, damage == QStringLiteral("stadif far") ? 700 : 0, 7);
            QVERIFY(patch.write(dir.path(), mapIndex));
            // Twelve bytes keep only record 0 of the patch index, so block 0's record 1 is cut
            // off.
            if (damage == QStringLiteral("stadifi short"))
                QVERIFY(QFile::resize(dir.filePath(QStringLiteral("stadifi%1.mul").arg(mapIndex)), 12));
        }

        // Nothing is checked while output is captured, so a failure shows.
        StdoutCapture capture(dir.filePath(QStringLiteral("stdout.txt")));
        auto facet = open(dir.path(), mapIndex);
        const MapBlock *block = facet->block(0, 0, 0);
        // -1 stands for no block at all.
        const qsizetype count = block ? block->statics(0, 0).size() : -1;
        const bool placed = damage == QStringLiteral("mismatch")
                            && facet->placeTile(0, 0, staticTile(1, 0, 5, 0), 0);
        const QString output = capture.take();

        QCOMPARE(output, expected.contains(QStringLiteral("%1")) ? expected.arg(dir.path()) : expected);
        // Every staidx and stadif row leaves block 0 without statics. The intact, mapdif, map 0
        // and mismatch rows keep its one static.
        QCOMPARE(count, damage.startsWith(QStringLiteral("sta")) ? 0 : 1);
        QCOMPARE(placed, damage == QStringLiteral("mismatch"));
    }

    void evictionSpillsEdits()
    {
        QTemporaryDir dir;
        writeWorld(dir.path(), 2, sampleMap(), StaticsWriter(Width, Height));
        auto facet = open(dir.path(), 2);
        // Both edits go to cell (3, 4) of block 0 in set 0.
        QVERIFY(facet->placeTile(3, 4, terrainTile(3, 4, 999, 42), 0));
        QVERIFY(facet->placeTile(3, 4, staticTile(3, 4, 1234, 7, 33), 0));
        QVERIFY(facet->isModified(0));
        const QDir spill(facet->spillFolder());
        // With the default budget, touching all 511 other blocks spills nothing.
        for (int b = 1; b < Height; ++b)
            QVERIFY(facet->block(0, b * 8, 0));
        QVERIFY(spill.entryList(QDir::Files).isEmpty());
        // Budget 0 evicts block 0 with its edits, which are written as 0.map0 and 0.sta0.
        facet->setCacheBudget(0);
        QVERIFY(facet->block(0, 8, 0)); // only the block asked for last stays: block 0 leaves
        QCOMPARE(spill.entryList(QDir::Files, QDir::Name), (QStringList{QStringLiteral("0.map0"), QStringLiteral("0.sta0")}));
        // The spilled terrain is one 196-byte map block.
        QCOMPARE(QFileInfo(spill.filePath(QStringLiteral("0.map0"))).size(), 196);

        Tile tile;
        // Reading block 0 again brings back the spilled edits, hue included.
        QVERIFY(facet->terrain(3, 4, tile, 0));
        QCOMPARE(tile.id, quint16(999));
        QCOMPARE(tile.z, qint16(42));
        const QList<Tile> statics = facet->block(3, 4, 0)->statics(3, 4);
        QCOMPARE(statics.size(), 1);
        QCOMPARE(statics.at(0), staticTile(3, 4, 1234, 7, 33));
        QVERIFY(facet->terrain(4, 4, tile, 0));
        // Cell (4, 4) was not edited and keeps land id 100 + 4 + 4.
        QCOMPARE(tile.id, quint16(100 + 8));
    }

    void patchPrecedence()
    {
        QTemporaryDir dir;
        const MapFileWriter map = sampleMap();
        StaticsWriter statics(Width, Height);
        statics.addStatic(0, 24, 400, 0); // block 3
        writeWorld(dir.path(), 0, map, statics);

        // Builds one map block whose 64 cells all have land id id.
        auto patchBlock = [](quint16 id) {
            MapFileWriter one(1, 1);
            for (int x = 0; x < 8; ++x) {
                for (int y = 0; y < 8; ++y)
                    one.setCell(x, y, id, 1);
            }
            return one.block(0);
        };
        // Patches written with index 1 form set 1 of map 0. Block 5 is listed twice and takes its
        // last record, id 3.
        PatchWriter trammel;
        trammel.addMapBlock(5, patchBlock(1));
        trammel.addMapBlock(9, patchBlock(2));
        trammel.addMapBlock(5, patchBlock(3));
        trammel.addStatics(3, StaticsWriter::record(401, 0, 0, 0));
        QVERIFY(trammel.write(dir.path(), 1));
        PatchWriter felucca;
        // Set 0 patches block 3's statics with offset -1, so they read as none and hide the base
        // static 400.
        felucca.addStaticsEntry(3, -1, 0);
        QVERIFY(felucca.write(dir.path(), 0));

        auto facet = open(dir.path(), 0);
        Tile tile;
        QVERIFY(facet->terrain(0, 5 * 8, tile, 1));
        QCOMPARE(tile.id, quint16(3));
        QVERIFY(facet->terrain(0, 9 * 8, tile, 1));
        QCOMPARE(tile.id, quint16(2));
        // Set 0 has no map patch for block 5, so cell (0, 40) keeps 100 + 0 + 40.
        QVERIFY(facet->terrain(0, 5 * 8, tile, 0));
        QCOMPARE(tile.id, quint16(100 + 40));
        QCOMPARE(ids(facet->block(0, 24, 0)->statics(0, 24)), QList<quint16>());
        // In set 1 the patch record 401 replaces the base static.
        QCOMPARE(ids(facet->block(0, 24, 1)->statics(0, 24)), QList<quint16>{401});

        // Unsaved edits come before patches.
        QVERIFY(facet->placeTile(0, 40, terrainTile(0, 40, 77, 0), 1));
        QVERIFY(facet->terrain(0, 40, tile, 1));
        QCOMPARE(tile.id, quint16(77));
    }

    // Patch lists written to hurt. Numbers outside the facet (2 x 512
    // blocks here) are left out with one warning per list, a number given
    // twice maps to its last position, and a difference save after one edit
    // of each kind writes back only blocks of the facet.
    void hostilePatchLists_data()
    {
        QTest::addColumn<QList<qint32>>("numbers");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QList<int>>("expected"); // block, record, block, record ...
        QTest::addColumn<int>("ignored");
        QTest::addColumn<int>("inside"); // distinct facet blocks in the list

        // Every thousandth number is block k / 1000; the others lie past the facet.
        QList<qint32> million(1000000);
        for (int k = 0; k < million.size(); ++k)
            million[k] = k % 1000 == 0 ? k / 1000 : 5000 + k;
        // Positions 0, 7000 and 999000 hold blocks 0, 7 and 999. The other 999,000 numbers, from
        // 5000 up, are ignored.
        QTest::newRow("1,000,000 numbers, most outside the facet")
            << million << QByteArray() << QList<int>{0, 0, 7, 7000, 999, 999000} << 999000 << 1000;
        // Block numbers run from 0 to 1023, so -1, both limits and 1024 are the 4 ignored. Block
        // 3, at positions 1 and 5, maps to position 5.
        QTest::newRow("negative and huge numbers")
            << QList<qint32>{-1, 3, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), 1024, 3, 1023}
            << QByteArray() << QList<int>{3, 5, 1023, 6} << 4 << 2;
        // Block 5, at positions 0 and 4, maps to position 4; 2000000 and -7 are ignored.
        QTest::newRow("a number twice, outside numbers between")
            << QList<qint32>{5, 2000000, 9, -7, 5} << QByteArray() << QList<int>{5, 4, 9, 2} << 2 << 2;
        // The two bytes after the last number do not form a number and are not counted as ignored.
        QTest::newRow("list cut inside a number") << QList<qint32>{7} << QByteArray("\x01\x02", 2)
                                                  << QList<int>{7, 0} << 0 << 1;
    }

    void hostilePatchLists()
    {
        QFETCH(QList<qint32>, numbers);
        QFETCH(QByteArray, tail);
        QFETCH(QList<int>, expected);
        QFETCH(int, ignored);
        QFETCH(int, inside);
        QTemporaryDir dir;
        writeWorld(dir.path(), 2, sampleMap(), StaticsWriter(Width, Height));
        // Writes the numbers as little-endian 32-bit values, 4 bytes each, followed by the tail.
        QByteArray list(numbers.size() * 4, Qt::Uninitialized);
        for (qsizetype k = 0; k < numbers.size(); ++k)
            qToLittleEndian<qint32>(numbers.at(k), list.data() + 4 * k);
        list += tail;
        const auto writeFile = [&dir](const QString &name, const QByteArray &bytes, qint64 size) {
            QFile file(dir.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.resize(size);
        };
        QVERIFY(writeFile(QStringLiteral("mapdifl2.mul"), list, list.size()));
        QVERIFY(writeFile(QStringLiteral("stadifl2.mul"), list, list.size()));
        // Sparse data files with a record for every position: only the
        // expected blocks' records are written, each naming its block.
        QFile mapData(dir.filePath(QStringLiteral("mapdif2.mul")));
        QVERIFY(mapData.open(QIODevice::WriteOnly));
        // The map patch data file has room for one 196-byte record per list position and stays
        // zero elsewhere.
        QVERIFY(mapData.resize(qint64(numbers.size()) * MapBlock::MapBytes));
        for (qsizetype e = 0; e < expected.size(); e += 2) {
            MapFileWriter one(1, 1);
            // Each expected record sets cell (0, 0) to land id 1 + block, so the checks can tell
            // which block's record was read.
            one.setCell(0, 0, quint16(1 + expected.at(e)), 0);
            QVERIFY(mapData.seek(qint64(expected.at(e + 1)) * MapBlock::MapBytes));
            QCOMPARE(mapData.write(one.block(0)), qint64(MapBlock::MapBytes));
        }
        mapData.close();
        // An all-zero statics index of 12 bytes per position, with an empty data file.
        QVERIFY(writeFile(QStringLiteral("stadifi2.mul"), QByteArray(), qint64(numbers.size()) * 12));
        QVERIFY(writeFile(QStringLiteral("stadif2.mul"), QByteArray(), 0));

        const QRegularExpression warning(QStringLiteral("block numbers outside the facet ignored"));
        // Any other warning matching the text fails the test. Each list must print exactly one,
        // with its native path and the ignored count.
        QTest::failOnWarning(warning);
        if (ignored > 0) {
            for (const char *name : {"mapdifl2.mul", "stadifl2.mul"})
                QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("%1: %2 %3")
                                                                  .arg(QDir::toNativeSeparators(dir.filePath(QLatin1String(name))))
                                                                  .arg(ignored)
                                                                  .arg(warning.pattern())));
        }
        QElapsedTimer timer;
        timer.start();
        auto facet = open(dir.path(), 2);
        QSet<int> patched;
        for (qsizetype e = 0; e < expected.size(); e += 2) {
            const int b = expected.at(e);
            patched.insert(b);
            Tile tile;
            // Cell (0, 0) of block b sits at x = b / 512 * 8, y = b % 512 * 8.
            QVERIFY(facet->terrain(b / Height * 8, b % Height * 8, tile, 0));
            QCOMPARE(tile.id, quint16(1 + b));
        }

        // One edit of each kind in block 1000, which no list names, then a difference save.
        const int editY = (1000 - Height) * 8;
        QVERIFY(facet->placeTile(8, editY, terrainTile(8, editY, 3, 0), 0));
        QVERIFY(facet->placeTile(8, editY, staticTile(8, editY, 4, 0), 0));
        facet->setSaveType(true);
        QVERIFY(facet->save(0));
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
        // The save writes one record per distinct facet block, plus one for block 1000. List
        // entries take 4 bytes, map records 196 and index entries 12.
        const qint64 blocks = inside + 1;
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("mapdifl2.mul"))).size(), blocks * 4);
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("mapdif2.mul"))).size(), blocks * MapBlock::MapBytes);
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("stadifl2.mul"))).size(), blocks * 4);
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("stadifi2.mul"))).size(), blocks * 12);

        // The rewritten lists hold facet blocks only: reading them warns of nothing.
        auto reread = open(dir.path(), 2);
        // failOnWarning is still active, so reading the rewritten lists must print no warning.
        Tile tile;
        for (int b : std::as_const(patched)) {
            QVERIFY(reread->terrain(b / Height * 8, b % Height * 8, tile, 0));
            QCOMPARE(tile.id, quint16(1 + b));
        }
        QVERIFY(reread->terrain(8, editY, tile, 0));
        QCOMPARE(tile.id, quint16(3));
        QCOMPARE(ids(reread->block(8, editY, 0)->statics(8, editY)), QList<quint16>{4});
    }

    void otherMapPatchNames()
    {
        QTemporaryDir dir;
        writeWorld(dir.path(), 2, sampleMap(), StaticsWriter(Width, Height));
        MapFileWriter one(1, 1);
        one.setCell(0, 0, 55, 0);
        PatchWriter patch;
        patch.addMapBlock(0, one.block(0));
        patch.addStatics(0, StaticsWriter::record(66, 0, 0, 0));
        // Map 2's patch files carry index 2 in their names, and block 0's terrain and statics come
        // from them.
        QVERIFY(patch.write(dir.path(), 2));
        auto facet = open(dir.path(), 2);
        Tile tile;
        QVERIFY(facet->terrain(0, 0, tile, 0));
        QCOMPARE(tile.id, quint16(55));
        QCOMPARE(ids(facet->block(0, 0, 0)->statics(0, 0)), QList<quint16>{66});
    }

    void placeAndRemove()
    {
        QTemporaryDir dir;
        StaticsWriter statics(Width, Height);
        statics.addStatic(2, 2, 500, 10);
        writeWorld(dir.path(), 2, sampleMap(), statics);
        auto facet = open(dir.path(), 2);

        // A static at the wrong altitude matches nothing, so the removal fails and leaves the
        // facet unmodified.
        QVERIFY(!facet->removeTile(2, 2, staticTile(2, 2, 500, 11), 0));
        QVERIFY(!facet->isModified(0));
        // A negative x lies outside the facet.
        QVERIFY(!facet->removeTile(-1, 2, staticTile(-1, 2, 500, 10), 0));

        // Removing the terrain blanks it; the top tile is the static, then the
        // id 0 terrain once the static goes too.
        const Tile land = facet->block(2, 2, 0)->terrainAt(2, 2);
        QVERIFY(facet->removeTile(2, 2, land, 0));
        QCOMPARE(facet->block(2, 2, 0)->terrainAt(2, 2).id, quint16(0));
        QCOMPARE(facet->block(2, 2, 0)->topAt(2, 2).id, quint16(500));
        QVERIFY(facet->removeTile(2, 2, staticTile(2, 2, 500, 10), 0));
        QCOMPARE(facet->block(2, 2, 0)->topAt(2, 2).kind, TileKind::Terrain);
        QCOMPARE(facet->block(2, 2, 0)->topAt(2, 2).id, quint16(0));
        QVERIFY(facet->isModified(0));

        // Static 501 at altitude 3 sits above the blanked terrain; then terrain id 9 at altitude
        // 20 rises above it.
        QVERIFY(facet->placeTile(2, 2, staticTile(2, 2, 501, 3), 0));
        QCOMPARE(facet->block(2, 2, 0)->topAt(2, 2).id, quint16(501));
        QVERIFY(facet->placeTile(2, 2, terrainTile(2, 2, 9, 20), 0));
        QCOMPARE(facet->block(2, 2, 0)->topAt(2, 2).id, quint16(9));
    }

    // A blanked terrain carries the tile data of land id 0 at once, as it
    // reads back after the block was spilled.
    void removedTerrainTakesLandZeroData()
    {
        QTemporaryDir dir;
        writeWorld(dir.path(), 2, sampleMap(), StaticsWriter(Width, Height));
        TileDataWriter writer;
        writer.setLand(0, 0, 0, QStringLiteral("nodraw"));
        // Land 102 is the id at cell (1, 1), with flags 0x40 and texture 7; land 0 gets neither.
        writer.setLand(102, 0x40, 7, QStringLiteral("grass"));
        QVERIFY(writer.write(dir.filePath(QStringLiteral("tiledata.mul"))));
        TileData tileData;
        QVERIFY(tileData.load(dir.filePath(QStringLiteral("tiledata.mul"))));
        Facet facet(dir.path(), 2, &tileData, nullptr);

        Tile land;
        QVERIFY(facet.terrain(1, 1, land, 0));
        QCOMPARE(land.texture, quint16(7));
        QVERIFY(facet.removeTile(1, 1, land, 0));
        // The second pass runs after budget 0 and a query for block 1 have evicted block 0, so the
        // blank reads back from the spill.
        for (int evicted = 0; evicted < 2; ++evicted) {
            Tile blank;
            QVERIFY(facet.terrain(1, 1, blank, 0));
            QCOMPARE(blank.id, quint16(0));
            QCOMPARE(blank.name(&tileData), QStringLiteral("nodraw"));
            QCOMPARE(blank.texture, quint16(0));
            QCOMPARE(blank.flags, 0u);
            // The blank keeps the removed land's altitude.
            QCOMPARE(blank.z, land.z);
            QCOMPARE(blank.x, 1);
            QCOMPARE(blank.y, 1);
            QCOMPARE(facet.block(1, 1, 0)->topAt(1, 1).name(&tileData), QStringLiteral("nodraw"));
            facet.setCacheBudget(0);
            facet.block(0, 8, 0);
        }
    }

    void averageHeight_data()
    {
        QTest::addColumn<int>("z");
        QTest::addColumn<int>("zEast");
        QTest::addColumn<int>("zSouthEast");
        QTest::addColumn<int>("zSouth");
        QTest::addColumn<int>("expected");
        // The rows match the mean, by int division, of the diagonal pair whose heights differ
        // less. Here z 10 and south-east 0 differ by 10, as east 20 and south 10 do, and the tie
        // gives (10 + 0) / 2 = 5.
        QTest::newRow("flat") << 4 << 4 << 4 << 4 << 4;
        QTest::newRow("diagonal z to south-east") << 10 << 20 << 0 << 10 << 5;
        // |7 - 0| = 7 is less than |0 - 20| = 20, so east and south give (7 + 0) / 2 = 3.
        QTest::newRow("diagonal east to south") << 0 << 7 << 20 << 0 << 3;
        // |-3 - 0| = 3 is less than 10, and (-3 + 0) / 2 truncates to -1, not -2.
        QTest::newRow("truncates toward zero") << -3 << -5 << 0 << 5 << -1;
    }

    void averageHeight()
    {
        QFETCH(int, z);
        QFETCH(int, zEast);
        QFETCH(int, zSouthEast);
        QFETCH(int, zSouth);
        QFETCH(int, expected);
        QTemporaryDir dir;
        // Only the three neighbours of cell (0, 0) are set; z is passed in, not read from the map.
        MapFileWriter map(Width, Height);
        map.setCell(1, 0, 3, qint8(zEast));
        map.setCell(1, 1, 3, qint8(zSouthEast));
        map.setCell(0, 1, 3, qint8(zSouth));
        writeWorld(dir.path(), 2, map, StaticsWriter(Width, Height));
        auto facet = open(dir.path(), 2);
        QCOMPARE(facet->averageHeight(0, 0, z, 0), expected);
        int e = 0, se = 0, s = 0;
        // cornerHeights returns true only when all four corners are equal, and it fills e, se and
        // s with the neighbours; the test checks e.
        QCOMPARE(facet->cornerHeights(0, 0, z, e, se, s, 0), z == zEast && z == zSouthEast && z == zSouth);
        QCOMPARE(e, zEast);
        // At the facet's edge the missing corners keep z.
        QVERIFY(facet->cornerHeights(Width * 8 - 1, Height * 8 - 1, 9, e, se, s, 0));
        QCOMPARE(se, 9);
    }

    void discardEditsPerSet()
    {
        QTemporaryDir dir;
        writeWorld(dir.path(), 0, sampleMap(), StaticsWriter(Width, Height));
        auto facet = open(dir.path(), 0);
        // Map 0 has sets 0 and 1. Each set's edits are spilled by budget 0, giving 0.map0, 0.sta0
        // and the pair for set 1.
        for (int set = 0; set < 2; ++set) {
            QVERIFY(facet->placeTile(1, 1, terrainTile(1, 1, quint16(800 + set), 0), set));
            QVERIFY(facet->placeTile(1, 1, staticTile(1, 1, quint16(900 + set), 0), set));
            facet->setCacheBudget(0);
            facet->block(0, 8, set);
        }
        const QDir spill(facet->spillFolder());
        QCOMPARE(spill.entryList(QDir::Files).size(), 4);

        // Discarding set 1 deletes only its spill files and leaves set 0 modified.
        facet->discardEdits(1);
        QVERIFY(facet->isModified(0));
        QVERIFY(!facet->isModified(1));
        QCOMPARE(spill.entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("0.map0"), QStringLiteral("0.sta0")}));
        Tile tile;
        QVERIFY(facet->terrain(1, 1, tile, 1));
        // Set 1 reads the map again: 100 + 1 + 1.
        QCOMPARE(tile.id, quint16(102));
        QVERIFY(facet->terrain(1, 1, tile, 0));
        QCOMPARE(tile.id, quint16(800));
        QCOMPARE(ids(facet->block(1, 1, 1)->statics(1, 1)), QList<quint16>());
    }

    void privateSpillFolders()
    {
        QTemporaryDir dir;
        writeWorld(dir.path(), 3, sampleMap(), StaticsWriter(Width, Height));
        auto first = open(dir.path(), 3);
        auto second = open(dir.path(), 3);
        const QString firstFolder = first->spillFolder();
        // Two facets on the same map get separate folders under the system temp path.
        QVERIFY(firstFolder != second->spillFolder());
        QVERIFY(QFileInfo(firstFolder).fileName().startsWith(QStringLiteral("tessaron-spill3-")));
        QCOMPARE(QFileInfo(firstFolder).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        // 0x0077 masks the group and other permission bits, which must all be clear.
        QCOMPARE(QFileInfo(firstFolder).permissions() & 0x0077, QFileDevice::Permissions());

        // Edits of one facet never show in the other.
        QVERIFY(first->placeTile(0, 0, terrainTile(0, 0, 4321, 0), 0));
        // Budget 0 on both pushes block 0 out, so each facet then reads it from its own spill or
        // from the map.
        first->setCacheBudget(0);
        second->setCacheBudget(0);
        first->block(0, 8, 0);
        second->block(0, 8, 0);
        Tile tile;
        QVERIFY(second->terrain(0, 0, tile, 0));
        QCOMPARE(tile.id, quint16(100));
        QVERIFY(first->terrain(0, 0, tile, 0));
        QCOMPARE(tile.id, quint16(4321));

        // Destroying a facet removes its folder and leaves the other facet's folder in place.
        first.reset();
        QVERIFY(!QFileInfo::exists(firstFolder));
        QVERIFY(QFileInfo::exists(second->spillFolder()));
    }

    void radarColor()
    {
        QTemporaryDir dir;
        StaticsWriter statics(Width, Height);
        // A static with id 7 at altitude 50 stands on cell (1, 0).
        statics.addStatic(1, 0, 7, 50);
        writeWorld(dir.path(), 2, sampleMap(), statics);
        RadarColWriter writer;
        writer.setLandColor(100, 0x7C00);              // red
        writer.setStaticColor(7, (3 << 5) | 1);        // a little green and blue
        QVERIFY(writer.write(dir.filePath(QStringLiteral("radarcol.mul"))));
        RadarCol colors;
        QVERIFY(colors.load(dir.filePath(QStringLiteral("radarcol.mul"))));
        auto facet = open(dir.path(), 2, &colors);
        // Cell (0, 0) has land 100 and no static, so its color comes from the land entry. Cell (1,
        // 0) takes the static's color, since the static tops the cell.
        QCOMPARE(facet->radarColor(0, 0, 0), 0xFEF80000u);
        QCOMPARE(facet->radarColor(1, 0, 0), 0xFE001808u);
    }
};

QTEST_GUILESS_MAIN(TestFacet)
#include "tst_facet.moc"
