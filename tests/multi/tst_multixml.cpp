#include "multi/multixml.h"
#include "multixmlwriter.h"
#include "testenvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
}

class TestMultiXml : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    void parseIndex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("decimal") << QStringLiteral("42") << 42;
        QTest::newRow("hex") << QStringLiteral("0x1F") << 31;
        QTest::newRow("upper hex") << QStringLiteral("0X1f") << 31;
        QTest::newRow("bare 0x") << QStringLiteral("0x") << 0;
        QTest::newRow("not a number") << QStringLiteral("house") << 0;
        QTest::newRow("hex digits without prefix") << QStringLiteral("1F") << 0;
        QTest::newRow("too large") << QStringLiteral("99999999999") << 0;
        QTest::newRow("empty") << QString() << 0;
    }

    void parseIndex()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QCOMPARE(MultiXml::parseIndex(text), number);
    }

    void namesFromWriter()
    {
        QTemporaryDir dir;
        MultiXmlWriter writer;
        writer.beginSet(QStringLiteral("Houses"));
        writer.addMulti(31, QStringLiteral("Tower"), true);
        writer.addMulti(2, QStringLiteral("Small house"));
        writer.beginSet(QStringLiteral("Boats"));
        writer.addMulti(2, QStringLiteral("Second name"));
        writer.addMulti(7, QStringLiteral("Boat"));
        writer.setMultiVisible(QStringLiteral(" 1 "));
        const QString path = dir.filePath(QStringLiteral("multi.xml"));
        QVERIFY(writer.write(path));

        MultiXml xml;
        QVERIFY(xml.load(path));
        QMap<int, QString> expected;
        expected.insert(2, QStringLiteral("Small house"));
        expected.insert(7, QStringLiteral("Boat"));
        expected.insert(31, QStringLiteral("Tower"));
        QCOMPARE(xml.names(), expected);
        QVERIFY(xml.multiVisible());
    }

    void handWritten_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("names");
        QTest::addColumn<bool>("visible");
        QTest::newRow("comment first child")
            << QByteArray("<m><multiset><Multi Index=\"3\"><!-- c -->Name</Multi></multiset></m>") << true
            << QString() << false;
        QTest::newRow("element first child")
            << QByteArray("<m><multiset><Multi Index=\"3\"><b/>Name</Multi></multiset></m>") << true << QString()
            << false;
        QTest::newRow("no Index is 0")
            << QByteArray("<m><multiset><Multi>Zero</Multi></multiset></m>") << true << QStringLiteral("0=Zero")
            << false;
        QTest::newRow("Multi outside multiset")
            << QByteArray("<m><Multi Index=\"4\">Out</Multi><multiset><g><Multi Index=\"5\">Deep</Multi></g>"
                          "</multiset></m>")
            << true << QStringLiteral("5=Deep") << false;
        QTest::newRow("visible true") << QByteArray("<m><MultiVisible>true</MultiVisible></m>") << true << QString()
                                      << false;
        QTest::newRow("visible 2") << QByteArray("<m><MultiVisible>2</MultiVisible></m>") << true << QString()
                                   << false;
        QTest::newRow("first visible counts")
            << QByteArray("<m><MultiVisible>0</MultiVisible><MultiVisible>1</MultiVisible></m>") << true << QString()
            << false;
        QTest::newRow("visible nested") << QByteArray("<m><x><MultiVisible>\n1\n</MultiVisible></x></m>") << true
                                        << QString() << true;
        QTest::newRow("not well-formed")
            << QByteArray("<m><multiset><Multi Index=\"1\">A</Multi><MultiVisible>1</MultiVisible>") << false
            << QString() << false;
        QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff", 4) << false << QString() << false;
    }

    void handWritten()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, loads);
        QFETCH(QString, names);
        QFETCH(bool, visible);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("multi.xml"));
        QVERIFY(writeText(path, content));
        MultiXml xml;
        QCOMPARE(xml.load(path), loads);
        QStringList seen;
        for (auto it = xml.names().cbegin(); it != xml.names().cend(); ++it)
            seen.append(QString::number(it.key()) + QLatin1Char('=') + it.value());
        QCOMPARE(seen.join(QLatin1Char(',')), names);
        QCOMPARE(xml.multiVisible(), visible);
    }

    void missingOrHugeFileNamesNothing()
    {
        QTemporaryDir dir;
        MultiXml xml;
        QVERIFY(!xml.load(dir.filePath(QStringLiteral("multi.xml"))));
        QVERIFY(xml.names().isEmpty());

        const QString path = dir.filePath(QStringLiteral("big.xml"));
        QByteArray big("<m><MultiVisible>1</MultiVisible><multiset><Multi Index=\"1\">A</Multi></multiset>");
        big.append(QByteArray(MultiXml::MaxFileBytes, ' '));
        big.append("</m>");
        QVERIFY(writeText(path, big));
        QVERIFY(!xml.load(path));
        QVERIFY(xml.names().isEmpty());
        QVERIFY(!xml.multiVisible());
    }
};

QTEST_GUILESS_MAIN(TestMultiXml)
#include "tst_multixml.moc"
