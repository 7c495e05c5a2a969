/*
 * Tests the palette widget against a temporary game data directory whose art holds one land image
 * and four statics of chosen sizes. init clears settings and rewrites palette.xml before every
 * test. makePalette then builds a fresh Palette from that file and the shared Art, and tests reach
 * its parts by object name through child(). The tests select categories in the trees and check the
 * lists filled from them and their icon sizes. They also check painting signals from selection and
 * double-clicks, drag data decoded by MimeMgr, and splitter states kept in settings.
 */
#include "app/glformat.h"
#include "artwriter.h"
#include "data/art.h"
#include "gamedatafiles.h"
#include "messagerecorder.h"
#include "palette/listitem.h"
#include "palette/listwidget.h"
#include "palette/palette.h"
#include "palette/treelistitem.h"
#include "palettexmlwriter.h"
#include "testenvironment.h"
#include "view/mimemgr.h"

#include <QDir>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// The palette panel: its form, the lists filled from a category, painting
// signals, drag data and the splitter settings.
class TestPalette : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private slots:
    void initTestCase();
    void init();
    void form();
    void categoriesAndReload();
    void refusedPaletteNamesItsLimit();
    void listedEntries();
    void staticIconSizes_data();
    void staticIconSizes();
    void iconSizeTakesLargestOfEach();
    void categoryWithoutIcons();
    void paintingSignals();
    void dragCarriesTheEntryId_data();
    void dragCarriesTheEntryId();
    void splittersSurviveARestart();

private:
    std::unique_ptr<Palette> makePalette() const;
    void writePalette(const QByteArray &xml) const;
    QString palettePath() const { return m_dir.filePath(QStringLiteral("palette.xml")); }
    template <typename T>
    static T *child(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }
    static void select(QTreeWidget *tree, const QString &name);
    static void doubleClick(QWidget *widget, const QPoint &pos);

    // Holds palette.xml and the game data files for the whole run.
    QTemporaryDir m_dir;
    // Loaded once in initTestCase and shared by every palette built afterwards.
    Art m_art;
};

void TestPalette::initTestCase()
{
    QVERIFY(m_dir.isValid());
    GameDataFiles files(m_dir.path());
    QVERIFY(files.write());
    // Statics of known sizes for the icon rules.
    ArtWriter art;
    // A 44 by 44 land image for id 4, then statics 10 to 13 at 100×40, 60×120, 50×50 and 20×30,
    // each filled with a single value.
    art.setLand(4, QVector<quint16>(44 * 44, 0x7C00));
    auto opaque = [](int w, int h) { return QVector<quint16>(w * h, 0x801F); };
    art.setStatic(10, 100, 40, opaque(100, 40));
    art.setStatic(11, 60, 120, opaque(60, 120));
    art.setStatic(12, 50, 50, opaque(50, 50));
    art.setStatic(13, 20, 30, opaque(20, 30));
    QVERIFY(art.write(files.path(QStringLiteral("artidx.mul")), files.path(QStringLiteral("art.mul"))));
    QVERIFY(m_art.load(files.path(QStringLiteral("artidx.mul")), files.path(QStringLiteral("art.mul")),
                       files.path(QStringLiteral("texidx.mul")), files.path(QStringLiteral("texmaps.mul"))));
}

void TestPalette::init()
{
    // Runs before each test, since several tests overwrite palette.xml or store splitter sizes.
    TestEnvironment::clearSettings();
    // Terrain: Ground with tile 4, a random entry and an empty child group Inner. Statics: Walls
    // with a named tile 10, an image-only tile 11, a list Steps, an empty tile and tile 13 with
    // overlay 10; Hidden has only an empty tile and an empty list.
    writePalette("<palette>"
                 "<terrain><group name=\"Ground\"><tile id=\"4\"/><random id=\"4\" name=\"Mixed\"/>"
                 "<group name=\"Inner\"/></group></terrain>"
                 "<statics><group name=\"Walls\"><tile id=\"10\" name=\"Wall\"/><tile image=\"11\"/>"
                 "<list image=\"12\" name=\"Steps\"/><tile/><tile id=\"13\" overlay=\"10\"/></group>"
                 "<group name=\"Hidden\"><tile/><list/></group></statics>"
                 "</palette>");
}

void TestPalette::writePalette(const QByteArray &xml) const
{
    QFile file(palettePath());
    // Truncate keeps a shorter file from ending in the tail of a previous, longer one.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(xml), xml.size());
}

std::unique_ptr<Palette> TestPalette::makePalette() const
{
    // Palette takes a non-const Art pointer while this helper is const; the third argument is
    // nullptr.
    return std::make_unique<Palette>(palettePath(), const_cast<Art *>(&m_art), nullptr);
}

void TestPalette::select(QTreeWidget *tree, const QString &name)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    // QVERIFY here returns only from this helper; the failure is recorded, but the calling test
    // goes on.
    QVERIFY(!found.isEmpty());
    tree->setCurrentItem(found.first());
}

// Through the window, as the window system delivers it: press, release,
// press, release, of which Qt makes the second press a double-click.
void TestPalette::doubleClick(QWidget *widget, const QPoint &pos)
{
    QWindow *window = widget->window()->windowHandle();
    QVERIFY(window);
    QTest::mouseDClick(window, Qt::LeftButton, {}, widget->mapTo(widget->window(), pos));
}

void TestPalette::form()
{
    const auto palette = makePalette();
    QCOMPARE(palette->objectName(), QStringLiteral("Palette"));
    QCOMPARE(palette->windowTitle(), QStringLiteral("Palette"));
    QCOMPARE(palette->focusPolicy(), Qt::NoFocus);
    auto *tabs = child<QTabWidget>(palette.get(), "tabWidget");
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 2);
    // The Statics tab, index 1, is the one shown first.
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Terrain"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Statics"));
    for (const char *name : {"treeTerrain", "treeStatics"}) {
        auto *tree = child<QTreeWidget>(palette.get(), name);
        QVERIFY(tree);
        QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Categories"));
        QCOMPARE(tree->focusPolicy(), Qt::NoFocus);
    }
    auto *terrain = child<ListWidget>(palette.get(), "listTerrain");
    auto *statics = child<ListWidget>(palette.get(), "listStatics");
    QVERIFY(terrain && statics);
    QCOMPARE(terrain->tileType(), TileKind::Terrain);
    QCOMPARE(statics->tileType(), TileKind::Static);
    QCOMPARE(terrain->parentWidget(), child<QSplitter>(palette.get(), "splitter"));
    QCOMPARE(statics->parentWidget(), child<QSplitter>(palette.get(), "splitter_2"));
    QCOMPARE(terrain->viewMode(), QListView::IconMode);
    // Terrain icons are 88 by 88, as listedEntries also finds for the 44 by 44 land image.
    QCOMPARE(terrain->iconSize(), QSize(88, 88));
    QVERIFY(statics->isWrapping());
    QCOMPARE(statics->focusPolicy(), Qt::NoFocus);
}

void TestPalette::categoriesAndReload()
{
    const auto palette = makePalette();
    auto *terrain = child<QTreeWidget>(palette.get(), "treeTerrain");
    auto *statics = child<QTreeWidget>(palette.get(), "treeStatics");
    QCOMPARE(terrain->topLevelItemCount(), 1);
    QCOMPARE(terrain->topLevelItem(0)->text(0), QStringLiteral("Ground"));
    QCOMPARE(terrain->topLevelItem(0)->child(0)->text(0), QStringLiteral("Inner"));
    // Ground's tile and its random entry make two tiles; the child group Inner is not counted
    // among them.
    QCOMPARE(static_cast<TreeListItem *>(terrain->topLevelItem(0))->tiles().size(), 2);
    QCOMPARE(statics->topLevelItemCount(), 2);

    select(statics, QStringLiteral("Walls"));
    auto *list = child<ListWidget>(palette.get(), "listStatics");
    QVERIFY(list->count() > 0);
    writePalette("<palette><statics><group name=\"New\"/></statics></palette>");
    // Reloading clears the list of the selected category and rebuilds both trees from the new
    // file.
    palette->loadPalette();
    QCOMPARE(list->count(), 0);
    QCOMPARE(terrain->topLevelItemCount(), 0);
    QCOMPARE(statics->topLevelItemCount(), 1);
    QCOMPARE(statics->topLevelItem(0)->text(0), QStringLiteral("New"));

    writePalette("<palette><statics>");
    // A file that breaks off still empties the trees instead of keeping the previous groups.
    palette->loadPalette();
    QCOMPARE(statics->topLevelItemCount(), 0);
}

// At start the refusal goes to standard error (no window is up yet); on
// "Reload palette" a message names the file, the limit and the line.
void TestPalette::refusedPaletteNamesItsLimit()
{
    MessageRecorder messages;
    writePalette("<palette><statics>\n<group name=\"g\">\n<tile name=\"" + QByteArray(2000, 'n')
                 + "\"/></group></statics></palette>");
    const QString reason = QStringLiteral("line 3: the attribute \"name\" is longer than 1024 characters");
    // The warning at construction must match this text exactly, with the path in native
    // separators; the recorder gets nothing then.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("The palette %1 was not loaded: %2.")
                                                      .arg(QDir::toNativeSeparators(palettePath()), reason)));
    const auto palette = makePalette();
    QVERIFY(messages.messages().isEmpty());
    auto *statics = child<QTreeWidget>(palette.get(), "treeStatics");
    QCOMPARE(statics->topLevelItemCount(), 0);

    palette->loadPalette();
    QCOMPARE(messages.messages().size(), 1);
    const Messages::Request &request = messages.messages().first();
    QCOMPARE(request.kind, Messages::Warning);
    // The message is parented to the palette itself.
    QCOMPARE(request.parent, palette.get());
    QVERIFY2(request.text.contains(palettePath()) && request.text.contains(reason), qPrintable(request.text));

    // A file that is only broken is not a limit: no message, as before.
    writePalette("<palette><statics>");
    palette->loadPalette();
    QCOMPARE(messages.messages().size(), 1);
    writePalette("<palette><statics><group name=\"g\"/></statics></palette>");
    palette->loadPalette();
    QCOMPARE(messages.messages().size(), 1);
    QCOMPARE(statics->topLevelItemCount(), 1);
}

void TestPalette::listedEntries()
{
    const auto palette = makePalette();
    QSignalSpy stops(palette.get(), &Palette::stopPainting);
    select(child<QTreeWidget>(palette.get(), "treeStatics"), QStringLiteral("Walls"));
    // Choosing a category emits stopPainting once.
    QCOMPARE(stops.count(), 1);
    auto *list = child<ListWidget>(palette.get(), "listStatics");
    // The tile without id or image and the tile with only an image are not listed.
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names.append(list->item(i)->text());
    // The tile without a name is shown by its id, 13.
    QCOMPARE(names, (QStringList{"Wall", "Steps", "13"}));
    QCOMPARE(list->item(0)->textAlignment(), int(Qt::AlignHCenter | Qt::AlignBottom));
    // The overlay is cut to the base image's size.
    QCOMPARE(list->item(2)->icon().availableSizes().value(0), QSize(20, 30));

    select(child<QTreeWidget>(palette.get(), "treeTerrain"), QStringLiteral("Ground"));
    auto *terrain = child<ListWidget>(palette.get(), "listTerrain");
    QCOMPARE(terrain->count(), 2);
    // The 44 by 44 land image comes out as an 88 by 88 icon.
    QCOMPARE(terrain->item(0)->icon().availableSizes().value(0), QSize(88, 88));
}

void TestPalette::staticIconSizes_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QSize>("listIcon");
    QTest::addColumn<QSize>("pixmap");
    // The list's icon size caps each side at 88 on its own, while the pixmap keeps its ratio:
    // 100×40 gives 88×35 (40 × 88 / 100 = 35.2), and 60×120 gives 44×88 (60 × 88 / 120 = 44);
    // 50×50 stays as is.
    QTest::newRow("wide") << 10 << QSize(88, 40) << QSize(88, 35);
    QTest::newRow("tall") << 11 << QSize(60, 88) << QSize(44, 88);
    QTest::newRow("small") << 12 << QSize(50, 50) << QSize(50, 50);
}

void TestPalette::staticIconSizes()
{
    QFETCH(int, id);
    writePalette(QStringLiteral("<palette><statics><group name=\"g\"><tile id=\"%1\"/></group></statics></palette>")
                     .arg(id).toUtf8());
    const auto palette = makePalette();
    select(child<QTreeWidget>(palette.get(), "treeStatics"), QStringLiteral("g"));
    auto *list = child<ListWidget>(palette.get(), "listStatics");
    QCOMPARE(list->count(), 1);
    QTEST(list->iconSize(), "listIcon");
    QTEST(list->item(0)->icon().availableSizes().value(0), "pixmap");
}

void TestPalette::iconSizeTakesLargestOfEach()
{
    writePalette("<palette><statics><group name=\"g\"><tile id=\"10\"/><tile id=\"13\"/></group>"
                 "<group name=\"h\"><tile id=\"11\"/><tile id=\"12\"/></group></statics></palette>");
    const auto palette = makePalette();
    auto *tree = child<QTreeWidget>(palette.get(), "treeStatics");
    auto *list = child<ListWidget>(palette.get(), "listStatics");
    select(tree, QStringLiteral("g"));
    // Group g: the widest static is 100, capped to 88, and the tallest 40; group h: widest 60,
    // tallest 120 capped to 88.
    QCOMPARE(list->iconSize(), QSize(88, 40));
    select(tree, QStringLiteral("h"));
    QCOMPARE(list->iconSize(), QSize(60, 88));
}

void TestPalette::categoryWithoutIcons()
{
    const auto palette = makePalette();
    auto *tree = child<QTreeWidget>(palette.get(), "treeStatics");
    auto *list = child<ListWidget>(palette.get(), "listStatics");
    select(tree, QStringLiteral("Walls"));
    QVERIFY(list->count() > 0);
    select(tree, QStringLiteral("Hidden"));
    QCOMPARE(list->count(), 0);
    // An empty category drops the icon size to zero instead of keeping the size from Walls.
    QCOMPARE(list->iconSize(), QSize(0, 0));
}

void TestPalette::paintingSignals()
{
    const auto palette = makePalette();
    select(child<QTreeWidget>(palette.get(), "treeStatics"), QStringLiteral("Walls"));
    auto *list = child<ListWidget>(palette.get(), "listStatics");
    // The spies start after the selection, so its stop signal is not counted.
    QSignalSpy stops(palette.get(), &Palette::stopPainting);
    QSignalSpy starts(palette.get(), &Palette::setPainting);

    palette->resize(800, 400);
    palette->show();
    QVERIFY(QTest::qWaitForWindowExposed(palette.get()));
    // Row 1 is Steps, the list entry.
    list->setCurrentRow(1);
    QCOMPARE(stops.count(), 1);
    doubleClick(list->viewport(), list->visualItemRect(list->item(1)).center());
    QCOMPARE(starts.count(), 1);
    const PaletteTile painted = starts.at(0).at(0).value<PaletteTile>();
    QCOMPARE(painted, static_cast<ListItem *>(list->item(1))->tile());
    QCOMPARE(painted.name, QStringLiteral("Steps"));
    QCOMPARE(painted.kind, int(PaletteTile::List));

    const QPoint empty(list->viewport()->width() - 4, list->viewport()->height() - 4);
    QVERIFY(!list->itemAt(empty));
    // A double-click off every item stops painting and starts nothing.
    doubleClick(list->viewport(), empty);
    QCOMPARE(stops.count(), 2);
    QCOMPARE(starts.count(), 1);
    list->setCurrentRow(0);
    QCOMPARE(stops.count(), 3);
    QCOMPARE(starts.count(), 1);
}

void TestPalette::dragCarriesTheEntryId_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("row");
    QTest::addColumn<TileKind>("kind");
    QTest::addColumn<int>("id");
    QTest::newRow("named static") << "treeStatics" << "Walls" << 0 << TileKind::Static << 10;
    QTest::newRow("terrain") << "treeTerrain" << "Ground" << 0 << TileKind::Terrain << 4;
    // Row 1 is the Steps list, which has no id, so dragData returns no data.
    QTest::newRow("list without id") << "treeStatics" << "Walls" << 1 << TileKind::Static << -1;
}

void TestPalette::dragCarriesTheEntryId()
{
    QFETCH(QString, tree);
    QFETCH(QString, group);
    QFETCH(int, row);
    QFETCH(TileKind, kind);
    QFETCH(int, id);
    const auto palette = makePalette();
    select(palette->findChild<QTreeWidget *>(tree), group);
    auto *list = palette->findChild<ListWidget *>(kind == TileKind::Terrain ? QStringLiteral("listTerrain")
                                                                            : QStringLiteral("listStatics"));
    std::unique_ptr<QMimeData> mime(list->dragData(list->item(row)));
    if (id < 0) {
        QVERIFY(!mime);
        return;
    }
    QVERIFY(mime);
    QCOMPARE(mime->formats(), QStringList{MimeMgr::mimeType(kind)});
    MimeMgr codec(nullptr);
    // Preset to -1, so the zeros checked below show that decode wrote them.
    int x = -1;
    int y = -1;
    qint16 z = -1;
    const PasteBuffer buffer = codec.decode(kind, mime.get(), x, y, z);
    QCOMPARE(x, 0);
    QCOMPARE(y, 0);
    QCOMPARE(z, qint16(0));
    QCOMPARE(buffer.tileCount(), 1);
    QVERIFY(buffer.contains(0));
    const Tile tile = buffer.at(0).first();
    QCOMPARE(int(tile.id), id);
    QCOMPARE(tile.kind, kind);
    QCOMPARE(tile.toText(), QStringLiteral("%1:0:0:0:0:1:%2").arg(id).arg(qint32(kind)));
}

void TestPalette::splittersSurviveARestart()
{
    QByteArray terrainState;
    QByteArray staticsState;
    {
        const auto palette = makePalette();
        // Sized so the splitters have room for the sizes set below.
        palette->resize(600, 400);
        auto *splitter = child<QSplitter>(palette.get(), "splitter_2");
        splitter->setSizes({50, 300});
        child<QSplitter>(palette.get(), "splitter")->setSizes({200, 100});
        terrainState = child<QSplitter>(palette.get(), "splitter")->saveState();
        staticsState = splitter->saveState();
        // Stores both states in settings; the scope then destroys this palette, so the next one
        // can get them only from settings.
        palette->saveSplitterSizes();
    }
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("PaletteTerrainSplitterSizes")).toByteArray(), terrainState);
    QCOMPARE(settings.value(QStringLiteral("PaletteStaticSplitterSizes")).toByteArray(), staticsState);
    const auto palette = makePalette();
    QCOMPARE(child<QSplitter>(palette.get(), "splitter")->saveState(), terrainState);
    QCOMPARE(child<QSplitter>(palette.get(), "splitter_2")->saveState(), staticsState);
}

QTEST_MAIN(TestPalette)
#include "tst_palette.moc"
