/*
 * Checks how palette choices and pastes reach the main window's map views. The palette's
 * setPainting signal starts painting only in the active facet window, and stopPainting stops it in
 * all of them. A paste, an inserted item or an inserted MLT made while painting ends painting and
 * leaves one pending group, which the next click places. Every test gets a fresh MainWindowWorld.
 * StartPositions opens windows 2 and 3 at cell CenterX,CenterY, so clicks aim at known cells that
 * cellPoint turns into pixels.
 */
#include "app/glformat.h"
#include "app/mainwindow.h"
#include "data/tile.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "gamedatafiles.h"
#include "inputdialoganswerer.h"
#include "mainwindowworld.h"
#include "messagerecorder.h"
#include "mltwriter.h"
#include "palette/palette.h"
#include "palette/palettetile.h"
#include "testenvironment.h"
#include "view/glscroll.h"
#include "view/glwidget.h"
#include "view/mimemgr.h"
#include "view/tilegroup.h"
#include "view/undomgr.h"

#include <QClipboard>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
constexpr int CenterX = 50;
constexpr int CenterY = 60;

// A single-tile static entry, so each painting click adds one static of GameDataFiles::StaticId.
PaletteTile staticEntry()
{
    PaletteTile e;
    e.kind = PaletteTile::SingleTile;
    e.id = GameDataFiles::StaticId;
    e.tileType = TileKind::Static;
    return e;
}

// Maps cell x,y to its world position, shifts it 22 world units up and converts it to widget
// pixels. The test checks that cellAt on such a point returns the same cell.
QPoint cellPoint(GLWidget *view, int x, int y)
{
    const QPoint s = view->viewGeometry().cellPosition(x, y);
    return view->viewGeometry().worldToWidget(QPointF(s.x(), s.y() - 22)).toPoint();
}

QPoint centerPoint(GLWidget *view)
{
    return cellPoint(view, CenterX, CenterY);
}

// Moves the pointer onto point and clicks there, as a user would.
void clickAt(GLWidget *view, QPoint point, Qt::KeyboardModifiers modifiers = {})
{
    // The first move goes beside point, so a move event reaches the view even when the pointer
    // already rests on point.
    QTest::mouseMove(view, point + QPoint(2, 1));
    QTest::mouseMove(view, point);
    QTest::mouseClick(view, Qt::LeftButton, modifiers, point);
}

// Chooses path in the next file dialog.
void answerNextFileDialog(const QString &path)
{
    // Scheduled before the blocking call that opens the dialog. The lambda re-arms itself every 10
    // ms until a QFileDialog is the active modal widget.
    QTimer::singleShot(10, [path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            answerNextFileDialog(path);
            return;
        }
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
    });
}
}

// The palette's choice reaches the active facet window only; its stop
// reaches every open window.
class TestMainWindowPaint : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private slots:
    void init()
    {
        m_world = std::make_unique<MainWindowWorld>();
        QVERIFY(m_world->ok);
        // Fields 2 and 3 (Ilshenar and Malas) begin with 0, so neither window opens at start, but
        // openScroll opens each of them at cell 50,60.
        QSettings().setValue(QStringLiteral("StartPositions"),
                             QStringLiteral(";;0,%1,%2;0,%1,%2;;").arg(CenterX).arg(CenterY));
    }

    void cleanup() { m_world.reset(); }

    void paletteChoicePaintsInTheActiveWindow()
    {
        MainWindow window;
        QVERIFY(MainWindowWorld::show(window, QSize(1024, 768)));
        window.openScroll(2);
        window.openScroll(3);
        GLScroll *ilshenar = window.window(2);
        GLScroll *malas = window.window(3);
        QVERIFY(ilshenar && malas);
        QVERIFY(QTest::qWaitForWindowExposed(malas->view()));
        // Both windows edit statics, so only the active-window rule can tell them apart.
        ilshenar->setEditStatics(true);
        malas->setEditStatics(true);
        window.workspace()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(malas->parentWidget()));

        // Only the active window, Malas, starts painting.
        emit window.palette()->setPainting(staticEntry());
        QVERIFY(malas->view()->isPainting());
        QVERIFY(!ilshenar->view()->isPainting());

        GLWidget *view = malas->view();
        // Renders the view once before pixel positions are taken from its geometry.
        view->grabFramebuffer();
        const QPoint click = centerPoint(view);
        QCOMPARE(view->cellAt(click), QPoint(CenterX, CenterY));
        QTest::mouseMove(view, click + QPoint(2, 1));
        QTest::mouseMove(view, click);
        QTest::mouseClick(view, Qt::LeftButton, {}, click);
        const QList<Tile> placed = view->facet()->block(CenterX, CenterY, 0)->statics(CenterX, CenterY);
        QCOMPARE(placed.size(), 1);
        QCOMPARE(int(placed.first().id), GameDataFiles::StaticId);
        // One painting click makes one undo step.
        QCOMPARE(view->undoManager()->undoStack().size(), 1);

        // Ilshenar is set painting directly, which shows that stopPainting also reaches a window
        // that is not active.
        ilshenar->view()->startPaint(staticEntry());
        emit window.palette()->stopPainting();
        QVERIFY(!malas->view()->isPainting());
        QVERIFY(!ilshenar->view()->isPainting());
    }

    // A paste (Ctrl+V, Insert item, Insert MLT) while painting ends painting
    // as Escape does: the group is placed once, by the paste rules (Shift
    // keeps its copied altitude), and the next click places nothing.
    void pasteEndsPainting_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("pastedZ");
        // On the clipboard: copied at ground 20, standing 5 above it.
        QTest::newRow("Ctrl+V") << QStringLiteral("paste") << 25;
        QTest::newRow("Insert item") << QStringLiteral("item") << 0;
        // An MLT part at altitude 5 over a reference at altitude 0.
        QTest::newRow("Insert MLT") << QStringLiteral("mlt") << 5;
    }

    void pasteEndsPainting()
    {
        QFETCH(QString, command);
        QFETCH(int, pastedZ);
        MainWindow window;
        QVERIFY(MainWindowWorld::show(window, QSize(1024, 768)));
        window.openScroll(3);
        GLScroll *malas = window.window(3);
        QVERIFY(malas);
        QVERIFY(QTest::qWaitForWindowExposed(malas->view()));
        malas->setEditStatics(true);
        window.workspace()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(malas->parentWidget()));
        // The shortcuts reach an active window only.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        GLWidget *view = malas->view();
        view->grabFramebuffer();
        Facet *facet = view->facet();
        const auto placed = [facet](int dx) {
            return facet->block(CenterX + dx, CenterY, 0)->statics(CenterX + dx, CenterY);
        };

        // Painting an entry that keeps to the ground.
        PaletteTile entry = staticEntry();
        // The painted entry keeps to the ground, while each row checks the altitude of the pasted
        // group.
        entry.noHeight = true;
        emit window.palette()->setPainting(entry);
        QVERIFY(view->isPainting());
        clickAt(view, centerPoint(view));
        QCOMPARE(placed(0).size(), 1);

        MessageRecorder messages;
        if (command == QStringLiteral("paste")) {
            TileGroup group;
            group.referenceZ = 20;
            Tile t(quint16(GameDataFiles::StaticId), 0, 5, TileKind::Static, nullptr);
            group.add(t);
            // The group goes onto the system clipboard encoded by the view's MimeMgr, so Ctrl+V
            // reads it back as it would read a user's copy.
            QGuiApplication::clipboard()->setMimeData(view->mimeManager()->encode(TileKind::Static, group));
            QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
        } else if (command == QStringLiteral("item")) {
            // The integer dialog that Insert opens is answered with the static id.
            answerNextIntDialog(GameDataFiles::StaticId);
            QTest::keyClick(&window, Qt::Key_Insert);
        } else {
            MltWriter mlt;
            MltWriter::Record part;
            part.id = GameDataFiles::StaticId;
            part.z = 5;
            mlt.add(part);
            const QString path = m_world->path(QStringLiteral("one.mlt"));
            QVERIFY(mlt.write(path));
            answerNextFileDialog(path);
            // insertMLT opens the file dialog that was answered above with the one-part MLT
            // written to the world folder.
            window.insertMLT();
        }
        // No row may raise a message box, because each insert must succeed.
        QVERIFY(messages.messages().isEmpty());
        QVERIFY(!view->isPainting());
        QVERIFY(view->isPasting());

        const QPoint target = cellPoint(view, CenterX + 2, CenterY);
        // Shift is held on the placing click. Per the rows, Ctrl+V gives 20 + 5 = 25, the item
        // gives 0 and the MLT part gives 5.
        clickAt(view, target, Qt::ShiftModifier);
        QVERIFY(!view->isPasting());
        QVERIFY(!view->isPainting());
        QCOMPARE(placed(2).size(), 1);
        QCOMPARE(int(placed(2).first().z), pastedZ);
        // Two undo steps: the painted static and the placed paste.
        QCOMPARE(view->undoManager()->undoStack().size(), 2);

        // Neither the group nor the painted entry is placed again.
        clickAt(view, cellPoint(view, CenterX + 4, CenterY));
        // A second click on the paste's cell would add another static there if the group were
        // still pending.
        clickAt(view, target);
        QVERIFY(placed(4).isEmpty());
        QCOMPARE(placed(2).size(), 1);
        QCOMPARE(placed(0).size(), 1);
        QCOMPARE(view->undoManager()->undoStack().size(), 2);
    }

    // An MLT whose parts stack beyond what a paste takes in one cell is not
    // inserted, and the user is told why.
    void crowdedMltIsRefusedWithAMessage()
    {
        MainWindow window;
        QVERIFY(MainWindowWorld::show(window, QSize(1024, 768)));
        window.openScroll(3);
        GLScroll *malas = window.window(3);
        QVERIFY(malas);
        malas->setEditStatics(true);
        window.workspace()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(malas->parentWidget()));

        MltWriter mlt;
        // Writes one part more than MimeMgr::MaxTilesPerCell. Altitudes cycle through 0 to 99, so
        // each one fits the qint16 field.
        for (int i = 0; i <= MimeMgr::MaxTilesPerCell; ++i) {
            MltWriter::Record part;
            part.id = GameDataFiles::StaticId;
            part.z = qint16(i % 100);
            mlt.add(part);
        }
        const QString path = m_world->path(QStringLiteral("crowded.mlt"));
        QVERIFY(mlt.write(path));
        // A text put on the clipboard beforehand shows that the refused insert leaves the
        // clipboard untouched.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        MessageRecorder messages;
        answerNextFileDialog(path);
        window.insertMLT();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Nothing was inserted. ")
                                               + MimeMgr::refusalText(MimeMgr::Refusal::CrowdedCell)});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        // The refused MLT leaves no pending paste.
        QVERIFY(!malas->view()->isPasting());
    }

    // With no facet window open, both palette signals must pass without opening a window, and
    // window 3 stays absent.
    void choiceWithoutAWindowDoesNothing()
    {
        MainWindow window;
        QVERIFY(MainWindowWorld::show(window));
        emit window.palette()->setPainting(staticEntry());
        emit window.palette()->stopPainting();
        QVERIFY(!window.window(3));
    }

private:
    std::unique_ptr<MainWindowWorld> m_world;
};

QTEST_MAIN(TestMainWindowPaint)
#include "tst_mainwindowpaint.moc"
