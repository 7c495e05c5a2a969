/*
 * Checks the sample palette that PaletteGen writes: initTestCase writes it to a temporary file and
 * loads it once into m_reader, and every test then reads m_reader's terrain and statics trees.
 * find and collectSets walk those trees depth first. The tests check category names, the sets each
 * terrain pair expands into, and which generated sets the statics give. shapesRaiseTheGround runs
 * a shape entry through PaintSource into a PasteBuffer and asks Placement what altitude each
 * painted tile gets.
 */
#include "palette/palettereader.h"
#include "palettegen.h"
#include "testenvironment.h"
#include "tileset.h"
#include "view/paintsource.h"
#include "view/pastebuffer.h"
#include "view/placement.h"
#include "view/tilegroup.h"

#include <QTemporaryDir>
#include <QtTest>

// The sample world's "palette.xml" read with the editor's own reader.
class TestSamplePalette : public QObject
{
    Q_OBJECT

public:
    // Runs before the application object exists, so the settings are isolated before anything can
    // read them.
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    void initTestCase();
    void bothTreesHaveCategories();
    void everyTerrainPairGivesItsFourSets();
    void staticsEnclosuresGiveOnly90DegreeSets();
    void shapesRaiseTheGround_data();
    void shapesRaiseTheGround();

private:
    // Returns the first group with this name in pre-order: a group comes before its subgroups, and
    // earlier siblings come before later ones. Returns nullptr when no group matches. The pointer
    // points into tree, so it is only valid while m_reader keeps that list.
    static const PaletteGroup *find(const QList<PaletteGroup> &tree, const QString &name);
    static void collectSets(const QList<PaletteTile> &entries, QStringList &names);
    static void collectSets(const QList<PaletteGroup> &tree, QStringList &names);

    // Holds palette.xml for the whole test case, since m_reader is loaded from it once and shared
    // by every test.
    QTemporaryDir m_dir;
    PaletteReader m_reader;
};

const PaletteGroup *TestSamplePalette::find(const QList<PaletteGroup> &tree, const QString &name)
{
    for (const PaletteGroup &group : tree) {
        if (group.name == name)
            return &group;
        // A match deeper in an earlier sibling wins over a later sibling of the same name.
        if (const PaletteGroup *found = find(group.groups, name))
            return found;
    }
    return nullptr;
}

// Names of every generated set: lists whose name has a degree line.
void TestSamplePalette::collectSets(const QList<PaletteTile> &entries, QStringList &names)
{
    for (const PaletteTile &entry : entries) {
        if (entry.kind == PaletteTile::List && entry.name.contains(QStringLiteral("\u00b0")))
            names.append(entry.name);
        // Recurses whether or not the entry matched, so a set nested inside a list, such as the
        // fence, is still found.
        collectSets(entry.children, names);
    }
}

// Searches a group's own tiles before its subgroups, which fixes the order that
// staticsEnclosuresGiveOnly90DegreeSets compares.
void TestSamplePalette::collectSets(const QList<PaletteGroup> &tree, QStringList &names)
{
    for (const PaletteGroup &group : tree) {
        collectSets(group.tiles, names);
        collectSets(group.groups, names);
    }
}

void TestSamplePalette::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("palette.xml"));
    // If writing or loading fails here, initTestCase fails and QtTest skips every other test.
    QVERIFY(PaletteGen::write(path));
    QVERIFY(m_reader.load(path));
}

void TestSamplePalette::bothTreesHaveCategories()
{
    QVERIFY(find(m_reader.terrain(), QStringLiteral("Ground")));
    QVERIFY(find(m_reader.statics(), QStringLiteral("Buildings")));
    const PaletteGroup *woodland = find(m_reader.statics(), QStringLiteral("Trees"));
    QVERIFY(woodland);
    // Oak 3 times, birch twice, pine once.
    const PaletteTile &random = woodland->tiles.last();
    QCOMPARE(random.name, QStringLiteral("Woodland"));
    QCOMPARE(random.children.size(), 6);
}

void TestSamplePalette::everyTerrainPairGivesItsFourSets()
{
    const PaletteGroup *transitions = find(m_reader.terrain(), QStringLiteral("Transitions"));
    QVERIFY(transitions);
    const int pairs = int(TileSet::pairs().size());
    // More than three pairs keeps groups[1] and groups[2], which the checks below index, in range.
    QVERIFY(pairs > 3);
    // There is one subgroup per pair, in the order of TileSet::pairs(), so index p here is pair p.
    QCOMPARE(transitions->groups.size(), pairs);
    for (int p = 0; p < pairs; ++p) {
        const QList<PaletteTile> &sets = transitions->groups[p].tiles;
        // 90 degree, convex, concave and the custom "Small corners".
        QCOMPARE(sets.size(), 4);
        // There are 12 slots in the 90 degree set and 16 steps in each 45 degree set; the custom
        // set holds its own 5 entries.
        QCOMPARE(sets[0].children.size(), 12);
        QCOMPARE(sets[1].children.size(), 16);
        QCOMPARE(sets[2].children.size(), 16);
        QCOMPARE(sets[3].children.size(), 5);
        // The second N piece makes the north edge a random pick.
        QCOMPARE(sets[0].children[0].kind, int(PaletteTile::Random));
        QCOMPARE(sets[0].children[0].children.size(), 2);
        // Convex step 1 (N to Diag NE) combines its main piece with two diagonal extras, as in the
        // "convex N to Diag NE" row of tst_transitions.
        QCOMPARE(sets[1].children[1].kind, int(PaletteTile::MultiTile));
        QCOMPARE(sets[1].children[1].children.size(), 3);
        for (const PaletteTile &set : sets) {
            // All four sets of a pair show that pair's first transition image and carry no height.
            QCOMPARE(set.image, TileSet::transitionId(p, 0));
            QVERIFY(set.noHeight);
        }
        const QString from = TileSet::kindName(TileSet::pairs()[p].from);
        const QString to = TileSet::kindName(TileSet::pairs()[p].to);
        QCOMPARE(sets[3].name, from + u'/' + to + QStringLiteral(" Small corners"));
    }
    // The first pair's name attribute replaces its whole 90 degree set name.
    QCOMPARE(transitions->groups[0].tiles[0].name, QStringLiteral("Beach"));
    // A short name starts the 90 degree set's name with the "to" side's kind, followed by the
    // degree line.
    QVERIFY(transitions->groups[1].tiles[0].name.startsWith(TileSet::kindName(TileSet::pairs()[1].to) + u'\n'));
    QVERIFY(transitions->groups[2].tiles[1].name.endsWith(QStringLiteral("Concave")));
}

void TestSamplePalette::staticsEnclosuresGiveOnly90DegreeSets()
{
    QStringList terrainSets;
    collectSets(m_reader.terrain(), terrainSets);
    // Three per pair, less the first pair's 90 degree set, which its name
    // replaces with "Beach".
    QCOMPARE(terrainSets.size(), 3 * int(TileSet::pairs().size()) - 1);

    QStringList staticSets;
    collectSets(m_reader.statics(), staticSets);
    // The stone wall enclosure as a category entry and the fence inside a
    // list: each has straight pieces and corners only, so no diagonal set.
    QCOMPARE(staticSets, (QStringList{QStringLiteral("stone wall\n90\u00b0"), QStringLiteral("fence\n90\u00b0")}));
}

void TestSamplePalette::shapesRaiseTheGround_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("altitudes");
    // Painted under a pointer whose cell lies at 5, over ground at 2
    // elsewhere: each piece rises by its offset over the pointer's ground.
    QTest::newRow("Mound") << QStringLiteral("Mound")
                           << QStringList{"-1,-1:8", "-1,0:8", "-1,1:8", "0,-1:8", "0,0:13",
                                          "0,1:8", "1,-1:8", "1,0:8", "1,1:8"};
    QTest::newRow("Rock ridge") << QStringLiteral("Rock ridge")
                                << QStringList{"-1,0:12", "-2,0:9", "0,0:15", "1,0:12", "2,0:9"};
}

void TestSamplePalette::shapesRaiseTheGround()
{
    QFETCH(QString, name);
    const PaletteGroup *shapes = find(m_reader.terrain(), QStringLiteral("Shapes"));
    QVERIFY(shapes);
    const auto entry = std::find_if(shapes->tiles.cbegin(), shapes->tiles.cend(),
                                    [&name](const PaletteTile &tile) { return tile.name == name; });
    QVERIFY(entry != shapes->tiles.cend());
    // Shapes keep their height, unlike the transition sets checked above.
    QVERIFY(!entry->noHeight);

    PaintSource source;
    // start takes the entry and prepare fills buffer with its cells; both run before keepsHeight
    // is read.
    source.start(*entry);
    PasteBuffer buffer;
    source.prepare(buffer, nullptr);
    Placement placement;
    placement.painting = true;
    placement.paintKeepsHeight = source.keepsHeight();
    // The altitude of the cell under the pointer, which the row comments in the data function
    // refer to.
    placement.destinationHeight = 5;
    QStringList altitudes;
    // Cells are keyed by a packed key, which keyX and keyY split. A cell may hold several tiles,
    // and each one gives its own string.
    for (auto it = buffer.cells().cbegin(); it != buffer.cells().cend(); ++it) {
        for (const Tile &tile : it.value()) {
            altitudes.append(QStringLiteral("%1,%2:%3")
                                 .arg(TileGroup::keyX(it.key()))
                                 .arg(TileGroup::keyY(it.key()))
                                 .arg(placement.altitude(tile, 2)));
        }
    }
    // Sorting makes the comparison independent of the buffer's cell order. It sorts strings, so
    // "-1,0:12" comes before "-2,0:9" in the expected rows.
    altitudes.sort();
    QTEST(altitudes, "altitudes");
}

QTEST_GUILESS_MAIN(TestSamplePalette)
#include "tst_samplepalette.moc"
