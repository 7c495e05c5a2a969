/*
 * Checks MultiXml, which reads multi.xml into a map from multi number to name plus a MultiVisible
 * switch. Rows feed it hand-written bytes, writer output and files built to hit its limits. They
 * then compare load()'s result, names() and multiVisible(). The limit rows also measure processor
 * time and the peak memory of the process around load(). Each test writes its file into a fresh
 * QTemporaryDir, so no row reads another's file.
 */
#include "multi/multixml.h"
#include "multixmlwriter.h"
#include "testenvironment.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

namespace {
// Processor time of this process in milliseconds: unlike the clock on the
// wall, it does not grow while other processes hold the machine.
qint64 cpuMilliseconds()
{
    // Adds user and system time: 1 s plus 600000 µs user and 500000 µs system give 1000 + (600000
    // + 500000) / 1000 = 2100 ms; summing the microseconds before dividing keeps two
    // sub-millisecond parts from both rounding away.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written; a short write counts as failure.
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
        // Only a 0x or 0X prefix switches to base 16; bare digits are decimal, and text that does
        // not parse, a bare prefix, a value beyond int and a null string all give 0.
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
        // Number 2 is named in both sets; the expected map keeps the first name, Small house, so a
        // later duplicate does not replace it.
        writer.beginSet(QStringLiteral("Houses"));
        writer.addMulti(31, QStringLiteral("Tower"), true);
        writer.addMulti(2, QStringLiteral("Small house"));
        writer.beginSet(QStringLiteral("Boats"));
        writer.addMulti(2, QStringLiteral("Second name"));
        writer.addMulti(7, QStringLiteral("Boat"));
        // The value has spaces around it and still counts as on.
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
        // A Multi whose first child is a comment or an element yields no name, although text
        // follows it.
        QTest::newRow("comment first child")
            << QByteArray("<m><multiset><Multi Index=\"3\"><!-- c -->Name</Multi></multiset></m>") << true
            << QString() << false;
        QTest::newRow("element first child")
            << QByteArray("<m><multiset><Multi Index=\"3\"><b/>Name</Multi></multiset></m>") << true << QString()
            << false;
        QTest::newRow("no Index is 0")
            << QByteArray("<m><multiset><Multi>Zero</Multi></multiset></m>") << true << QStringLiteral("0=Zero")
            << false;
        // Only a Multi inside a multiset counts, at any depth below it: index 4 outside is
        // dropped, 5 under <g> is kept.
        QTest::newRow("Multi outside multiset")
            << QByteArray("<m><Multi Index=\"4\">Out</Multi><multiset><g><Multi Index=\"5\">Deep</Multi></g>"
                          "</multiset></m>")
            << true << QStringLiteral("5=Deep") << false;
        // Only the text 1 turns MultiVisible on, with surrounding whitespace allowed as in the
        // nested row; true, 2, and a 1 after a first 0 all leave it off.
        QTest::newRow("visible true") << QByteArray("<m><MultiVisible>true</MultiVisible></m>") << true << QString()
                                      << false;
        QTest::newRow("visible 2") << QByteArray("<m><MultiVisible>2</MultiVisible></m>") << true << QString()
                                   << false;
        QTest::newRow("first visible counts")
            << QByteArray("<m><MultiVisible>0</MultiVisible><MultiVisible>1</MultiVisible></m>") << true << QString()
            << false;
        QTest::newRow("visible nested") << QByteArray("<m><x><MultiVisible>\n1\n</MultiVisible></x></m>") << true
                                        << QString() << true;
        // The name and the switch come before the break, yet a failed load reports neither.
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
        // QMap iterates in ascending key order, so the joined key=value text is fixed for each
        // row.
        for (auto it = xml.names().cbegin(); it != xml.names().cend(); ++it)
            seen.append(QString::number(it.key()) + QLatin1Char('=') + it.value());
        QCOMPARE(seen.join(QLatin1Char(',')), names);
        QCOMPARE(xml.multiVisible(), visible);
    }

    // Files built to cost time out of proportion to their size are read, or
    // refused with the limit they hit named on standard error, within a
    // fixed budget.
    void hostileFilesAreBounded_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Part of the warning; empty when none is expected.
        QTest::addColumn<QString>("limit");
        QTest::addColumn<int>("names");

        // The deep nesting follows a valid Multi, yet the file is refused and that name is not
        // kept.
        QTest::newRow("80,000 levels deep")
            << QByteArray("<m><multiset><Multi Index=\"1\">A</Multi>" + QByteArray("<a>").repeated(80000)
                          + QByteArray("</a>").repeated(80000) + "</multiset></m>")
            << "line 1: elements nest more than 64 levels deep" << 0;
        const QByteArray nested = QByteArray("<multiset>").repeated(MultiXml::MaxSetNesting);
        const QByteArray closed = QByteArray("</multiset>").repeated(MultiXml::MaxSetNesting);
        // 20000 copies of index 1 at the allowed depth collapse into one name.
        QTest::newRow("sets nested to the limit")
            << QByteArray("<m>" + nested + QByteArray("<Multi Index=\"1\">A</Multi>").repeated(20000) + closed + "</m>")
            << "" << 1;
        QTest::newRow("sets nested beyond the limit")
            << QByteArray("<m>" + nested + "\n<multiset><Multi Index=\"1\">A</Multi></multiset>" + closed + "</m>")
            << "line 2: \"multiset\" elements nest more than 4 deep" << 0;
        // 30000 sets in sequence never nest more than one deep, so the file loads with its single
        // index 2.
        QTest::newRow("many sets side by side")
            << QByteArray("<m>" + QByteArray("<multiset><Multi Index=\"2\">B</Multi></multiset>").repeated(30000)
                          + "</m>")
            << "" << 1;
        // MaxElements empty elements plus the m and multiset around them exceed the element cap.
        QTest::newRow("too many elements")
            << QByteArray("<m><multiset>" + QByteArray("<x/>").repeated(MultiXml::MaxElements) + "</multiset></m>")
            << "the file holds more than 250000 elements" << 0;
        QByteArray crowded = "<m><multiset><Multi Index=\"1\"";
        for (int i = 0; i < 100000; ++i)
            crowded += " a" + QByteArray::number(i) + "=\"\"";
        QTest::newRow("100,000 attributes") << QByteArray(crowded + ">A</Multi></multiset></m>")
                                            << "line 1: an element has more than 64 attributes" << 0;
        QTest::newRow("long attribute")
            << QByteArray("<m><multiset><Multi Index=\"" + QByteArray(2000, '1') + "\">A</Multi></multiset></m>")
            << "the attribute \"Index\" is longer than 1024 characters" << 0;
        // Each entity repeats the one before 16 times: d stands for 16 × 16 × 16 × 40 = 163840
        // characters, and the eight uses for 1310720. The row expects load to fail with no named
        // limit and no names.
        QTest::newRow("entities expand")
            << QByteArray("<!DOCTYPE m [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                          "<m><multiset><Multi Index=\"1\">&d;&d;&d;&d;&d;&d;&d;&d;</Multi></multiset></m>")
            << "" << 0;
    }

    void hostileFilesAreBounded()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, limit);
        QFETCH(int, names);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("multi.xml"));
        QVERIFY(writeText(path, content));
        // ignoreMessage hides the expected warning and fails the row if it never arrives; the
        // pattern is the path, then anything, then the limit text.
        if (!limit.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QRegularExpression::escape(path + QStringLiteral(" ignored: ")) + QStringLiteral(".*")
                                                    + QRegularExpression::escape(limit)));
        MultiXml xml;
        const qint64 start = cpuMilliseconds();
        // load() must succeed exactly on the rows that expect a name.
        QCOMPARE(xml.load(path), names > 0);
        // Processor time, generous for a slow machine and the sanitizers:
        // quadratic reading of these files takes minutes.
        const qint64 spent = cpuMilliseconds() - start;
        QVERIFY2(spent < 10000, qPrintable(QString::number(spent)));
        QCOMPARE(xml.names().size(), names);
        // The ceiling 1536 × 1024 KiB is 1.5 GiB.
        rusage usage{};
        QCOMPARE(getrusage(RUSAGE_SELF, &usage), 0);
        // Peak memory of the whole test so far, in KiB.
        QVERIFY2(usage.ru_maxrss < 1536 * 1024, qPrintable(QString::number(usage.ru_maxrss)));
    }

    void missingOrHugeFileNamesNothing()
    {
        QTemporaryDir dir;
        MultiXml xml;
        // A missing file fails and leaves names empty.
        QVERIFY(!xml.load(dir.filePath(QStringLiteral("multi.xml"))));
        QVERIFY(xml.names().isEmpty());

        const QString path = dir.filePath(QStringLiteral("big.xml"));
        QByteArray big("<m><MultiVisible>1</MultiVisible><multiset><Multi Index=\"1\">A</Multi></multiset>");
        // MaxFileBytes spaces alone reach the cap, so with the markup the file is over it although
        // it stays well-formed.
        big.append(QByteArray(MultiXml::MaxFileBytes, ' '));
        big.append("</m>");
        QVERIFY(writeText(path, big));
        // The refusal is by size: the Multi and MultiVisible at the file's start are not read.
        QVERIFY(!xml.load(path));
        QVERIFY(xml.names().isEmpty());
        QVERIFY(!xml.multiVisible());
    }
};

QTEST_GUILESS_MAIN(TestMultiXml)
#include "tst_multixml.moc"
