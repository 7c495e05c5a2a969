#include "app/glformat.h"
#include "app/mainwindow.h"
#include "app/teamdock.h"
#include "app/teamsession.h"
#include "data/tile.h"
#include "dialoganswerer.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "gamedatafiles.h"
#include "radar/radar.h"
#include "radar/radarscroll.h"
#include "team/teamclient.h"
#include "teamworld.h"
#include "testenvironment.h"
#include "view/glscroll.h"
#include "view/glwidget.h"
#include "view/teampointers.h"

#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QtTest>

namespace {

// Sends a key to whatever has the keyboard: an open menu, else the focus.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    QTest::keyClick(target, key, modifiers);
}

void typeInto(QWidget *field, const QString &text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

} // namespace

// The editor as a team client, driven with the keyboard and the mouse: File >
// Connect to server... logs in and opens a window of the server's facet,
// which shows the server's statics and others' steps; raising a static, its
// undo and its redo reach the other user; a step outside the user's area is
// taken back with a status-bar message; the status bar shows the connection,
// and the settings keep the host and the user but never the password. The
// Team dock lists the users and where they are, and goes there; the others'
// positions are drawn over the view.
class TestTeamWindow : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private:
    static constexpr int WaitMs = TeamWorld::WaitMs;
    static constexpr int InsideX = 5;
    static constexpr int OutsideX = 12;
    static constexpr int Y = 6;

    // The altitudes of the statics at (x, y), as a client or the facet holds them.
    static QList<int> altitudes(const QList<Tile> &statics)
    {
        QList<int> z;
        for (const Tile &t : statics)
            z.append(t.z);
        return z;
    }

    static QList<int> altitudes(const TeamClient &client, int x, int y)
    {
        const std::shared_ptr<const MapBlock> b = client.block((x / 8) * TeamWorld::BlocksHigh + y / 8);
        return b ? altitudes(b->cellStatics(x, y)) : QList<int>{-1000};
    }

    static QList<int> altitudes(GLWidget *view, int x, int y)
    {
        return altitudes(view->facet()->block(x, y, 0)->cellStatics(x, y));
    }

    static void clickStatic(GLWidget *view, int x, int y)
    {
        const QList<PickRecord> picks = view->staticsPicks();
        for (const PickRecord &pick : picks) {
            if (pick.x != x || pick.y != y)
                continue;
            const QPointF middle = (QPointF(pick.c0) + QPointF(pick.c1) + QPointF(pick.c2) + QPointF(pick.c3)) / 4;
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                              view->viewGeometry().worldToWidget(middle).toPoint());
            return;
        }
        QFAIL("the static was not drawn");
    }

    static bool drawn(GLWidget *view, int x, int y)
    {
        const QList<PickRecord> picks = view->staticsPicks();
        return std::any_of(picks.cbegin(), picks.cend(),
                           [x, y](const PickRecord &pick) { return pick.x == x && pick.y == y; });
    }

private slots:
    void editTogetherWithAnotherUser()
    {
        TestEnvironment::clearSettings();
        QCoreApplication::setOrganizationName(QStringLiteral("Tessarin"));
        QCoreApplication::setApplicationName(QStringLiteral("Map Editor"));
        TeamWorld world;
        QVERIFY(world.start());
        GameDataFiles(world.dir.path()).store();

        // bo has put a static inside anna's area and one outside it.
        const std::unique_ptr<TeamClient> bo = world.loggedIn(QStringLiteral("bo"));
        QVERIFY(bo);
        bo->fetchBlocks({0, TeamWorld::BlocksHigh});
        QTRY_COMPARE_WITH_TIMEOUT(bo->heldBlocks().size(), 2, WaitMs);
        EditStep early;
        early.entries.append({true, TileKind::Static, GameDataFiles::StaticId, InsideX, Y, 0, 0, 1});
        early.entries.append({true, TileKind::Static, GameDataFiles::StaticId, OutsideX, Y, 0, 0, 1});
        QVERIFY(bo->submit(early));
        QTRY_COMPARE_WITH_TIMEOUT(bo->pendingCount(), 0, WaitMs);

        MainWindow window;
        window.resize(1024, 768);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *indicator = window.statusBar()->findChild<QLabel *>(QStringLiteral("teamConnection"));
        QVERIFY(indicator);
        QCOMPARE(indicator->text(), QStringLiteral("Offline"));

        // File > Connect to server..., the dialog filled in by typing.
        DialogAnswerer answerer(QStringLiteral("connectDialog"), true);
        answerer.setBeforeAnswer([&world](QDialog *dialog) {
            typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("host")), world.url.host());
            typeInto(dialog->findChild<QSpinBox *>(QStringLiteral("port")), QString::number(world.url.port()));
            typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("user")), QStringLiteral("anna"));
            typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("password")), QStringLiteral("anna-secret"));
            QWidget *facet = dialog->findChild<QWidget *>(QStringLiteral("facet"));
            facet->setFocus();
            QTest::keyClick(facet, Qt::Key_Down);
            QTest::keyClick(facet, Qt::Key_Down);
        });
        press(Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QCOMPARE(answerer.answered(), 1);

        QTRY_VERIFY_WITH_TIMEOUT(window.teamSession()->window(), WaitMs);
        GLScroll *remote = window.teamSession()->window();
        QVERIFY(remote->windowTitle().startsWith(QStringLiteral("Ilshenar on localhost")));
        QCOMPARE(indicator->text(), QStringLiteral("anna on localhost"));
        GLWidget *view = remote->view();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QVERIFY(remote->goTo(InsideX, Y));
        QTRY_VERIFY_WITH_TIMEOUT(drawn(view, InsideX, Y) && drawn(view, OutsideX, Y), WaitMs);

        // Raised, undone and redone: bo sees each.
        // Without a window manager the main window stays inactive after the dialog.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(QApplication::focusWidget() == remote || remote->isAncestorOf(QApplication::focusWidget()));
        press(Qt::Key_F2);
        QVERIFY(view->options().editStatics);
        clickStatic(view, InsideX, Y);
        QTRY_VERIFY(!view->selection().isEmpty(Selection::Statics));
        press(Qt::Key_Equal);
        QCOMPARE(altitudes(view, InsideX, Y), QList<int>{1});
        QTRY_COMPARE_WITH_TIMEOUT(altitudes(*bo, InsideX, Y), QList<int>{1}, WaitMs);
        press(Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(altitudes(*bo, InsideX, Y), QList<int>{0}, WaitMs);
        press(Qt::Key_Y, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(altitudes(*bo, InsideX, Y), QList<int>{1}, WaitMs);

        // bo's step reaches anna's window.
        EditStep another;
        another.entries.append({true, TileKind::Static, GameDataFiles::StaticId, InsideX, Y, 3, 0, 1});
        QVERIFY(bo->submit(another));
        QTRY_COMPARE_WITH_TIMEOUT(altitudes(view, InsideX, Y).size(), 2, WaitMs);

        // Outside anna's area: shown at once, refused by the server, taken back.
        press(Qt::Key_Escape);
        clickStatic(view, OutsideX, Y);
        QTRY_VERIFY(!view->selection().isEmpty(Selection::Statics));
        press(Qt::Key_Equal);
        QTRY_VERIFY_WITH_TIMEOUT(window.statusBar()->currentMessage().contains(QStringLiteral("refused")), WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(altitudes(view, OutsideX, Y), QList<int>{0}, WaitMs);
        QCOMPARE(altitudes(*bo, OutsideX, Y), QList<int>{0});

        // Closing the window ends the connection and asks nothing.
        QVERIFY(remote->parentWidget()->close());
        QTRY_VERIFY(!window.teamSession()->window());
        QTRY_COMPARE(indicator->text(), QStringLiteral("Offline"));
        QVERIFY(!window.teamSession()->dock()->isVisible());

        const QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("TeamServer/Host")).toString(), world.url.host());
        QCOMPARE(settings.value(QStringLiteral("TeamServer/User")).toString(), QStringLiteral("anna"));
        QDirIterator files(TestEnvironment::settingsFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("anna-secret"), qPrintable(file.fileName()));
        }
    }

    // The Team dock lists who is where; double-clicking a user goes there.
    void teamDockGoesToAUser()
    {
        TestEnvironment::clearSettings();
        TeamWorld world;
        QVERIFY(world.start());
        GameDataFiles(world.dir.path()).store();
        MainWindow window;
        window.resize(1024, 768);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.teamSession()->start(world.url, QStringLiteral("anna"), QStringLiteral("anna-secret"),
                                    TeamWorld::Ilshenar);
        QTRY_VERIFY_WITH_TIMEOUT(window.teamSession()->window(), WaitMs);
        GLScroll *remote = window.teamSession()->window();
        QVERIFY(remote->goTo(4, 9));
        TeamDock *dock = window.teamSession()->dock();
        QVERIFY(dock->isVisible());
        QListWidget *users = dock->list();

        const std::unique_ptr<TeamClient> bo = world.loggedIn(QStringLiteral("bo"));
        QVERIFY(bo);
        bo->sendPosition(11, 300);
        const QStringList expected{QStringLiteral("anna: Ilshenar 4, 9"), QStringLiteral("bo: Ilshenar 11, 300")};
        const auto listed = [users] {
            QStringList rows;
            for (int i = 0; i < users->count(); ++i)
                rows.append(users->item(i)->text());
            return rows;
        };
        QTRY_COMPARE_WITH_TIMEOUT(listed(), expected, WaitMs);

        QListWidgetItem *boRow = users->item(1);
        const QPoint at = users->visualItemRect(boRow).center();
        QTest::mouseClick(users->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(users->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_COMPARE(remote->position(), QPoint(11, 300));
        // anna's new position reaches bo.
        const QList<TeamMessage::User> annaAtBo{{QStringLiteral("anna"), TeamWorld::Ilshenar, 11, 300},
                                                 {QStringLiteral("bo"), TeamWorld::Ilshenar, 11, 300}};
        QTRY_COMPARE_WITH_TIMEOUT(bo->users(), annaAtBo, WaitMs);
    }

    // Other users on the same facet are drawn where their views are; the
    // window has a radar of the server's world.
    void othersPointersAndRadar()
    {
        TestEnvironment::clearSettings();
        TeamWorld world;
        QVERIFY(world.start());
        GameDataFiles(world.dir.path()).store();
        MainWindow window;
        window.resize(1024, 768);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.teamSession()->start(world.url, QStringLiteral("anna"), QStringLiteral("anna-secret"),
                                    TeamWorld::Ilshenar);
        QTRY_VERIFY_WITH_TIMEOUT(window.teamSession()->window(), WaitMs);
        GLScroll *remote = window.teamSession()->window();
        QVERIFY(remote->goTo(8, 40));
        TeamPointers *pointers = window.teamSession()->pointers();
        QVERIFY(pointers);
        QCOMPARE(pointers->size(), remote->view()->size());

        const std::unique_ptr<TeamClient> bo = world.loggedIn(QStringLiteral("bo"));
        QVERIFY(bo);
        bo->sendPosition(10, 42);
        QTRY_COMPARE_WITH_TIMEOUT(pointers->pointers().size(), 1, WaitMs);
        QCOMPARE(pointers->pointers().constFirst().name, QStringLiteral("bo"));
        QCOMPARE(pointers->pointers().constFirst().cell, QPoint(10, 42));

        // Two cells south-east of the view's centre: 44 pixels below it at 100 %.
        const QPointF centre = pointers->markerCentre(QPoint(10, 42));
        const QPointF viewCentre = pointers->markerCentre(QPoint(8, 40));
        QCOMPARE(centre.x(), viewCentre.x());
        QVERIFY(centre.y() > viewCentre.y());
        QCOMPARE(pointers->grab().toImage().pixel(centre.toPoint()), TeamPointers::MarkerColor);

        // Scrolled: the marker moves with the map.
        QVERIFY(remote->goTo(12, 40));
        QTRY_VERIFY(pointers->markerCentre(QPoint(10, 42)) != centre);
        QCOMPARE(pointers->grab().toImage().pixel(pointers->markerCentre(QPoint(10, 42)).toPoint()),
                 TeamPointers::MarkerColor);

        // The radar shows the server's world, follows others' steps and
        // takes the view where it is double-clicked.
        RadarScroll *radarPanel = window.teamSession()->radar();
        QVERIFY(radarPanel);
        QVERIFY(radarPanel->isVisible());
        Radar *radar = radarPanel->radar();
        QTRY_VERIFY(!radar->radarImage().image().isNull());
        const QImage before = radar->radarImage().image();
        bo->fetchBlocks({TeamWorld::BlocksHigh + 42 / 8});
        QTRY_VERIFY_WITH_TIMEOUT(bo->block(TeamWorld::BlocksHigh + 42 / 8), WaitMs);
        EditStep step;
        step.entries.append({true, TileKind::Static, GameDataFiles::StaticId, 10, 42, 0, 0, 1});
        QVERIFY(bo->submit(step));
        QTRY_VERIFY_WITH_TIMEOUT(radar->radarImage().image() != before, WaitMs);
        // The facet is 16 cells wide: the radar's left edge.
        const QPoint pixel(3, radar->height() / 3);
        const QPoint target = radar->radarImage().cellAt(pixel);
        QVERIFY(target.x() < 16 && target != remote->position());
        QTest::mouseDClick(radar, Qt::LeftButton, Qt::NoModifier, pixel);
        QTRY_COMPARE(remote->position(), target);

        // A user leaving takes the marker along.
        bo->disconnectFromServer();
        QTRY_VERIFY_WITH_TIMEOUT(pointers->pointers().isEmpty(), WaitMs);
    }
};

QTEST_MAIN(TestTeamWindow)
#include "tst_teamwindow.moc"
