/*
 * Runs XmlLimits::check under one fixed set of small limits against a table of documents. Each row
 * compares both the result code and the reason text, which stays empty for accepted documents.
 */
#include "data/xmllimits.h"
#include "testenvironment.h"

#include <QtTest>

// The streaming pass that XML readers run before they build a DOM: each
// limit accepts a document at it and refuses one just beyond it, naming the
// limit and the line.
class TestXmlLimits : public QObject
{
    Q_OBJECT

public:
    // QTEST_GUILESS_MAIN calls this before the application object is created.
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    void check_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("reason");

        // Meets each limit exactly: the four-character attribute, depth three (a, s, s), five
        // elements and two nested s elements.
        QTest::newRow("at every limit") << QByteArray("<a x=\"1234\"><s><s/></s><b/><b/></a>") << int(XmlLimits::Accepted)
                                        << QString();
        // 3 + 300 + 4 is 307 bytes, over the 300-byte limit.
        QTest::newRow("too large") << QByteArray("<a>") + QByteArray(300, ' ') + "</a>" << int(XmlLimits::OverLimit)
                                   << "the file is larger than 300 bytes";
        QTest::newRow("too deep") << QByteArray("<a>\n<b>\n<c>\n<d/></c></b></a>") << int(XmlLimits::OverLimit)
                                  << "line 4: elements nest more than 3 levels deep";
        QTest::newRow("too many elements") << QByteArray("<a><b/><b/><b/><b/>\n<b/></a>") << int(XmlLimits::OverLimit)
                                           << "line 2: the file holds more than 5 elements";
        QTest::newRow("attribute too long") << QByteArray("<a>\n<b y=\"12345\"/></a>") << int(XmlLimits::OverLimit)
                                            << "line 2: the attribute \"y\" is longer than 4 characters";
        QTest::newRow("tag nested too deep") << QByteArray("<s><s>\n<s/></s></s>") << int(XmlLimits::OverLimit)
                                             << "line 2: \"s\" elements nest more than 2 deep";
        // The s limit counts nesting depth, not how many s elements the file holds.
        QTest::newRow("tag side by side") << QByteArray("<a><s><s/></s><s><s/></s></a>") << int(XmlLimits::Accepted)
                                          << QString();
        QTest::newRow("attributes at the limit") << QByteArray("<a x=\"1\" y=\"2\" z='3'/>") << int(XmlLimits::Accepted)
                                                 << QString();
        QTest::newRow("too many attributes") << QByteArray("<a>\n<!-- \n -->\n<b w=\"\" x=\"\" y=\"\" z=\"\"/></a>")
                                             << int(XmlLimits::OverLimit) << "line 4: an element has more than 3 attributes";
        // Only '=' signs between the attributes of a tag count.
        QTest::newRow("signs elsewhere")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                          "<!DOCTYPE a [<!ENTITY e \"x=y=z=w\">]>"
                          "<a v=\"====\" w='=>=='><!-- > <b a=b=c=d=e> --><![CDATA[> <b a=b=c=d=e>]]>"
                          "<?pi > <b a=b=c=d=e> ?>a=b=c=d&e;</a>")
            << int(XmlLimits::Accepted) << QString();
        // Malformed documents report the parser's own message with its line.
        QTest::newRow("not well-formed") << QByteArray("<a>\n<b></a>") << int(XmlLimits::Malformed)
                                         << "line 2: Opening and ending tag mismatch.";
        QTest::newRow("empty") << QByteArray() << int(XmlLimits::Malformed) << "line 1: Premature end of document.";
    }

    void check()
    {
        QFETCH(QByteArray, xml);
        XmlLimits limits;
        limits.maxBytes = 300;
        limits.maxDepth = 3;
        limits.maxElements = 5;
        limits.maxAttributeLength = 4;
        limits.maxAttributes = 3;
        limits.nestedTag = QStringLiteral("s");
        limits.maxNested = 2;
        const int result = limits.check(xml);
        // The reason is compared before the result, so a wrong verdict shows its text.
        QTEST(limits.reason(), "reason");
        QTEST(result, "result");
    }
};

QTEST_GUILESS_MAIN(TestXmlLimits)
#include "tst_xmllimits.moc"
