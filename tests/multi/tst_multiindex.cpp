/*
 * Tests MultiIndex, which finds multis either in a multi.idx and multi.mul pair or in a
 * MultiCollection.uop package, reads a multi's parts, and turns them into a TileGroup for display.
 * Test files come from MultiWriter and MultiCollectionWriter or are written byte by byte. numbers
 * lists multis, and parts returns std::nullopt for an entry it rejects, although it drops a
 * trailing partial record. group filters the parts by flags and by the ids a loaded TileData
 * knows, and can count what it leaves out. The layout passed to parts sets the record size, which
 * the entry tests show to be 12 bytes for classic and 16 for newer.
 */
#include "data/tiledata.h"
#include "multi/multicollection.h"
#include "multi/multiindex.h"
#include "multicollectionwriter.h"
#include "multiwriter.h"
#include "testenvironment.h"
#include "tiledatawriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(MultiWriter::Part)

namespace {
using Part = MultiWriter::Part;

using CollectionPart = MultiCollectionWriter::Part;

// Parts as text forms id:x:y:z:flags.
QString describe(const QList<MultiIndex::Part> &parts)
{
    QStringList found;
    for (const MultiIndex::Part &p : parts)
        found.append(QStringLiteral("%1:%2:%3:%4:%5").arg(p.id).arg(p.x).arg(p.y).arg(p.z).arg(p.flags));
    return found.join(QLatin1Char(' '));
}

QByteArray hex(const char *text)
{
    // Spaces are stripped first, so the test data can group its bytes by field.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QString describe(const TileGroup &group)
{
    QStringList cells;
    for (auto it = group.tiles.cbegin(); it != group.tiles.cend(); ++it) {
        QStringList tiles;
        for (const Tile &t : it.value())
            tiles.append(t.toText());
        cells.append(tiles.join(QLatin1Char(' ')));
    }
    // Cells are sorted so the text does not depend on the order the group yields them in. Tiles
    // within a cell keep their order and are joined by spaces, while cells are joined by bars.
    cells.sort();
    return cells.join(QLatin1Char('|'));
}
}

class TestMultiIndex : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_idx = m_dir.filePath(QStringLiteral("multi.idx"));
        m_mul = m_dir.filePath(QStringLiteral("multi.mul"));
    }

    void numbersSkipGaps()
    {
        MultiWriter writer;
        writer.setMulti(0, {Part{100, 0, 0, 0, 1}});
        writer.setMulti(3, {Part{101, 1, 1, 0, 1}});
        writer.setMulti(5, {});
        QVERIFY(writer.write(m_idx, m_mul));
        // A multi whose lookup points somewhere is listed even without parts,
        // but has nothing to insert.
        QCOMPARE(MultiIndex::numbers(m_idx), (QList<int>{0, 3, 5}));
        QVERIFY(!MultiIndex::parts(m_idx, m_mul, 5));
        // A missing index gives an empty list rather than an error.
        QVERIFY(MultiIndex::numbers(m_dir.filePath(QStringLiteral("none.idx"))).isEmpty());
    }

    void partialIndexRecordIgnored()
    {
        MultiWriter writer;
        writer.setMulti(0, {Part{100, 0, 0, 0, 1}});
        QVERIFY(writer.write(m_idx, m_mul));
        QFile index(m_idx);
        QVERIFY(index.open(QIODevice::Append));
        // Eight bytes are short of a whole 12-byte index entry, so no multi 1 appears and its
        // parts cannot be read.
        index.write(QByteArray(8, '\0'));
        index.close();
        QCOMPARE(MultiIndex::numbers(m_idx), QList<int>{0});
        QVERIFY(!MultiIndex::parts(m_idx, m_mul, 1));
    }

    void partsAndGroup()
    {
        TileDataWriter tiles;
        tiles.setItem(100, 0x41, 7, QStringLiteral("wall"));
        const QString tiledataPath = m_dir.filePath(QStringLiteral("tiledata.mul"));
        QVERIFY(tiles.write(tiledataPath));
        TileData tileData;
        QVERIFY(tileData.load(tiledataPath));

        MultiWriter writer;
        writer.setMulti(2, {Part{100, -1, -2, 5, 1}, Part{101, 3, 0, 0, 0}, Part{102, -1, -2, 6, 1},
                            Part{0x4000, 0, 0, 0, 1}});
        QVERIFY(writer.write(m_idx, m_mul));
        const std::optional<QList<MultiIndex::Part>> parts = MultiIndex::parts(m_idx, m_mul, 2);
        QVERIFY(parts);
        QCOMPARE(parts->size(), 4);
        // parts keeps every record as read, including flags 0; filtering is left to group.
        QCOMPARE(parts->at(1).flags, 0);

        // Flags other than 1 only with all parts; ids beyond the statics never.
        const TileGroup shown = MultiIndex::group(*parts, false, &tileData);
        QCOMPARE(describe(shown), QStringLiteral("100:-1:-2:5:0:1:1 102:-1:-2:6:0:1:1"));
        const QList<Tile> cell = shown.tiles.value(TileGroup::key(-1, -2));
        QCOMPARE(cell.at(0).name(&tileData), QStringLiteral("wall"));
        QCOMPARE(int(cell.at(0).height), 7);
        // The expected key for (-1, -2) shows y's 16 bits in the upper half of the key and x's in
        // the lower half, so both negative coordinates survive in one qint32.
        QCOMPARE(shown.tiles.keys(), QList<qint32>{qint32(0xFFFEFFFF)});
        // With all parts shown, the flags-0 part 101 gets its own cell at (3, 0). 0x4000 still
        // stays out because the tile data does not know it.
        QCOMPARE(describe(MultiIndex::group(*parts, true, &tileData)),
                 QStringLiteral("100:-1:-2:5:0:1:1 102:-1:-2:6:0:1:1|101:3:0:0:0:1:1"));
    }

    // Records written byte by byte, so a reader and writer wrong in the same
    // way cannot pass.
    void handWrittenRecords_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("parts");
        const int classic = int(TileData::Layout::Classic);
        const int newer = int(TileData::Layout::Newer);
        QTest::newRow("classic: flags 0x00010001, x -32768")
            << classic << hex("6400 0080 0500 fdff 01000100  0140 0100 feff 7f00 01000000")
            << QStringLiteral("100:-32768:5:-3:65537 16385:1:-2:127:1");
        QTest::newRow("classic: negative flags")
            << classic << hex("ffff ff7f 0080 80ff ffffffff") << QStringLiteral("65535:32767:-32768:-128:-1");
        QTest::newRow("newer: 64-bit flags")
            << newer
            << hex("0180 0080 ffff 7f00 0100000000000000  0200 0100 0100 0000 0100000001000000")
            << QStringLiteral("32769:-32768:-1:127:1 2:1:1:0:4294967297");
        QTest::newRow("newer: a trailing 12-byte record is dropped")
            << newer << hex("0300 0000 0000 0000 0000000000000000  0400 0000 0000 0000 00000000")
            << QStringLiteral("3:0:0:0:0");
    }

    void handWrittenRecords()
    {
        QFETCH(int, layout);
        QFETCH(QByteArray, data);
        QFETCH(QString, parts);
        QFile index(m_idx);
        QVERIFY(index.open(QIODevice::WriteOnly));
        // Multi 0 has no data; multi 1 starts 4 bytes into the data file.
        index.write(hex("ffffffff 00000000 00000000"));
        QByteArray entry(12, '\0');
        qToLittleEndian<qint32>(4, entry.data());
        qToLittleEndian<qint32>(qint32(data.size()), entry.data() + 4);
        index.write(entry);
        index.close();
        QFile mul(m_mul);
        QVERIFY(mul.open(QIODevice::WriteOnly));
        // Four filler bytes come before the records, so a reader that ignored the lookup of 4
        // would decode the filler as the start of the first record.
        mul.write(QByteArray(4, '\x55') + data);
        mul.close();
        // Only multi 1 is listed, since multi 0's entry points nowhere.
        QCOMPARE(MultiIndex::numbers(m_idx, m_mul), QList<int>{1});
        const std::optional<QList<MultiIndex::Part>> found
            = MultiIndex::parts(m_idx, m_mul, 1, TileData::Layout(layout));
        QVERIFY(found);
        QCOMPARE(describe(*found), parts);
    }

    // Parts with ids of 0x4000 or more stay where the tile data knows them and
    // are counted otherwise.
    void highIdsFollowTheTileData_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("itemCount");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("leftOut");
        const int classic = int(TileData::Layout::Classic);
        const int newer = int(TileData::Layout::Newer);
        // With classic and 0x4000 items only 0x3FFF is known. 0x4000, 0x8000 and the flags-1
        // 0xFFFF are the three left out, while the flags-0 0xFFFF is not considered unless all
        // parts are shown.
        QTest::newRow("classic") << classic << 0x4000 << QStringLiteral("16383:0:0:0:0:1:1") << 3;
        QTest::newRow("classic, 0x8000 items")
            << classic << 0x8000 << QStringLiteral("16383:0:0:0:0:1:1 16384:0:0:1:0:1:1") << 2;
        QTest::newRow("newer, 0x10000 items")
            << newer << 0x10000
            << QStringLiteral("16383:0:0:0:0:1:1 16384:0:0:1:0:1:1 32768:0:0:2:0:1:1 65535:0:0:3:0:1:1") << 0;
    }

    void highIdsFollowTheTileData()
    {
        QFETCH(int, layout);
        QFETCH(int, itemCount);
        QFETCH(QString, shown);
        QFETCH(int, leftOut);
        TileDataWriter tiles{TileData::Layout(layout), itemCount};
        tiles.setItem(itemCount - 1, 0x1, 2, QStringLiteral("last"));
        const QString tiledataPath = m_dir.filePath(QStringLiteral("tiledata.mul"));
        QVERIFY(tiles.write(tiledataPath));
        TileData tileData;
        QVERIFY(tileData.load(tiledataPath));

        // The writer uses the same layout that is passed to parts below, so the record sizes
        // match.
        MultiWriter writer{TileData::Layout(layout)};
        writer.setMulti(0, {Part{0x3FFF, 0, 0, 0, 1}, Part{0x4000, 0, 0, 1, 1}, Part{0x8000, 0, 0, 2, 1},
                            Part{0xFFFF, 0, 0, 3, 1}, Part{0xFFFF, 0, 0, 4, 0}});
        QVERIFY(writer.write(m_idx, m_mul));
        const std::optional<QList<MultiIndex::Part>> parts
            = MultiIndex::parts(m_idx, m_mul, 0, tileData.format().layout);
        QVERIFY(parts);
        QCOMPARE(parts->size(), 5);
        // Starting at -1 shows that group writes the count even when the count is 0.
        int counted = -1;
        QCOMPARE(describe(MultiIndex::group(*parts, false, &tileData, &counted)), shown);
        QCOMPARE(counted, leftOut);
        // Hidden parts that are not inserted are not counted as left out.
        MultiIndex::group(*parts, true, &tileData, &counted);
        // Showing all parts makes the flags-0 0xFFFF a candidate too. Where ids are left out it is
        // one more unknown id, so 3 becomes 4; where the tile data knows it, it is inserted and
        // the count stays 0.
        QCOMPARE(counted, leftOut == 0 ? 0 : leftOut + 1);
    }

    // The same multis in multi.mul and in MultiCollection.uop give the same
    // parts, flags in the multi.mul meaning.
    void collectionMatchesMultiMul_data()
    {
        QTest::addColumn<QString>("packageName");
        QTest::addColumn<bool>("namePackage");
        // The rows differ in how the package is reached: named directly, or found beside a
        // multi.mul path that does not exist, with either capitalisation of its name.
        QTest::newRow("named as the data file") << "MultiCollection.uop" << true;
        QTest::newRow("beside an absent multi.mul") << "MultiCollection.uop" << false;
        QTest::newRow("lower-case name beside") << "multicollection.uop" << false;
    }

    void collectionMatchesMultiMul()
    {
        QFETCH(QString, packageName);
        QFETCH(bool, namePackage);
        // house and houseParts describe the same multi. Compared with multi.mul, the package's
        // flags swap 0 and 1: 0x4005 and 102 have 1 in one and 0 in the other, 100 the reverse,
        // while 257 stays 257. The package's cliloc lists do not show up in parts.
        const QList<Part> house{Part{0x4005, -32768, 2, 0, 1}, Part{100, 1, -1, 5, 0}, Part{101, 0, 0, 7, 257},
                                Part{102, 3, 3, -4, 1}};
        const QList<CollectionPart> houseParts{CollectionPart{0x4005, -32768, 2, 0, 0, {}},
                                               CollectionPart{100, 1, -1, 5, 1, {1061000, 1061001}},
                                               CollectionPart{101, 0, 0, 7, 257, {}},
                                               CollectionPart{102, 3, 3, -4, 0, {7}}};
        const QList<Part> boat{Part{0xFFFF, 0, 0, 0, 1}};
        const QList<CollectionPart> boatParts{CollectionPart{0xFFFF, 0, 0, 0, 0, {}}};

        MultiWriter classic(TileData::Layout::Newer);
        classic.setMulti(3, house);
        classic.setMulti(0x1234, boat);
        const QString classicIdx = m_dir.filePath(QStringLiteral("classic.idx"));
        const QString classicMul = m_dir.filePath(QStringLiteral("classic.mul"));
        QVERIFY(classic.write(classicIdx, classicMul));

        QTemporaryDir folder;
        const QString package = folder.filePath(packageName);
        MultiCollectionWriter collection;
        collection.setMulti(3, houseParts);
        collection.setMulti(0x1234, boatParts);
        QVERIFY(collection.write(package));
        // The index path names a file that is never written before the comparisons, so every
        // result up to the last block comes from the package.
        const QString dataPath = namePackage ? package : folder.filePath(QStringLiteral("multi.mul"));
        const QString indexPath = folder.filePath(QStringLiteral("multi.idx"));

        // collectionFor finds the package in every row, including the lower-case name.
        QCOMPARE(MultiIndex::collectionFor(dataPath), package);
        QCOMPARE(MultiIndex::numbers(indexPath, dataPath), MultiIndex::numbers(classicIdx, classicMul));
        // The numbers come out in ascending order whichever source is read.
        QCOMPARE(MultiIndex::numbers(indexPath, dataPath), (QList<int>{3, 0x1234}));
        for (const int number : {3, 0x1234}) {
            const auto fromMul = MultiIndex::parts(classicIdx, classicMul, number, TileData::Layout::Newer);
            const auto fromPackage = MultiIndex::parts(indexPath, dataPath, number);
            QVERIFY(fromMul && fromPackage);
            QCOMPARE(describe(*fromPackage), describe(*fromMul));
        }
        // A number the package has no entry for gives nullopt, just as a missing index entry does.
        QVERIFY(!MultiIndex::parts(indexPath, dataPath, 4));

        // A multi.mul that exists is read, the package beside it not.
        MultiWriter mul;
        mul.setMulti(1, boat);
        QVERIFY(mul.write(indexPath, folder.filePath(QStringLiteral("multi.mul"))));
        // When the package is the data path itself it is still what gets read, so only the rows
        // that find it beside multi.mul are checked again.
        if (!namePackage) {
            QVERIFY(MultiIndex::collectionFor(dataPath).isEmpty());
            QCOMPARE(MultiIndex::numbers(indexPath, dataPath), QList<int>{1});
        }
    }

    // Entry data of the collection, well formed and hostile: never trusted
    // beyond its own size.
    void collectionEntries_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("parts");
        QTest::newRow("hand-written parts")
            << hex("07000000 02000000  0140 0080 0200 ffff 0000 00000000"
                   "  6400 0100 0100 0500 0101 02000000 11111111 22222222")
            << true << QStringLiteral("16385:-32768:2:-1:1 100:1:1:5:257");
        QTest::newRow("hidden part") << hex("00000000 01000000 0100 0000 0000 0000 0100 00000000") << true
                                     << QStringLiteral("1:0:0:0:0");
        QTest::newRow("empty") << QByteArray() << false << QString();
        QTest::newRow("short header") << hex("07000000 0200") << false << QString();
        QTest::newRow("no parts") << hex("07000000 00000000") << true << QString();
        // A count that no multi can reach rejects the whole entry. The rows after this one keep
        // every part that is present in full and drop the rest.
        QTest::newRow("count beyond any multi") << hex("07000000 ffffffff 0100 0000 0000 0000 0000 00000000")
                                                << false << QString();
        QTest::newRow("more parts claimed than held")
            << hex("07000000 00000100 0100 0000 0000 0000 0000 00000000") << true << QStringLiteral("1:0:0:0:1");
        QTest::newRow("part cut short") << hex("07000000 02000000 0100 0000 0000 0000 0000 00000000 0200 0000")
                                        << true << QStringLiteral("1:0:0:0:1");
        // The second part's cliloc count runs past the data, so that part is dropped and the first
        // part stays.
        QTest::newRow("cliloc count past the end")
            << hex("07000000 02000000 0100 0000 0000 0000 0000 ffffffff 0200 0000 0000 0000 0000 00000000")
            << true << QStringLiteral("1:0:0:0:1");
    }

    void collectionEntries()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, readable);
        QFETCH(QString, parts);
        // decode works on the entry's bytes alone. readable says whether it returns a list at all,
        // and an empty list for no parts still counts as readable.
        const std::optional<QList<MultiIndex::Part>> decoded = MultiCollection::decode(data);
        QCOMPARE(bool(decoded), readable);
        if (decoded)
            QCOMPARE(describe(*decoded), parts);

        // The same data as a package entry.
        MultiCollectionWriter writer;
        writer.setRaw(7, data);
        const QString package = m_dir.filePath(QStringLiteral("entries.uop"));
        QVERIFY(writer.write(package));
        // With an empty index path only the package is read, and its result must match decode for
        // every row, rejections included.
        const auto read = MultiIndex::parts(QString(), package, 7);
        QCOMPARE(bool(read), readable);
        if (read)
            QCOMPARE(describe(*read), parts);
    }

    // Index entries against 16-byte records: lengths count in records of the
    // newer layout, never beyond the data file.
    void newerRecordEntries_data()
    {
        QTest::addColumn<qint32>("lookup");
        QTest::addColumn<qint32>("length");
        QTest::addColumn<int>("parts"); // -1: nothing
        QTest::newRow("both records") << qint32(0) << qint32(32) << 2;
        // 24 bytes hold one whole 16-byte record and half of the next; the half is dropped.
        QTest::newRow("one record and a half") << qint32(0) << qint32(24) << 1;
        // 12 bytes hold no whole 16-byte record, so parts returns an empty list rather than
        // nullopt.
        QTest::newRow("shorter than a record") << qint32(0) << qint32(12) << 0;
        QTest::newRow("second record") << qint32(16) << qint32(16) << 1;
        // Multi 0's two records fill 32 bytes. Lookup 16 plus length 32 ends at byte 48, past the
        // end of the file, so the entry is rejected.
        QTest::newRow("past the end") << qint32(16) << qint32(32) << -1;
        QTest::newRow("huge length") << qint32(0) << qint32(0x7FFFFFF0) << -1;
    }

    void newerRecordEntries()
    {
        QFETCH(qint32, lookup);
        QFETCH(qint32, length);
        QFETCH(int, parts);
        MultiWriter writer{TileData::Layout::Newer};
        writer.setMulti(0, {Part{0x8000, 0, 0, 0, 1}, Part{0xFFFF, 1, 1, 1, 0}});
        // Multi 1's entry is written directly and points into multi 0's data.
        writer.setEntry(1, {lookup, length, 0});
        QVERIFY(writer.write(m_idx, m_mul));
        const auto found = MultiIndex::parts(m_idx, m_mul, 1, TileData::Layout::Newer);
        // Mapping nullopt to -1 keeps a rejection distinct from an empty list.
        QCOMPARE(found ? int(found->size()) : -1, parts);
    }

    void malformedEntries_data()
    {
        QTest::addColumn<qint32>("lookup");
        QTest::addColumn<qint32>("length");
        QTest::newRow("no multi") << qint32(-1) << qint32(12);
        QTest::newRow("zero length") << qint32(0) << qint32(0);
        QTest::newRow("negative length") << qint32(0) << qint32(-12);
        QTest::newRow("negative lookup") << qint32(-12) << qint32(12);
        // Multi 0's two classic parts fill 24 bytes, so lookup 12 with length 24 reaches byte 36,
        // beyond the end of the file.
        QTest::newRow("past the end") << qint32(12) << qint32(24);
        QTest::newRow("length past the end") << qint32(0) << qint32(0x7FFFFFF0);
        QTest::newRow("lookup past the end") << qint32(0x7FFFFFF0) << qint32(12);
    }

    void malformedEntries()
    {
        QFETCH(qint32, lookup);
        QFETCH(qint32, length);
        MultiWriter writer;
        writer.setMulti(0, {Part{100, 0, 0, 0, 1}, Part{101, 0, 0, 0, 1}});
        writer.setEntry(1, {lookup, length, 0});
        QVERIFY(writer.write(m_idx, m_mul));
        // Multi 0 is read correctly in every row, so one bad entry does not stop other entries
        // being read.
        QVERIFY(MultiIndex::parts(m_idx, m_mul, 0));
        QVERIFY(!MultiIndex::parts(m_idx, m_mul, 1));
    }

    void partialRecordAtTheEndIsDropped()
    {
        MultiWriter writer;
        writer.setMulti(0, {Part{100, 0, 0, 0, 1}, Part{101, 1, 0, 0, 1}});
        // 23 bytes from the start cover one 12-byte record and 11 bytes of the second record,
        // which is dropped.
        writer.setEntry(1, {0, 23, 0});
        QVERIFY(writer.write(m_idx, m_mul));
        QCOMPARE(MultiIndex::parts(m_idx, m_mul, 1)->size(), 1);
    }

    void tooManyParts()
    {
        // Multi 0 gets one part more than allowed. After removeLast, multi 1 has exactly MaxParts
        // and is still accepted.
        QList<Part> parts(MultiIndex::MaxParts + 1, Part{100, 0, 0, 0, 1});
        MultiWriter writer;
        writer.setMulti(0, parts);
        parts.removeLast();
        writer.setMulti(1, parts);
        QVERIFY(writer.write(m_idx, m_mul));
        QVERIFY(!MultiIndex::parts(m_idx, m_mul, 0));
        QCOMPARE(MultiIndex::parts(m_idx, m_mul, 1)->size(), MultiIndex::MaxParts);
    }

    void numbersOutOfRange()
    {
        MultiWriter writer;
        writer.setMulti(0, {Part{100, 0, 0, 0, 1}});
        QVERIFY(writer.write(m_idx, m_mul));
        // A negative number, a number past the single index entry, and a missing data file each
        // give nullopt.
        QVERIFY(!MultiIndex::parts(m_idx, m_mul, -1));
        QVERIFY(!MultiIndex::parts(m_idx, m_mul, 1));
        QVERIFY(!MultiIndex::parts(m_idx, m_dir.filePath(QStringLiteral("none.mul")), 0));
    }

private:
    QTemporaryDir m_dir;
    QString m_idx;
    QString m_mul;
};

QTEST_GUILESS_MAIN(TestMultiIndex)
#include "tst_multiindex.moc"
