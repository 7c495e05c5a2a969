/*
 * Tests how the main window opens, reuses and closes its per-map windows and how it remembers
 * where each one was. Every test gets a freshly generated world in init() and drops it in
 * cleanup(), so files one test writes do not reach the next. The StartPositions setting is a
 * semicolon-separated list with one entry per map index, each "open,x,y"; tests seed it before
 * MainWindow is constructed and read it after the window is destroyed. Message boxes are captured
 * by MessageRecorder, whose queued answers reply to the prompts in order.
 */
#include "app/facetwindows.h"
#include "app/glformat.h"
#include "app/mainwindow.h"
#include "data/messages.h"
#include "data/tile.h"
#include "data/texmgr.h"
#include "facet/facet.h"
#include "mainwindowworld.h"
#include "mapfilewriter.h"
#include "messagerecorder.h"
#include "staticswriter.h"
#include "testenvironment.h"
#include "view/glscroll.h"
#include "view/glwidget.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QOpenGLWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

class TestFacetWindows : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private:
    // Owned per test; reset in cleanup so its folder is released before the next init builds
    // another.
    std::unique_ptr<MainWindowWorld> m_world;

    // Must run before MainWindow is constructed, since the stored positions are read at start.
    static void storeStartPositions(const QString &text)
    {
        QSettings settings;
        settings.setValue(QStringLiteral("StartPositions"), text);
    }

    static QString storedStartPositions()
    {
        return QSettings().value(QStringLiteral("StartPositions")).toString();
    }

    // Sorted so comparisons do not depend on the order windows were created or activated.
    static QStringList openTitles(MainWindow &window)
    {
        QStringList titles;
        for (QMdiSubWindow *sub : window.workspace()->subWindowList())
            titles.append(sub->widget()->windowTitle());
        titles.sort();
        return titles;
    }

private slots:
    void init()
    {
        // Maps 0, 3 and 4, 104 x 4096 cells each, without statics.
        m_world = std::make_unique<MainWindowWorld>(MainWindowMaps{.indexes = {0, 3, 4}});
        QVERIFY(m_world->ok);
    }

    void cleanup() { m_world.reset(); }

    // The shared GL widget exists, stays hidden, and parents the texture manager.
    void sharedResourcesExist()
    {
        MainWindow window;
        QVERIFY(window.sharedGL());
        QVERIFY(window.sharedGL()->isHidden());
        QCOMPARE(window.textures()->parent(), window.sharedGL());
    }

    void titlesAndPatchSets_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("facet");
        QTest::addColumn<int>("patchSet");

        // Indexes 0 and 1 share facet 0 and differ only by patch set; from index 2 on, the facet
        // slot is the index minus one with patch set 0 (2 to 1, 5 to 4).
        QTest::newRow("0") << 0 << "Felucca" << 0 << 0;
        QTest::newRow("1") << 1 << "Trammel" << 0 << 1;
        QTest::newRow("2") << 2 << "Ilshenar" << 1 << 0;
        QTest::newRow("3") << 3 << "Malas" << 2 << 0;
        QTest::newRow("4") << 4 << "Tokuno Islands" << 3 << 0;
        QTest::newRow("5") << 5 << "Ter Mur" << 4 << 0;
    }

    void titlesAndPatchSets()
    {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(int, facet);
        QFETCH(int, patchSet);

        MainWindow window;
        window.openScroll(index);
        GLScroll *scroll = window.window(index);
        QVERIFY(scroll);
        QCOMPARE(scroll->windowTitle(), title + QStringLiteral(" - Terrain"));
        QCOMPARE(scroll->facet(), window.facet(facet));
        QCOMPARE(scroll->patchSet(), patchSet);
        QCOMPARE(scroll->windowIndex(), index);
        QVERIFY(scroll->view()->options().editTerrain);
        // Every map window gets a 320 by 240 minimum size and opens maximized.
        QCOMPARE(scroll->minimumSize(), QSize(320, 240));
        QVERIFY(scroll->parentWidget()->isMaximized());
    }

    // Where map 1 has files of its own, Trammel shows them; Ter Mur is map 5
    // and its window keeps its start position in a sixth entry.
    void trammelOfItsOwnAndTerMur()
    {
        MessageRecorder messages;
        // One terrain cell with id 77 at (3, 4); the same map and empty statics are written as map
        // 1 and map 5.
        MapFileWriter map(13, 512);
        map.setCell(3, 4, 77, 0);
        for (int n : {1, 5}) {
            QVERIFY(map.write(m_world->path(QStringLiteral("map%1.mul").arg(n))));
            QVERIFY(StaticsWriter(13, 512).write(m_world->path(QStringLiteral("staidx%1.mul").arg(n)),
                                                 m_world->path(QStringLiteral("statics%1.mul").arg(n))));
        }
        // The sixth entry, index 5, is open at (30, 40), so Ter Mur reopens there when the window
        // is shown.
        storeStartPositions(QStringLiteral(";;;;;1,30,40;"));
        {
            MainWindow window;
            QVERIFY(MainWindowWorld::show(window));
            QTRY_VERIFY(window.window(5));
            QCOMPARE(window.window(5)->position(), QPoint(30, 40));
            // Map 5 lives in facet slot 4, and with map 1 files present Trammel gets its own slot
            // reading map index 1.
            QCOMPARE(window.window(5)->facet(), window.facet(4));
            QCOMPARE(window.facet(4)->mapIndex(), 5);
            QCOMPARE(window.facet(FacetWindows::TrammelSlot)->mapIndex(), 1);

            window.openScroll(1);
            QCOMPARE(window.window(1)->facet(), window.facet(FacetWindows::TrammelSlot));
            // Patch set 0 here, unlike the shared-facet case in titlesAndPatchSets where Trammel
            // uses patch set 1.
            QCOMPARE(window.window(1)->patchSet(), 0);
            QCOMPARE(window.window(1)->windowTitle(), QStringLiteral("Trammel - Terrain"));
            Tile land;
            // Id 77 at (3, 4) can only come from map1.mul, so the Trammel window reads its own
            // files.
            QVERIFY(window.window(1)->facet()->terrain(3, 4, land, 0));
            QCOMPARE(land.id, quint16(77));

            // Each facet is asked for by its own name when the window closes.
            QVERIFY(window.facet(FacetWindows::TrammelSlot)
                        ->placeTile(1, 1, Tile(7, 0, 3, TileKind::Terrain, window.tileData()), 0));
            QVERIFY(window.facet(4)->placeTile(1, 1, Tile(7, 0, 3, TileKind::Terrain, window.tileData()), 0));
            QVERIFY(window.facet(0)->placeTile(1, 1, Tile(7, 0, 3, TileKind::Terrain, window.tileData()), 0));
            messages.queueAnswer(Messages::No);
            messages.queueAnswer(Messages::No);
            messages.queueAnswer(Messages::No);
            window.close();
        }
        QCOMPARE(messages.texts(), (QStringList{"Save changes to Felucca?", "Save changes to Trammel?",
                                                "Save changes to Ter Mur?"}));
        // Trammel's entry becomes open at its default (0, 0), Ter Mur's is kept, and Felucca's
        // stays empty because its facet was changed without a window.
        QCOMPARE(storedStartPositions(), QStringLiteral(";1,0,0;;;;1,30,40;"));
    }

    // Reopening an open map activates the existing window rather than adding one, and indexes 6
    // and -1 are ignored.
    void openingTwiceLeavesOneWindow()
    {
        MainWindow window;
        window.openScroll(0);
        window.openScroll(3);
        GLScroll *felucca = window.window(0);
        QCOMPARE(window.workspace()->currentSubWindow()->widget(), window.window(3));
        window.openScroll(0);
        QCOMPARE(window.window(0), felucca);
        QCOMPARE(window.workspace()->subWindowList().size(), 2);
        QCOMPARE(window.workspace()->currentSubWindow()->widget(), felucca);

        window.openScroll(6);
        window.openScroll(-1);
        QCOMPARE(window.workspace()->subWindowList().size(), 2);
    }

    void startPositionsAtStart_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("reopened");
        QTest::addColumn<QPoint>("malasAt");

        // Malformed entries (a non-number or only two numbers) are dropped entirely, neither
        // reopened nor positioned; spaces around entries are trimmed; an x of 5000 off the facet
        // still reopens the window but leaves it at (0, 0).
        QTest::newRow("none") << "" << QStringList() << QPoint(0, 0);
        QTest::newRow("malas open") << ";;;1,100,200;;" << QStringList{"Malas - Terrain"}
                                    << QPoint(100, 200);
        QTest::newRow("malas closed with a position") << ";;;0,100,200;;" << QStringList()
                                                      << QPoint(100, 200);
        QTest::newRow("bad x ignores the entry") << ";;;1,abc,200;;" << QStringList()
                                                 << QPoint(0, 0);
        QTest::newRow("two numbers ignore the entry") << ";;;1,100;;" << QStringList()
                                                      << QPoint(0, 0);
        QTest::newRow("spaces around entries") << " 1,5,6 ;;; 1,100,200 ;;"
                                               << QStringList{"Felucca - Terrain",
                                                              "Malas - Terrain"}
                                               << QPoint(100, 200);
        QTest::newRow("off the facet stays put") << ";;;1,5000,200;;"
                                                 << QStringList{"Malas - Terrain"} << QPoint(0, 0);
    }

    void startPositionsAtStart()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, reopened);
        QFETCH(QPoint, malasAt);

        storeStartPositions(stored);
        MainWindow window;
        QVERIFY(window.workspace()->subWindowList().isEmpty());
        // The list is empty right after construction, so reopening happens later; the short wait
        // lets it run before titles are compared.
        QTest::qWait(50);
        QCOMPARE(openTitles(window), reopened);

        window.openScroll(3);
        QCOMPARE(window.window(3)->position(), malasAt);
    }

    void startPositionsWrittenAtClose()
    {
        MessageRecorder messages;
        storeStartPositions(QStringLiteral(";;;;1,7,8;"));
        {
            MainWindow window;
            QVERIFY(MainWindowWorld::show(window));
            QTRY_VERIFY(window.window(4)); // reopened from the stored entry
            window.openScroll(3);
            QVERIFY(window.window(3)->goTo(100, 200));
            window.openScroll(0);
            QVERIFY(window.window(0)->goTo(5, 6));
            // Felucca is closed before the main window, so its entry keeps the last position (5,
            // 6) with the open flag 0.
            QVERIFY(window.window(0)->parentWidget()->close());
            QVERIFY(!window.window(0));
            // The closed subwindow leaves the list only later, hence the retry.
            QTRY_COMPARE(window.workspace()->subWindowList().size(), 2);
            window.close();
        }
        // Six entries: Felucca closed at (5, 6), two empty, Malas open at (100, 200), Tokuno open
        // at (7, 8), and an empty one for map 5.
        QCOMPARE(storedStartPositions(), QStringLiteral("0,5,6;;;1,100,200;1,7,8;"));
        QVERIFY(messages.messages().isEmpty());

        // The next start reopens Malas and Tokuno Islands where they were.
        MainWindow again;
        QTRY_COMPARE(openTitles(again),
                     (QStringList{"Malas - Terrain", "Tokuno Islands - Terrain"}));
        QCOMPARE(again.window(3)->position(), QPoint(100, 200));
        again.openScroll(0);
        QCOMPARE(again.window(0)->position(), QPoint(5, 6));
    }

    // Bringing an open window back to the front makes its view emit myScale once with its current
    // scale, 2 here.
    void activatingAWindowReannouncesItsView()
    {
        MainWindow window;
        QVERIFY(MainWindowWorld::activate(window));
        window.openScroll(0);
        window.window(0)->setScale(2);
        window.openScroll(3);
        QSignalSpy felucca(window.window(0)->view(), &GLWidget::myScale);
        window.openScroll(0);
        QTRY_COMPARE(felucca.size(), 1);
        QCOMPARE(felucca.at(0).at(0).toInt(), 2);
    }

    void radarLocationOpensAndCentres()
    {
        MainWindow window;
        // rloc3 opens map 3 if needed and centres it; an off-facet radar location leaves the
        // position unchanged, and updateStartPoint1 stores a start position for index 1 without
        // any window.
        window.rloc3(QPoint(50, 60));
        QVERIFY(window.window(3));
        QCOMPARE(window.window(3)->position(), QPoint(50, 60));
        window.radarLocation(3, QPoint(5000, 1));
        QCOMPARE(window.window(3)->position(), QPoint(50, 60));
        window.updateStartPoint1(QPoint(9, 10));
        QCOMPARE(window.facetWindows()->startPosition(1), QPoint(9, 10));
    }

    void clipGoesToTheActiveWindowOnly()
    {
        MainWindow window;
        // With no map window open the call has no effect.
        window.setClip(true); // no window: nothing happens
        window.openScroll(0);
        window.openScroll(3);
        // Clip settings reach only the active window, the last opened (map 3); Felucca's view
        // keeps clipping off.
        window.setClip(true);
        window.setMaxClip(12);
        window.setMinClip(-4);
        const SceneOptions &malas = window.window(3)->view()->options();
        QVERIFY(malas.clipOn);
        QCOMPARE(malas.clipTop, 12);
        QCOMPARE(malas.clipBottom, -4);
        QVERIFY(!window.window(0)->view()->options().clipOn);
    }

    void modifiersGoToTheFirstWindow()
    {
        MainWindow window;
        window.openScroll(3);
        window.openScroll(1);
        // Key events sent to the main window are left unaccepted, yet their modifiers reach the
        // map 1 window, the last opened, and not map 3.
        QKeyEvent shift(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier);
        QApplication::sendEvent(&window, &shift);
        QVERIFY(!shift.isAccepted());
        QCOMPARE(window.window(1)->view()->modifiers(), Qt::ShiftModifier);
        QCOMPARE(window.window(3)->view()->modifiers(), Qt::NoModifier);

        // An auto-repeated press is ignored for modifiers, so Shift stays.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QString(), true);
        QApplication::sendEvent(&window, &repeat);
        QVERIFY(!repeat.isAccepted());
        QCOMPARE(window.window(1)->view()->modifiers(), Qt::ShiftModifier);

        // A release with no modifiers clears the stored state.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
        QApplication::sendEvent(&window, &release);
        QCOMPARE(window.window(1)->view()->modifiers(), Qt::NoModifier);
    }
};

QTEST_MAIN(TestFacetWindows)
#include "tst_facetwindows.moc"
