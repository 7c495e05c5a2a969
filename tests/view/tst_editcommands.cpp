/*
 * Drives EditCommands against a small facet built by FacetFixture. It covers moving, raising,
 * setting hue, offsetting, deleting and pasting the selected statics and terrain, plus the
 * selection helpers for clicks, ranges and rubber bands. Each test builds an Editor, in which a
 * Selection, an UndoMgr and the EditCommands acting through both share the fixture's tile data and
 * facet. Results are read back from the facet as text beginning "id:x:y:z:hue" and checked against
 * the undo stack. Each command that changes cells is expected to push one undo step, and undoing
 * it restores the earlier cells.
 */
#include "artwriter.h"
#include "data/art.h"
#include "facetfixture.h"
#include "testenvironment.h"
#include "texmapwriter.h"
#include "view/editcommands.h"
#include "view/mimemgr.h"
#include "view/tilegroup.h"
#include "view/undomgr.h"

#include <QMimeData>
#include <QtTest>

#include <memory>

namespace {

// A facet with its selection, undo manager and commands, as one view has them.
struct Editor {
    // The members must stay declared in this order. Members are constructed in declaration order,
    // so selection and undo exist before commands receives their addresses.
    explicit Editor(FacetFixture &f)
        : selection(f.tileData())
        , undo(f.tileData(), f.facet.get(), 0)
        , commands(f.tileData(), f.facet.get(), 0, &selection, &undo)
    {
    }
    Selection selection;
    UndoMgr undo;
    EditCommands commands;
};

// The two statics of the copy example: (0, 0, z 2) and (2, 1, z 5) relative
// to a reference on ground 3.
PasteBuffer copiedGroup(const FacetFixture &f, qint16 &sourceHeight)
{
    // The statics are stored relative to referenceZ 3. The group is then sent through MimeMgr
    // encode and decode, so the buffer is what a real clipboard paste would hand over.
    TileGroup group;
    group.referenceZ = 3;
    group.add(f.staticAt(0, 0, 2));
    group.add(f.staticAt(2, 1, 5, 1301));
    MimeMgr mime(f.tileData());
    // encode returns a new QMimeData, and the unique_ptr deletes it once decode has read it.
    std::unique_ptr<QMimeData> data(mime.encode(TileKind::Static, group));
    int rx = 0, ry = 0;
    // decode fills rx, ry and sourceHeight through references. Callers use only sourceHeight,
    // which feeds Placement::sourceHeight.
    return mime.decode(TileKind::Static, data.get(), rx, ry, sourceHeight);
}

}

class TestEditCommands : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    void movingTwoAdjacentStaticsEastIsOneUndoStep()
    {
        FacetFixture f([](MapFileWriter &, StaticsWriter &statics) {
            statics.addStatic(3, 4, 1300, 5);
            statics.addStatic(4, 4, 1300, 5);
        });
        QVERIFY(f.ok);
        Editor e(f);
        e.selection.add(f.staticAt(3, 4, 5));
        e.selection.add(f.staticAt(4, 4, 5));

        // Both statics move one cell east. Afterwards 4,4 holds exactly one static, the one from
        // 3,4, so the static that arrives there is not lost and the one that left does not stay
        // behind.
        const std::optional<Tile> last = e.commands.adjustSelection(Selection::Statics, 1, 0, 0);
        QVERIFY(last);
        // The moves of the whole selection form a single undo step.
        QCOMPARE(e.undo.undoStack().size(), 1);
        QVERIFY(f.staticsText(3, 4).isEmpty());
        QCOMPARE(f.staticsText(4, 4), QStringList{QStringLiteral("1300:4:4:5:0:1:1")});
        QCOMPARE(f.staticsText(5, 4), QStringList{QStringLiteral("1300:5:4:5:0:1:1")});
        // The selection follows the moved tiles: it now names 4,4 and 5,4 and no longer names 3,4.
        QVERIFY(e.selection.contains(f.staticAt(4, 4, 5)));
        QVERIFY(e.selection.contains(f.staticAt(5, 4, 5)));
        QVERIFY(!e.selection.contains(f.staticAt(3, 4, 5)));

        e.undo.undo();
        QCOMPARE(f.staticsText(3, 4), QStringList{QStringLiteral("1300:3:4:5:0:1:1")});
        QCOMPARE(f.staticsText(4, 4), QStringList{QStringLiteral("1300:4:4:5:0:1:1")});
        QVERIFY(f.staticsText(5, 4).isEmpty());
    }

    void raisingAStaticReportsItsLocationAndStopsAt127()
    {
        FacetFixture f([](MapFileWriter &, StaticsWriter &statics) {
            statics.addStatic(2, 2, 1300, 10);
            statics.addStatic(3, 3, 1300, 127);
        });
        QVERIFY(f.ok);
        Editor e(f);
        e.selection.add(f.staticAt(2, 2, 10));
        // The returned tile is the last one moved, here at z 11. locationText turns it into
        // "Location: x,y,z".
        std::optional<Tile> last = e.commands.adjustSelection(Selection::Statics, 0, 0, 1);
        QVERIFY(last);
        QCOMPARE(EditCommands::locationText(*last), QStringLiteral("Location: 2,2,11"));
        QCOMPARE(f.staticsText(2, 2), QStringList{QStringLiteral("1300:2:2:11:0:1:1")});

        e.selection.clear(Selection::Both);
        e.selection.add(f.staticAt(3, 3, 127));
        // A static already at 127 stays at 127. A tile is still returned, and the selection still
        // matches it.
        last = e.commands.adjustSelection(Selection::Statics, 0, 0, 1);
        QCOMPARE(last->z, qint16(127));
        QCOMPARE(f.staticsText(3, 3), QStringList{QStringLiteral("1300:3:3:127:0:1:1")});
        QVERIFY(e.selection.contains(f.staticAt(3, 3, 127)));
    }

    void raisingTerrainUndoRedo()
    {
        FacetFixture f([](MapFileWriter &map, StaticsWriter &) { map.setCell(6, 7, 9, -128); });
        QVERIFY(f.ok);
        Editor e(f);
        e.selection.add(f.terrainAt(6, 7));

        // Terrain cannot move sideways.
        QVERIFY(!e.commands.adjustSelection(Selection::Terrain, 0, -1, 0));
        QVERIFY(!e.undo.canUndo());

        // Raising by 1 takes z from -128 to -127 and keeps id 9. Lowering by 5 would reach -132
        // but stops at -128.
        e.commands.adjustSelection(Selection::Terrain, 0, 0, 1);
        QCOMPARE(f.terrainAt(6, 7).z, qint16(-127));
        QCOMPARE(f.terrainAt(6, 7).id, quint16(9));
        e.commands.adjustSelection(Selection::Terrain, 0, 0, -5);
        QCOMPARE(f.terrainAt(6, 7).z, qint16(-128));

        // Each adjust is its own step: the two undos go back to -127 and then -128, and redo
        // applies the first raise again.
        e.undo.undo();
        QCOMPARE(f.terrainAt(6, 7).z, qint16(-127));
        e.undo.undo();
        QCOMPARE(f.terrainAt(6, 7).z, qint16(-128));
        QCOMPARE(f.terrainAt(6, 7).id, quint16(9));
        e.undo.redo();
        QCOMPARE(f.terrainAt(6, 7).z, qint16(-127));
        QCOMPARE(f.terrainAt(6, 7).id, quint16(9));
    }

    void altitudeHueAndGroundOffset()
    {
        FacetFixture f([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(1, 1, 9, 20);
            statics.addStatic(1, 1, 1300, -40);
        });
        QVERIFY(f.ok);
        Editor e(f);
        e.selection.add(f.staticAt(1, 1, -40));

        // The offset is taken from the ground, not from the static's own z: ground 20 + 5 = 25,
        // and the old -40 plays no part.
        e.commands.offsetSelectionFromGround(Selection::Statics, 5);
        QCOMPARE(f.staticsText(1, 1), QStringList{QStringLiteral("1300:1:1:25:0:1:1")});
        e.commands.setSelectionHue(Selection::Statics, 1150);
        QCOMPARE(f.staticsText(1, 1), QStringList{QStringLiteral("1300:1:1:25:1150:1:1")});
        // Altitude 200 is stored as 127, the highest allowed.
        e.commands.setSelectionAltitude(Selection::Statics, 200);
        QCOMPARE(f.staticsText(1, 1), QStringList{QStringLiteral("1300:1:1:127:1150:1:1")});
        // Three commands gave three undo steps.
        QCOMPARE(e.undo.undoStack().size(), 3);

        // Hue does not apply to terrain and makes no step.
        e.selection.add(f.terrainAt(1, 1));
        // Setting hue on terrain changes nothing and pushes no step.
        e.commands.setSelectionHue(Selection::Terrain, 5);
        QCOMPARE(e.undo.undoStack().size(), 3);
        QCOMPARE(f.terrainAt(1, 1).hue, quint16(0));

        // Terrain is offset from its own altitude: 20 + 5 = 25, with id 9 kept.
        e.commands.offsetSelectionFromGround(Selection::Terrain, 5);
        QCOMPARE(f.terrainAt(1, 1).z, qint16(25));
        QCOMPARE(f.terrainAt(1, 1).id, quint16(9));
    }

    void deleteAndCut()
    {
        FacetFixture f([](MapFileWriter &map, StaticsWriter &statics) {
            map.setCell(2, 2, 9, 1);
            statics.addStatic(2, 2, 1300, 4);
            statics.addStatic(3, 2, 1301, 6);
        });
        QVERIFY(f.ok);
        Editor e(f);
        e.selection.add(f.terrainAt(2, 2));
        // Deleting terrain is refused: false is returned, the cell keeps id 9, and no step is
        // pushed.
        QVERIFY(!e.commands.deleteSelection(Selection::Terrain));
        QCOMPARE(f.terrainAt(2, 2).id, quint16(9));
        QVERIFY(!e.undo.canUndo());

        e.selection.add(f.staticAt(2, 2, 4));
        e.selection.add(f.staticAt(3, 2, 6, 1301));
        TileGroup copy;
        // Given a TileGroup, the delete also copies the removed statics into it, which is how a
        // cut works. The statics selection is emptied.
        QVERIFY(e.commands.deleteSelection(Selection::Statics, &copy));
        QVERIFY(f.staticsText(2, 2).isEmpty());
        QVERIFY(f.staticsText(3, 2).isEmpty());
        QVERIFY(e.selection.isEmpty(Selection::Statics));
        // The copy is relative to 2,2 and its ground altitude 1. The static at 3,2 with z 6 is
        // stored at offset 1,0 with z 6 - 1 = 5.
        QCOMPARE(copy.referenceZ, qint16(1));
        QCOMPARE(copy.tiles.value(TileGroup::key(1, 0)).first().toText(), QStringLiteral("1301:1:0:5:0:1:1"));
        QCOMPARE(e.undo.undoStack().size(), 1);

        e.undo.undo();
        QCOMPARE(f.staticsText(2, 2), QStringList{QStringLiteral("1300:2:2:4:0:1:1")});
        QCOMPARE(f.staticsText(3, 2), QStringList{QStringLiteral("1301:3:2:6:0:1:1")});
        QVERIFY(!e.commands.deleteSelection(Selection::Statics));
    }

    void pastePlacementAltitudes_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<int>("fix");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        // Each buffer static sits at 2 and 5 above reference 3, and the paste lands on ground 10
        // at 5,6 and ground 14 at 7,7. By default both use the ground at the paste point: 10 + 2 =
        // 12 and 10 + 5 = 15.
        QTest::newRow("on ground 10") << false << false << 0 << 12 << 15;
        // Shift measures from the source height 3 instead: 3 + 2 = 5 and 3 + 5 = 8.
        QTest::newRow("shift") << true << false << 0 << 5 << 8;
        // Ctrl sets each static on its own cell's ground, ignoring its offset: 10 at 5,6 and 14 at
        // 7,7.
        QTest::newRow("ctrl") << false << true << 0 << 10 << 14;
        // A fixed height overrides all offsets, and 200 is stored as 127.
        QTest::newRow("fix height 40") << false << false << 40 << 40 << 40;
        QTest::newRow("fix height 200 stored as 127") << false << false << 200 << 127 << 127;
    }

    void pastePlacementAltitudes()
    {
        QFETCH(bool, shift);
        QFETCH(bool, ctrl);
        QFETCH(int, fix);
        QFETCH(int, first);
        QFETCH(int, second);
        FacetFixture f([](MapFileWriter &map, StaticsWriter &) {
            map.setCell(5, 6, 9, 10);
            map.setCell(7, 7, 9, 14);
        });
        QVERIFY(f.ok);
        Editor e(f);
        qint16 source = 0;
        const PasteBuffer buffer = copiedGroup(f, source);
        Placement placement;
        placement.shift = shift;
        placement.ctrl = ctrl;
        placement.fixHeightOn = fix != 0;
        placement.fixHeight = fix;
        placement.sourceHeight = source;
        // The last argument false makes this a copy paste. The drag test passes true to make a
        // move.
        e.commands.applyStaticsBuffer(buffer, QPoint(5, 6), placement, false);

        QCOMPARE(f.staticsText(5, 6), QStringList{QStringLiteral("1300:5:6:%1:0:1:1").arg(first)});
        QCOMPARE(f.staticsText(7, 7), QStringList{QStringLiteral("1301:7:7:%1:0:1:1").arg(second)});
        // The whole paste is one undo step, and the pasted statics become the selection.
        QCOMPARE(e.undo.undoStack().size(), 1);
        QVERIFY(e.selection.contains(f.staticAt(7, 7, second, 1301)));
        e.undo.undo();
        QVERIFY(f.staticsText(5, 6).isEmpty());
        QVERIFY(f.staticsText(7, 7).isEmpty());
    }

    void pasteSkipsCellsOffTheFacet()
    {
        FacetFixture f;
        QVERIFY(f.ok);
        Editor e(f);
        qint16 source = 0;
        // Pasted at 14,0, the second static would land on 16,1. The terrain range test below finds
        // only columns 14 and 15 on this facet, so that static is skipped. The first lands at
        // ground 0 + 2 = 2, and the step holds only that one tile.
        e.commands.applyStaticsBuffer(copiedGroup(f, source), QPoint(14, 0), Placement(), false);
        QCOMPARE(f.staticsText(14, 0), QStringList{QStringLiteral("1300:14:0:2:0:1:1")});
        QCOMPARE(e.undo.undoStack().first().size(), 1);
    }

    void emptyBufferMakesNoStep()
    {
        FacetFixture f;
        QVERIFY(f.ok);
        Editor e(f);
        // Empty buffers, statics or terrain, return without pushing a step.
        e.commands.applyStaticsBuffer(PasteBuffer(), QPoint(1, 1), Placement(), false);
        e.commands.applyTerrainBuffer(PasteBuffer(), QPoint(1, 1), Placement(), {});
        QVERIFY(!e.undo.canUndo());
    }

    void dragWithinTheViewMovesTheSelection()
    {
        FacetFixture f([](MapFileWriter &, StaticsWriter &statics) {
            statics.addStatic(1, 1, 1300, 0);
            statics.addStatic(2, 1, 1300, 3);
        });
        QVERIFY(f.ok);
        Editor e(f);
        e.selection.add(f.staticAt(1, 1, 0));
        e.selection.add(f.staticAt(2, 1, 3));
        MimeMgr mime(f.tileData());
        std::unique_ptr<QMimeData> data(
            mime.encode(TileKind::Static, e.selection.group(Selection::Statics, f.facet.get(), 0)));
        int rx = 0, ry = 0;
        qint16 source = 0;
        const PasteBuffer buffer = mime.decode(TileKind::Static, data.get(), rx, ry, source);

        // With true the paste is a move. The selected statics are removed from 1,1 and 2,1 as
        // copies land one cell east with their z kept, all in one step. Cell 2,1 ends with only
        // the moved z 0 static.
        e.commands.applyStaticsBuffer(buffer, QPoint(2, 1), Placement(), true);
        QVERIFY(f.staticsText(1, 1).isEmpty());
        QCOMPARE(f.staticsText(2, 1), QStringList{QStringLiteral("1300:2:1:0:0:1:1")});
        QCOMPARE(f.staticsText(3, 1), QStringList{QStringLiteral("1300:3:1:3:0:1:1")});
        QCOMPARE(e.undo.undoStack().size(), 1);

        e.undo.undo();
        QCOMPARE(f.staticsText(1, 1), QStringList{QStringLiteral("1300:1:1:0:0:1:1")});
        QCOMPARE(f.staticsText(2, 1), QStringList{QStringLiteral("1300:2:1:3:0:1:1")});
        QVERIFY(f.staticsText(3, 1).isEmpty());
    }

    void terrainPasteSkipsClippedCells()
    {
        FacetFixture f([](MapFileWriter &map, StaticsWriter &) {
            map.setCell(4, 4, 9, 0);
            map.setCell(5, 4, 9, 50);
        });
        QVERIFY(f.ok);
        Editor e(f);
        PasteBuffer buffer;
        for (const int dx : {0, 1}) {
            // Two terrain tiles with id 77 and z 2 at offsets 0 and 1 along x.
            Tile t(77, 0, 2, TileKind::Terrain, f.tileData());
            t.x = dx;
            buffer.insert(t);
        }
        EditCommands::ClipRange clip;
        clip.on = true;
        clip.bottom = -10;
        clip.top = 10;
        // The clip range is tested against the existing cell's altitude, not the pasted one. Both
        // new tiles have z 2, yet only 4,4 at ground 0 lies within -10..10 and is replaced. Cell
        // 5,4 at 50 keeps id 9 and z 50.
        e.commands.applyTerrainBuffer(buffer, QPoint(4, 4), Placement(), clip);
        QCOMPARE(f.terrainAt(4, 4).id, quint16(77));
        QCOMPARE(f.terrainAt(4, 4).z, qint16(2));
        QCOMPARE(f.terrainAt(5, 4).id, quint16(9));
        QCOMPARE(f.terrainAt(5, 4).z, qint16(50));
        QVERIFY(e.selection.contains(f.terrainAt(4, 4)));

        e.undo.undo();
        QCOMPARE(f.terrainAt(4, 4).id, quint16(9));
        QCOMPARE(f.terrainAt(4, 4).z, qint16(0));
    }

    void shiftClickRange()
    {
        FacetFixture f([](MapFileWriter &, StaticsWriter &statics) {
            statics.addStatic(1, 1, 1300, 0);
            statics.addStatic(2, 2, 1300, 0);
            statics.addStatic(2, 2, 1301, 90);
            statics.addStatic(3, 3, 1300, 0);
        });
        QVERIFY(f.ok);
        Editor e(f);
        e.selection.add(f.staticAt(3, 3, 0));
        EditCommands::ClipRange clip;
        clip.on = true;
        // With top 50, the static at z 90 falls outside the clip range and is not picked up by the
        // range.
        clip.top = 50;

        // The corners may come in either order. With false the range is added to what is already
        // selected, so 3,3 stays.
        e.commands.selectRange(Selection::Statics, QPoint(2, 2), QPoint(1, 1), false, clip);
        QVERIFY(e.selection.contains(f.staticAt(1, 1, 0)));
        QVERIFY(e.selection.contains(f.staticAt(2, 2, 0)));
        QVERIFY(!e.selection.contains(f.staticAt(2, 2, 90, 1301)));
        QVERIFY(e.selection.contains(f.staticAt(3, 3, 0)));

        // With true, the range 1,1 comes out of the selection, while 2,2, outside that range,
        // stays selected.
        e.commands.selectRange(Selection::Statics, QPoint(1, 1), QPoint(1, 1), true, {});
        QVERIFY(!e.selection.contains(f.staticAt(1, 1, 0)));
        QVERIFY(e.selection.contains(f.staticAt(2, 2, 0)));

        // A corner off the facet at x -1 selects nothing, not even the cells that lie on the
        // facet.
        e.commands.selectRange(Selection::Terrain, QPoint(-1, 0), QPoint(2, 2), false, {});
        QVERIFY(e.selection.isEmpty(Selection::Terrain));
        // A corner past the east edge is cut to the facet instead: 14..20 by 0..1 gives columns 14
        // and 15 on two rows, 4 tiles.
        e.commands.selectRange(Selection::Terrain, QPoint(14, 0), QPoint(20, 1), false, {});
        QCOMPARE(e.selection.tiles(Selection::Terrain).size(), 4);
    }

    void clickAndRubberBandSelection()
    {
        FacetFixture f;
        QVERIFY(f.ok);
        Editor e(f);
        const PickRecord a = Selection::record(f.staticAt(1, 1, 0));
        const PickRecord b = Selection::record(f.staticAt(2, 1, 0));
        const PickRecord c = Selection::record(f.staticAt(3, 1, 0));
        e.selection.add(f.terrainAt(1, 1));

        // A plain click replaces the statics selection with the clicked record. With the flag, a
        // click toggles: b is added here, and a is removed below.
        e.commands.selectClick(Selection::Statics, a, false);
        e.commands.selectClick(Selection::Statics, b, true);
        QVERIFY(e.selection.contains(a));
        QVERIFY(e.selection.contains(b));
        e.commands.selectClick(Selection::Statics, a, true);
        QVERIFY(!e.selection.contains(a));
        QVERIFY(e.selection.contains(b));
        e.commands.selectClick(Selection::Statics, c, false);
        QVERIFY(!e.selection.contains(b));
        QVERIFY(e.selection.contains(c));

        // Empty hits without the flag leave the selection as it was.
        e.commands.selectHits({}, false);
        QVERIFY(e.selection.contains(c));
        // With the flag, the hits are added to c, giving 3. Without it, the hits replace the
        // selection.
        e.commands.selectHits({a, b}, true);
        QCOMPARE(e.selection.tiles(Selection::Statics).size(), 3);
        e.commands.selectHits({a}, false);
        QCOMPARE(e.selection.tiles(Selection::Statics).size(), 1);
        QVERIFY(e.selection.contains(a));

        // A flagged click on an empty record clears the statics but keeps the terrain selected
        // earlier.
        e.commands.selectClick(Selection::Statics, PickRecord(), true);
        QVERIFY(e.selection.isEmpty(Selection::Statics));
        QVERIFY(!e.selection.isEmpty(Selection::Terrain));
    }

    void insertItemNeedsArtwork()
    {
        QTemporaryDir dir;
        ArtWriter writer;
        // The art holds a single static, 1300, as a 2 by 2 image.
        writer.setStatic(1300, 2, 2, QVector<quint16>(4, 0x8000));
        const QString folder = dir.path();
        QVERIFY(writer.write(folder + QStringLiteral("/artidx.mul"), folder + QStringLiteral("/art.mul")));
        // A TexMapWriter with nothing added supplies the texture index and data files that
        // Art::load also takes.
        QVERIFY(TexMapWriter().write(folder + QStringLiteral("/texidx.mul"), folder + QStringLiteral("/texmaps.mul")));
        Art art;
        QVERIFY(art.load(folder + QStringLiteral("/artidx.mul"), folder + QStringLiteral("/art.mul"),
                         folder + QStringLiteral("/texidx.mul"), folder + QStringLiteral("/texmaps.mul")));

        // itemGroup gives nothing for an id with no art, and nothing for the terrain kind.
        QVERIFY(!EditCommands::itemGroup(&art, nullptr, 1301, Selection::Statics));
        QVERIFY(!EditCommands::itemGroup(&art, nullptr, 1300, Selection::Terrain));
        const std::optional<TileGroup> group = EditCommands::itemGroup(&art, nullptr, 1300, Selection::Statics);
        QVERIFY(group);
        // The group is compared through encodeBytes, the same bytes a clipboard copy carries. It
        // must hold one static 1300 at offset 0,0 and z 0.
        QCOMPARE(MimeMgr::encodeBytes(*group), MimeMgr::encodeBytes([] {
                     TileGroup expected;
                     expected.add(Tile(nullptr, QStringLiteral("1300:0:0:0:0:1:1")));
                     return expected;
                 }()));
    }
};

QTEST_GUILESS_MAIN(TestEditCommands)
#include "tst_editcommands.moc"
