/*
 * Checks how PaletteReader expands a <transition> element into its 90 degree, convex, concave and
 * custom sets. Each test builds a small palette with expand, which wraps the transition in a group
 * of the terrain or statics section and returns that group's tiles. slotXml gives each slot
 * element the id of its tag's position in allTags(), so a result tile can be mapped back to its
 * slot by id. convexMain lists the convex set's 16 main slots in step order, and the tests derive
 * slot subsets from it to hit the rules about which sets survive.
 */
#include "palette/palettereader.h"
#include "testenvironment.h"

#include <QtTest>

// Transitions in "palette.xml" expanding into their 90 degree, convex,
// concave and custom sets.
class TestTransitions : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    void onlyNorth();
    void alternativesBecomeRandom();
    void mainDiagonalSlotsOnly();
    void setsNeedNineChildren_data();
    void setsNeedNineChildren();
    void piecesOfEveryStep_data();
    void piecesOfEveryStep();
    void missingMainSlotDropsExtras();
    void naming_data();
    void naming();
    void setAttributes_data();
    void setAttributes();
    void customSets();

private:
    // Returns an empty list when the XML fails to parse. Any section other than "terrain" is read
    // from the statics tree.
    static QList<PaletteTile> expand(const QString &transition, const QString &section = QStringLiteral("terrain"));
    static QString slotXml(const QStringList &tags);
    static const QStringList &convexMain();
    static const QStringList &allTags();
};

QList<PaletteTile> TestTransitions::expand(const QString &transition, const QString &section)
{
    PaletteReader reader;
    // %1 is used twice, naming both the opening and the closing section tag.
    const QString xml = QStringLiteral("<palette><%1><group>%2</group></%1></palette>").arg(section, transition);
    if (!reader.read(xml.toUtf8()))
        return {};
    // value(0) yields a default group when the tree is empty, so a transition that produced
    // nothing gives an empty list.
    return (section == u"terrain" ? reader.terrain() : reader.statics()).value(0).tiles;
}

// Slot elements whose id is the position of the tag in allTags().
QString TestTransitions::slotXml(const QStringList &tags)
{
    QString xml;
    for (const QString &t : tags)
        xml += QStringLiteral("<transition-%1 id=\"%2\"/>").arg(t).arg(allTags().indexOf(t));
    return xml;
}

const QStringList &TestTransitions::allTags()
{
    // The 40 tags are ordered as follows: ids 0 to 11 are the 90 degree slots in set order, 12 to
    // 23 the convex transition and diagonal slots, 24 to 31 the concave transition slots, and 32
    // to 39 the huge and tiny extras. For example, "N" is 0 and "DiagHuge-NE" is 32. Reordering
    // this list changes every expected id.
    static const QStringList tags{
        "N", "NE", "NE-Small", "E", "SE", "SE-Small", "S", "SW", "SW-Small", "W", "NW", "NW-Small",
        "N-to-Diag-NE", "Diag-NE", "Diag-NE-to-E", "E-to-Diag-SE", "Diag-SE", "Diag-SE-to-S", "S-to-Diag-SW", "Diag-SW",
        "Diag-SW-to-W", "W-to-Diag-NW", "Diag-NW", "Diag-NW-to-N",
        "N-to-Diag-NW", "Diag-NW-to-W", "W-to-Diag-SW", "Diag-SW-to-S", "S-to-Diag-SE", "Diag-SE-to-E", "E-to-Diag-NE",
        "Diag-NE-to-N",
        "DiagHuge-NE", "DiagTiny-NE", "DiagHuge-SE", "DiagTiny-SE", "DiagHuge-SW", "DiagTiny-SW", "DiagHuge-NW", "DiagTiny-NW"};
    return tags;
}

const QStringList &TestTransitions::convexMain()
{
    // These run clockwise from N. Index i here is step i of the convex set.
    static const QStringList tags{"N", "N-to-Diag-NE", "Diag-NE", "Diag-NE-to-E", "E", "E-to-Diag-SE", "Diag-SE", "Diag-SE-to-S",
                                  "S", "S-to-Diag-SW", "Diag-SW", "Diag-SW-to-W", "W", "W-to-Diag-NW", "Diag-NW", "Diag-NW-to-N"};
    return tags;
}

void TestTransitions::onlyNorth()
{
    const QList<PaletteTile> sets = expand(QStringLiteral("<transition from=\"F\" to=\"T\"><transition-N id=\"5\"/></transition>"));
    // A 90 degree set is kept even with one child; only the 45 degree sets need nine (see
    // setsNeedNineChildren).
    QCOMPARE(sets.size(), 1);
    QCOMPARE(sets[0].kind, int(PaletteTile::List));
    // The set name joins from and to with "/", then adds a line with the angle.
    QCOMPARE(sets[0].name, QStringLiteral("F/T\n90\u00b0"));
    QCOMPARE(sets[0].children.size(), 1);
    // A lone tile in a slot is named by its id. Random slot entries take the from side and the
    // slot name instead (see naming).
    QCOMPARE(sets[0].children[0].name, QStringLiteral("5"));
    QCOMPARE(sets[0].children[0].kind, int(PaletteTile::SingleTile));
    QCOMPARE(sets[0].children[0].tileType, TileKind::Terrain);
}

void TestTransitions::alternativesBecomeRandom()
{
    const QList<PaletteTile> sets = expand(QStringLiteral(
        "<transition from=\"F\"><transition-N id=\"5\" image=\"6\" overlay=\"7\" frequency=\"3\"/>"
        "<group><transition-N id=\"8\"/></group></transition>"));
    QCOMPARE(sets.size(), 1);
    const PaletteTile &random = sets[0].children[0];
    QCOMPARE(random.kind, int(PaletteTile::Random));
    // The missing "to" side does not appear in a slot entry's name.
    QCOMPARE(random.name, QStringLiteral("F N"));
    // The image and overlay given on the first alternative carry over to the random entry.
    QCOMPARE(random.image, 6);
    QCOMPARE(random.overlay, 7);
    QCOMPARE(random.children.size(), 2);
    // Alternatives keep their document order.
    QCOMPARE(random.children[0].id, 5);
    QCOMPARE(random.children[1].id, 8);
}

void TestTransitions::mainDiagonalSlotsOnly()
{
    const QList<PaletteTile> sets = expand(QStringLiteral("<transition>%1</transition>").arg(slotXml(convexMain())));
    // 90 degrees (N, E, S, W) and convex; concave finds only 8 of its slots.
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets[0].children.size(), 4);
    const PaletteTile &convex = sets[1];
    QCOMPARE(convex.children.size(), 16);
    // The eight convex steps that take diagonal extras (steps 1, 2, 6, 7, 10, 11, 13 and 14 in
    // piecesOfEveryStep) stay MultiTile entries even with the extras absent. Each then wraps only
    // its main piece and copies that piece's name and image.
    int multi = 0;
    for (int i = 0; i < 16; ++i) {
        const PaletteTile &child = convex.children[i];
        if (child.kind == PaletteTile::MultiTile) {
            ++multi;
            QCOMPARE(child.children.size(), 1);
            QCOMPARE(child.name, child.children[0].name);
            QCOMPARE(child.image, child.children[0].image);
        }
        const PaletteTile &main = child.kind == PaletteTile::MultiTile ? child.children[0] : child;
        // Whether wrapped or not, the main piece of step i is the slot convexMain()[i].
        QCOMPARE(main.id, allTags().indexOf(convexMain()[i]));
    }
    QCOMPARE(multi, 8);
}

void TestTransitions::setsNeedNineChildren_data()
{
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<bool>("kept");
    QTest::newRow("8") << 8 << false;
    QTest::newRow("9") << 9 << true;
}

void TestTransitions::setsNeedNineChildren()
{
    QFETCH(int, slotCount);
    // Diagonal slots only, so the 90 degree set stays empty.
    QStringList diagonal = convexMain();
    for (const char *straight : {"N", "E", "S", "W"})
        diagonal.removeAll(QString::fromLatin1(straight));
    const QStringList tags = diagonal.mid(0, slotCount);
    const QList<PaletteTile> sets = expand(QStringLiteral("<transition>%1</transition>").arg(slotXml(tags)));
    QFETCH(bool, kept);
    QCOMPARE(sets.size(), kept ? 1 : 0);
    if (kept)
        QCOMPARE(sets[0].children.size(), 9);
}

void TestTransitions::piecesOfEveryStep_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("step");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QList<QPoint>>("offsets");

    // "set" is 0 for 90 degree, 1 for convex and 2 for concave, and "step" is the child index
    // within it. The main piece comes first with offset (0, 0). The order of the extras differs by
    // step: NE lists Huge before Tiny, while SE lists Tiny before Huge.
    const QPoint o(0, 0);
    auto row = [&](const char *name, int set, int step, const QStringList &pieces, const QList<QPoint> &offsets) {
        QTest::newRow(name) << set << step << pieces << offsets;
    };
    // Step 2 of the 90 degree set is NE-Small, which matches its position in allTags().
    row("90 NE Small", 0, 2, {"NE-Small"}, {o});
    row("90 NW Small", 0, 11, {"NW-Small"}, {o});
    row("convex N", 1, 0, {"N"}, {o});
    row("convex N to Diag NE", 1, 1, {"N-to-Diag-NE", "DiagHuge-NE", "DiagTiny-NE"}, {o, {1, 0}, {0, 1}});
    row("convex Diag NE", 1, 2, {"Diag-NE", "DiagHuge-NE", "DiagTiny-NE"}, {o, {1, 0}, {0, 1}});
    row("convex Diag NE to E", 1, 3, {"Diag-NE-to-E"}, {o});
    row("convex Diag SE", 1, 6, {"Diag-SE", "DiagTiny-SE", "DiagHuge-SE"}, {o, {0, -1}, {1, 0}});
    row("convex Diag SE to S", 1, 7, {"Diag-SE-to-S", "DiagTiny-SE", "DiagHuge-SE"}, {o, {0, -1}, {1, 0}});
    row("convex Diag SW", 1, 10, {"Diag-SW", "DiagTiny-SW", "DiagHuge-SW"}, {o, {1, 0}, {0, 1}});
    row("convex Diag SW to W", 1, 11, {"Diag-SW-to-W", "DiagTiny-SW", "DiagHuge-SW"}, {o, {1, 0}, {0, 1}});
    row("convex W to Diag NW", 1, 13, {"W-to-Diag-NW", "DiagTiny-NW", "DiagHuge-NW"}, {o, {1, 0}, {0, -1}});
    row("convex Diag NW", 1, 14, {"Diag-NW", "DiagTiny-NW", "DiagHuge-NW"}, {o, {1, 0}, {0, -1}});
    row("convex Diag NW to N", 1, 15, {"Diag-NW-to-N"}, {o});
    row("concave N to Diag NW", 2, 1, {"N-to-Diag-NW", "DiagTiny-NW", "DiagHuge-NW"}, {o, {1, 0}, {0, -1}});
    row("concave Diag NW to W", 2, 3, {"Diag-NW-to-W"}, {o});
    row("concave W", 2, 4, {"W"}, {o});
    row("concave Diag SW to S", 2, 7, {"Diag-SW-to-S", "DiagTiny-SW", "DiagHuge-SW"}, {o, {1, 0}, {0, 1}});
    row("concave S to Diag SE", 2, 9, {"S-to-Diag-SE"}, {o});
    row("concave Diag SE to E", 2, 11, {"Diag-SE-to-E", "DiagTiny-SE", "DiagHuge-SE"}, {o, {0, -1}, {1, 0}});
    row("concave E to Diag NE", 2, 13, {"E-to-Diag-NE", "DiagTiny-NE", "DiagHuge-NE"}, {o, {0, 1}, {1, 0}});
    row("concave Diag NE", 2, 14, {"Diag-NE", "DiagHuge-NE", "DiagTiny-NE"}, {o, {1, 0}, {0, 1}});
    row("concave Diag NE to N", 2, 15, {"Diag-NE-to-N"}, {o});
}

void TestTransitions::piecesOfEveryStep()
{
    QFETCH(int, set);
    QFETCH(int, step);
    QFETCH(QStringList, pieces);
    QFETCH(QList<QPoint>, offsets);
    // Every slot once, each with an offset of its own that the generator replaces.
    QString xml;
    for (const QString &t : allTags())
        xml += QStringLiteral("<transition-%1 id=\"%2\" offsetX=\"7\" offsetY=\"7\" offsetZ=\"7\"/>").arg(t).arg(allTags().indexOf(t));
    const QList<PaletteTile> sets = expand(QStringLiteral("<transition from=\"F\">%1</transition>").arg(xml));
    // Every slot is present and there is no custom element, so exactly three full sets result.
    QCOMPARE(sets.size(), 3);
    QCOMPARE(sets[0].children.size(), 12);
    QCOMPARE(sets[1].children.size(), 16);
    QCOMPARE(sets[2].children.size(), 16);

    const PaletteTile &entry = sets[set].children[step];
    // A single tile is treated as a one-piece list, so both kinds are checked the same way.
    const QList<PaletteTile> parts = entry.kind == PaletteTile::MultiTile ? entry.children : QList<PaletteTile>{entry};
    QCOMPARE(entry.kind, int(pieces.size() > 1 ? PaletteTile::MultiTile : PaletteTile::SingleTile));
    QStringList tags;
    QList<QPoint> at;
    for (const PaletteTile &p : parts) {
        // value maps an id back to its tag. An unknown id gives an empty string, which fails the
        // comparison below.
        tags.append(allTags().value(p.id));
        at.append(QPoint(p.offsetX, p.offsetY));
        QCOMPARE(p.offsetZ, 0);
    }
    QCOMPARE(tags, pieces);
    QCOMPARE(at, offsets);
    if (entry.kind == PaletteTile::MultiTile) {
        QCOMPARE(entry.name, parts[0].name);
        // The combined entry is named after its main piece, carries no height and keeps the
        // terrain type.
        QCOMPARE(entry.noHeight, true);
        QCOMPARE(entry.tileType, TileKind::Terrain);
    }
}

void TestTransitions::missingMainSlotDropsExtras()
{
    QStringList tags = convexMain();
    // These are the two convex main slots (steps 1 and 2) that take the NE extras. With them gone,
    // the convex set has 14 children. The concave set also loses Diag-NE and finds only 7 slots,
    // so it is dropped, and that leaves 2 sets.
    tags.removeAll(QStringLiteral("Diag-NE"));
    tags.removeAll(QStringLiteral("N-to-Diag-NE"));
    tags << "DiagHuge-NE" << "DiagTiny-NE";
    const QList<PaletteTile> sets = expand(QStringLiteral("<transition>%1</transition>").arg(slotXml(tags)));
    QCOMPARE(sets.size(), 2);
    const PaletteTile &convex = sets[1];
    QCOMPARE(convex.children.size(), 14);
    const int huge = allTags().indexOf(QStringLiteral("DiagHuge-NE"));
    const int tiny = allTags().indexOf(QStringLiteral("DiagTiny-NE"));
    for (const PaletteTile &child : convex.children) {
        // The extras must appear neither as their own entries nor as pieces of another entry.
        QVERIFY(child.id != huge && child.id != tiny);
        for (const PaletteTile &piece : child.children)
            QVERIFY(piece.id != huge && piece.id != tiny);
    }
}

void TestTransitions::naming_data()
{
    // attributes go on the <transition>; names are the expected set names in order; from is the
    // prefix expected on random slot entries.
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("from");

    const QString deg = QStringLiteral("\u00b0");
    QTest::newRow("both sides") << "from=\"sand\" to=\"water\""
                                << QStringList{"sand/water\n90" + deg, "sand/water\n45" + deg + " Convex",
                                               "sand/water\n45" + deg + " Concave", "sand/water Edge"}
                                << "sand";
    // The name attribute replaces the whole 90 degree name. The 45 degree sets still get their
    // angle line, and the custom set keeps the "from/to" prefix.
    QTest::newRow("name") << "name=\"Beach\" from=\"sand\" to=\"water\" shortName=\"true\""
                          << QStringList{"Beach", "Beach\n45" + deg + " Convex", "Beach\n45" + deg + " Concave",
                                         "sand/water Edge"}
                          << "sand";
    QTest::newRow("short") << "from=\"sand\" to=\"water\" shortName=\"true\""
                           << QStringList{"water\n90" + deg, "water\n45" + deg + " Convex", "water\n45" + deg + " Concave",
                                          "sand/water Edge"}
                          << "sand";
    // With "reverse" the short name is the from side, and the second set is named Concave and the
    // third Convex.
    QTest::newRow("reverse") << "from=\"sand\" to=\"water\" shortName=\"reverse\""
                             << QStringList{"sand\n90" + deg, "sand\n45" + deg + " Concave", "sand\n45" + deg + " Convex",
                                            "sand/water Edge"}
                          << "sand";
    // Only the exact value "true" counts, so "TRUE" gives the long form. A missing from or to
    // becomes "Unnamed".
    QTest::newRow("other shortName") << "shortName=\"TRUE\""
                                     << QStringList{"Unnamed/Unnamed\n90" + deg, "Unnamed/Unnamed\n45" + deg + " Convex",
                                                    "Unnamed/Unnamed\n45" + deg + " Concave", "Unnamed/Unnamed Edge"}
                                     << "Unnamed";
}

void TestTransitions::naming()
{
    QFETCH(QString, attributes);
    QString xml;
    for (const QString &t : allTags())
        xml += QStringLiteral("<transition-%1 id=\"1\"/><transition-%1 id=\"2\"/>").arg(t);
    const QList<PaletteTile> sets = expand(QStringLiteral("<transition %1>%2<transition-Custom name=\"Edge\"><tile id=\"3\"/>"
                                                          "</transition-Custom></transition>").arg(attributes, xml));
    QStringList names;
    for (const PaletteTile &set : sets)
        names.append(set.name);
    QTEST(names, "names");
    // Random slot entries are named by the from side and the slot whatever the set names say.
    QFETCH(QString, from);
    // Slot tags turn hyphens into spaces, and "DiagHuge" becomes "Diag Huge". For example, the
    // first extra of convex step 1 is named "<from> Diag Huge NE", and the first extra of concave
    // step 13 is "<from> Diag Tiny NE".
    QCOMPARE(sets[0].children[2].name, from + QStringLiteral(" NE Small"));
    QCOMPARE(sets[1].children[1].name, from + QStringLiteral(" N to Diag NE"));
    QCOMPARE(sets[1].children[1].children[1].name, from + QStringLiteral(" Diag Huge NE"));
    QCOMPARE(sets[2].children[13].children[1].name, from + QStringLiteral(" Diag Tiny NE"));
}

void TestTransitions::setAttributes_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("image");
    QTest::addColumn<int>("overlay");
    QTest::addColumn<bool>("noHeight");

    // Without attributes, terrain sets carry no height and statics sets do.
    QTest::newRow("terrain defaults") << "terrain" << "" << -1 << -1 << true;
    QTest::newRow("statics defaults") << "statics" << "" << -1 << -1 << false;
    QTest::newRow("given") << "statics" << "image=\"4\" overlay=\"5\" noHeight=\"true\"" << 4 << 5 << true;
    // Only "true" turns noHeight on, so "yes" gives false even in the terrain section.
    QTest::newRow("terrain noHeight other") << "terrain" << "noHeight=\"yes\"" << -1 << -1 << false;
    // An image that is not a number and an overlay of 99999 both fall back to -1.
    QTest::newRow("not numbers") << "terrain" << "image=\"a\" overlay=\"99999\"" << -1 << -1 << true;
}

void TestTransitions::setAttributes()
{
    QFETCH(QString, section);
    QFETCH(QString, attributes);
    const QList<PaletteTile> sets = expand(
        QStringLiteral("<transition %1>%2</transition>").arg(attributes, slotXml(allTags())), section);
    QCOMPARE(sets.size(), 3);
    for (const PaletteTile &set : sets) {
        QTEST(set.image, "image");
        QTEST(set.overlay, "overlay");
        QTEST(set.noHeight, "noHeight");
        QCOMPARE(set.tileType, section == u"terrain" ? TileKind::Terrain : TileKind::Static);
        QCOMPARE(set.kind, int(PaletteTile::List));
    }
    // The combined entry of convex step 1 follows the set's noHeight.
    QTEST(sets[1].children[1].noHeight, "noHeight");
    // Slot tiles keep their own noHeight rule: a single tile has none by default.
    QCOMPARE(sets[0].children[0].noHeight, false);
}

void TestTransitions::customSets()
{
    // In "One", the unknown <foo> and the nested custom set add nothing, while the <random> with
    // its own id and one nested tile is expected to hold two children. The self-closing "Empty"
    // produces no set. A set with only text, or only an empty group, is kept with no children.
    const QList<PaletteTile> sets = expand(QStringLiteral(
        "<transition from=\"a\" to=\"b\">"
        "<transition-Custom name=\"One\"><tile id=\"1\"/><foo/><random id=\"2\"><tile id=\"3\" frequency=\"2\"/></random>"
        "<transition-Custom name=\"Inner\"/></transition-Custom>"
        "<transition-Custom name=\"Text\">words</transition-Custom>"
        "<transition-Custom name=\"Empty\"/>"
        "<transition-Custom><group/></transition-Custom>"
        "</transition>"));
    QStringList names;
    for (const PaletteTile &set : sets)
        names.append(set.name);
    // A custom set without a name is called "Unnamed" after the from/to prefix.
    QCOMPARE(names, (QStringList{"a/b One", "a/b Text", "a/b Unnamed"}));
    QCOMPARE(sets[0].children.size(), 2);
    QCOMPARE(sets[0].children[1].kind, int(PaletteTile::Random));
    QCOMPARE(sets[0].children[1].children.size(), 2);
    QVERIFY(sets[1].children.isEmpty());
    QVERIFY(sets[2].children.isEmpty());
    QCOMPARE(sets[0].kind, int(PaletteTile::List));
}

QTEST_GUILESS_MAIN(TestTransitions)
#include "tst_transitions.moc"
