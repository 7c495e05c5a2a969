#include "palette/palettereader.h"
#include "palettexmlwriter.h"
#include "testenvironment.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// Reading "palette.xml": entry attributes and their defaults, random
// frequencies, the category trees, and files that must leave the palette
// empty.
class TestPaletteReader : public QObject
{
    Q_OBJECT

public:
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
    void loadAndReload();
    void equality_data();
    void equality();

private:
    static QByteArray inGroup(const QString &section, const QString &entries);
};

QByteArray TestPaletteReader::inGroup(const QString &section, const QString &entries)
{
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
    QTest::addColumn<int>("kind");

    const QList<int> zero{0, 0, 0};
    const QString t = QStringLiteral("terrain");
    const QString s = QStringLiteral("statics");
    QTest::newRow("only id") << s << "<tile id=\"3\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 1;
    QTest::newRow("image -1 takes id") << s << "<tile id=\"3\" image=\"-1\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 1;
    QTest::newRow("no id no image") << s << "<tile/>" << "-1" << -1 << -1 << -1 << 0 << zero << 1 << false << 1;
    QTest::newRow("name from image") << s << "<list image=\"9\"/>" << "9" << 9 << -1 << -1 << 0 << zero << 1 << false << 3;
    QTest::newRow("every attribute")
        << s << "<multiTile id=\"7\" image=\"8\" overlay=\"9\" name=\"Pot\" hue=\"33\" offsetX=\"-2\" offsetY=\"4\" offsetZ=\"-5\" frequency=\"6\" noHeight=\"true\"/>"
        << "Pot" << 8 << 9 << 7 << 33 << QList<int>{-2, 4, -5} << 6 << true << 4;
    QTest::newRow("frequency not a number") << s << "<tile id=\"3\" frequency=\"x\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 1;
    QTest::newRow("hex is not base 10") << s << "<tile id=\"0x10\"/>" << "-1" << -1 << -1 << -1 << 0 << zero << 1 << false << 1;
    QTest::newRow("terrain random") << t << "<random id=\"3\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << true << 2;
    QTest::newRow("terrain list") << t << "<list id=\"3\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << true << 3;
    QTest::newRow("terrain multiTile") << t << "<multiTile id=\"3\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << true << 4;
    QTest::newRow("terrain tile") << t << "<tile id=\"3\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 1;
    QTest::newRow("statics random") << s << "<random id=\"3\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 2;
    QTest::newRow("noHeight capitalised") << t << "<random id=\"3\" noHeight=\"True\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 2;
    QTest::newRow("noHeight on a tile") << t << "<tile id=\"3\" noHeight=\"true\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << true << 1;
    // Numbers a tile cannot hold read as missing.
    QTest::newRow("id too large") << s << "<tile id=\"70000\"/>" << "-1" << -1 << -1 << -1 << 0 << zero << 1 << false << 1;
    QTest::newRow("id below -1") << s << "<tile id=\"-2\" image=\"5\"/>" << "5" << 5 << -1 << -1 << 0 << zero << 1 << false << 1;
    QTest::newRow("overflowing int") << s << "<tile id=\"3\" offsetX=\"99999999999\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 1;
    QTest::newRow("negative hue") << s << "<tile id=\"3\" hue=\"-5\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 1;
    QTest::newRow("altitude too high") << s << "<tile id=\"3\" offsetZ=\"128\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 1;
    QTest::newRow("altitude at limits") << s << "<tile id=\"3\" offsetZ=\"-128\" offsetX=\"8192\" offsetY=\"-8192\"/>"
                                        << "3" << 3 << -1 << 3 << 0 << QList<int>{8192, -8192, -128} << 1 << false << 1;
    QTest::newRow("frequency too high") << s << "<tile id=\"3\" frequency=\"1001\"/>" << "3" << 3 << -1 << 3 << 0 << zero << 1 << false << 1;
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
    QCOMPARE(e.tileType, section == u"terrain" ? 0 : 1);
}

void TestPaletteReader::childrenOfEntries_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QStringList>("children");

    QTest::newRow("random repeats by frequency")
        << "<random><tile id=\"1\" frequency=\"3\"/><tile id=\"2\"/></random>" << QStringList{"1", "1", "1", "2"};
    QTest::newRow("frequency 0 drops") << "<random><tile id=\"1\" frequency=\"0\"/><tile id=\"2\"/></random>" << QStringList{"2"};
    QTest::newRow("negative frequency drops") << "<random><tile id=\"1\" frequency=\"-4\"/></random>" << QStringList{};
    QTest::newRow("list ignores frequency") << "<list><tile id=\"1\" frequency=\"3\"/></list>" << QStringList{"1"};
    QTest::newRow("nested random repeated whole")
        << "<random><random id=\"5\" frequency=\"2\"><tile id=\"1\"/></random></random>" << QStringList{"5", "5"};
    QTest::newRow("children of a tile") << "<tile id=\"9\"><tile id=\"1\"/><multiTile id=\"2\"/></tile>" << QStringList{"1", "2"};
    QTest::newRow("other tags ignored") << "<list><foo id=\"1\"/><group name=\"x\"/>text<!-- c --><tile id=\"2\"/></list>"
                                        << QStringList{"2"};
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
    for (const PaletteTile &child : reader.statics()[0].tiles[0].children) {
        names.append(child.name);
        QCOMPARE(child.tileType, 1);
    }
    QTEST(names, "children");
}

void TestPaletteReader::categoryTrees()
{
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
    QCOMPARE(tree[0].tiles[1].kind, int(PaletteTile::Random));
    QCOMPARE(tree[0].groups.size(), 1);
    QCOMPARE(tree[0].groups[0].name, QStringLiteral("Unnamed"));
    QCOMPARE(tree[0].groups[0].tiles[0].id, 3);
    QCOMPARE(tree[1].name, QStringLiteral("Ground"));
    QVERIFY(tree[1].tiles.isEmpty());
}

void TestPaletteReader::sectionsAnywhereBelowTheRoot()
{
    const QByteArray xml = "<anything>"
                           "<terrain><group name=\"T1\"><tile id=\"1\"/>"
                           "<statics><group name=\"S1\"><tile id=\"2\"/></group></statics></group></terrain>"
                           "<statics><group name=\"S2\"/></statics>"
                           "<x><terrain><group name=\"T2\"/></terrain></x>"
                           "</anything>";
    PaletteReader reader;
    QVERIFY(reader.read(xml));
    QCOMPARE(reader.statics().size(), 2);
    QCOMPARE(reader.statics()[0].name, QStringLiteral("S1"));
    QCOMPARE(reader.statics()[0].tiles[0].tileType, 1);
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
    QTest::newRow("too deep") << QByteArray("<palette><terrain>" + QByteArray("<group>").repeated(63)
                                            + QByteArray("</group>").repeated(63) + "</terrain></palette>");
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
    QTest::newRow("transitions multiply") << inGroup(QStringLiteral("statics"), QString::fromLatin1(nested));
}

void TestPaletteReader::refusedFiles()
{
    QFETCH(QByteArray, xml);
    PaletteReader reader;
    QVERIFY(reader.read(inGroup(QStringLiteral("statics"), QStringLiteral("<tile id=\"1\"/>"))));
    QVERIFY(!reader.read(xml));
    QVERIFY(reader.statics().isEmpty());
    QVERIFY(reader.terrain().isEmpty());
}

void TestPaletteReader::depthAtTheLimitIsRead()
{
    const int groups = PaletteReader::MaxDepth - 2;
    PaletteReader reader;
    QVERIFY(reader.read("<palette><terrain>" + QByteArray("<group>").repeated(groups)
                        + QByteArray("</group>").repeated(groups) + "</terrain></palette>"));
    const PaletteGroup *group = &reader.terrain()[0];
    int depth = 1;
    while (!group->groups.isEmpty()) {
        group = &group->groups[0];
        ++depth;
    }
    QCOMPARE(depth, groups);
}

void TestPaletteReader::loadAndReload()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("palette.xml"));
    PaletteReader reader;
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
    QVERIFY(reader.terrain().isEmpty());
    QCOMPARE(reader.statics()[0].tiles[0].id, 2);
    QVERIFY(write("<palette><statics>"));
    QVERIFY(!reader.load(path));
    QVERIFY(reader.statics().isEmpty());
}

void TestPaletteReader::equality_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("equal");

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
    a.children.append(PaletteTile());
    PaletteTile b = a;
    QVERIFY(a == b);
    const QHash<QString, std::function<void(PaletteTile &)>> change{
        {"id", [](PaletteTile &t) { t.id = 4; }},
        {"name", [](PaletteTile &t) { t.name = QStringLiteral("x"); }},
        {"image", [](PaletteTile &t) { t.image = 4; }},
        {"overlay", [](PaletteTile &t) { t.overlay = 4; }},
        {"kind", [](PaletteTile &t) { t.kind = PaletteTile::List; }},
        {"tileType", [](PaletteTile &t) { t.tileType = 0; }},
        {"hue", [](PaletteTile &t) { t.hue = 4; }},
        {"offsetX", [](PaletteTile &t) { t.offsetX = 4; }},
        {"offsetY", [](PaletteTile &t) { t.offsetY = 4; }},
        {"offsetZ", [](PaletteTile &t) { t.offsetZ = 4; }},
        {"childCount", [](PaletteTile &t) { t.children.append(PaletteTile()); }},
        {"child", [](PaletteTile &t) { t.children[0].id = 4; }},
        {"frequency", [](PaletteTile &t) { t.frequency = 4; }},
        {"noHeight", [](PaletteTile &t) { t.noHeight = true; }},
    };
    change.value(field)(b);
    QTEST(a == b, "equal");
}

QTEST_GUILESS_MAIN(TestPaletteReader)
#include "tst_palettereader.moc"
