/*
 * Tests MltFile, which reads a file made of a four-byte version followed by fixed-size records
 * into a TileGroup keyed by cell. The test files come from MltWriter, are written byte by byte, or
 * are deliberately malformed. A loaded TileData is passed where tiles need names and flags and
 * where ids must be checked against the items it holds; nullptr is passed where only the status
 * matters. Each case then checks the read status, each cell's tiles in text form, the version or
 * the leftOut count.
 */
#include "data/tiledata.h"
#include "mltwriter.h"
#include "multi/mltfile.h"
#include "testenvironment.h"
#include "tiledatawriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using Record = MltWriter::Record;

// Every tile of a group as text forms, sorted.
QStringList allTexts(const TileGroup &group)
{
    QStringList found;
    for (const QList<Tile> &cell : group.tiles) {
        for (const Tile &t : cell)
            found.append(t.toText());
    }
    // Sorting makes the result independent of the order in which the group's cells are visited.
    found.sort();
    return found;
}

QStringList texts(const TileGroup &group, int x, int y)
{
    QStringList found;
    // value() returns an empty list for a cell that holds nothing, so asking about an absent cell
    // yields no texts rather than an error.
    for (const Tile &t : group.tiles.value(TileGroup::key(x, y)))
        found.append(t.toText());
    return found;
}
}

class TestMltFile : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    // This runs before every test function, so each test writes to the same path inside the one
    // temporary folder the object owns, overwriting what an earlier test left there.
    void init() { m_path = m_dir.filePath(QStringLiteral("house.mlt")); }

    void records()
    {
        TileDataWriter tiles;
        tiles.setItem(200, 0x10, 3, QStringLiteral("door"));
        const QString tiledataPath = m_dir.filePath(QStringLiteral("tiledata.mul"));
        QVERIFY(tiles.write(tiledataPath));
        TileData tileData;
        QVERIFY(tileData.load(tiledataPath));

        MltWriter writer;
        writer.add(Record{200, -3, -4, 7, 1, 33});
        writer.add(Record{201, 2, 2, 0, 0, 0});
        writer.add(Record{202, -3, -4, 2, 1, 0});
        writer.add(Record{203, 2, 2, 0, 2, 0});
        writer.add(Record{0x4000, 1, 1, 0, 1, 0});
        writer.add(Record{0xFFFF, 1, 1, 0, 1, 0});
        QVERIFY(writer.write(m_path));

        MltFile mlt;
        // The tile data has to be loaded before the read, because the read consults it for each
        // record.
        QCOMPARE(mlt.read(m_path, &tileData), MltFile::Ok);
        // Negative offsets keep their sign; parts of one cell stay in file order.
        QCOMPARE(texts(mlt.group(), -3, -4),
                 (QStringList{QStringLiteral("200:-3:-4:7:33:1:1"), QStringLiteral("202:-3:-4:2:0:1:1")}));
        // Both kept records fall into one cell, so the group holds a single key.
        QCOMPARE(mlt.group().tiles.size(), 1);
        const Tile door = mlt.group().tiles.value(TileGroup::key(-3, -4)).first();
        QCOMPARE(door.name(&tileData), QStringLiteral("door"));
        // These flags come from the tile data entry for id 200; the record itself holds no 0x10.
        QCOMPARE(door.flags, 0x10u);
        // Of the six records only 200 and 202 reach the group. A leftOut of 2 means two of the
        // four missing records were counted and the other two were dropped without being counted.
        QCOMPARE(mlt.leftOut(), 2);
    }

    // Records written byte by byte: a hue with bit 15 set, x of -32768 and an
    // id above 0x3FFF, kept only where the tile data knows it.
    void handWrittenRecords_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("itemCount");
        QTest::addColumn<QStringList>("tiles");
        QTest::addColumn<int>("leftOut");
        const QString low = QStringLiteral("100:1:1:0:65535:1:1");
        const QString high = QStringLiteral("16385:-32768:2:-1:32769:1:1");
        QTest::newRow("classic tile data") << int(TileData::Layout::Classic) << 0x4000 << QStringList{low} << 1;
        QTest::newRow("newer tile data") << int(TileData::Layout::Newer) << 0x10000 << QStringList{low, high}
                                         << 0;
    }

    void handWrittenRecords()
    {
        QFETCH(int, layout);
        QFETCH(int, itemCount);
        QFETCH(QStringList, tiles);
        QFETCH(int, leftOut);
        // The layout and item count decide which ids the tile data knows. With the classic layout
        // and 0x4000 items the high record is left out, while the newer layout with 0x10000 items
        // keeps it.
        TileDataWriter tileWriter{TileData::Layout(layout), itemCount};
        const QString tiledataPath = m_dir.filePath(QStringLiteral("tiledata.mul"));
        QVERIFY(tileWriter.write(tiledataPath));
        TileData tileData;
        QVERIFY(tileData.load(tiledataPath));

        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex("00000000"
                                       "0140" "0080" "0200" "ffff" "0100" "0180"
                                       "6400" "0100" "0100" "0000" "0100" "ffff"
                                       "ffff" "0000" "0000" "0000" "0000" "0000"));
        file.close();
        MltFile mlt;
        QCOMPARE(mlt.read(m_path, &tileData), MltFile::Ok);
        QCOMPARE(allTexts(mlt.group()), tiles);
        QCOMPARE(mlt.leftOut(), leftOut);
    }

    void versions_data()
    {
        QTest::addColumn<qint32>("version");
        QTest::addColumn<quint32>("shown");
        QTest::newRow("1") << qint32(1) << 1u;
        // The version is reported as an unsigned number, so a written -1 reads back as 4294967295.
        // Both 1 and -1 are rejected as bad versions.
        QTest::newRow("-1") << qint32(-1) << 4294967295u;
    }

    void versions()
    {
        QFETCH(qint32, version);
        QFETCH(quint32, shown);
        MltWriter writer;
        writer.setVersion(version);
        writer.add(Record{200, 0, 0, 0, 1, 0});
        QVERIFY(writer.write(m_path));
        MltFile mlt;
        QCOMPARE(mlt.read(m_path, nullptr), MltFile::BadVersion);
        QCOMPARE(mlt.version(), shown);
        // A rejected version leaves the group empty even though a valid record follows the header.
        QVERIFY(mlt.group().isEmpty());
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("tiles");
        MltWriter one;
        one.add(Record{200, 0, 0, 0, 1, 0});
        QTest::newRow("empty file") << QByteArray() << int(MltFile::Unreadable) << 0;
        // Three bytes cannot hold the version, so the file is unreadable, whereas four zero bytes
        // with no records read as Ok.
        QTest::newRow("short version") << QByteArray(3, '\0') << int(MltFile::Unreadable) << 0;
        QTest::newRow("no records") << QByteArray(4, '\0') << int(MltFile::Ok) << 0;
        // The ten extra bytes are too few to form a whole record, so the one record from MltWriter
        // is kept and the tail is dropped.
        QTest::newRow("partial record dropped")
            << one.bytes() + QByteArray("\xC8\x00\x00\x00\x00\x00\x00\x00\x01\x00", 10) << int(MltFile::Ok) << 1;
        // This is the four-byte header plus one record more than MaxRecords. The file's size alone
        // makes the read fail with TooLarge, and no tiles are produced.
        QByteArray huge(4 + MltFile::RecordBytes * (MltFile::MaxRecords + 1), '\0');
        QTest::newRow("too many records") << huge << int(MltFile::TooLarge) << 0;
    }

    void malformed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(int, tiles);
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        MltFile mlt;
        QCOMPARE(int(mlt.read(m_path, nullptr)), status);
        int count = 0;
        for (const QList<Tile> &cell : mlt.group().tiles)
            count += int(cell.size());
        QCOMPARE(count, tiles);
    }

    void missingFile()
    {
        MltFile mlt;
        // A file that cannot be opened gets the same Unreadable status as one too short to hold a
        // version.
        QCOMPARE(mlt.read(m_dir.filePath(QStringLiteral("none.mlt")), nullptr), MltFile::Unreadable);
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

QTEST_GUILESS_MAIN(TestMltFile)
#include "tst_mltfile.moc"
