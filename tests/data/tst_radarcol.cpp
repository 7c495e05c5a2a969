/*
 * Checks how RadarCol looks up 16-bit radar colours in a radarcol.mul written by RadarColWriter.
 * Every colour read comes back with bit 15 set. Entries that were never set, indexes past the file
 * or past 0x14000, and negative indexes all read as 0x8000. A failed load shows an error message,
 * and from then on every index reads 0x8000. The rows show land ids at their own index and static
 * ids at 0x4000 plus the id.
 */
#include "data/radarcol.h"
#include "messagerecorder.h"
#include "radarcolwriter.h"
#include "testenvironment.h"

#include <QTemporaryDir>
#include <QtTest>

class TestRadarCol : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private:
    QTemporaryDir m_dir;

private slots:
    void colors_data()
    {
        // Columns: the table size given to the writer, the index looked up and the colour
        // expected.
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected");

        // Land 7 at index 7: 0x1234 with bit 15 added gives 0x9234.
        QTest::newRow("land 7") << 0x8000 << 7 << 0x8000 + 0x1234;
        // Static 5 sits at index 0x4000 + 5, and its 0x7C00 reads as 0xFC00.
        QTest::newRow("static 5") << 0x8000 << 0x4000 + 5 << 0x8000 + 0x7C00;
        // A colour that already has bit 15 set reads unchanged.
        QTest::newRow("bit 15 already set") << 0x8000 << 9 << 0xFFFF;
        QTest::newRow("unset entry") << 0x8000 << 8 << 0x8000;
        QTest::newRow("last entry") << 0x8000 << 0x7FFF << 0x8000 + 0x001F;
        // With 0x8000 entries the last index is 0x7FFF, so 0x8000 is outside the table.
        QTest::newRow("past the table") << 0x8000 << 0x8000 << 0x8000;
        QTest::newRow("negative") << 0x8000 << -1 << 0x8000;
        // With only 10 entries, index 10 is past the file.
        QTest::newRow("past a short file") << 10 << 10 << 0x8000;
        QTest::newRow("last of a short file") << 10 << 9 << 0xFFFF;
        // Static 5 would sit at 0x4005, far beyond a 10-entry file, so it reads 0x8000.
        QTest::newRow("static of a short file") << 10 << 0x4000 + 5 << 0x8000;
        // Static 0x4000 maps to index 0x4000 + 0x4000 = 0x8000, which only exists in the larger
        // table.
        QTest::newRow("static 0x4000") << 0x14000 << 0x8000 << 0x8000 + 0x0421;
        // Static 0xFFFF maps to 0x4000 + 0xFFFF = 0x13FFF, the last index of a 0x14000-entry
        // table.
        QTest::newRow("static 0xFFFF") << 0x14000 << 0x13FFF << 0x8000 + 0x03E0;
        // The file has an entry at 0x14000 holding 0x7FFF, yet it reads 0x8000. Lookups stop at
        // 0x14000 entries whatever the file's length.
        QTest::newRow("past the largest table") << 0x14001 << 0x14000 << 0x8000;
    }

    void colors()
    {
        QFETCH(int, entries);
        QFETCH(int, index);
        QFETCH(int, expected);
        RadarColWriter writer(entries);
        // Every row writes the same colours and differs only in table size and the index read.
        writer.setLandColor(7, 0x1234);
        writer.setColor(9, 0xFFFF);
        writer.setStaticColor(5, 0x7C00);
        writer.setColor(0x7FFF, 0x001F);
        writer.setStaticColor(0x4000, 0x0421);
        writer.setStaticColor(0xFFFF, 0x03E0);
        writer.setColor(0x14000, 0x7FFF);
        const QString path = m_dir.filePath(QStringLiteral("radarcol.mul"));
        QVERIFY(writer.write(path));

        RadarCol radar;
        QVERIFY(radar.load(path));
        QVERIFY(radar.isLoaded());
        QCOMPARE(int(radar.color(index)), expected);
    }

    void oddLengthFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("odd.mul"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Three bytes: one full little-endian entry 0x1234 followed by a lone byte.
        file.write(QByteArray("\x34\x12\x78", 3));
        file.close();
        RadarCol radar;
        QVERIFY(radar.load(path));
        // The full entry reads 0x9234; the lone trailing byte does not make a second entry.
        QCOMPARE(radar.color(0), quint16(0x9234));
        QCOMPARE(radar.color(1), quint16(0x8000));
    }

    void failedLoadReadsBlack()
    {
        RadarColWriter writer;
        writer.setLandColor(3, 0x1111);
        const QString good = m_dir.filePath(QStringLiteral("good.mul"));
        QVERIFY(writer.write(good));
        RadarCol radar;
        QVERIFY(radar.load(good));
        // 0x1111 with bit 15 added gives 0x9111.
        QCOMPARE(radar.color(3), quint16(0x9111));

        const QString missing = m_dir.filePath(QStringLiteral("missing.mul"));
        MessageRecorder messages;
        QVERIFY(!radar.load(missing));
        QVERIFY(!radar.isLoaded());
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Unable to open ") + missing});
        // The failure is shown with the title "Error".
        QCOMPARE(messages.messages().first().title, QStringLiteral("Error"));
        // After the failed load, even index 3, which held a colour before, reads 0x8000.
        for (int index : {0, 3, 0x4000, 0x7FFF})
            QCOMPARE(radar.color(index), quint16(0x8000));
    }
};

QTEST_GUILESS_MAIN(TestRadarCol)
#include "tst_radarcol.moc"
