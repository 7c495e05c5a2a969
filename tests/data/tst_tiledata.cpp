/*
 * Tests TileData, which reads the tile data file: a table of land records followed by a table of
 * items whose length and record layout the file size decides. TileDataWriter builds the test
 * files. sample() gives a classic file with records at the first, a middle and the last id of each
 * table, and writeBytes puts raw or cut bytes on disk when the writer's own output won't do. The
 * tests cover the exact file sizes of the classic and newer layouts at 0x4000, 0x8000 and 0x10000
 * items, agreement between layouts, hand-placed bytes in the newer layout, 64-bit flags,
 * out-of-range ids, name fields, truncated and longer files, and a failed load after a good one.
 * Every file goes into m_dir, a temporary directory that lives as long as the test object.
 */
#include "data/tiledata.h"
#include "messagerecorder.h"
#include "testenvironment.h"
#include "tiledatawriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestTileData : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private:
    QTemporaryDir m_dir;

    // Land 33 is the second record of the second 32-record block, with flag bit 31 set and the top
    // texture value. Item 40 has a negative height, and item 0x3FFF has 127, the top signed
    // height.
    static TileDataWriter sample()
    {
        TileDataWriter writer;
        writer.setLand(0, 0x11, 3, QStringLiteral("first land"));
        writer.setLand(33, 0x80000000u, 0xFFFF, QStringLiteral("second block"));
        writer.setLand(0x3FFF, 0x7, 1000, QStringLiteral("last land"));
        writer.setItem(0, 0x1, 5, QStringLiteral("first item"));
        writer.setItem(40, 0x40000, -3, QStringLiteral("negative"));
        writer.setItem(0x3FFF, 0x9, 127, QStringLiteral("last item"));
        return writer;
    }

    // Returns the path, or an empty string when the file can't be opened or fewer bytes were
    // written than given.
    QString writeBytes(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

private slots:
    void records()
    {
        const QString path = m_dir.filePath(QStringLiteral("tiledata.mul"));
        QVERIFY(sample().write(path));
        // The land section is 0x68800 (428032) bytes, followed by 512 item blocks, each a 4-byte
        // header plus 32 records of 37 bytes: 428032 + 608256 = 1036288, the classic size for
        // 0x4000 items.
        QCOMPARE(QFileInfo(path).size(), 0x68800 + 512 * (4 + 32 * 37));
        TileData data;
        QVERIFY(!data.isLoaded());
        QVERIFY(data.load(path));
        QVERIFY(data.isLoaded());

        TileInfo land = data.land(33);
        QCOMPARE(land.flags, quint64(0x80000000u));
        QCOMPARE(land.texture, quint16(0xFFFF));
        // setLand is given no height and setItem no texture, so a land height and an item texture
        // read back as 0.
        QCOMPARE(land.height, qint8(0));
        QCOMPARE(land.name, QStringLiteral("second block"));
        QCOMPARE(data.land(0x3FFF).name, QStringLiteral("last land"));
        QCOMPARE(data.land(0x3FFF).texture, quint16(1000));

        TileInfo item = data.item(40);
        QCOMPARE(item.flags, quint64(0x40000u));
        QCOMPARE(item.height, qint8(-3));
        QCOMPARE(item.texture, quint16(0));
        QCOMPARE(item.name, QStringLiteral("negative"));
        QCOMPARE(data.item(0x3FFF).height, qint8(127));
        QCOMPARE(data.item(0).name, QStringLiteral("first item"));
    }

    void formatsBySize_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("itemCount");
        const int classic = int(TileData::Layout::Classic);
        const int newer = int(TileData::Layout::Newer);
        // For the newer layout at 0x4000 items the arithmetic is 512 land blocks of 964 bytes
        // (493568) plus 512 item blocks of 1316 bytes (673792), which totals 1167360.
        QTest::newRow("classic, 0x4000 items") << qint64(1036288) << true << classic << 0x4000;
        QTest::newRow("classic, 0x8000 items") << qint64(1644544) << true << classic << 0x8000;
        QTest::newRow("classic, 0x10000 items") << qint64(2861056) << true << classic << 0x10000;
        QTest::newRow("newer, 0x4000 items") << qint64(1167360) << true << newer << 0x4000;
        QTest::newRow("newer, 0x8000 items") << qint64(1841152) << true << newer << 0x8000;
        QTest::newRow("newer, 0x10000 items") << qint64(3188736) << true << newer << 0x10000;
        // Only exact sizes match: 1036289 is one byte past classic at 0x4000 items, and 3188735 is
        // one byte short of newer at 0x10000. When nothing matches, the layout and itemCount
        // columns go unchecked.
        QTest::newRow("one byte over") << qint64(1036289) << false << classic << 0;
        QTest::newRow("one byte short") << qint64(3188735) << false << classic << 0;
        QTest::newRow("empty") << qint64(0) << false << classic << 0;
    }

    void formatsBySize()
    {
        QFETCH(qint64, size);
        QFETCH(bool, fits);
        QFETCH(int, layout);
        QFETCH(int, itemCount);
        const std::optional<TileData::Format> format = TileData::formatOfSize(size);
        QCOMPARE(bool(format), fits);
        if (!fits)
            return;
        QCOMPARE(int(format->layout), layout);
        QCOMPARE(format->itemCount, itemCount);
        // fileSize inverts formatOfSize, and the writer for the same format produces exactly that
        // many bytes, so reader and writer share one size table.
        QCOMPARE(TileData::fileSize(*format), size);

        TileDataWriter writer(TileData::Layout(layout), itemCount);
        QCOMPARE(qint64(writer.bytes().size()), size);
    }

    void layoutsGiveTheSameAnswers_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("itemCount");
        const int classic = int(TileData::Layout::Classic);
        const int newer = int(TileData::Layout::Newer);
        QTest::newRow("classic, 0x8000 items") << classic << 0x8000;
        QTest::newRow("newer, 0x4000 items") << newer << 0x4000;
        QTest::newRow("newer, 0x8000 items") << newer << 0x8000;
        QTest::newRow("newer, 0x10000 items") << newer << 0x10000;
    }

    // The same content in the classic layout with 0x4000 items and in another
    // format reads the same for every id both hold; the other format's higher
    // ids read back as written and the first id past it as zeros.
    void layoutsGiveTheSameAnswers()
    {
        QFETCH(int, layout);
        QFETCH(int, itemCount);
        TileDataWriter classic;
        TileDataWriter other(TileData::Layout(layout), itemCount);
        for (TileDataWriter *writer : {&classic, &other}) {
            // Land ids step by 97 and item ids by 89, so records land at scattered positions in
            // many blocks. Each land flag has bit 31 set.
            for (int id = 0; id < TileData::LandCount; id += 97)
                writer->setLand(id, 0x80000000u | quint32(id), quint16(id * 3), QStringLiteral("land %1").arg(id));
            for (int id = 0; id < itemCount; id += 89)
                writer->setItem(id, quint32(id) << 12, qint8(id), QStringLiteral("item %1").arg(id));
            writer->setItem(itemCount - 1, 0x7, -128, QStringLiteral("last item"));
        }
        const QString classicPath = m_dir.filePath(QStringLiteral("classic.mul"));
        const QString otherPath = m_dir.filePath(QStringLiteral("other.mul"));
        QVERIFY(classic.write(classicPath));
        QVERIFY(other.write(otherPath));

        TileData fromClassic;
        TileData fromOther;
        QVERIFY(fromClassic.load(classicPath));
        QVERIFY(fromOther.load(otherPath));
        QCOMPARE(int(fromClassic.format().layout), int(TileData::Layout::Classic));
        QCOMPARE(fromClassic.itemCount(), 0x4000);
        QCOMPARE(int(fromOther.format().layout), layout);
        QCOMPARE(fromOther.itemCount(), itemCount);

        const auto same = [](const TileInfo &a, const TileInfo &b) {
            return a.flags == b.flags && a.height == b.height && a.name == b.name && a.texture == b.texture;
        };
        for (int id = 0; id < TileData::LandCount; ++id)
            QVERIFY2(same(fromClassic.land(id), fromOther.land(id)), qPrintable(QString::number(id)));
        // This compares ids 0 to 0x3FFE only; 0x3FFF, the last classic item, is left out.
        for (int id = 0; id < 0x4000 - 1; ++id)
            QVERIFY2(same(fromClassic.item(id), fromOther.item(id)), qPrintable(QString::number(id)));

        // Starts at the first multiple of 89 at or above 0x4000: (16384 + 88) / 89 = 185, and 185
        // * 89 = 16465. It stops before itemCount - 1, which holds "last item". For the newer
        // layout at 0x4000 items the loop does not run.
        for (int id = (0x4000 + 88) / 89 * 89; id < itemCount - 1; id += 89) {
            QCOMPARE(fromOther.item(id).flags, quint64(id) << 12);
            QCOMPARE(fromOther.item(id).name, QStringLiteral("item %1").arg(id));
        }
        QCOMPARE(fromOther.item(itemCount - 1).name, QStringLiteral("last item"));
        QCOMPARE(fromOther.item(itemCount - 1).height, qint8(-128));
        // knowsItem is true for the last id and false one past it, and reading past the table
        // gives an empty name.
        QVERIFY(fromOther.knowsItem(itemCount - 1));
        QVERIFY(!fromOther.knowsItem(itemCount));
        QVERIFY(fromOther.item(itemCount).name.isEmpty());
    }

    // Fields of the newer layout at offsets counted by hand, so a reader and
    // writer that agree on a wrong layout cannot pass.
    void newerLayoutBytes()
    {
        // 3188736 is the newer size for 0x10000 items, so load picks that format from the size
        // alone. Every byte not placed below is zero.
        QByteArray bytes(3188736, '\0');
        const auto put = [&bytes](qsizetype pos, const QByteArray &field) {
            bytes.replace(pos, field.size(), field);
        };
        // Land 1: second record of the first land block.
        put(4 + 30, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x88\x34\x12grass", 15));
        // Item 0: first record after 512 land blocks of 964 bytes.
        put(493568 + 4, QByteArray("\x41\x00\x00\x00\x00\x00\x00\x00", 8));
        // In an item record the height byte sits at offset 20 with the name right after it, and
        // bytes 8 to 19 are left zero.
        put(493568 + 4 + 20, QByteArray("\x05wall", 5));
        // Item 0xFFFF: last record of the 2048th item block of 1316 bytes.
        const qsizetype last = 493568 + 2047 * 1316 + 4 + 31 * 41;
        // Flags are 8 bytes in little-endian order, so the 1 in the fifth byte reads back as 1 <<
        // 32.
        put(last, QByteArray("\x00\x00\x00\x00\x01\x00\x00\x00", 8));
        // 0xFB reads back as the signed height -5. The 19 name characters fill the 20-byte field
        // except its last byte, and that byte is the zero at the very end of the file, since this
        // record ends at 3188736.
        put(last + 20, QByteArray("\xFBlast one here, cut!", 20));
        const QString path = writeBytes(QStringLiteral("newer.mul"), bytes);
        TileData data;
        QVERIFY(data.load(path));
        // The bytes 01 to 07 and 88 read in little-endian order give this value, and the texture
        // bytes 34 12 give 0x1234.
        QCOMPARE(data.land(1).flags, quint64(0x8807060504030201ull));
        QCOMPARE(data.land(1).texture, quint16(0x1234));
        QCOMPARE(data.land(1).name, QStringLiteral("grass"));
        QCOMPARE(data.item(0).flags, quint64(0x41));
        QCOMPARE(data.item(0).height, qint8(5));
        QCOMPARE(data.item(0).name, QStringLiteral("wall"));
        QCOMPARE(data.item(0xFFFF).flags, quint64(1) << 32);
        QCOMPARE(data.item(0xFFFF).height, qint8(-5));
        QCOMPARE(data.item(0xFFFF).name, QStringLiteral("last one here, cut!"));
    }

    void highFlagsNeedTheNewerLayout()
    {
        // Bit 34 is set along with the low value 0x41.
        const quint64 flags = 0x0000000400000041ull;
        for (const TileData::Layout layout : {TileData::Layout::Classic, TileData::Layout::Newer}) {
            TileDataWriter writer(layout, 0x8000);
            writer.setItem(0x7FFF, flags, 1, QStringLiteral("high"));
            writer.setLand(5, flags, 1, QStringLiteral("high"));
            const QString path = m_dir.filePath(QStringLiteral("flags.mul"));
            QVERIFY(writer.write(path));
            TileData data;
            QVERIFY(data.load(path));
            // The classic layout keeps only the low 32 bits, so 0x41 comes back. The newer layout
            // keeps all 64. Each pass overwrites the same flags.mul.
            const quint64 expected = layout == TileData::Layout::Newer ? flags : 0x41;
            QCOMPARE(data.item(0x7FFF).flags, expected);
            QCOMPARE(data.land(5).flags, expected);
        }
    }

    void idsOutsideTables_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("0x4000") << 0x4000;
        // The id one past the end, a negative id and the largest int all give an all-zero TileInfo
        // from both tables.
        QTest::newRow("-1") << -1;
        QTest::newRow("huge") << 0x7FFFFFFF;
    }

    void idsOutsideTables()
    {
        QFETCH(int, id);
        const QString path = m_dir.filePath(QStringLiteral("ids.mul"));
        QVERIFY(sample().write(path));
        TileData data;
        QVERIFY(data.load(path));
        for (const TileInfo &info : {data.land(id), data.item(id)}) {
            QCOMPARE(info.flags, quint64(0));
            QCOMPARE(info.height, qint8(0));
            QVERIFY(info.name.isEmpty());
            QCOMPARE(info.texture, quint16(0));
        }
    }

    void names_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("name");
        // A name that fills all 20 bytes with no terminating zero still reads whole, and the
        // "next" name of id 8 must not run on after it.
        QTest::newRow("20 non-zero bytes") << QByteArray("abcdefghijklmnopqrst")
                                           << QStringLiteral("abcdefghijklmnopqrst");
        QTest::newRow("zero at 5") << QByteArray("abcde\0ghijklmnopqrst", 20) << QStringLiteral("abcde");
        // A zero in the first byte gives an empty name.
        QTest::newRow("zero first") << QByteArray("\0bcde", 5) << QString();
        // Bytes are decoded as Latin-1, so 0xE9 becomes é.
        QTest::newRow("latin-1") << QByteArray("caf\xE9") << QString::fromLatin1("caf\xE9");
    }

    void names()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, name);
        TileDataWriter writer;
        writer.setLandNameBytes(7, field);
        writer.setItemNameBytes(7, field);
        // The neighbours' names must not run into the field.
        writer.setLand(8, 0, 0, QStringLiteral("next"));
        writer.setItem(8, 0, 0, QStringLiteral("next"));
        const QString path = m_dir.filePath(QStringLiteral("names.mul"));
        QVERIFY(writer.write(path));
        TileData data;
        QVERIFY(data.load(path));
        QCOMPARE(data.land(7).name, name);
        QCOMPARE(data.item(7).name, name);
    }

    void truncatedFileReadsZeros_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("firstLand");
        QTest::addColumn<QString>("lastLand");
        QTest::addColumn<quint32>("firstItemFlags");
        QTest::addColumn<QString>("firstItem");
        QTest::addColumn<QString>("lastItem");

        QTest::newRow("empty") << 0 << "" << "" << 0u << "" << "";
        // The file keeps the 4-byte block header, the 6 bytes of land 0's flags and texture, and
        // then 5 name bytes, so land 0 reads "first" and everything else reads zero. The land
        // section's 836-byte blocks, 4 + 32 * 26, fit this record shape.
        QTest::newRow("inside the first name") << 4 + 6 + 5 << "first" << "" << 0u << "" << "";
        QTest::newRow("land section only") << 0x68800 << "first land" << "last land" << 0u << "" << "";
        // The header and item 0's 4 flag bytes survive, so its flags read 1 while its name,
        // further in, reads empty.
        QTest::newRow("cut in first item's unread bytes")
            << 0x68800 + 4 + 4 + 6 << "first land" << "last land" << 1u << "" << "";
        // The missing byte is the last name's zero padding.
        QTest::newRow("one byte short") << 0x68800 + 512 * (4 + 32 * 37) - 1 << "first land"
                                        << "last land" << 1u << "first item" << "last item";
    }

    void truncatedFileReadsZeros()
    {
        QFETCH(int, size);
        QFETCH(QString, firstLand);
        QFETCH(QString, lastLand);
        QFETCH(quint32, firstItemFlags);
        QFETCH(QString, firstItem);
        QFETCH(QString, lastItem);
        // Keeps only the first size bytes of the sample file. Load must still succeed, and the
        // missing bytes read as zeros.
        const QString path = writeBytes(QStringLiteral("short.mul"), sample().bytes().left(size));
        QVERIFY(!path.isEmpty());
        TileData data;
        MessageRecorder messages;
        QVERIFY(data.load(path));
        // A short file posts no message, unlike the missing file below.
        QVERIFY(messages.messages().isEmpty());
        QCOMPARE(data.land(0).name, firstLand);
        QCOMPARE(data.land(0x3FFF).name, lastLand);
        QCOMPARE(data.item(0).flags, quint64(firstItemFlags));
        QCOMPARE(data.item(0).name, firstItem);
        QCOMPARE(data.item(0x3FFF).name, lastItem);
    }

    void longerFileIsCut()
    {
        QByteArray bytes = sample().bytes();
        // Adds 5000 bytes past the classic size. Load still succeeds and the last item reads as
        // written, so the extra bytes do not shift the records ahead of them.
        bytes.append(QByteArray(5000, '\x7F'));
        const QString path = writeBytes(QStringLiteral("long.mul"), bytes);
        TileData data;
        QVERIFY(data.load(path));
        QCOMPARE(data.item(0x3FFF).name, QStringLiteral("last item"));
    }

    void missingFileEmptiesTables()
    {
        const QString good = m_dir.filePath(QStringLiteral("good.mul"));
        QVERIFY(sample().write(good));
        TileData data;
        QVERIFY(data.load(good));
        const QString missing = m_dir.filePath(QStringLiteral("none/tiledata.mul"));
        MessageRecorder messages;
        // A failed load after a good one clears isLoaded and the tables instead of keeping the old
        // data, and it posts exactly one critical message.
        QVERIFY(!data.load(missing));
        QVERIFY(!data.isLoaded());
        QCOMPARE(messages.messages().size(), 1);
        QCOMPARE(messages.messages().first().kind, Messages::Critical);
        QCOMPARE(messages.messages().first().title, QStringLiteral("Error"));
        // The message text is "Unable to open " followed by the path exactly as it was passed to
        // load.
        QCOMPARE(messages.messages().first().text, QStringLiteral("Unable to open ") + missing);
        QCOMPARE(messages.messages().first().buttons, int(Messages::Ok));
        QVERIFY(data.land(0).name.isEmpty());
        QCOMPARE(data.item(0).flags, quint64(0));
    }
};

QTEST_GUILESS_MAIN(TestTileData)
#include "tst_tiledata.moc"
