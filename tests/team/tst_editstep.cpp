/*
 * Tests EditStep through its undo text, binary encoding, inverse and applyTo. undoText parses
 * table rows and round-trips every valid one. allOrNothing checks that a failing step leaves every
 * held block object in place. sameBytesWhateverTheHistory compares blocks edited live with blocks
 * rebuilt from their bytes. All tests work on eight empty blocks of a facet four blocks high.
 */
#include "facet/mapblock.h"
#include "team/editstep.h"

#include <QtTest>

// Edit steps: the undo history's text entries in and out, and applying a
// step to blocks all or nothing, with the same bytes whatever the blocks'
// history.
class TestEditStep : public QObject
{
    Q_OBJECT

private:
    // Four blocks per column, so block numbers 0..7 fill two columns.
    static constexpr int BlockHeight = 4;

    static EditStep::Blocks emptyBlocks()
    {
        EditStep::Blocks blocks;
        for (int number = 0; number < 8; ++number)
            blocks.insert(number, std::make_shared<MapBlock>(number, number / BlockHeight, number % BlockHeight,
                                                             QByteArray(), QByteArray(), nullptr));
        return blocks;
    }

    static EditStep parsed(const QStringList &entries)
    {
        const std::optional<EditStep> step = EditStep::fromUndoStep(entries);
        // An unparsable list gives a default EditStep here instead of stopping the test.
        return step ? *step : EditStep();
    }

private slots:
    void undoText_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("valid");
        QTest::newRow("placement and removal") << QStringList{QStringLiteral("D:300:1:2:5:0:1:1"),
                                                              QStringLiteral("I:4:1:2:-3:0:1:0")}
                                               << true;
        QTest::newRow("empty step") << QStringList{} << true;
        QTest::newRow("unknown action") << QStringList{QStringLiteral("X:300:1:2:5:0:1:1")} << false;
        QTest::newRow("field missing") << QStringList{QStringLiteral("I:300:1:2:5:0:1")} << false;
        QTest::newRow("not a number") << QStringList{QStringLiteral("I:300:1:two:5:0:1:1")} << false;
        // 70000 does not fit a 16-bit id.
        QTest::newRow("id too large") << QStringList{QStringLiteral("I:70000:1:2:5:0:1:1")} << false;
        QTest::newRow("negative cell") << QStringList{QStringLiteral("I:3:-1:2:5:0:1:1")} << false;
        QTest::newRow("kind unknown") << QStringList{QStringLiteral("I:3:1:2:5:0:1:2")} << false;
    }

    void undoText()
    {
        QFETCH(QStringList, entries);
        QFETCH(bool, valid);
        const std::optional<EditStep> step = EditStep::fromUndoStep(entries);
        QCOMPARE(bool(step), valid);
        if (!step)
            return;
        // A valid step must print back exactly as its input, survive encode and decode, and come
        // back unchanged from a double inverse.
        QCOMPARE(step->toUndoStep(), entries);
        QVERIFY(EditStep::decode(step->encode(), 100) == step);
        QCOMPARE(step->inverse().inverse().entries, step->entries);
    }

    // A step whose later removal finds nothing leaves every block as it was,
    // even those its earlier entries changed.
    void allOrNothing()
    {
        EditStep::Blocks blocks = emptyBlocks();
        const EditStep place = parsed({QStringLiteral("I:300:1:2:5:0:1:1")});
        // Places static 300 in cell (1, 2), which lies in block 0.
        QVERIFY(place.applyTo(blocks, BlockHeight, nullptr));
        const std::shared_ptr<MapBlock> before0 = blocks.value(0);
        const std::shared_ptr<MapBlock> before5 = blocks.value(5);
        // The second entry removes the static placed above, but the third then finds nothing, so
        // the whole step must fail.
        const EditStep broken = parsed({QStringLiteral("I:301:9:20:0:0:1:1"), QStringLiteral("D:300:1:2:5:0:1:1"),
                                        QStringLiteral("D:300:1:2:5:0:1:1")});
        QString reason;
        QVERIFY(!broken.applyTo(blocks, BlockHeight, nullptr, &reason));
        QVERIFY(!reason.isEmpty());
        // Comparing the shared pointers checks that the very same block objects stay, not copies
        // with equal content.
        QCOMPARE(blocks.value(0), before0);
        QCOMPARE(blocks.value(5), before5);
        QCOMPARE(blocks.value(0)->cellStatics(1, 2).size(), 1);

        // Terrain removals must find the terrain they name.
        QVERIFY(!parsed({QStringLiteral("D:4:1:2:0:0:1:0")}).applyTo(blocks, BlockHeight, nullptr));
        QVERIFY(parsed({QStringLiteral("D:0:1:2:0:0:1:0"), QStringLiteral("I:4:1:2:7:0:1:0")})
                    .applyTo(blocks, BlockHeight, nullptr));
        QCOMPARE(blocks.value(0)->terrainAt(1, 2).id, quint16(4));
        // A block not held is never guessed at.
        QVERIFY(!parsed({QStringLiteral("I:300:100:2:5:0:1:1")}).applyTo(blocks, BlockHeight, nullptr));
    }

    // Statics equal in draw order keep the same order on every holder: a
    // holder that applied the steps one by one and one that read the blocks
    // back from bytes in between end with the same bytes.
    void sameBytesWhateverTheHistory()
    {
        EditStep::Blocks live = emptyBlocks();
        // The fixed seed gives the same 200 steps on every run.
        QRandomGenerator random(7);
        for (int i = 0; i < 200; ++i) {
            EditStep step;
            // Only cells 0..2 on each axis are used, so statics crowd a few cells of block 0.
            const int x = random.bounded(3);
            const int y = random.bounded(3);
            const std::shared_ptr<MapBlock> block = live.value(0);
            const QList<Tile> statics = block->statics(x, y);
            // When the cell has statics, about one time in three a random one is removed by its
            // exact fields. Otherwise a static with id 300..302, z 0..1 and hue 0..1 is added.
            if (!statics.isEmpty() && random.bounded(3) == 0) {
                const Tile &t = statics.at(random.bounded(int(statics.size())));
                step.entries.append({false, TileKind::Static, t.id, t.x, t.y, t.z, t.hue, t.tag});
            } else {
                step.entries.append({true, TileKind::Static, quint16(300 + random.bounded(3)), x, y, qint16(random.bounded(2)),
                                     quint16(random.bounded(2)), 1});
            }
            QVERIFY(step.applyTo(live, BlockHeight, nullptr));
            EditStep::Blocks reread;
            // The reread block is rebuilt only from live's map and statics bytes.
            reread.insert(0, std::make_shared<MapBlock>(0, 0, 0, live.value(0)->mapBytes(),
                                                        live.value(0)->staticsBytes(), nullptr));
            const EditStep next = parsed({QStringLiteral("I:302:1:1:0:0:1:1")});
            EditStep::Blocks a = live;
            QVERIFY(next.applyTo(a, BlockHeight, nullptr));
            QVERIFY(next.applyTo(reread, BlockHeight, nullptr));
            // Both holders get the same further insert at (1, 1); equal bytes show the resulting
            // order does not depend on how the block was obtained.
            QCOMPARE(a.value(0)->staticsBytes(), reread.value(0)->staticsBytes());
        }
    }
};

QTEST_GUILESS_MAIN(TestEditStep)
#include "tst_editstep.moc"
