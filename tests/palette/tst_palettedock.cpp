/*
 * Tests the palette as the main window shows it: a hidden dock at the top that holds the palette
 * widget, an Edit menu action that rereads the palette file, and the splitter states saved when
 * the window closes and restored by the next window. Before each test, init builds a world of two
 * by two map blocks and writes a palette with one statics group beside the program. Each test then
 * makes its own MainWindow, which reads that file. cleanup deletes the file and the world.
 */
#include "app/glformat.h"
#include "app/mainwindow.h"
#include "mainwindowworld.h"
#include "messagerecorder.h"
#include "palette/palette.h"
#include "testenvironment.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// The palette in the main window: its dock, "Reload palette" and the
// splitter states stored when the window closes. The main window reads
// "palette.xml" beside the program, so the test writes it there and removes
// it again.
class TestPaletteDock : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain before it creates the application object, so settings are isolated
    // before anything can read or write them.
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private slots:
    void init();
    void cleanup();
    void dockHoldsThePalette();
    void reloadReadsTheFileAgain();
    void closingStoresTheSplitters();

private:
    static QString palettePath()
    {
        // The file sits beside the test executable, so the test needs write access to the build
        // directory.
        return QCoreApplication::applicationDirPath() + QStringLiteral("/palette.xml");
    }
    static bool writePalette(const QByteArray &xml);
    static QAction *reloadAction(MainWindow &window);

    std::unique_ptr<MainWindowWorld> m_world;
};

bool TestPaletteDock::writePalette(const QByteArray &xml)
{
    QFile file(palettePath());
    // Returns false when the file cannot be opened or the write is short, so a test never runs
    // against a half-written palette.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(xml) == xml.size();
}

QAction *TestPaletteDock::reloadAction(MainWindow &window)
{
    // The action is found by its visible text. If the menu or the action is renamed, this returns
    // nullptr and the QVERIFY that follows fails.
    for (QAction *menu : window.menuBar()->actions()) {
        if (menu->text() != u"Edit")
            continue;
        for (QAction *action : menu->menu()->actions()) {
            if (action->text() == u"Reload palette")
                return action;
        }
    }
    return nullptr;
}

void TestPaletteDock::init()
{
    // Refuses to run when a palette.xml is already there, because init would overwrite it and
    // cleanup would delete it.
    QVERIFY(!QFile::exists(palettePath()));
    m_world = std::make_unique<MainWindowWorld>(MainWindowMaps{.blocksWide = 2, .blocksHigh = 2});
    QVERIFY(m_world->ok);
    QVERIFY(writePalette("<palette><statics><group name=\"First\"/></statics></palette>"));
}

void TestPaletteDock::cleanup()
{
    // Removing the file lets the next init pass its check that no palette exists.
    QFile::remove(palettePath());
    m_world.reset();
}

void TestPaletteDock::dockHoldsThePalette()
{
    MainWindow window;
    QVERIFY(window.palette());
    QDockWidget *dock = window.findChild<QDockWidget *>(QStringLiteral("Palette"));
    QVERIFY(dock);
    QCOMPARE(dock->windowTitle(), QStringLiteral("Palette"));
    QCOMPARE(dock->widget(), window.palette());
    QCOMPARE(window.dockWidgetArea(dock), Qt::TopDockWidgetArea);
    // The dock starts hidden even though the palette is loaded.
    QVERIFY(dock->isHidden());
    // One top-level item, for the single group "First" that init wrote.
    auto *tree = window.palette()->findChild<QTreeWidget *>(QStringLiteral("treeStatics"));
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("First"));
}

void TestPaletteDock::reloadReadsTheFileAgain()
{
    MainWindow window;
    QAction *reload = reloadAction(window);
    QVERIFY(reload);
    QCOMPARE(reload->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    QVERIFY(writePalette("<palette><statics><group name=\"A\"/><group name=\"B\"/></statics></palette>"));
    // The tree is checked straight after trigger, so the reload has to finish without help from
    // the event loop.
    reload->trigger();
    auto *tree = window.palette()->findChild<QTreeWidget *>(QStringLiteral("treeStatics"));
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("B"));
}

void TestPaletteDock::closingStoresTheSplitters()
{
    MessageRecorder messages;
    QByteArray state;
    {
        MainWindow window;
        auto *splitter = window.palette()->findChild<QSplitter *>(QStringLiteral("splitter_2"));
        splitter->setSizes({40, 160});
        // The state taken after setSizes is the value that close must store.
        state = splitter->saveState();
        QVERIFY(window.close());
    }
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("PaletteStaticSplitterSizes")).toByteArray(), state);
    // Only the presence of the terrain splitter key is checked, not its value.
    QVERIFY(settings.contains(QStringLiteral("PaletteTerrainSplitterSizes")));
    // A new window must restore exactly the state the first one stored.
    MainWindow again;
    QCOMPARE(again.palette()->findChild<QSplitter *>(QStringLiteral("splitter_2"))->saveState(), state);
}

QTEST_MAIN(TestPaletteDock)
#include "tst_palettedock.moc"
