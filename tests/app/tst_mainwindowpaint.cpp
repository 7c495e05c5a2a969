#include "app/glformat.h"
#include "app/mainwindow.h"
#include "data/tile.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "gamedatafiles.h"
#include "palette/palette.h"
#include "palette/palettetile.h"
#include "testenvironment.h"
#include "view/glscroll.h"
#include "view/glwidget.h"
#include "view/undomgr.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
constexpr int CenterX = 50;
constexpr int CenterY = 60;

PaletteTile staticEntry()
{
    PaletteTile e;
    e.kind = PaletteTile::SingleTile;
    e.id = GameDataFiles::StaticId;
    e.tileType = 1;
    return e;
}

QPoint centerPoint(GLWidget *view)
{
    const QPoint s = view->viewGeometry().cellPosition(CenterX, CenterY);
    return view->viewGeometry().worldToWidget(QPointF(s.x(), s.y() - 22)).toPoint();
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
        TestEnvironment::clearSettings();
        QCoreApplication::setOrganizationName(QStringLiteral("Tessarin"));
        QCoreApplication::setApplicationName(QStringLiteral("Map Editor"));
        m_dir = std::make_unique<QTemporaryDir>();
        GameDataFiles files(m_dir->path());
        QVERIFY(files.write());
        files.store();
        QVERIFY(files.writeEmptyMaps(13, 512));
        QSettings().setValue(QStringLiteral("StartPositions"),
                             QStringLiteral(";;0,%1,%2;0,%1,%2;;").arg(CenterX).arg(CenterY));
    }

    void cleanup() { m_dir.reset(); }

    void paletteChoicePaintsInTheActiveWindow()
    {
        MainWindow window;
        window.resize(1024, 768);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openScroll(2);
        window.openScroll(3);
        GLScroll *ilshenar = window.window(2);
        GLScroll *malas = window.window(3);
        QVERIFY(ilshenar && malas);
        QVERIFY(QTest::qWaitForWindowExposed(malas->view()));
        ilshenar->setEditStatics(true);
        malas->setEditStatics(true);
        window.workspace()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(malas->parentWidget()));

        emit window.palette()->setPainting(staticEntry());
        QVERIFY(malas->view()->isPainting());
        QVERIFY(!ilshenar->view()->isPainting());

        GLWidget *view = malas->view();
        view->grabFramebuffer();
        const QPoint click = centerPoint(view);
        QCOMPARE(view->cellAt(click), QPoint(CenterX, CenterY));
        QTest::mouseMove(view, click + QPoint(2, 1));
        QTest::mouseMove(view, click);
        QTest::mouseClick(view, Qt::LeftButton, {}, click);
        const QList<Tile> placed = view->facet()->block(CenterX, CenterY, 0)->statics(CenterX, CenterY);
        QCOMPARE(placed.size(), 1);
        QCOMPARE(int(placed.first().id), GameDataFiles::StaticId);
        QCOMPARE(view->undoManager()->undoStack().size(), 1);

        ilshenar->view()->startPaint(staticEntry());
        emit window.palette()->stopPainting();
        QVERIFY(!malas->view()->isPainting());
        QVERIFY(!ilshenar->view()->isPainting());
    }

    void choiceWithoutAWindowDoesNothing()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        emit window.palette()->setPainting(staticEntry());
        emit window.palette()->stopPainting();
        QVERIFY(!window.window(3));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestMainWindowPaint)
#include "tst_mainwindowpaint.moc"
