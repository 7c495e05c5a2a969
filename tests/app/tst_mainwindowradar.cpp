/*
 * Checks the main window's six radar docks: their titles, facets and patch sets, the View menu
 * entries that toggle them, and how they work with facet windows and the status bar. showRadar
 * floats a dock and pins its radar to 200 x 100 pixels, so the tests can work out from those sizes
 * which cell each pixel shows. init builds a fresh MainWindowWorld whose facets are 104 cells
 * wide, narrower than the radar.
 */
#include "app/facetwindows.h"
#include "app/glformat.h"
#include "app/mainactions.h"
#include "app/mainwindow.h"
#include "dialoganswerer.h"
#include "facet/facet.h"
#include "mainwindowworld.h"
#include "radar/radar.h"
#include "radar/radarscroll.h"
#include "radarcolwriter.h"
#include "testenvironment.h"
#include "view/glscroll.h"

#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QtTest>

#include <memory>

// The main window's radar docks: one per window index, in the View menu's
// "Radar" submenu, moving and opening facet windows.
class TestMainWindowRadar : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private:
    std::unique_ptr<MainWindowWorld> m_world;

    // Returns the menu of the first action whose text matches and that owns a submenu, or nullptr,
    // which callers check with QVERIFY.
    static QMenu *subMenu(const QList<QAction *> &actions, const QString &text)
    {
        for (QAction *action : actions) {
            if (action->text() == text && action->menu())
                return action->menu();
        }
        return nullptr;
    }

    // Shows the radar of index at 200 x 100 pixels.
    static RadarScroll *showRadar(MainWindow &window, int index)
    {
        QDockWidget *dock = window.mainActions()->radarDock(index);
        // Floating puts the dock in its own window, so its size does not depend on the main
        // window's dock layout.
        dock->setFloating(true);
        dock->show();
        RadarScroll *panel = window.radar(index);
        panel->radar()->setFixedSize(200, 100);
        // Returns nullptr when the dock is not shown in time, so callers fail on QVERIFY instead
        // of using a radar that was never laid out.
        if (!QTest::qWaitForWindowExposed(dock))
            return nullptr;
        // Lets the fixed size and the exposure settle before the test reads the radar image.
        QCoreApplication::processEvents();
        return panel;
    }

private slots:
    void init()
    {
        // Maps 0, 2, 3 and 4, 104 x 4096 cells each, without statics.
        m_world = std::make_unique<MainWindowWorld>();
        QVERIFY(m_world->ok);
    }

    void cleanup() { m_world.reset(); }

    void docksAndMenu()
    {
        MainWindow window;
        QMenu *view = subMenu(window.menuBar()->actions(), QStringLiteral("View"));
        QVERIFY(view);
        QMenu *radars = subMenu(view->actions(), QStringLiteral("Radar"));
        QVERIFY(radars);
        const QStringList titles{"Felucca", "Trammel", "Ilshenar", "Malas", "Tokuno Islands", "Ter Mur"};
        // Felucca and Trammel share facet 0 and differ only in patch set: Trammel, at index 1,
        // uses set 1.
        const int facets[6] = {0, 0, 1, 2, 3, 4};
        QCOMPARE(radars->actions().size(), 6);
        for (int i = 0; i < 6; ++i) {
            auto *dock = window.findChild<QDockWidget *>(QStringLiteral("Radar%1").arg(i));
            QVERIFY(dock);
            QCOMPARE(dock, window.mainActions()->radarDock(i));
            QCOMPARE(dock->windowTitle(), titles.at(i));
            QVERIFY(dock->isHidden());
            QCOMPARE(window.dockWidgetArea(dock), Qt::TopDockWidgetArea);
            RadarScroll *panel = window.radar(i);
            QCOMPARE(dock->widget(), panel);
            QCOMPARE(panel->windowTitle(), titles.at(i));
            QCOMPARE(panel->radar()->radarImage().facet(), window.facet(facets[i]));
            QCOMPARE(panel->radar()->radarImage().patchSet(), i == 1 ? 1 : 0);
            // The menu holds each dock's own toggle action, so triggering one shows that dock.
            QCOMPARE(radars->actions().at(i), dock->toggleViewAction());
            QCOMPARE(radars->actions().at(i)->text(), titles.at(i));
        }
        radars->actions().at(3)->trigger();
        QVERIFY(!window.mainActions()->radarDock(3)->isHidden());
    }

    void doubleClickOpensTheFacetWindow()
    {
        MainWindow window;
        QVERIFY(MainWindowWorld::show(window));
        RadarScroll *panel = showRadar(window, 3);
        QVERIFY(panel);
        panel->GoTo(QPoint(50, 300));
        const RadarImage &image = panel->radar()->radarImage();
        // Centring row 300 in a radar 100 pixels high gives top 300 - 50 = 250. Since 50 - 100
        // falls below 0, left stays at 0.
        QCOMPARE(QPoint(image.left(), image.top()), QPoint(0, 250));

        // A right double click opens nothing.
        QTest::mouseDClick(panel->radar(), Qt::RightButton, {}, QPoint(60, 70));
        QVERIFY(!window.window(3));
        QTest::mouseDClick(panel->radar(), Qt::LeftButton, {}, QPoint(60, 70));
        GLScroll *scroll = window.window(3);
        QVERIFY(scroll);
        // Pixel 60,70 maps to cell 0 + 60, 250 + 70, which is 60,320 of Malas, and only window 3
        // opens.
        QCOMPARE(scroll->position(), QPoint(60, 320));
        QVERIFY(!window.window(0));

        // A second double click moves the open window.
        QTest::mouseDClick(panel->radar(), Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(window.window(3), scroll);
        // Pixel 20,10 maps to cell 20,260 and moves the same window instead of opening a new one.
        QCOMPARE(scroll->position(), QPoint(20, 260));
    }

    void statusText()
    {
        MainWindow window;
        QVERIFY(MainWindowWorld::show(window));
        RadarScroll *panel = showRadar(window, 1);
        QVERIFY(panel);
        // Starting at 1,1 makes the move to 12,34 a real move event.
        QTest::mouseMove(panel->radar(), QPoint(1, 1));
        QTest::mouseMove(panel->radar(), QPoint(12, 34));
        // QTRY waits because the status text may arrive after the move event is handled.
        QTRY_COMPARE(window.statusBar()->currentMessage(), QStringLiteral("Location: 12,34"));
    }

    void centreOnTheMapWindow()
    {
        MainWindow window;
        QVERIFY(MainWindowWorld::show(window));
        RadarScroll *panel = showRadar(window, 2);
        QVERIFY(panel);
        // Without an open window nothing moves.
        window.centerRadar2();
        const RadarImage &image = panel->radar()->radarImage();
        QCOMPARE(QPoint(image.left(), image.top()), QPoint(0, 0));

        window.openScroll(2);
        QVERIFY(window.window(2)->goTo(70, 900));
        const qint64 before = image.cellsComputed();
        emit panel->sigCenterRequest();
        const QPoint position = window.window(2)->position();
        // The facet is narrower than the radar, so only the rows move.
        QCOMPARE(QPoint(image.left(), image.top()), QPoint(0, position.y() - 50));
        // Each cell of the new view is computed once: 104 columns of the
        // facet, 100 rows.
        QCOMPARE(image.cellsComputed() - before, qint64(104 * 100));
    }

    void newLocationsRefreshTheShownRadars()
    {
        MainWindow window;
        QVERIFY(MainWindowWorld::show(window));
        RadarScroll *shown = showRadar(window, 0);
        RadarScroll *hidden = showRadar(window, 1);
        QVERIFY(shown && hidden);
        // Radar 1 is shown once so it computes an image, then hidden. Its cellsComputed count is
        // kept to show that reloading the locations does not recompute it.
        window.mainActions()->radarDock(1)->hide();
        const qint64 hiddenCells = hidden->radar()->radarImage().cellsComputed();
        QCOMPARE(qRed(shown->radar()->radarImage().image().pixel(5, 5)), 0);

        // Land 0, which every cell holds, becomes red.
        RadarColWriter colors;
        colors.setLandColor(0, 0x7C00);
        QVERIFY(colors.write(m_world->path(QStringLiteral("radarcol.mul"))));
        // Accepting the locations dialog reloads the data from the world folder, where the new
        // radarcol.mul now lies.
        DialogAnswerer answerer(QStringLiteral("MulDialog"), true);
        window.setMulDir();
        QCOMPARE(answerer.answered(), 1);

        const QImage &image = shown->radar()->radarImage().image();
        QCOMPARE(image.size(), QSize(200, 100));
        // Pixel 103,99 is the facet's last column, since facets are 104 cells wide, and the
        // radar's last row. It must match the colour the facet itself reports.
        QCOMPARE(reinterpret_cast<const QRgb *>(image.constScanLine(99))[103],
                 window.facet(0)->radarColor(103, 99, 0));
        QCOMPARE(qRed(image.pixel(5, 5)), 0xF8);
        // Hidden radars are not recomputed by the reload.
        QCOMPARE(hidden->radar()->radarImage().cellsComputed(), hiddenCells);
    }

    void startPositionMovesTheRadar()
    {
        // Window index 3 is stored at cell 50,2000 but marked as not open, and the radar still
        // follows that position.
        QSettings().setValue(QStringLiteral("StartPositions"), QStringLiteral(";;;0,50,2000;;"));
        MainWindow window;
        RadarScroll *panel = showRadar(window, 3);
        QVERIFY(panel);
        // The vertical scroll bar follows the image's top row.
        QCOMPARE(panel->verticalBar()->value(), panel->radar()->radarImage().top());
        QVERIFY(panel->radar()->radarImage().top() > 1900);
        QVERIFY(panel->radar()->radarImage().top() <= 2000);
        // Radar 0 is unaffected by index 3's start position.
        QCOMPARE(window.radar(0)->verticalBar()->value(), 0);
    }
};

QTEST_MAIN(TestMainWindowRadar)
#include "tst_mainwindowradar.moc"
