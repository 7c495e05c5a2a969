/*
 * Tests Picker, which finds the pick records under a point or inside a rectangle. initTestCase
 * writes a small set of art files to a temporary folder and loads them into an Art that the
 * pickers read pixels from. Local helpers describe each PickRecord by four corner points: a 4 by 4
 * image rectangle for a static and a 44 by 44 diamond for a terrain cell. The tests cover
 * diamond-rectangle overlap, transparent pixels letting a static behind win, statics with no image
 * or no Art, the empty record on a miss, and rectangle results sorted and deduplicated by draw
 * index with no cap on their number.
 */
#include "artwriter.h"
#include "data/art.h"
#include "testenvironment.h"
#include "texmapwriter.h"
#include "view/picker.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int HalfOpaque = 10; // 4 x 4, the left two columns transparent
constexpr int Opaque = 11;     // 4 x 4, every pixel opaque
// initTestCase writes no art for this id, so it has no pixels to hit.
constexpr int NoImage = 12;

// x and y are derived from the draw index (x = index, y = index + 1), which gives each record
// distinct coordinates; tag is always 1.
PickRecord quad(TileKind kind, int id, int drawIndex, QPoint c0, QPoint c1, QPoint c2, QPoint c3)
{
    PickRecord r;
    r.c0 = c0;
    r.c1 = c1;
    r.c2 = c2;
    r.c3 = c3;
    r.kind = kind;
    r.id = id;
    r.x = drawIndex;
    r.y = drawIndex + 1;
    r.tag = 1;
    r.drawIndex = drawIndex;
    return r;
}

// A static's image rectangle with its top-left pixel at (left, top).
PickRecord image(int id, int drawIndex, int left, int top)
{
    // The corners go round from (left, top), with the rows reaching from top to top - 4, e.g. left
    // -2 and top -10 cover x -2..2 and y -14..-10.
    return quad(TileKind::Static, id, drawIndex, {left, top}, {left + 4, top}, {left + 4, top - 4}, {left, top - 4});
}

// The diamond of a flat cell whose top vertex is at (0, 0).
PickRecord diamond(int drawIndex)
{
    // The vertices are top (0, 0), east (22, -22), bottom (0, -44) and west (-22, -22), so the
    // centre is (0, -22).
    return quad(TileKind::Terrain, 3, drawIndex, {0, 0}, {22, -22}, {0, -44}, {-22, -22});
}

QList<int> drawIndexes(const QList<PickRecord> &records)
{
    QList<int> indexes;
    for (const PickRecord &r : records)
        indexes.append(r.drawIndex);
    return indexes;
}

}

class TestPicker : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    void initTestCase()
    {
        ArtWriter art;
        const quint16 o = 0x8000;
        // Each row is 0, 0, o, o, so the zero pixels form the two transparent left columns.
        art.setStatic(HalfOpaque, 4, 4, {0, 0, o, o, 0, 0, o, o, 0, 0, o, o, 0, 0, o, o});
        art.setStatic(Opaque, 4, 4, QVector<quint16>(16, o));
        const QString folder = m_dir.path();
        // The texture pair is written as well because load takes the art and texture files
        // together.
        QVERIFY(art.write(folder + QStringLiteral("/artidx.mul"), folder + QStringLiteral("/art.mul")));
        QVERIFY(TexMapWriter().write(folder + QStringLiteral("/texidx.mul"), folder + QStringLiteral("/texmaps.mul")));
        QVERIFY(m_art.load(folder + QStringLiteral("/artidx.mul"), folder + QStringLiteral("/art.mul"),
                           folder + QStringLiteral("/texidx.mul"), folder + QStringLiteral("/texmaps.mul")));
    }

    void overlap_data()
    {
        QTest::addColumn<QRect>("rect"); // x1, y2 as left, top; x2, y1 as right, bottom
        QTest::addColumn<bool>("hit");
        QTest::newRow("around the middle") << QRect(QPoint(-1, -23), QPoint(1, -21)) << true;
        QTest::newRow("covering everything") << QRect(QPoint(-100, -100), QPoint(100, 100)) << true;
        QTest::newRow("touching the east vertex") << QRect(QPoint(22, -30), QPoint(30, -22)) << true;
        QTest::newRow("corner of the band inside") << QRect(QPoint(5, -10), QPoint(30, 5)) << true;
        // No rectangle corner lies in the diamond and no diamond vertex lies in the rectangle, yet
        // a hit is expected, so crossing edges must count.
        QTest::newRow("thin band across") << QRect(QPoint(8, -100), QPoint(9, 100)) << true;
        // At x 15 the north-east edge is at y -15, while the rectangle only reaches y -6, so it
        // misses the diamond despite lying in its bounding box.
        QTest::newRow("in the bounding box only") << QRect(QPoint(15, -6), QPoint(21, -1)) << false;
        QTest::newRow("north-east corner") << QRect(QPoint(20, -2), QPoint(21, -1)) << false;
        QTest::newRow("beyond the south vertex") << QRect(QPoint(-5, -60), QPoint(5, -45)) << false;
    }

    void overlap()
    {
        QFETCH(QRect, rect);
        QFETCH(bool, hit);
        // QRect's bottom() is its larger y, so overlaps receives left, the larger y, right, and
        // then the smaller y, the same order the pickRect calls use.
        QCOMPARE(Picker::overlaps(diamond(0), rect.left(), rect.bottom(), rect.right(), rect.top()), hit);
    }

    void transparentPixelPicksTheStaticBehind()
    {
        Picker picker(&m_art);
        const QList<PickRecord> terrain{diamond(0)};
        const QList<PickRecord> statics{image(Opaque, 1, -2, -10), image(HalfOpaque, 2, -2, -10)};
        // The three slots are read by terrain, statics and cell picking in that order, as the
        // later tests fill only the slot their mode uses.
        const Picker::Lists lists{&terrain, &statics, &terrain};

        // Columns 0 and 1 of the front static (x -2 and -1) are transparent.
        PickRecord r = picker.pickAt(lists, Picker::StaticsMode, QPointF(-2.5, -11.5));
        QCOMPARE(r.drawIndex, 1);
        QCOMPARE(r.id, Opaque);
        r = picker.pickAt(lists, Picker::StaticsMode, QPointF(1.5, -11.5));
        QCOMPARE(r.drawIndex, 2);
        QCOMPARE(r.id, HalfOpaque);
        // With terrain included, a static drawn later still wins.
        QCOMPARE(picker.pickAt(lists, Picker::TerrainAndStaticsMode, QPointF(1.5, -11.5)).drawIndex, 2);
        // (0, -30) lies below both images and inside the diamond. TerrainMode ignores statics, so
        // the point over the front static still gives the terrain.
        QCOMPARE(picker.pickAt(lists, Picker::TerrainAndStaticsMode, QPointF(0, -30)).drawIndex, 0);
        QCOMPARE(picker.pickAt(lists, Picker::TerrainMode, QPointF(1.5, -11.5)).drawIndex, 0);
    }

    void staticWithoutImageIsNeverHit()
    {
        Picker picker(&m_art);
        const QList<PickRecord> statics{image(NoImage, 4, 0, 0)};
        // The rectangle covers the whole image, so the empty result comes from the missing pixels.
        // Without an Art, even a fully opaque static is missed.
        QVERIFY(picker.pickRect({nullptr, &statics, nullptr}, Picker::StaticsMode, -10, 10, 10, -10).isEmpty());
        Picker withoutArt(nullptr);
        const QList<PickRecord> opaque{image(Opaque, 4, 0, 0)};
        QVERIFY(withoutArt.pickRect({nullptr, &opaque, nullptr}, Picker::StaticsMode, -10, 10, 10, -10).isEmpty());
    }

    void noHitGivesTheEmptyRecord()
    {
        Picker picker(&m_art);
        const QList<PickRecord> cells{diamond(0)};
        const PickRecord r = picker.pickAt({nullptr, nullptr, &cells}, Picker::CellMode, QPointF(200, 200));
        QCOMPARE(r.kind, TileKind::None);
        QCOMPARE(r.x, -1);
        QCOMPARE(r.y, -1);
        // The diamond centre is a hit and returns the record's x, which quad set to draw index 0.
        QCOMPARE(picker.pickAt({nullptr, nullptr, &cells}, Picker::CellMode, QPointF(0, -22)).x, 0);
    }

    void rectangleHitsAreOrderedByDrawIndexOncePerIndex()
    {
        Picker picker(&m_art);
        const QList<PickRecord> terrain{diamond(5), diamond(0), diamond(3)};
        const QList<PickRecord> statics{image(Opaque, 4, 0, -5), image(HalfOpaque, 1, -2, -5),
                                        image(Opaque, 3, 0, -5)};
        // Draw indexes are listed out of order and index 3 appears in both lists. The result is
        // sorted to 0, 1, 3, 4, 5, and the kept record for 3 is the terrain one because that list
        // comes first.
        const QList<PickRecord> hits
            = picker.pickRect({&terrain, &statics, nullptr}, Picker::TerrainAndStaticsMode, -30, 10, 30, -50);
        QCOMPARE(drawIndexes(hits), (QList<int>{0, 1, 3, 4, 5}));
        // The first listed record of a draw index is the one kept.
        QCOMPARE(hits.at(2).kind, TileKind::Terrain);
    }

    void rubberBandHasNoHitLimit()
    {
        Picker picker(&m_art);
        QList<PickRecord> terrain;
        // Every diamond contains the top vertex (0, 0), which lies inside the small rectangle, so
        // all 3000 records must be returned.
        for (int i = 0; i < 3000; ++i)
            terrain.append(diamond(i));
        const QList<PickRecord> hits = picker.pickRect({&terrain, nullptr, nullptr}, Picker::TerrainMode, -5, 0, 5, -10);
        QCOMPARE(hits.size(), 3000);
        QCOMPARE(hits.last().drawIndex, 2999);
    }

private:
    QTemporaryDir m_dir;
    Art m_art;
};

QTEST_GUILESS_MAIN(TestPicker)
#include "tst_picker.moc"
