/*
 * Exercises UndoMgr against a small facet that FacetFixture builds from a map writer and a statics
 * writer. A step is opened with beginStep and filled by recordDelete and recordInsert. Each of
 * these changes the facet at once and logs one text entry, and commitStep pushes the step onto the
 * undo stack. undo and redo replay a step's entries backwards or forwards and move it between the
 * two stacks, and sigUndo and sigRedo report with a bool whether undo or redo is now possible.
 * Rejected edits, z limits, clearing and forgetting steps are covered as well.
 */
#include "facetfixture.h"
#include "testenvironment.h"
#include "view/undomgr.h"

#include <QSignalSpy>
#include <QtTest>

class TestUndoMgr : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    void movingTwoAdjacentStaticsEastAndUndoing()
    {
        // Two identical statics at z 5 stand in the neighbouring cells (3, 4) and (4, 4).
        FacetFixture f([](MapFileWriter &, StaticsWriter &statics) {
            statics.addStatic(3, 4, 1300, 5);
            statics.addStatic(4, 4, 1300, 5);
        });
        QVERIFY(f.ok);
        UndoMgr undo(f.tileData(), f.facet.get(), 0);
        QSignalSpy undoSpy(&undo, &UndoMgr::sigUndo);

        // West first: for a moment two equal statics share cell (4, 4).
        undo.beginStep();
        // Each static is deleted and reinserted one cell east before the next one is touched. The
        // delete at x 4 must therefore remove just one of the two equal statics standing there at
        // that moment.
        for (const int x : {3, 4}) {
            Tile t = f.staticAt(x, 4, 5);
            QVERIFY(undo.recordDelete(t));
            t.x += 1;
            QVERIFY(undo.recordInsert(t));
        }
        undo.commitStep();
        QCOMPARE(undoSpy.count(), 1);
        // The bool is true because undo is now possible.
        QCOMPARE(undoSpy.takeFirst().at(0).toBool(), true);
        QCOMPARE(undo.undoStack().size(), 1);
        QCOMPARE(undo.undoStack().first(),
                 (QStringList{QStringLiteral("D:1300:3:4:5:0:1:1"), QStringLiteral("I:1300:4:4:5:0:1:1"),
                              QStringLiteral("D:1300:4:4:5:0:1:1"), QStringLiteral("I:1300:5:4:5:0:1:1")}));
        QVERIFY(f.staticsText(3, 4).isEmpty());
        QCOMPARE(f.staticsText(4, 4), QStringList{QStringLiteral("1300:4:4:5:0:1:1")});
        QCOMPARE(f.staticsText(5, 4), QStringList{QStringLiteral("1300:5:4:5:0:1:1")});

        // Undo runs the entries backwards: it removes the static at 5, inserts one at 4 (two
        // again), deletes one at 4 and inserts one at 3, which restores the starting cells.
        undo.undo();
        QCOMPARE(f.staticsText(3, 4), QStringList{QStringLiteral("1300:3:4:5:0:1:1")});
        QCOMPARE(f.staticsText(4, 4), QStringList{QStringLiteral("1300:4:4:5:0:1:1")});
        QVERIFY(f.staticsText(5, 4).isEmpty());
        QVERIFY(!undo.canUndo());
        QVERIFY(undo.canRedo());

        // Redo replays the entries forwards and gives back the moved state.
        undo.redo();
        QVERIFY(f.staticsText(3, 4).isEmpty());
        QCOMPARE(f.staticsText(4, 4), QStringList{QStringLiteral("1300:4:4:5:0:1:1")});
        QCOMPARE(f.staticsText(5, 4), QStringList{QStringLiteral("1300:5:4:5:0:1:1")});
    }

    void raisingTerrainUndoRedo()
    {
        // Terrain cell (2, 3) holds id 7 at z 10; terrain is edited with the same delete and
        // insert pair as statics.
        FacetFixture f([](MapFileWriter &map, StaticsWriter &) { map.setCell(2, 3, 7, 10); });
        QVERIFY(f.ok);
        UndoMgr undo(f.tileData(), f.facet.get(), 0);
        QSignalSpy undoSpy(&undo, &UndoMgr::sigUndo);
        QSignalSpy redoSpy(&undo, &UndoMgr::sigRedo);

        const Tile old = f.terrainAt(2, 3);
        QCOMPARE(old.z, qint16(10));
        Tile raised = old;
        raised.z = 11;
        undo.beginStep();
        undo.recordDelete(old);
        undo.recordInsert(raised);
        undo.commitStep();
        QCOMPARE(undo.undoStack().first(),
                 (QStringList{QStringLiteral("D:7:2:3:10:0:1:0"), QStringLiteral("I:7:2:3:11:0:1:0")}));
        QCOMPARE(f.terrainAt(2, 3).z, qint16(11));
        QCOMPARE(f.terrainAt(2, 3).id, quint16(7));

        // Cleared so that the spy holds only what undo emits.
        undoSpy.clear();
        undo.undo();
        QCOMPARE(f.terrainAt(2, 3).z, qint16(10));
        QCOMPARE(f.terrainAt(2, 3).id, quint16(7));
        // After the undo, redo becomes possible (true) and the undo stack is empty (false); the
        // redo below reports the reverse.
        QCOMPARE(redoSpy.count(), 1);
        QCOMPARE(redoSpy.takeFirst().at(0).toBool(), true);
        QCOMPARE(undoSpy.count(), 1);
        QCOMPARE(undoSpy.takeFirst().at(0).toBool(), false);

        undo.redo();
        QCOMPARE(f.terrainAt(2, 3).z, qint16(11));
        QCOMPARE(f.terrainAt(2, 3).id, quint16(7));
        QCOMPARE(undoSpy.takeFirst().at(0).toBool(), true);
        QCOMPARE(redoSpy.takeFirst().at(0).toBool(), false);
    }

    void newCommandKeepsTheRedoStack()
    {
        FacetFixture f;
        QVERIFY(f.ok);
        UndoMgr undo(f.tileData(), f.facet.get(), 0);
        undo.beginStep();
        undo.recordInsert(f.staticAt(1, 1, 0));
        undo.commitStep();
        undo.undo();
        QVERIFY(f.staticsText(1, 1).isEmpty());

        undo.beginStep();
        undo.recordInsert(f.staticAt(2, 2, 0));
        undo.commitStep();
        // The undone step at (1, 1) is still on the redo stack after the step at (2, 2) was
        // committed.
        QVERIFY(undo.canRedo());
        QCOMPARE(undo.redoStack().size(), 1);

        // Redo replays the undone step on top of the new state.
        undo.redo();
        // Redo puts (1, 1) back while the newer (2, 2) stays, and the redone step joins it on the
        // undo stack.
        QCOMPARE(f.staticsText(1, 1), QStringList{QStringLiteral("1300:1:1:0:0:1:1")});
        QCOMPARE(f.staticsText(2, 2), QStringList{QStringLiteral("1300:2:2:0:0:1:1")});
        QCOMPARE(undo.undoStack().size(), 2);
    }

    void emptyStepsAndEmptyStacksDoNothing()
    {
        FacetFixture f;
        QVERIFY(f.ok);
        UndoMgr undo(f.tileData(), f.facet.get(), 0);
        QSignalSpy undoSpy(&undo, &UndoMgr::sigUndo);
        QSignalSpy redoSpy(&undo, &UndoMgr::sigRedo);
        undo.beginStep();
        // An empty step is not pushed, so the undo and redo after it find empty stacks and emit
        // nothing.
        undo.commitStep();
        undo.undo();
        undo.redo();
        QCOMPARE(undoSpy.count(), 0);
        QCOMPARE(redoSpy.count(), 0);
        QVERIFY(!undo.canUndo());
        QVERIFY(!undo.canRedo());
    }

    void tilesOffTheFacetAreNeitherAppliedNorRecorded()
    {
        FacetFixture f;
        QVERIFY(f.ok);
        UndoMgr undo(f.tileData(), f.facet.get(), 0);
        undo.beginStep();
        // x -1, x 16 and y 4096 lie off the fixture's facet: each call returns false, leaves the
        // facet alone and adds no entry.
        QVERIFY(!undo.recordInsert(f.staticAt(-1, 0, 0)));
        QVERIFY(!undo.recordInsert(f.staticAt(16, 0, 0)));
        QVERIFY(!undo.recordInsert(f.staticAt(0, 4096, 0)));
        QVERIFY(!undo.recordDelete(f.staticAt(-1, 0, 0)));
        QVERIFY(undo.currentStep().isEmpty());
    }

    void failedDeleteIsNotRecorded()
    {
        FacetFixture f([](MapFileWriter &, StaticsWriter &statics) { statics.addStatic(1, 1, 1300, 0); });
        QVERIFY(f.ok);
        UndoMgr undo(f.tileData(), f.facet.get(), 0);
        undo.beginStep();
        // The static at (1, 1) stands at z 0, so a delete at z 9 finds nothing. The call returns
        // false, the step stays empty, and commitStep then pushes nothing.
        QVERIFY(!undo.recordDelete(f.staticAt(1, 1, 9)));
        QVERIFY(undo.currentStep().isEmpty());
        undo.commitStep();
        QVERIFY(!undo.canUndo());
        QCOMPARE(f.staticsText(1, 1), QStringList{QStringLiteral("1300:1:1:0:0:1:1")});
    }

    void insertStopsAtTheAltitudeByte()
    {
        FacetFixture f;
        QVERIFY(f.ok);
        UndoMgr undo(f.tileData(), f.facet.get(), 0);
        undo.beginStep();
        // z is held to the signed byte range: 130 becomes 127 and -300 becomes -128, both in the
        // entry and in the facet. currentStep already shows the entries before any commit.
        undo.recordInsert(f.staticAt(1, 1, 130));
        undo.recordInsert(f.staticAt(1, 2, -300));
        QCOMPARE(undo.currentStep(),
                 (QStringList{QStringLiteral("I:1300:1:1:127:0:1:1"), QStringLiteral("I:1300:1:2:-128:0:1:1")}));
        QCOMPARE(f.staticsText(1, 1), QStringList{QStringLiteral("1300:1:1:127:0:1:1")});
    }

    void clearHistoryDisablesUndoAndRedo()
    {
        FacetFixture f;
        QVERIFY(f.ok);
        UndoMgr undo(f.tileData(), f.facet.get(), 0);
        for (int i = 0; i < 2; ++i) {
            undo.beginStep();
            undo.recordInsert(f.staticAt(1, i, 0));
            undo.commitStep();
        }
        undo.undo();
        QSignalSpy undoSpy(&undo, &UndoMgr::sigUndo);
        QSignalSpy redoSpy(&undo, &UndoMgr::sigRedo);
        // Both stacks hold one step here, so each signal fires once, with false.
        undo.clearHistory();
        QVERIFY(!undo.canUndo());
        QVERIFY(!undo.canRedo());
        QCOMPARE(undoSpy.count(), 1);
        QCOMPARE(undoSpy.first().at(0).toBool(), false);
        QCOMPARE(redoSpy.count(), 1);
        QCOMPARE(redoSpy.first().at(0).toBool(), false);
    }

    // A forgotten step leaves its own stack only, and only its last copy;
    // the facet is not touched (what took the step back already did that).
    void forgetDropsTheStepFromItsStack_data()
    {
        // undone selects the stack that is searched: false for the undo stack, true for the redo
        // stack.
        QTest::addColumn<bool>("undone");
        QTest::addColumn<int>("undoLeft");
        QTest::addColumn<int>("redoLeft");
        QTest::newRow("a command or redo") << false << 1 << 1;
        QTest::newRow("an undo") << true << 2 << 0;
    }

    void forgetDropsTheStepFromItsStack()
    {
        QFETCH(bool, undone);
        QFETCH(int, undoLeft);
        QFETCH(int, redoLeft);
        FacetFixture f;
        QVERIFY(f.ok);
        UndoMgr undo(f.tileData(), f.facet.get(), 0);
        // Three steps with one undone leave the undo stack as [first, second] and the redo stack
        // as [third].
        for (int i = 0; i < 3; ++i) {
            undo.beginStep();
            undo.recordInsert(f.staticAt(1, i, 0));
            undo.commitStep();
        }
        undo.undo();
        const UndoMgr::Step second = undo.undoStack().at(1);
        const UndoMgr::Step third = undo.redoStack().at(0);
        const QStringList statics = f.staticsText(1, 1);
        // Forgetting second from the undo stack leaves sizes 1 and 1; forgetting third from the
        // redo stack leaves 2 and 0.
        undo.forget(undone ? third : second, undone);
        QCOMPARE(undo.undoStack().size(), undoLeft);
        QCOMPARE(undo.redoStack().size(), redoLeft);
        QCOMPARE(undo.undoStack().contains(second), undone);
        QCOMPARE(f.staticsText(1, 1), statics);
        // A step that is not there changes nothing.
        undo.forget(QStringList{QStringLiteral("I:1:2:3:0:0:1:1")}, undone);
        QCOMPARE(undo.undoStack().size(), undoLeft);
        QCOMPARE(undo.redoStack().size(), redoLeft);
    }
};

QTEST_GUILESS_MAIN(TestUndoMgr)
#include "tst_undomgr.moc"
