#include "data/tile.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "gamedatafiles.h"
#include "team/teamclient.h"
#include "teamworld.h"
#include "view/teamfacet.h"
#include "view/undomgr.h"

#include <QtTest>

#include <memory>

// A map view's facet of a team server's world, against the real server: the
// blocks a view reads come from the server, the steps its history applies
// (commands, undo, redo) reach the server and the other users, others' steps
// reach the facet, and a step the server refuses, or one on a block that has
// not arrived yet, is taken back with a message.
class TestTeamFacet : public QObject
{
    Q_OBJECT

private:
    static constexpr int BlocksHigh = TeamWorld::BlocksHigh;
    static constexpr int WaitMs = TeamWorld::WaitMs;
    using World = TeamWorld;

    static int staticsWithHue(Facet &facet, int x, int y, quint16 hue)
    {
        const MapBlock *b = facet.block(x, y, 0);
        const QList<Tile> &statics = b->cellStatics(x, y);
        return int(std::count_if(statics.cbegin(), statics.cend(), [hue](const Tile &t) { return t.hue == hue; }));
    }

    static int staticsWithHue(const TeamClient &client, int x, int y, quint16 hue)
    {
        const std::shared_ptr<const MapBlock> b = client.block((x / 8) * BlocksHigh + y / 8);
        if (!b)
            return -1;
        const QList<Tile> &statics = b->cellStatics(x, y);
        return int(std::count_if(statics.cbegin(), statics.cend(), [hue](const Tile &t) { return t.hue == hue; }));
    }

    static Tile placed(const World &world, int x, int y, quint16 hue)
    {
        Tile t(GameDataFiles::StaticId, hue, 0, TileKind::Static, &world.tileData);
        t.x = x;
        t.y = y;
        return t;
    }

    static bool place(UndoMgr &undo, const Tile &t)
    {
        undo.beginStep();
        const bool ok = undo.recordInsert(t);
        undo.commitStep();
        return ok;
    }

private slots:
    void blocksAndStepsTravelBothWays()
    {
        World world;
        QVERIFY(world.start());
        const std::unique_ptr<TeamClient> anna = world.loggedIn(QStringLiteral("anna"));
        const std::unique_ptr<TeamClient> bo = world.loggedIn(QStringLiteral("bo"));
        QVERIFY(anna && bo);

        // bo's edit lies in the server's world before anna's view reads it.
        bo->fetchBlocks({0});
        QTRY_VERIFY_WITH_TIMEOUT(bo->block(0), WaitMs);
        EditStep early;
        early.entries.append({true, TileKind::Static, GameDataFiles::StaticId, 3, 4, 0, 7, 1});
        QSignalSpy boAccepted(bo.get(), &TeamClient::stepAccepted);
        QVERIFY(bo->submit(early));
        QVERIFY(boAccepted.wait(WaitMs));

        TeamFacet team(anna.get(), &world.tileData, nullptr);
        QVERIFY2(team.facet(), qPrintable(team.errorString()));
        Facet &facet = *team.facet();
        QCOMPARE(facet.blockWidth(), 2);
        QCOMPARE(facet.blockHeight(), BlocksHigh);
        QSignalSpy changed(&team, &TeamFacet::changed);
        QCOMPARE(staticsWithHue(facet, 3, 4, 7), 0); // read: asked of the server
        QTRY_COMPARE_WITH_TIMEOUT(staticsWithHue(facet, 3, 4, 7), 1, WaitMs);
        QVERIFY(!changed.isEmpty());

        // anna's history: a command, its undo and its redo reach bo.
        UndoMgr undo(&world.tileData, &facet, 0);
        team.attach(&undo);
        QVERIFY(place(undo, placed(world, 5, 5, 9)));
        QCOMPARE(anna->pendingCount(), 1);
        bo->fetchBlocks({0});
        QTRY_COMPARE_WITH_TIMEOUT(staticsWithHue(*bo, 5, 5, 9), 1, WaitMs);
        undo.undo();
        QCOMPARE(staticsWithHue(facet, 5, 5, 9), 0);
        QTRY_COMPARE_WITH_TIMEOUT(staticsWithHue(*bo, 5, 5, 9), 0, WaitMs);
        undo.redo();
        QTRY_COMPARE_WITH_TIMEOUT(staticsWithHue(*bo, 5, 5, 9), 1, WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(anna->pendingCount(), 0, WaitMs);

        // bo's later step reaches anna's facet.
        QVERIFY(bo->submit(early));
        QTRY_COMPARE_WITH_TIMEOUT(staticsWithHue(facet, 3, 4, 7), 2, WaitMs);
        QCOMPARE(staticsWithHue(facet, 5, 5, 9), 1);
        QCOMPARE(facet.block(5, 5, 0)->mapBytes() + facet.block(5, 5, 0)->staticsBytes(),
                 anna->block(0)->mapBytes() + anna->block(0)->staticsBytes());
    }

    void refusedStepsAreTakenBack_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<bool>("fetchFirst");
        QTest::addColumn<QString>("why");
        // Outside anna's area: the server refuses it.
        QTest::newRow("outside the area") << 9 << true << QStringLiteral("refused");
        // On a block the server has not sent yet: the client cannot apply it.
        QTest::newRow("block not arrived") << 9 << false << QStringLiteral("taken back");
    }

    void refusedStepsAreTakenBack()
    {
        QFETCH(int, x);
        QFETCH(bool, fetchFirst);
        QFETCH(QString, why);
        World world;
        QVERIFY(world.start());
        const std::unique_ptr<TeamClient> anna = world.loggedIn(QStringLiteral("anna"));
        QVERIFY(anna);
        TeamFacet team(anna.get(), &world.tileData, nullptr);
        QVERIFY(team.facet());
        Facet &facet = *team.facet();
        const int number = (x / 8) * BlocksHigh;
        if (fetchFirst) {
            facet.block(x, 2, 0);
            QTRY_VERIFY_WITH_TIMEOUT(anna->block(number), WaitMs);
        }
        const QByteArray before = facet.block(x, 2, 0)->staticsBytes();
        UndoMgr undo(&world.tileData, &facet, 0);
        team.attach(&undo);
        QSignalSpy message(&team, &TeamFacet::message);
        QVERIFY(place(undo, placed(world, x, 2, 5)));
        QTRY_COMPARE_WITH_TIMEOUT(message.size(), 1, WaitMs);
        QVERIFY2(message.at(0).at(0).toString().contains(why), qPrintable(message.at(0).at(0).toString()));
        QCOMPARE(staticsWithHue(facet, x, 2, 5), 0);
        QCOMPARE(facet.block(x, 2, 0)->staticsBytes(), before);
        QCOMPARE(anna->pendingCount(), 0);
        // The refused step left the history: undo has nothing to replay.
        QVERIFY(!undo.canUndo());
        undo.undo();
        QCOMPARE(facet.block(x, 2, 0)->staticsBytes(), before);
        QCOMPARE(anna->pendingCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTeamFacet)
#include "tst_teamfacet.moc"
