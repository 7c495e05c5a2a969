/*
 * Tests PaletteReader, which parses palette XML, given as bytes or as a file path, into two trees
 * of PaletteGroup holding PaletteTile entries: one for terrain and one for statics. Each slot
 * builds a document with inGroup, transitions or PaletteXmlWriter, passes it to read or load, and
 * then checks the trees, the return value and limitError. A failed read must leave both trees
 * empty even after an earlier read filled them. The bounded cases also measure processor time and
 * peak memory through getrusage, which ties this test to a POSIX system.
 */
#include "palette/palettereader.h"
#include "palettexmlwriter.h"
#include "testenvironment.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include <sys/resource.h>

namespace {
// Processor time of this process in milliseconds: unlike the clock on the
// wall, it does not grow while other processes hold the machine.
qint64 cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // User and system times are added, and their microseconds are summed before the division. For
    // example, 1 s 500000 µs of user time and 0 s 750000 µs of system time give 1000 + 1250 = 2250
    // ms.
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}
}

// Reading "palette.xml": entry attributes and their defaults, random
// frequencies, the category trees, and files that must leave the palette
// empty.
class TestPaletteReader : public QObject
{
    Q_OBJECT

public:
    // Only the settings need isolating, because this test runs without a GUI.
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    void entryAttributes_data();
    void entryAttributes();
    void childrenOfEntries_data();
    void childrenOfEntries();
    void categoryTrees();
    void sectionsAnywhereBelowTheRoot();
    void refusedFiles_data();
    void refusedFiles();
    void depthAtTheLimitIsRead();
    void hostileFilesAreBounded_data();
    void hostileFilesAreBounded();
    void loadAndReload();
    void equality_data();
    void equality();

private:
    static QByteArray inGroup(const QString &section, const QString &entries);
    static QByteArray transitions(const QByteArray &from, int count, int copiesOfEachSlot);
};

// count terrain transitions from `from`, each slot given copiesOfEachSlot
// times.
QByteArray TestPaletteReader::transitions(const QByteArray &from, int count, int copiesOfEachSlot)
{
    // Builds 40 slot tags: 4 sides, 5 forms for each of the 4 diagonals, and 16 side-to-diagonal
    // steps. A transition with copiesOfEachSlot of 2 therefore holds 80 slot elements.
    QList<QByteArray> tags;
    for (const char *d : {"N", "E", "S", "W"})
        tags.append(QByteArray(d));
    for (const char *d : {"NE", "SE", "SW", "NW"}) {
        tags.append(QByteArray(d));
        tags.append(QByteArray(d) + "-Small");
        tags.append("Diag-" + QByteArray(d));
        tags.append("DiagHuge-" + QByteArray(d));
        tags.append("DiagTiny-" + QByteArray(d));
    }
    for (const char *t : {"N-to-Diag-NE", "Diag-NE-to-E", "E-to-Diag-SE", "Diag-SE-to-S", "S-to-Diag-SW",
                          "Diag-SW-to-W", "W-to-Diag-NW", "Diag-NW-to-N", "N-to-Diag-NW", "Diag-NW-to-W",
                          "W-to-Diag-SW", "Diag-SW-to-S", "S-to-Diag-SE", "Diag-SE-to-E", "E-to-Diag-NE",
                          "Diag-NE-to-N"})
        tags.append(QByteArray(t));
    QByteArray slotElements;
    for (const QByteArray &tag : std::as_const(tags)) {
        for (int i = 0; i < copiesOfEachSlot; ++i)
            slotElements += "<transition-" + tag + " id=\"" + QByteArray::number(i + 1) + "\"/>";
    }
    // Every copy shares the same from and to attributes, and all count copies sit in one terrain
    // group named g.
    const QByteArray transition = "<transition from=\"" + from + "\" to=\"t\">" + slotElements + "</transition>\n";
    return "<palette><terrain><group name=\"g\">" + transition.repeated(count) + "</group></terrain></palette>";
}

QByteArray TestPaletteReader::inGroup(const QString &section, const QString &entries)
{
    // %1 appears twice, so the section name both opens and closes the section element.
    return QStringLiteral("<palette><%1><group name=\"g\">%2</group></%1></palette>").arg(section, entries).toUtf8();
}

void TestPaletteReader::entryAttributes_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("image");
    QTest::addColumn<int>("overlay");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("hue");
    QTest::addColumn<QList<int>>("offsets");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<bool>("noHeight");
    // The kind column holds the integer the reader gives each tag, as the rows show: tile 1,
    // random 2, list 3, multiTile 4.
    QTest::addColumn<int>("kind");

    const QList<int> zero{0, 0, 0};
    const QString t = QStringLiteral("terrain");
    const QString s = QStringLiteral("statics");
    // With only an id, the name is the id's text and the image is the id. Overlay is -1, hue 0,
    // offsets 0 and frequency 1.
    QTest::newRow("only id") << s << "<tile id=\"3\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 1;
    QTest::newRow("image -1 takes id") << s << "<tile id=\"3\" image=\"-1\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 1;
    // With no id and no image, the name is the text "-1".
    QTest::newRow("no id no image") << s << "<tile/>" << "-1" << -1 << -1 << -1 << 0 << zero << 1 << false << 1;
    // Without an id, the name comes from the image and the id stays -1.
    QTest::newRow("name from image") << s << "<list image=\"9\"/>" << "9" << 9 << -1 << -1 << 0 << zero << 1 << false << 3;
    QTest::newRow("every attribute")
        << s << "<multiTile id=\"7\" image=\"8\" overlay=\"9\" name=\"Pot\" hue=\"33\" offsetX=\"-2\" offsetY=\"4\" offsetZ=\"-5\" frequency=\"6\" noHeight=\"true\"/>"
        << "Pot" << 8 << 9 << 7 << 33 << QList<int>{-2, 4, -5} << 6 << true << 4;
    // A frequency that is not a number falls back to 1.
    QTest::newRow("frequency not a number") << s << "<tile id=\"3\" frequency=\"x\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 1;
    // Numbers are read in base 10 only, so "0x10" is treated as a missing id.
    QTest::newRow("hex is not base 10") << s << "<tile id=\"0x10\"/>" << "-1" << -1 << -1 << -1 << 0 << zero << 1 << false << 1;
    // For terrain, random, list and multiTile default noHeight to true, while tile does not.
    // Statics entries never default it to true.
    QTest::newRow("terrain random") << t << "<random id=\"3\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << true << 2;
    QTest::newRow("terrain list") << t << "<list id=\"3\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << true << 3;
    QTest::newRow("terrain multiTile") << t << "<multiTile id=\"3\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << true << 4;
    QTest::newRow("terrain tile") << t << "<tile id=\"3\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 1;
    QTest::newRow("statics random") << s << "<random id=\"3\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 2;
    // Only the exact text "true" counts as true. "True" reads as false and overrides the terrain
    // default.
    QTest::newRow("noHeight capitalised") << t << "<random id=\"3\" noHeight=\"True\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 2;
    QTest::newRow("noHeight on a tile") << t << "<tile id=\"3\" noHeight=\"true\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << true << 1;
    // Ids and hues out of range read as missing: the nearest one would name
    // another tile or colour.
    QTest::newRow("id too large") << s << "<tile id=\"70000\"/>" << "-1" << -1 << -1 << -1 << 0 << zero << 1 << false << 1;
    // An id of -2 is treated as missing, so the image 5 is used and also gives the name.
    QTest::newRow("id below -1") << s << "<tile id=\"-2\" image=\"5\"/>" << "5" << 5 << -1 << -1 << 0 << zero << 1 << false << 1;
    // Hues outside 0 to 65535 fall back to 0.
    QTest::newRow("negative hue") << s << "<tile id=\"3\" hue=\"-5\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 1;
    QTest::newRow("hue too large") << s << "<tile id=\"3\" hue=\"65536\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 1;
    // Offsets and weights out of range are clamped to the nearest allowed
    // value, however many digits they have.
    QTest::newRow("overflowing int") << s << "<tile id=\"3\" offsetX=\"99999999999\"/>"
                                     << "3" << 3 << -1 << 3 << 0 << QList<int>{8192, 0, 0} << 1 << false << 1;
    QTest::newRow("beyond 64 bits") << s << "<tile id=\"3\" offsetY=\"-123456789012345678901234567890\"/>"
                                    << "3" << 3 << -1 << 3 << 0 << QList<int>{0, -8192, 0} << 1 << false << 1;
    QTest::newRow("altitude too high") << s << "<tile id=\"3\" offsetZ=\"128\"/>"
                                       << "3" << 3 << -1 << 3 << 0 << QList<int>{0, 0, 127} << 1 << false << 1;
    QTest::newRow("altitude too low") << s << "<tile id=\"3\" offsetZ=\"-500\"/>"
                                      << "3" << 3 << -1 << 3 << 0 << QList<int>{0, 0, -128} << 1 << false << 1;
    // A leading plus sign and surrounding spaces are accepted.
    QTest::newRow("sign and spaces") << s << "<tile id=\"3\" offsetX=\" +7 \" frequency=\"+2\"/>"
                                     << "3" << 3 << -1 << 3 << 0 << QList<int>{7, 0, 0} << 2 << false << 1;
    // Trailing letters or an exponent make the value unreadable, so it stays 0.
    QTest::newRow("offset not a number") << s << "<tile id=\"3\" offsetX=\"7x\" offsetZ=\"1e9\"/>"
                                         << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 1;
    QTest::newRow("altitude at limits") << s << "<tile id=\"3\" offsetZ=\"-128\" offsetX=\"8192\" offsetY=\"-8192\"/>"
                                        << "3" << 3 << -1 << 3 << 0 << QList<int>{8192, -8192, -128} << 1 << false << 1;
    // The frequency is capped at 1000.
    QTest::newRow("frequency too high") << s << "<tile id=\"3\" frequency=\"5000\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1000 << false << 1;
}

void TestPaletteReader::entryAttributes()
{
    QFETCH(QString, section);
    QFETCH(QString, xml);
    PaletteReader reader;
    QVERIFY(reader.read(inGroup(section, xml)));
    const QList<PaletteGroup> &tree = section == u"terrain" ? reader.terrain() : reader.statics();
    QCOMPARE(tree.size(), 1);
    QCOMPARE(tree[0].tiles.size(), 1);
    const PaletteTile &e = tree[0].tiles[0];
    QTEST(e.name, "name");
    QTEST(e.image, "image");
    QTEST(e.overlay, "overlay");
    QTEST(e.id, "id");
    QTEST(e.hue, "hue");
    QTEST((QList<int>{e.offsetX, e.offsetY, e.offsetZ}), "offsets");
    QTEST(e.frequency, "frequency");
    QTEST(e.noHeight, "noHeight");
    QTEST(e.kind, "kind");
    // tileType follows the section the entry sits in, not its tag.
    QCOMPARE(e.tileType, section == u"terrain" ? TileKind::Terrain : TileKind::Static);
}

void TestPaletteReader::childrenOfEntries_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QStringList>("children");

    // A random parent lists each child as many times as the child's frequency: 3 copies of "1",
    // then one "2".
    QTest::newRow("random repeats by frequency")
        << "<random><tile id=\"1\" frequency=\"3\"/><tile id=\"2\"/></random>" << QStringList{"1", "1", "1", "2"};
    QTest::newRow("frequency 0 drops") << "<random><tile id=\"1\" frequency=\"0\"/><tile id=\"2\"/></random>" << QStringList{"2"};
    QTest::newRow("negative frequency drops") << "<random><tile id=\"1\" frequency=\"-4\"/></random>" << QStringList{};
    // 99999 is capped at 1000, so the children are one "1" followed by 1000 copies of "2", 1001 in
    // all.
    QTest::newRow("frequency above the cap weighs the most")
        << "<random><tile id=\"1\"/><tile id=\"2\" frequency=\"99999\"/></random>" << [] {
               QStringList names{"1"};
               for (int i = 0; i < 1000; ++i)
                   names.append(QStringLiteral("2"));
               return names;
           }();
    QTest::newRow("list ignores frequency") << "<list><tile id=\"1\" frequency=\"3\"/></list>" << QStringList{"1"};
    // A nested random counts as one child repeated twice, named from its id 5. Its own children
    // are not flattened into the parent.
    QTest::newRow("nested random repeated whole")
        << "<random><random id=\"5\" frequency=\"2\"><tile id=\"1\"/></random></random>" << QStringList{"5", "5"};
    QTest::newRow("children of a tile") << "<tile id=\"9\"><tile id=\"1\"/><multiTile id=\"2\"/></tile>" << QStringList{"1", "2"};
    // Only palette entry tags become children. Unknown tags, groups, text and comments are
    // skipped.
    QTest::newRow("other tags ignored") << "<list><foo id=\"1\"/><group name=\"x\"/>text<!-- c --><tile id=\"2\"/></list>"
                                        << QStringList{"2"};
    // A transition child is added once whatever its frequency, and it takes its name attribute.
    QTest::newRow("transition child once in random")
        << "<random><transition from=\"F\" to=\"T\" name=\"Edge\" frequency=\"4\"><transition-N id=\"1\"/></transition></random>"
        << QStringList{"Edge"};
}

void TestPaletteReader::childrenOfEntries()
{
    QFETCH(QString, xml);
    PaletteReader reader;
    QVERIFY(reader.read(inGroup(QStringLiteral("statics"), xml)));
    QStringList names;
    // Children inherit the Static tile type from the section as well.
    for (const PaletteTile &child : reader.statics()[0].tiles[0].children) {
        names.append(child.name);
        QCOMPARE(child.tileType, TileKind::Static);
    }
    QTEST(names, "children");
}

void TestPaletteReader::categoryTrees()
{
    // The document is a terrain section holding tile 1 directly, a Ground group (tile 2, an
    // unnamed subgroup with tile 3, then random 4) and a second, empty Ground group.
    PaletteXmlWriter xml;
    xml.begin(QStringLiteral("terrain"));
    xml.element(QStringLiteral("tile"), {{QStringLiteral("id"), QStringLiteral("1")}});
    xml.begin(QStringLiteral("group"), {{QStringLiteral("name"), QStringLiteral("Ground")}});
    xml.element(QStringLiteral("tile"), {{QStringLiteral("id"), QStringLiteral("2")}});
    xml.begin(QStringLiteral("group"));
    xml.element(QStringLiteral("tile"), {{QStringLiteral("id"), QStringLiteral("3")}});
    xml.end();
    xml.element(QStringLiteral("random"), {{QStringLiteral("id"), QStringLiteral("4")}});
    xml.end();
    xml.begin(QStringLiteral("group"), {{QStringLiteral("name"), QStringLiteral("Ground")}});
    xml.end();
    xml.end();

    PaletteReader reader;
    QVERIFY(reader.read(xml.finish()));
    QVERIFY(reader.statics().isEmpty());
    const QList<PaletteGroup> &tree = reader.terrain();
    // The tile directly in the section belongs to no category and is dropped.
    QCOMPARE(tree.size(), 2);
    QCOMPARE(tree[0].name, QStringLiteral("Ground"));
    QCOMPARE(tree[0].tiles.size(), 2);
    QCOMPARE(tree[0].tiles[0].id, 2);
    // The random entry stays in tiles after the nested group, because groups and tiles are kept in
    // separate lists.
    QCOMPARE(tree[0].tiles[1].kind, int(PaletteTile::Random));
    QCOMPARE(tree[0].groups.size(), 1);
    // A group without a name is given "Unnamed".
    QCOMPARE(tree[0].groups[0].name, QStringLiteral("Unnamed"));
    QCOMPARE(tree[0].groups[0].tiles[0].id, 3);
    // Groups that share a name are not merged, so the second Ground stays separate and empty.
    QCOMPARE(tree[1].name, QStringLiteral("Ground"));
    QVERIFY(tree[1].tiles.isEmpty());
}

void TestPaletteReader::sectionsAnywhereBelowTheRoot()
{
    // The root's name does not matter. Sections are found at any depth, including inside an
    // unknown element and inside another section's group.
    const QByteArray xml = "<anything>"
                           "<terrain><group name=\"T1\"><tile id=\"1\"/>"
                           "<statics><group name=\"S1\"><tile id=\"2\"/></group></statics></group></terrain>"
                           "<statics><group name=\"S2\"/></statics>"
                           "<x><terrain><group name=\"T2\"/></terrain></x>"
                           "</anything>";
    PaletteReader reader;
    QVERIFY(reader.read(xml));
    QCOMPARE(reader.statics().size(), 2);
    // S1 comes first because its section appears first in document order, even though it is nested
    // inside T1.
    QCOMPARE(reader.statics()[0].name, QStringLiteral("S1"));
    QCOMPARE(reader.statics()[0].tiles[0].tileType, TileKind::Static);
    QCOMPARE(reader.statics()[1].name, QStringLiteral("S2"));
    QCOMPARE(reader.terrain().size(), 2);
    QCOMPARE(reader.terrain()[0].name, QStringLiteral("T1"));
    // The statics section nested in the group is not read as part of it.
    QVERIFY(reader.terrain()[0].groups.isEmpty());
    QCOMPARE(reader.terrain()[0].tiles.size(), 1);
    QCOMPARE(reader.terrain()[1].name, QStringLiteral("T2"));
}

void TestPaletteReader::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("xml");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("unclosed") << QByteArray("<palette><terrain><group name=\"g\"><tile id=\"1\"/></group>");
    QTest::newRow("garbage") << QByteArray("\x01\x02\xff not xml");
    // Sixty-three groups under palette and terrain make 65 nested elements, one more than the 64
    // levels the depth limit allows.
    QTest::newRow("too deep") << QByteArray("<palette><terrain>" + QByteArray("<group>").repeated(63)
                                            + QByteArray("</group>").repeated(63) + "</terrain></palette>");
    // MaxElements tiles, plus the palette, terrain and group elements, go over the element cap.
    QTest::newRow("too many elements")
        << QByteArray("<palette><terrain><group>" + QByteArray("<tile/>").repeated(PaletteReader::MaxElements)
                      + "</group></terrain></palette>");
    // Three random levels of frequency 1000 would be a billion entries.
    QTest::newRow("frequencies multiply") << inGroup(QStringLiteral("terrain"),
        QStringLiteral("<random><random frequency=\"1000\"><random frequency=\"1000\"><tile frequency=\"1000\"/>"
                       "</random></random></random>"));
    // Each transition reads every slot below it, and each of those reads the
    // transitions inside it again.
    const QByteArray nested = QByteArray("<transition><transition-N>").repeated(30) + "<tile id=\"1\"/>"
                              + QByteArray("</transition-N></transition>").repeated(30);
    // Thirty levels of transition and slot around one tile would double the work at each level if
    // every level reread its subtree.
    QTest::newRow("transitions multiply") << inGroup(QStringLiteral("statics"), QString::fromLatin1(nested));
}

void TestPaletteReader::refusedFiles()
{
    QFETCH(QByteArray, xml);
    PaletteReader reader;
    // Filling the reader first shows that a failed read clears trees loaded earlier.
    QVERIFY(reader.read(inGroup(QStringLiteral("statics"), QStringLiteral("<tile id=\"1\"/>"))));
    QVERIFY(!reader.read(xml));
    QVERIFY(reader.statics().isEmpty());
    QVERIFY(reader.terrain().isEmpty());
}

void TestPaletteReader::depthAtTheLimitIsRead()
{
    // The palette and terrain elements take two levels, so MaxDepth - 2 groups reach exactly
    // MaxDepth.
    const int groups = PaletteReader::MaxDepth - 2;
    PaletteReader reader;
    QVERIFY(reader.read("<palette><terrain>" + QByteArray("<group>").repeated(groups)
                        + QByteArray("</group>").repeated(groups) + "</terrain></palette>"));
    const PaletteGroup *group = &reader.terrain()[0];
    // Starts at 1 for the top group, so depth counts groups, not elements.
    int depth = 1;
    while (!group->groups.isEmpty()) {
        group = &group->groups[0];
        ++depth;
    }
    QCOMPARE(depth, groups);
}

// Files built to cost time or memory out of proportion to their size are
// read, or refused with the limit they hit, within a fixed budget.
void TestPaletteReader::hostileFilesAreBounded_data()
{
    QTest::addColumn<QByteArray>("xml");
    // Part of the refusal's text; empty when the file loads or is refused as
    // not well-formed.
    QTest::addColumn<QString>("limit");
    QTest::addColumn<bool>("loads");

    // Fifteen transitions, each with a 1 MiB from and 80 slot elements, make a file of about 15
    // MiB, under the size cap. It is refused because from is longer than 1024.
    QTest::newRow("1 MiB from, every slot twice")
        << transitions(QByteArray(1024 * 1024, 'f'), 15, 2) << "attribute \"from\" is longer than 1024" << false;
    // Here from stays within the attribute cap, but 400 transitions with 80 slots each are refused
    // with a message containing "names".
    QTest::newRow("from at the cap, every slot twice")
        << transitions(QByteArray(PaletteReader::MaxAttributeLength, 'f'), 400, 2) << "names" << false;
    // 300 transitions with 40 slots each give 12000 slot elements, and the file loads.
    QTest::newRow("many short transitions load") << transitions("f", 300, 1) << "" << true;
    QTest::newRow("name at the cap loads")
        << inGroup(QStringLiteral("statics"),
                   QStringLiteral("<tile id=\"1\" name=\"%1\"/>").arg(QString(PaletteReader::MaxAttributeLength, u'n')))
        << "" << true;
    // Two random levels of frequency 1000 expand to 1000 × 1000 = 1,000,000 entries, over the
    // 250000 cap.
    QTest::newRow("frequencies multiply")
        << inGroup(QStringLiteral("terrain"), QStringLiteral("<random><random frequency=\"1000\"><tile frequency=\"1000\"/>"
                                                             "</random></random>"))
        << "line 1: the palette expands to more than 250000 entries" << false;
    QTest::newRow("80,000 levels deep")
        << QByteArray("<palette>" + QByteArray("<group>").repeated(80000) + QByteArray("</group>").repeated(80000)
                      + "</palette>")
        << "line 1: elements nest more than 64 levels deep" << false;
    QTest::newRow("too many elements")
        << QByteArray("<palette><terrain><group>\n" + QByteArray("<tile/>\n").repeated(PaletteReader::MaxElements)
                      + "</group></terrain></palette>")
        << "line 249999: the file holds more than 250000 elements" << false;
    QByteArray crowded = "<palette><terrain><group name=\"g\">\n<tile";
    for (int i = 0; i < 100000; ++i)
        crowded += " a" + QByteArray::number(i) + "=\"\"";
    QTest::newRow("100,000 attributes") << QByteArray(crowded + "/></group></terrain></palette>")
                                        << "line 2: an element has more than 64 attributes" << false;
    // One byte over MaxFileSize is refused for its size alone, though the content is only spaces.
    QTest::newRow("over 16 MiB") << QByteArray(PaletteReader::MaxFileSize + 1, ' ') << "larger than 16 MiB" << false;
    // Every level of transitions searches all the elements below it again.
    const QByteArray junk = QByteArray("<x/>").repeated(120000);
    QTest::newRow("transitions searched again")
        << inGroup(QStringLiteral("terrain"),
                   QString::fromLatin1(QByteArray("<transition><transition-N><tile>").repeated(5) + junk
                                       + QByteArray("</tile></transition-N></transition>").repeated(5)))
        << "transitions inside transitions" << false;
    // Each entity holds 16 copies of the one before, so the group name would expand to 40 × 16³ ×
    // 8 = 1,310,720 characters. The file must be refused without a limit message.
    QTest::newRow("entities expand")
        << QByteArray("<!DOCTYPE p [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                      "<p><terrain><group name=\"&d;&d;&d;&d;&d;&d;&d;&d;\"/></terrain></p>")
        << "" << false;
}

void TestPaletteReader::hostileFilesAreBounded()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, limit);
    QFETCH(bool, loads);
    PaletteReader reader;
    const qint64 start = cpuMilliseconds();
    // The read must succeed or fail as the row expects, within the time and memory bounds checked
    // below.
    QCOMPARE(reader.read(xml), loads);
    // Processor time, generous for a slow machine and the sanitizers:
    // quadratic reading of these files takes minutes.
    const qint64 spent = cpuMilliseconds() - start;
    // The budget is 10000 ms of processor time.
    QVERIFY2(spent < 10000, qPrintable(QString::number(spent)));
    if (limit.isEmpty())
        QCOMPARE(reader.limitError(), QString());
    else
        QVERIFY2(reader.limitError().contains(limit), qPrintable(reader.limitError()));
    if (!loads) {
        QVERIFY(reader.statics().isEmpty());
        QVERIFY(reader.terrain().isEmpty());
    }
    rusage usage{};
    QCOMPARE(getrusage(RUSAGE_SELF, &usage), 0);
    // Peak memory of the whole test so far, in KiB.
    QVERIFY2(usage.ru_maxrss < 1536 * 1024, qPrintable(QString::number(usage.ru_maxrss)));
}

void TestPaletteReader::loadAndReload()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("palette.xml"));
    PaletteReader reader;
    // Loading a path that does not exist fails.
    QVERIFY(!reader.load(path));

    auto write = [&path](const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    };
    QVERIFY(write(inGroup(QStringLiteral("terrain"), QStringLiteral("<tile id=\"1\"/>"))));
    QVERIFY(reader.load(path));
    QCOMPARE(reader.terrain()[0].tiles[0].id, 1);
    QVERIFY(write(inGroup(QStringLiteral("statics"), QStringLiteral("<tile id=\"2\"/>"))));
    QVERIFY(reader.load(path));
    // Each load replaces both trees instead of merging, so the terrain loaded earlier is gone.
    QVERIFY(reader.terrain().isEmpty());
    QCOMPARE(reader.statics()[0].tiles[0].id, 2);
    QVERIFY(write("<palette><statics>"));
    // An unclosed file fails to load and clears the statics read before.
    QVERIFY(!reader.load(path));
    QVERIFY(reader.statics().isEmpty());
}

void TestPaletteReader::equality_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("equal");

    // Changing any of these fields makes two tiles unequal. frequency and noHeight are left out of
    // the comparison.
    for (const char *f : {"id", "name", "image", "overlay", "kind", "tileType", "hue", "offsetX", "offsetY", "offsetZ",
                          "childCount", "child"})
        QTest::newRow(f) << QString::fromLatin1(f) << false;
    QTest::newRow("frequency") << QStringLiteral("frequency") << true;
    QTest::newRow("noHeight") << QStringLiteral("noHeight") << true;
}

void TestPaletteReader::equality()
{
    QFETCH(QString, field);
    PaletteTile a;
    // b copies a with one default child, so the "child" change can modify index 0.
    a.children.append(PaletteTile());
    PaletteTile b = a;
    QVERIFY(a == b);
    const QHash<QString, std::function<void(PaletteTile &)>> change{
        {"id", [](PaletteTile &t) { t.id = 4; }},
        {"name", [](PaletteTile &t) { t.name = QStringLiteral("x"); }},
        {"image", [](PaletteTile &t) { t.image = 4; }},
        {"overlay", [](PaletteTile &t) { t.overlay = 4; }},
        {"kind", [](PaletteTile &t) { t.kind = PaletteTile::List; }},
        {"tileType", [](PaletteTile &t) { t.tileType = TileKind::Terrain; }},
        {"hue", [](PaletteTile &t) { t.hue = 4; }},
        {"offsetX", [](PaletteTile &t) { t.offsetX = 4; }},
        {"offsetY", [](PaletteTile &t) { t.offsetY = 4; }},
        {"offsetZ", [](PaletteTile &t) { t.offsetZ = 4; }},
        {"childCount", [](PaletteTile &t) { t.children.append(PaletteTile()); }},
        {"child", [](PaletteTile &t) { t.children[0].id = 4; }},
        {"frequency", [](PaletteTile &t) { t.frequency = 4; }},
        {"noHeight", [](PaletteTile &t) { t.noHeight = true; }},
    };
    // Every row name is a key of change, so value returns a callable for each row.
    change.value(field)(b);
    QTEST(a == b, "equal");
}

QTEST_GUILESS_MAIN(TestPaletteReader)
#include "tst_palettereader.moc"
