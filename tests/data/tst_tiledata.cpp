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
        QCOMPARE(QFileInfo(path).size(), 0x68800 + 512 * (4 + 32 * 37));
        TileData data;
        QVERIFY(!data.isLoaded());
        QVERIFY(data.load(path));
        QVERIFY(data.isLoaded());

        TileInfo land = data.land(33);
        QCOMPARE(land.flags, 0x80000000u);
        QCOMPARE(land.texture, quint16(0xFFFF));
        QCOMPARE(land.height, qint8(0));
        QCOMPARE(land.name, QStringLiteral("second block"));
        QCOMPARE(data.land(0x3FFF).name, QStringLiteral("last land"));
        QCOMPARE(data.land(0x3FFF).texture, quint16(1000));

        TileInfo item = data.item(40);
        QCOMPARE(item.flags, 0x40000u);
        QCOMPARE(item.height, qint8(-3));
        QCOMPARE(item.texture, quint16(0));
        QCOMPARE(item.name, QStringLiteral("negative"));
        QCOMPARE(data.item(0x3FFF).height, qint8(127));
        QCOMPARE(data.item(0).name, QStringLiteral("first item"));
    }

    void idsOutsideTables_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("0x4000") << 0x4000;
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
            QCOMPARE(info.flags, 0u);
            QCOMPARE(info.height, qint8(0));
            QVERIFY(info.name.isEmpty());
            QCOMPARE(info.texture, quint16(0));
        }
    }

    void names_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("name");
        QTest::newRow("20 non-zero bytes") << QByteArray("abcdefghijklmnopqrst")
                                           << QStringLiteral("abcdefghijklmnopqrst");
        QTest::newRow("zero at 5") << QByteArray("abcde\0ghijklmnopqrst", 20) << QStringLiteral("abcde");
        QTest::newRow("zero first") << QByteArray("\0bcde", 5) << QString();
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
        QTest::newRow("inside the first name") << 4 + 6 + 5 << "first" << "" << 0u << "" << "";
        QTest::newRow("land section only") << 0x68800 << "first land" << "last land" << 0u << "" << "";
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
        const QString path = writeBytes(QStringLiteral("short.mul"), sample().bytes().left(size));
        QVERIFY(!path.isEmpty());
        TileData data;
        MessageRecorder messages;
        QVERIFY(data.load(path));
        QVERIFY(messages.messages().isEmpty());
        QCOMPARE(data.land(0).name, firstLand);
        QCOMPARE(data.land(0x3FFF).name, lastLand);
        QCOMPARE(data.item(0).flags, firstItemFlags);
        QCOMPARE(data.item(0).name, firstItem);
        QCOMPARE(data.item(0x3FFF).name, lastItem);
    }

    void longerFileIsCut()
    {
        QByteArray bytes = sample().bytes();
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
        QVERIFY(!data.load(missing));
        QVERIFY(!data.isLoaded());
        QCOMPARE(messages.messages().size(), 1);
        QCOMPARE(messages.messages().first().kind, Messages::Critical);
        QCOMPARE(messages.messages().first().title, QStringLiteral("Error"));
        QCOMPARE(messages.messages().first().text, QStringLiteral("Unable to open ") + missing);
        QCOMPARE(messages.messages().first().buttons, int(Messages::Ok));
        QVERIFY(data.land(0).name.isEmpty());
        QCOMPARE(data.item(0).flags, 0u);
    }
};

QTEST_GUILESS_MAIN(TestTileData)
#include "tst_tiledata.moc"
