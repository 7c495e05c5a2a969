/*
 * Checks how a Facet writes its edits back to disk, both in the full save that rewrites the map
 * and statics files and in the difference save that writes patch files. Each case builds a small
 * world in a temporary folder with writeWorld or the writer helpers, opens a Facet on it, edits
 * through placeTile and removeTile, and calls save. It then compares the folder's bytes against an
 * expected layout or against the snapshot taken before the save. Reading back goes through the
 * saving facet, to check that it picks up the new files, or through a fresh facet from open, to
 * check what is on disk. Other cases cover spill files written when the cache budget is zero,
 * failures that must leave files and edits untouched, and work files left by earlier saves.
 */
#include "data/tile.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "filesizelimit.h"
#include "mapfilewriter.h"
#include "messagerecorder.h"
#include "patchwriter.h"
#include "permissionsenforced.h"
#include "staticswriter.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads a little-endian 32-bit value, the byte order of the index and list files checked below;
// the caller keeps offset + 4 within bytes.
qint32 int32At(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

} // namespace

// Saving a facet of 2 x 512 blocks whose cell (x, y) holds land id 100 + x + y
// at altitude 1, with one static in every fourth block.
class TestFacetSave : public QObject
{
    Q_OBJECT

public:
    // QTest calls initMain before it creates the application object, so settings are isolated
    // before any case runs.
    static void initMain() { TestEnvironment::isolateSettings(); }

private:
    // The facet is counted in 8 x 8 cell blocks: 2 block columns of 512 blocks each, so cells run
    // 0..15 in x and 0..4095 in y, and Total is 1024 blocks.
    static constexpr int Width = 2;
    static constexpr int Height = 512;
    static constexpr int Total = Width * Height;

    // Handed to every facet that open creates; the cases share this one instance.
    TileData m_tileData;

    // Block b sits in column b / Height and row b % Height, so blocks 0, 4, 8 and so on each get
    // one static at their own cell (1, 2); block 8, for example, gets id 2008 at cell (1, 66).
    static void writeWorld(const QString &dir, int mapIndex)
    {
        MapFileWriter map(Width, Height);
        StaticsWriter statics(Width, Height);
        for (int x = 0; x < Width * 8; ++x) {
            for (int y = 0; y < Height * 8; ++y)
                map.setCell(x, y, quint16(100 + x + y), 1);
        }
        for (int b = 0; b < Total; b += 4)
            statics.addStatic((b / Height) * 8 + 1, (b % Height) * 8 + 2, quint16(2000 + b), 3, 7);
        QVERIFY(map.write(QStringLiteral("%1/map%2.mul").arg(dir).arg(mapIndex)));
        QVERIFY(statics.write(QStringLiteral("%1/staidx%2.mul").arg(dir).arg(mapIndex),
                              QStringLiteral("%1/statics%2.mul").arg(dir).arg(mapIndex)));
    }

    // Maps each plain file name directly in dir, without recursing, to its bytes, so a whole
    // folder can be compared before and after a save.
    static QHash<QString, QByteArray> snapshot(const QString &dir)
    {
        QHash<QString, QByteArray> files;
        const QStringList names = QDir(dir).entryList(QDir::Files);
        for (const QString &name : names)
            files.insert(name, contents(dir + QLatin1Char('/') + name));
        return files;
    }

    std::unique_ptr<Facet> open(const QString &dir, int mapIndex)
    {
        // The last argument is nullptr in every case here.
        return std::make_unique<Facet>(dir, mapIndex, &m_tileData, nullptr);
    }

    // Builds a Tile that carries its cell as well, since the edit calls take both the cell and a
    // tile; hue defaults to 0.
    static Tile tile(TileKind kind, int x, int y, quint16 id, qint16 z, quint16 hue = 0)
    {
        Tile t(id, hue, z, kind, nullptr);
        t.x = x;
        t.y = y;
        return t;
    }

    // Map files hold blocks column by column, 196 bytes each: 4 bytes, then 64 cells of 3 bytes,
    // row by row. For cell (9, 300) the block is 1 * 512 + 37 = 549 and the cell is 4 * 8 + 1 = 33
    // within it, giving offset 549 * 196 + 4 + 99 = 107707.
    static QByteArray cellBytes(const QByteArray &map, int x, int y)
    {
        const qsizetype at = qsizetype((x / 8) * Height + y / 8) * 196 + 4 + ((y % 8) * 8 + x % 8) * 3;
        return map.mid(at, 3);
    }

    // The 3 bytes of one cell: the id in little-endian order, then the altitude as a signed byte.
    static QByteArray cell(quint16 id, qint8 z)
    {
        QByteArray bytes(3, '\0');
        qToLittleEndian<quint16>(id, bytes.data());
        bytes[2] = char(z);
        return bytes;
    }

    // Reads every cell's statics through a fresh facet, as "id@z" strings.
    QStringList staticsOf(const QString &dir, int mapIndex, int x, int y, int set = 0)
    {
        // A new facet reads only what is on disk, so edits held by another facet cannot reach the
        // result; set is passed through to block, and the patch cases use 1 for their patched set.
        auto facet = open(dir, mapIndex);
        QStringList result;
        for (const Tile &t : facet->block(x, y, set)->statics(x, y))
            result << QStringLiteral("%1@%2").arg(t.id).arg(t.z);
        return result;
    }

private slots:
    // Every case starts as the editor does: a write past the file size
    // limit would end the process unless the save code ignores the signal.
    void init() { std::signal(SIGXFSZ, SIG_DFL); }

    void fullSaveOfTerrainOnly()
    {
        QTemporaryDir dir;
        writeWorld(dir.path(), 3);
        const auto before = snapshot(dir.path());
        auto facet = open(dir.path(), 3);
        // The spies count what save emits: startMap carries the number of blocks to write,
        // startSta stays silent here because only terrain is edited, and reset marks the end of
        // each save.
        QSignalSpy startMap(facet.get(), &Facet::startMap);
        QSignalSpy startSta(facet.get(), &Facet::startSta);
        QSignalSpy progress(facet.get(), &Facet::progress);
        QSignalSpy reset(facet.get(), &Facet::reset);
        // Altitudes beyond a signed byte are written clamped.
        QVERIFY(facet->placeTile(9, 300, tile(TileKind::Terrain, 9, 300, 4000, 200), 0));
        QVERIFY(facet->placeTile(15, 4095, tile(TileKind::Terrain, 15, 4095, 4001, -300), 0));
        // Evict the first edit so one comes from its spill file, one from memory.
        facet->setCacheBudget(0);
        // Cell (0, 64) is in block 8, a block neither edit touches, so loading it is what forces
        // the eviction.
        facet->block(0, 8 * 8, 0);

        QVERIFY(facet->save(0));
        QVERIFY(!facet->isModified(0));
        const QByteArray map = contents(dir.filePath(QStringLiteral("map3.mul")));
        // 1024 blocks of 196 bytes give 200704 bytes. The edited cells show 200 clamped to 127 and
        // -300 clamped to -128, while cell (8, 300) in the same block keeps 100 + 8 + 300 = 408 at
        // altitude 1.
        QCOMPARE(map.size(), Total * 196);
        QCOMPARE(cellBytes(map, 9, 300), cell(4000, 127));
        QCOMPARE(cellBytes(map, 15, 4095), cell(4001, -128));
        QCOMPARE(cellBytes(map, 8, 300), cell(100 + 8 + 300, 1));
        // The statics files match the snapshot byte for byte and the folder holds as many files as
        // before, so no work file is left behind; the spill folder is emptied once its edits are
        // on disk.
        QCOMPARE(contents(dir.filePath(QStringLiteral("staidx3.mul"))), before.value(QStringLiteral("staidx3.mul")));
        QCOMPARE(contents(dir.filePath(QStringLiteral("statics3.mul"))), before.value(QStringLiteral("statics3.mul")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), before.size());
        QVERIFY(QDir(facet->spillFolder()).entryList(QDir::Files).isEmpty());

        QCOMPARE(startMap.size(), 1);
        // startMap carries Total, the 1024 blocks of the map.
        QCOMPARE(startMap.at(0).at(0).toInt(), Total);
        QCOMPARE(startSta.size(), 0);
        // Progress runs from 0 to the total, in between at most ten times a second.
        QList<int> values;
        for (const auto &args : progress)
            values << args.at(0).toInt();
        QVERIFY(values.size() >= 2);
        QCOMPARE(values.first(), 0);
        QVERIFY(std::is_sorted(values.cbegin(), values.cend()));
        QCOMPARE(values.last(), Total);
        QCOMPARE(reset.size(), 1);

        // The facet reads the new file.
        Tile land;
        QVERIFY(facet->terrain(9, 300, land, 0));
        QCOMPARE(land.id, quint16(4000));
        QCOMPARE(land.z, qint16(127));

        // A save without edits still ends with reset and changes nothing.
        QVERIFY(facet->save(0));
        // A second reset shows that the call still runs to its end with nothing pending.
        QCOMPARE(reset.size(), 2);
        QCOMPARE(contents(dir.filePath(QStringLiteral("map3.mul"))), map);
    }

    void fullSaveOfStatics()
    {
        QTemporaryDir dir;
        writeWorld(dir.path(), 2);
        const auto before = snapshot(dir.path());
        auto facet = open(dir.path(), 2);
        // Reads through the facet that saves, unlike staticsOf, which opens a fresh one.
        const auto idsAt = [&facet](int x, int y) {
            QList<quint16> ids;
            for (const Tile &t : facet->block(x, y, 0)->statics(x, y))
                ids << t.id;
            return ids;
        };
        QCOMPARE(idsAt(1, 8 * 8 + 2), QList<quint16>{2008});
        // Block 4 loses its static, block 5 gains two, block 513 gains one.
        QVERIFY(facet->removeTile(1, 4 * 8 + 2, tile(TileKind::Static, 1, 4 * 8 + 2, 2004, 3, 7), 0));
        // Cell (0, 40) is in block 5, and its altitude -300 is expected back as -128; cell (8, 8)
        // is column 1, row 1, which is block 512 + 1 = 513.
        QVERIFY(facet->placeTile(0, 5 * 8, tile(TileKind::Static, 0, 5 * 8, 300, -300), 0));
        QVERIFY(facet->placeTile(7, 5 * 8 + 7, tile(TileKind::Static, 7, 5 * 8 + 7, 301, 20, 9), 0));
        QVERIFY(facet->placeTile(8, 8, tile(TileKind::Static, 8, 8, 302, 0), 0));
        QVERIFY(facet->save(0));

        QCOMPARE(contents(dir.filePath(QStringLiteral("map2.mul"))), before.value(QStringLiteral("map2.mul")));
        const QByteArray index = contents(dir.filePath(QStringLiteral("staidx2.mul")));
        const QByteArray data = contents(dir.filePath(QStringLiteral("statics2.mul")));
        // Each index entry is 12 bytes: offset, length, and a third field that the save fills with
        // the block number.
        QCOMPARE(index.size(), Total * 12);
        qint64 expectedOffset = 0;
        for (int b = 0; b < Total; ++b) {
            const qint32 offset = int32At(index, b * 12);
            const qint32 length = int32At(index, b * 12 + 4);
            QCOMPARE(int32At(index, b * 12 + 8), b);
            // Blocks that are multiples of 4 keep their one record except block 4, which lost it,
            // while blocks 5 and 513 gain records; a block with no records gets offset -1 and
            // length 0.
            const int records = b == 5 ? 2 : b == 513 ? 1 : (b % 4 == 0 && b != 4) ? 1 : 0;
            QCOMPARE(length, records * 7);
            // Records are packed in block order: block 0 at 0, block 5 at 7 with 14 bytes, block 8
            // at 21, and so on.
            QCOMPARE(offset, records ? qint32(expectedOffset) : -1);
            expectedOffset += length;
        }
        QCOMPARE(data.size(), expectedOffset);

        // Through fresh facets: the removed static is gone, and block 8's static, now at offset
        // 21, still reads as 2008@3.
        QCOMPARE(staticsOf(dir.path(), 2, 1, 4 * 8 + 2), QStringList());
        QCOMPARE(staticsOf(dir.path(), 2, 0, 5 * 8), QStringList{QStringLiteral("300@-128")});
        QCOMPARE(staticsOf(dir.path(), 2, 7, 5 * 8 + 7), QStringList{QStringLiteral("301@20")});
        QCOMPARE(staticsOf(dir.path(), 2, 8, 8), QStringList{QStringLiteral("302@0")});
        QCOMPARE(staticsOf(dir.path(), 2, 1, 8 * 8 + 2), QStringList{QStringLiteral("2008@3")});
        // The facet that saved reads the new files, where block 8's statics moved.
        QCOMPARE(idsAt(1, 8 * 8 + 2), QList<quint16>{2008});
        QCOMPARE(idsAt(7, 5 * 8 + 7), QList<quint16>{301});
    }

    // A full save writes exactly what a plain model of the files gives: the
    // old map with the edited cells, and for each block in order either its
    // edited records (cell by cell, each cell in draw order) or the records
    // its old index points to, packed. The statics data here is not packed:
    // one block's record points at another's records, one points past the
    // file's end, one into a gap, and a block without statics lies between
    // blocks that have them.
    void fullSaveMatchesModelOfTheFiles()
    {
        QTemporaryDir dir;
        writeWorld(dir.path(), 2);
        // These files overwrite the statics that writeWorld wrote, while its map file stays.
        StaticsWriter statics(Width, Height);
        // Every third block b gets (b % 4) + 1 statics on a diagonal up from its cell (0, 7), with
        // id 3000 + b + k, altitude 2k - 1 and hue b. Block 3, for example, gets ids 3003 to 3006
        // at cells (0, 31), (1, 30), (2, 29) and (3, 28).
        for (int b = 0; b < Total; b += 3) {
            const int x = (b / Height) * 8;
            const int y = (b % Height) * 8;
            for (int k = 0; k <= b % 4; ++k)
                statics.addStatic(x + k, y + 7 - k, quint16(3000 + b + k), qint8(k * 2 - 1), quint16(b));
        }
        // Block 9's entry is set from the record sizes of blocks 0 and 3, so it points into
        // records that belong to another block; blocks 15, 21 and 600 get an offset far past the
        // end, a negative offset and a zero length.
        statics.setEntry(9, int(statics.blockRecords(0).size()), int(statics.blockRecords(3).size()));
        statics.setEntry(15, 1 << 30, 7);
        statics.setEntry(21, -5, 14);
        statics.setEntry(600, 7, 0);
        QVERIFY(statics.write(dir.filePath(QStringLiteral("staidx2.mul")), dir.filePath(QStringLiteral("statics2.mul"))));
        const auto before = snapshot(dir.path());
        // The old files are kept so the expected output is built from them, independent of
        // anything the facet writes.
        const QByteArray oldIndex = before.value(QStringLiteral("staidx2.mul"));
        const QByteArray oldData = before.value(QStringLiteral("statics2.mul"));

        auto facet = open(dir.path(), 2);
        QVERIFY(facet->placeTile(9, 300, tile(TileKind::Terrain, 9, 300, 4000, 20), 0));
        QVERIFY(facet->placeTile(3, 3 * 8 + 5, tile(TileKind::Static, 3, 3 * 8 + 5, 500, 4, 2), 0));
        QVERIFY(facet->placeTile(0, 7 * 8, tile(TileKind::Static, 0, 7 * 8, 501, 9), 0));
        // Cell (8, 15) is in block 513, whose two statics were 3513 at (8, 15) and 3514 at (9,
        // 14); removing the first leaves only 3514, at in-block cell (1, 6).
        QVERIFY(facet->removeTile(8, 15, tile(TileKind::Static, 8, 15, 3513, -1, 513), 0));
        // Spill the first edits, keep the last one in memory.
        facet->setCacheBudget(0);
        QVERIFY(facet->placeTile(15, 4095, tile(TileKind::Terrain, 15, 4095, 4001, -3), 0));
        QVERIFY(facet->save(0));

        // The expected map is the old one with only the two terrain edits applied; setCell uses
        // the same offset formula as cellBytes.
        QByteArray map = before.value(QStringLiteral("map2.mul"));
        const auto setCell = [&map](int x, int y, quint16 id, qint8 z) {
            const qsizetype at = qsizetype((x / 8) * Height + y / 8) * 196 + 4 + ((y % 8) * 8 + x % 8) * 3;
            map.replace(at, 3, cell(id, z));
        };
        setCell(9, 300, 4000, 20);
        setCell(15, 4095, 4001, -3);
        // Records are built from id, in-block x and y, altitude and hue. For example, 3006 sits at
        // cell (3, 28), which is (3, 4) in block 3, with altitude 2 * 3 - 1 = 5. Block 7 had no
        // statics, since 7 is not a multiple of 3.
        const QHash<int, QByteArray> edited{
            // Edited blocks are written row by row; block 3's new static
            // joins its row 5.
            {3, StaticsWriter::record(3006, 3, 4, 5, 3) + StaticsWriter::record(3005, 2, 5, 3, 3)
                    + StaticsWriter::record(500, 3, 5, 4, 2) + StaticsWriter::record(3004, 1, 6, 1, 3)
                    + StaticsWriter::record(3003, 0, 7, -1, 3)},
            {7, StaticsWriter::record(501, 0, 0, 9)},
            {513, StaticsWriter::record(3514, 1, 6, 1, 513)},
        };
        QByteArray index;
        QByteArray data;
        for (int b = 0; b < Total; ++b) {
            QByteArray records = edited.value(b);
            if (!edited.contains(b)) {
                const qint32 offset = int32At(oldIndex, b * 12);
                const qint32 length = int32At(oldIndex, b * 12 + 4);
                // An old entry counts only with a non-negative offset, a positive length and an
                // end inside the old data. Blocks 15 (offset 2^30), 21 (offset -5) and 600 (length
                // 0) therefore come out empty, while block 9 copies whatever bytes its entry
                // covers.
                if (offset >= 0 && length > 0 && qint64(offset) + length <= oldData.size())
                    records = oldData.mid(offset, length);
            }
            QByteArray entry(12, '\0');
            // Empty blocks get offset -1; the others point at the running end of the packed data,
            // and the block number fills the third field.
            qToLittleEndian<qint32>(records.isEmpty() ? -1 : qint32(data.size()), entry.data());
            qToLittleEndian<qint32>(qint32(records.size()), entry.data() + 4);
            qToLittleEndian<qint32>(b, entry.data() + 8);
            index += entry;
            data += records;
        }
        QCOMPARE(contents(dir.filePath(QStringLiteral("map2.mul"))), map);
        QCOMPARE(contents(dir.filePath(QStringLiteral("staidx2.mul"))), index);
        QCOMPARE(contents(dir.filePath(QStringLiteral("statics2.mul"))), data);
    }

    void difSaveCreatesPatchFiles()
    {
        QTemporaryDir dir;
        writeWorld(dir.path(), 4);
        const auto before = snapshot(dir.path());
        auto facet = open(dir.path(), 4);
        // true selects a difference save, which leaves the original files alone and writes patch
        // files beside them.
        facet->setSaveType(true);
        QSignalSpy reset(facet.get(), &Facet::reset);
        QVERIFY(facet->placeTile(3, 100, tile(TileKind::Terrain, 3, 100, 321, 5), 0));
        QVERIFY(facet->placeTile(3, 100, tile(TileKind::Static, 3, 100, 654, 6), 0));
        QVERIFY(facet->save(0));
        // Unlike the full saves above, no reset is emitted.
        QCOMPARE(reset.size(), 0);
        QVERIFY(!facet->isModified(0));

        const auto after = snapshot(dir.path());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
        // Cell (3, 100) is column 0, row 12, which is block 12; both list files hold just that
        // block number as one 32-bit value.
        const int block = 100 / 8;
        QByteArray list(4, '\0');
        qToLittleEndian<qint32>(block, list.data());
        QCOMPARE(after.value(QStringLiteral("mapdifl4.mul")), list);
        QCOMPARE(after.value(QStringLiteral("stadifl4.mul")), list);
        // One 196-byte map block and one 12-byte statics index entry are written for that block.
        QCOMPARE(after.value(QStringLiteral("mapdif4.mul")).size(), 196);
        QCOMPARE(after.value(QStringLiteral("stadif4.mul")).size(), 14); // with the block's own static
        QCOMPARE(after.value(QStringLiteral("stadifi4.mul")).size(), 12);
        // Exactly five patch files are added beside the untouched originals.
        QCOMPARE(after.size(), before.size() + 5);

        // A fresh facet picks the patches up when it opens.
        auto reread = open(dir.path(), 4);
        Tile land;
        QVERIFY(reread->terrain(3, 100, land, 0));
        QCOMPARE(land.id, quint16(321));
        QCOMPARE(staticsOf(dir.path(), 4, 3, 100), QStringList{QStringLiteral("654@6")});
    }

    void difSaveKeepsEarlierPatches()
    {
        QTemporaryDir dir;
        writeWorld(dir.path(), 0);
        // A one-block map writer supplies the earlier patches: block 9 with cell id 9 and block 5
        // with cell id 5, saved as patch set 1 of map 0, along with one static for block 9 and an
        // empty statics patch for block 5.
        MapFileWriter one(1, 1);
        PatchWriter trammel;
        one.setCell(0, 0, 9, 0);
        trammel.addMapBlock(9, one.block(0));
        one.setCell(0, 0, 5, 0);
        trammel.addMapBlock(5, one.block(0));
        trammel.addStatics(9, StaticsWriter::record(99, 0, 0, 0));
        trammel.addStatics(5, QByteArray());
        QVERIFY(trammel.write(dir.path(), 1));
        const auto before = snapshot(dir.path());

        auto facet = open(dir.path(), 0);
        facet->setSaveType(true);
        // Cell (0, 56) is in block 7, which has no earlier patch; cell (0, 72) is in block 9,
        // which has one.
        QVERIFY(facet->placeTile(0, 7 * 8, tile(TileKind::Terrain, 0, 7 * 8, 7, 0), 1));
        QVERIFY(facet->placeTile(0, 7 * 8, tile(TileKind::Static, 0, 7 * 8, 77, 0), 1));
        QVERIFY(facet->placeTile(0, 9 * 8, tile(TileKind::Static, 0, 9 * 8, 98, 0), 1));
        QVERIFY(facet->save(1));

        const auto after = snapshot(dir.path());
        for (const QString &name : {QStringLiteral("map0.mul"), QStringLiteral("staidx0.mul"), QStringLiteral("statics0.mul")})
            QCOMPARE(after.value(name), before.value(name));
        // Set 0 had no edits, so none of its patch files appear.
        QVERIFY(!after.contains(QStringLiteral("mapdifl0.mul")));
        const QByteArray list = after.value(QStringLiteral("mapdifl1.mul"));
        QCOMPARE(list.size(), 12);
        // The list stays sorted, with the new block 7 between the kept 5 and 9. The data file
        // holds their blocks in the same order, each with its first cell's id at byte 4.
        QCOMPARE((QList<int>{int32At(list, 0), int32At(list, 4), int32At(list, 8)}), (QList<int>{5, 7, 9}));
        const QByteArray data = after.value(QStringLiteral("mapdif1.mul"));
        QCOMPARE(data.size(), 3 * 196);
        QCOMPARE(data.mid(4, 2), QByteArray("\x05\x00", 2));
        QCOMPARE(data.mid(196 + 4, 2), QByteArray("\x07\x00", 2));
        QCOMPARE(data.mid(2 * 196 + 4, 2), QByteArray("\x09\x00", 2));
        const QByteArray staticsIndex = after.value(QStringLiteral("stadifi1.mul"));
        QCOMPARE(staticsIndex.size(), 3 * 12);
        QCOMPARE(int32At(staticsIndex, 0), -1); // block 5 keeps its empty patch
        // The third field of block 5's entry holds 5, its block number.
        QCOMPARE(int32At(staticsIndex, 8), 5);

        // Block 9 keeps the patch's static 99 after the new 98; block 7's static shows only in set
        // 1, not in the unpatched set 0.
        QCOMPARE(staticsOf(dir.path(), 0, 0, 9 * 8, 1), (QStringList{QStringLiteral("98@0"), QStringLiteral("99@0")}));
        QCOMPARE(staticsOf(dir.path(), 0, 0, 7 * 8, 1), QStringList{QStringLiteral("77@0")});
        QCOMPARE(staticsOf(dir.path(), 0, 0, 7 * 8, 0), QStringList());
        Tile land;
        QVERIFY(facet->terrain(0, 5 * 8, land, 1));
        QCOMPARE(land.id, quint16(5));
        // Set 0 still reads the original cell, 100 + 0 + 56 = 156.
        QVERIFY(facet->terrain(0, 7 * 8, land, 0));
        QCOMPARE(land.id, quint16(100 + 56));
    }

    void missingSpillFileKeepsOffsets()
    {
        QTemporaryDir dir;
        writeWorld(dir.path(), 3);
        const QByteArray oldMap = contents(dir.filePath(QStringLiteral("map3.mul")));
        auto facet = open(dir.path(), 3);
        QVERIFY(facet->placeTile(0, 0, tile(TileKind::Terrain, 0, 0, 42, 0), 0));
        // Cells (0, 0) and (0, 8) are in blocks 0 and 1; after the eviction their edits live in
        // the spill files 0.map0 and 1.map0 used below.
        QVERIFY(facet->placeTile(0, 8, tile(TileKind::Terrain, 0, 8, 43, 0), 0));
        facet->setCacheBudget(0);
        facet->block(0, 8 * 8, 0);
        QDir spill(facet->spillFolder());
        // One spill file is deleted and the other is cut to 10 bytes, so neither can supply a
        // whole block.
        QVERIFY(spill.remove(QStringLiteral("0.map0")));
        QFile shortSpill(spill.filePath(QStringLiteral("1.map0")));
        QVERIFY(shortSpill.open(QIODevice::ReadWrite));
        QVERIFY(shortSpill.resize(10));
        shortSpill.close();

        QVERIFY(facet->save(0));
        const QByteArray map = contents(dir.filePath(QStringLiteral("map3.mul")));
        QCOMPARE(map.size(), oldMap.size());
        // Block 0 is written as 196 zero bytes and block 1 as zeros past its first 10 bytes. Every
        // later block keeps its old offset and bytes, and the file size is unchanged.
        QCOMPARE(map.left(196), QByteArray(196, '\0'));
        QCOMPARE(map.mid(196 + 10, 186), QByteArray(186, '\0'));
        QCOMPARE(map.mid(2 * 196), oldMap.mid(2 * 196));
    }

    void editsRefusedWhileSaving()
    {
        QTemporaryDir dir;
        writeWorld(dir.path(), 2);
        auto facet = open(dir.path(), 2);
        QVERIFY(facet->placeTile(0, 0, tile(TileKind::Terrain, 0, 0, 42, 0), 0));
        int attempts = 0;
        // The handler runs inside save, on each progress signal: edits and a second save are
        // refused, and calling discardEdits there does not stop the earlier edit at (0, 0) from
        // being written.
        connect(facet.get(), &Facet::progress, this, [&]() {
            ++attempts;
            QVERIFY(facet->isSaving());
            QVERIFY(!facet->placeTile(1, 1, tile(TileKind::Terrain, 1, 1, 43, 0), 0));
            QVERIFY(!facet->removeTile(2, 2, tile(TileKind::Terrain, 2, 2, 104, 1), 0));
            QVERIFY(!facet->save(0));
            facet->discardEdits(0);
        });
        QVERIFY(facet->save(0));
        QVERIFY(attempts > 0);
        QVERIFY(!facet->isSaving());
        QVERIFY(!facet->isModified(0));
        const QByteArray map = contents(dir.filePath(QStringLiteral("map2.mul")));
        QCOMPARE(cellBytes(map, 0, 0), cell(42, 0));
        // Cell (1, 1) keeps its world value 100 + 1 + 1 = 102 at altitude 1, since the edit made
        // during the save was refused.
        QCOMPARE(cellBytes(map, 1, 1), cell(102, 1));
    }

    void unwritableSpillKeepsEditsInMemory()
    {
        QTemporaryDir dir;
        writeWorld(dir.path(), 2);
        auto facet = open(dir.path(), 2);
        QVERIFY(facet->placeTile(0, 0, tile(TileKind::Terrain, 0, 0, 42, 0), 0));
        {
            PermissionsEnforced enforced;
            // Without write permission on the spill folder, the eviction caused by loading block 8
            // cannot write, so the edit stays in memory; permissions are restored before the
            // folder is checked.
            QVERIFY(QFile::setPermissions(facet->spillFolder(), QFile::ReadOwner | QFile::ExeOwner));
            facet->setCacheBudget(0);
            facet->block(0, 8 * 8, 0);
            QFile::setPermissions(facet->spillFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QVERIFY(QDir(facet->spillFolder()).entryList(QDir::Files).isEmpty());
        Tile land;
        QVERIFY(facet->terrain(0, 0, land, 0));
        QCOMPARE(land.id, quint16(42));
        QVERIFY(facet->save(0));
        QCOMPARE(cellBytes(contents(dir.filePath(QStringLiteral("map2.mul"))), 0, 0), cell(42, 0));
    }

    void staleWorkFilesRemovedWhenSaveStarts_data()
    {
        QTest::addColumn<bool>("dif");
        QTest::newRow("full save") << false;
        QTest::newRow("difference save") << true;
    }

    // A crash in the middle of a save leaves work files beside the game
    // files; the next save removes them, whichever files it writes itself,
    // but never the work file of a save another editor is running.
    void staleWorkFilesRemovedWhenSaveStarts()
    {
        QFETCH(bool, dif);
        QTemporaryDir dir;
        writeWorld(dir.path(), 0);
        // Work files carry the .qxg suffix. They are made for the base files and for patch files
        // of sets 0 and 1, so some belong to files that this save never writes.
        const QStringList names{QStringLiteral("map0.mul"), QStringLiteral("staidx0.mul"),
                                QStringLiteral("statics0.mul"), QStringLiteral("mapdifl0.mul"),
                                QStringLiteral("mapdif0.mul"), QStringLiteral("stadifl1.mul"),
                                QStringLiteral("stadifi1.mul"), QStringLiteral("stadif1.mul")};
        for (const QString &name : names) {
            QFile work(dir.filePath(name + QStringLiteral(".qxg")));
            QVERIFY(work.open(QIODevice::WriteOnly));
            QCOMPARE(work.write(QByteArray(1000, 'w')), qint64(1000));
        }
        // A running save is modelled by a work file held under a QLockFile, and the save must
        // leave that file in place.
        const QString running = dir.filePath(QStringLiteral("stadif0.mul.qxg"));
        QFile runningWork(running);
        QVERIFY(runningWork.open(QIODevice::WriteOnly));
        QLockFile runningLock(running + QStringLiteral(".lock"));
        QVERIFY(runningLock.tryLock(0));

        auto facet = open(dir.path(), 0);
        facet->setSaveType(dif);
        QVERIFY(facet->placeTile(0, 0, tile(TileKind::Terrain, 0, 0, 42, 0), 0));
        QVERIFY(facet->save(0));
        // Unlocking removes the lock file, so only the work file is left to match *.qxg*.
        runningLock.unlock();
        QStringList left = QDir(dir.path()).entryList({QStringLiteral("*.qxg*")}, QDir::Files | QDir::System);
        QCOMPARE(left, QStringList{QStringLiteral("stadif0.mul.qxg")});
    }

    void failureKeepsFilesAndEdits_data()
    {
        QTest::addColumn<bool>("dif");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("full save, read-only folder") << false << true;
        QTest::newRow("full save, disk full") << false << false;
        QTest::newRow("difference save, read-only folder") << true << true;
        QTest::newRow("difference save, disk full") << true << false;
    }

    void failureKeepsFilesAndEdits()
    {
        QFETCH(bool, dif);
        QFETCH(bool, readOnly);
        QTemporaryDir dir;
        writeWorld(dir.path(), 0);
        MapFileWriter one(1, 1);
        PatchWriter felucca;
        // Three patch map blocks, 100 to 102, plus one static for block 100, give set 0 patch
        // files, so both save types have old files to keep.
        for (int b = 0; b < 3; ++b)
            felucca.addMapBlock(100 + b, one.block(0));
        felucca.addStatics(100, StaticsWriter::record(1, 0, 0, 0));
        QVERIFY(felucca.write(dir.path(), 0));
        const auto before = snapshot(dir.path());

        MessageRecorder messages;
        auto facet = open(dir.path(), 0);
        facet->setSaveType(dif);
        QVERIFY(facet->placeTile(0, 0, tile(TileKind::Terrain, 0, 0, 42, 0), 0));
        QVERIFY(facet->placeTile(0, 0, tile(TileKind::Static, 0, 0, 43, 0), 0));
        QVERIFY(facet->placeTile(0, 8, tile(TileKind::Terrain, 0, 8, 44, 0), 0));
        // Evicting puts edits into spill files; their listing is kept to show that the failed save
        // leaves them as they were.
        facet->setCacheBudget(0);
        facet->block(0, 8 * 8, 0);
        const QStringList spillFiles = QDir(facet->spillFolder()).entryList(QDir::Files);

        bool saved = true;
        {
            QFile::Permissions folderPermissions = QFileInfo(dir.path()).permissions();
            PermissionsEnforced enforced;
            std::unique_ptr<FileSizeLimit> limit;
            // A read-only folder fails with EACCES; otherwise a 300-byte file size limit fails the
            // first write past it. A full save's map file is 200704 bytes, and a difference save's
            // map patch holds at least three 196-byte blocks, so both go past 300.
            if (readOnly)
                QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
            else
                limit = std::make_unique<FileSizeLimit>(300);
            saved = facet->save(0);
            // The limit and the permissions are restored before the folder is read and before the
            // retry below.
            limit.reset();
            QFile::setPermissions(dir.path(), folderPermissions);
        }
        QVERIFY(!saved);
        const auto after = snapshot(dir.path());
        QCOMPARE(after.keys(), before.keys());
        // The folder matches its snapshot file by file, so no work file or partial output survives
        // the failure.
        QCOMPARE(after, before);
        QVERIFY(facet->isModified(0));
        QCOMPARE(QDir(facet->spillFolder()).entryList(QDir::Files), spillFiles);
        Tile land;
        QVERIFY(facet->terrain(0, 0, land, 0));
        QCOMPARE(land.id, quint16(42));
        QVERIFY(facet->terrain(0, 8, land, 0));
        QCOMPARE(land.id, quint16(44));
        // Cell (0, 800) is in block 100, whose patch cell holds id 0.
        QVERIFY(facet->terrain(0, 800, land, 0)); // patches still read from the old files
        QCOMPARE(land.id, quint16(0));
        // Exactly one critical message is raised, naming a path inside the folder.
        QCOMPARE(messages.messages().size(), 1);
        QCOMPARE(messages.messages().at(0).kind, Messages::Critical);
        QCOMPARE(messages.messages().at(0).title, QStringLiteral("Error"));
        const QString text = messages.messages().at(0).text;
        QVERIFY2(text.startsWith(QStringLiteral("Unable to save ") + dir.path() + QLatin1Char('/')), qPrintable(text));
        // The reason is named: the file size limit is reported like a full disk.
        QVERIFY2(text.endsWith(QString::fromLocal8Bit(std::strerror(readOnly ? EACCES : EFBIG))), qPrintable(text));

        // Once the folder can take the files again, the kept edits are saved.
        QVERIFY(facet->save(0));
        QVERIFY(!facet->isModified(0));
        auto reread = open(dir.path(), 0);
        QVERIFY(reread->terrain(0, 8, land, 0));
        QCOMPARE(land.id, quint16(44));
        // Block 0's cell (0, 0) holds only the placed static 43, since the world's static in block
        // 0 sits at cell (1, 2).
        QCOMPARE(reread->block(0, 0, 0)->statics(0, 0).size(), 1);
    }
};

// Runs the cases without a GUI application object.
QTEST_GUILESS_MAIN(TestFacetSave)
#include "tst_facetsave.moc"
