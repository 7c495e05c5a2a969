/*
 * Tests PaintSource, which turns a palette entry into tiles in a PasteBuffer. start() takes an
 * entry, wheel() steps through a List entry, and prepare() fills the buffer, using a Chooser
 * callback to pick among Random children. Local helpers build single and composite PaletteTile
 * entries, a Script replays fixed chooser answers and counts its calls, and contents() flattens a
 * buffer into sorted words. The data-driven prepare test covers singles, Random, List and
 * MultiTile entries and their nesting. Other tests check that Random chooses again on each
 * prepare, how wheel deltas wrap, which entries react to the wheel, and keepsHeight.
 */
#include "data/tile.h"
#include "palette/palettetile.h"
#include "testenvironment.h"
#include "view/paintsource.h"
#include "view/pastebuffer.h"
#include "view/tilegroup.h"

#include <QtTest>

namespace {

// Offsets default to zero, which puts the tile at the origin cell; an id of -1 is used below for
// an entry that places nothing.
PaletteTile single(int id, int x = 0, int y = 0, int z = 0)
{
    PaletteTile e;
    e.kind = PaletteTile::SingleTile;
    e.id = id;
    e.tileType = TileKind::Static;
    e.offsetX = x;
    e.offsetY = y;
    e.offsetZ = z;
    return e;
}

// kind is an int so callers can pass PaletteTile::Random, List or MultiTile; each child keeps its
// own offsets.
PaletteTile composite(int kind, const QList<PaletteTile> &children)
{
    PaletteTile e;
    e.kind = kind;
    e.tileType = TileKind::Static;
    e.children = children;
    return e;
}

// The buffer as sorted "id@x,y,z" words, one per tile.
QStringList contents(const PasteBuffer &buffer)
{
    // The position comes from the cell key through keyX and keyY, not from the tile's own x and y,
    // so the words show where the buffer filed each tile.
    QStringList words;
    for (auto it = buffer.cells().cbegin(); it != buffer.cells().cend(); ++it) {
        for (const Tile &t : it.value()) {
            words.append(QStringLiteral("%1@%2,%3,%4")
                             .arg(t.id)
                             .arg(TileGroup::keyX(it.key()))
                             .arg(TileGroup::keyY(it.key()))
                             .arg(t.z));
        }
    }
    // Sorting makes the comparison independent of map and tile order, e.g. 30@0,0,0 and 12@0,0,0
    // always come out as 12 first.
    words.sort();
    return words;
}

// A chooser that hands out the given answers in turn and counts its calls.
struct Script
{
    QList<int> answers;
    int calls = 0;
    PaintSource::Chooser chooser()
    {
        // The lambda captures this, so the Script must outlive any PaintSource holding the
        // chooser.
        return [this](int count) {
            // Answers cycle by call count: with {0, 2, 1} the fourth call reuses 0, and with no
            // answers every call gives 0. The final modulo keeps the result within 0..count-1,
            // e.g. answer 2 over three children picks the third.
            const int answer = answers.isEmpty() ? 0 : answers.at(calls % answers.size());
            ++calls;
            return answer % count;
        };
    }
};

}

class TestPaintSource : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    void prepare_data();
    void prepare();
    void randomChoosesAnewEachTime();
    void wheel_data();
    void wheel();
    void wheelLeavesOtherEntries();
    void keepsHeightFollowsTheStartedEntry();
};

void TestPaintSource::prepare_data()
{
    QTest::addColumn<PaletteTile>("entry");
    QTest::addColumn<QList<int>>("choices");
    QTest::addColumn<int>("listSteps");
    QTest::addColumn<QStringList>("expected");

    const PaletteTile a = single(10);
    const PaletteTile b = single(11);
    const PaletteTile c = single(12);
    const PaletteTile d = single(13);
    const PaletteTile corner = composite(PaletteTile::MultiTile, {single(20, 0, 0), single(21, 1, 0, 5)});

    QTest::newRow("single keeps its offsets")
        << single(7, 2, -1, 4) << QList<int>{} << 0 << QStringList{u"7@2,-1,4"_qs};
    QTest::newRow("single without id places nothing")
        << single(-1) << QList<int>{} << 0 << QStringList{};
    QTest::newRow("random takes the chosen child")
        << composite(PaletteTile::Random, {a, b, c}) << QList<int>{2} << 0 << QStringList{u"12@0,0,0"_qs};
    // With children {a, a, b}, answer 1 picks the second a, so a child listed twice is twice as
    // likely to be chosen.
    QTest::newRow("random repeated child by frequency")
        << composite(PaletteTile::Random, {a, a, b}) << QList<int>{1} << 0 << QStringList{u"10@0,0,0"_qs};
    QTest::newRow("empty random places nothing")
        << composite(PaletteTile::Random, {}) << QList<int>{} << 0 << QStringList{};
    QTest::newRow("list at first child")
        << composite(PaletteTile::List, {a, b, c, d}) << QList<int>{} << 0 << QStringList{u"10@0,0,0"_qs};
    // Two steps of -120 move the list from a to c, so id 12 is placed.
    QTest::newRow("list after two steps")
        << composite(PaletteTile::List, {a, b, c, d}) << QList<int>{} << 2 << QStringList{u"12@0,0,0"_qs};
    QTest::newRow("multi tile places every piece at its own offsets")
        << composite(PaletteTile::MultiTile, {single(30, -1, 0), single(31, 0, 2, 3)}) << QList<int>{} << 0
        << QStringList{u"30@-1,0,0"_qs, u"31@0,2,3"_qs};
    QTest::newRow("multi tile with a random piece")
        << composite(PaletteTile::MultiTile, {single(30), composite(PaletteTile::Random, {b, c})})
        << QList<int>{1} << 0 << QStringList{u"12@0,0,0"_qs, u"30@0,0,0"_qs};
    // One step lands on corner, and both of its pieces are placed at their own offsets, including
    // z 5.
    QTest::newRow("transition list of multi tiles")
        << composite(PaletteTile::List, {a, corner}) << QList<int>{} << 1
        << QStringList{u"20@0,0,0"_qs, u"21@1,0,5"_qs};
    // After one step the result is 13: the outer list takes its second child {c, d}, and that
    // inner list also sits at index 1.
    QTest::newRow("nested lists share the position")
        << composite(PaletteTile::List, {composite(PaletteTile::List, {a, b}), composite(PaletteTile::List, {c, d})})
        << QList<int>{} << 1 << QStringList{u"13@0,0,0"_qs};
    // The list stays at its first child, the Random, and answer 1 picks b, which is id 11.
    QTest::newRow("random inside a list")
        << composite(PaletteTile::List, {composite(PaletteTile::Random, {a, b, c}), d}) << QList<int>{1} << 0
        << QStringList{u"11@0,0,0"_qs};
}

void TestPaintSource::prepare()
{
    QFETCH(PaletteTile, entry);
    QFETCH(QList<int>, choices);
    QFETCH(int, listSteps);
    QFETCH(QStringList, expected);

    Script script{choices};
    PaintSource source(script.chooser());
    source.start(entry);
    for (int i = 0; i < listSteps; ++i)
        source.wheel(-120);
    PasteBuffer buffer;
    // The buffer starts with an unrelated tile 99 that never appears in the expected words, so
    // prepare replaces the buffer contents rather than adding to them.
    buffer.insert(single(99).toTile(nullptr));
    source.prepare(buffer, nullptr);
    QCOMPARE(contents(buffer), expected);
}

void TestPaintSource::randomChoosesAnewEachTime()
{
    Script script{{0, 2, 1}};
    PaintSource source(script.chooser());
    source.start(composite(PaletteTile::Random, {single(10), single(11), single(12)}));
    PasteBuffer buffer;
    QStringList seen;
    // Answers 0, 2 and 1 give ids 10, 12 and 11 on three prepares. Exactly three calls show one
    // choice per prepare, and each pass adds one word because the buffer is refilled each time.
    for (int i = 0; i < 3; ++i) {
        source.prepare(buffer, nullptr);
        seen += contents(buffer);
    }
    QCOMPARE(seen, (QStringList{u"10@0,0,0"_qs, u"12@0,0,0"_qs, u"11@0,0,0"_qs}));
    QCOMPARE(script.calls, 3);
    // The default chooser stays within the children.
    PaintSource plain;
    plain.start(composite(PaletteTile::Random, {single(10), single(11), single(12)}));
    for (int i = 0; i < 50; ++i) {
        plain.prepare(buffer, nullptr);
        QCOMPARE(buffer.tileCount(), 1);
    }
}

void TestPaintSource::wheel_data()
{
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<int>("expected");

    // -120 moves to the next child and +120 to the previous one, with the index wrapping within
    // 0..3 for four children.
    QTest::newRow("towards the user moves to the next") << QList<int>{-120} << 1;
    QTest::newRow("away from the first wraps to the last") << QList<int>{120} << 3;
    QTest::newRow("past the last wraps to the first") << QList<int>{-120, -120, -120, -120} << 0;
    QTest::newRow("back and forth") << QList<int>{-120, -120, 120} << 1;
}

void TestPaintSource::wheel()
{
    QFETCH(QList<int>, deltas);
    QFETCH(int, expected);

    PaintSource source;
    source.start(composite(PaletteTile::List, {single(10), single(11), single(12), single(13)}));
    // A List entry reports wheel steps, which is what lets the deltas below change listIndex.
    QVERIFY(source.wheelSteps());
    for (int delta : deltas)
        source.wheel(delta);
    QCOMPARE(source.listIndex(), expected);
    PasteBuffer buffer;
    source.prepare(buffer, nullptr);
    // The children are ids 10 to 13, so index n places id 10 + n, e.g. index 3 places 13.
    QCOMPARE(contents(buffer), QStringList{QStringLiteral("%1@0,0,0").arg(10 + expected)});
    // A new entry starts at its first child.
    source.start(source.current());
    QCOMPARE(source.listIndex(), 0);
}

void TestPaintSource::wheelLeavesOtherEntries()
{
    PaintSource source;
    source.start(single(10));
    // A single tile reports no wheel steps. A Random reports them, but a wheel step still leaves
    // listIndex at 0.
    QVERIFY(!source.wheelSteps());
    source.start(composite(PaletteTile::Random, {single(10), single(11)}));
    QVERIFY(source.wheelSteps());
    source.wheel(-120);
    QCOMPARE(source.listIndex(), 0);
}

void TestPaintSource::keepsHeightFollowsTheStartedEntry()
{
    // The started top entry has noHeight set while its child does not, and keepsHeight comes out
    // true. The second case flips only the child's flag and expects false.
    PaletteTile child = single(10);
    child.noHeight = false;
    PaletteTile top = composite(PaletteTile::Random, {child});
    top.noHeight = true;

    PaintSource source;
    PasteBuffer buffer;
    source.start(top);
    source.prepare(buffer, nullptr);
    QVERIFY(source.keepsHeight());

    child.noHeight = true;
    source.start(composite(PaletteTile::Random, {child}));
    source.prepare(buffer, nullptr);
    QVERIFY(!source.keepsHeight());
}

QTEST_GUILESS_MAIN(TestPaintSource)
#include "tst_paintsource.moc"
