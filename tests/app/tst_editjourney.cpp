#include "app/glformat.h"
#include "app/mainwindow.h"
#include "data/tile.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "gamedatafiles.h"
#include "mapfilewriter.h"
#include "messagerecorder.h"
#include "staticswriter.h"
#include "testenvironment.h"
#include "view/glscroll.h"
#include "view/glwidget.h"

#include <QDataStream>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int BlockHeight = 512;
constexpr int StaticX = 50;
constexpr int StaticY = 60;

struct StoredStatic {
    quint16 id = 0;
    int x = -1;
    int y = -1;
    int z = 0;
};

// The statics of the block holding (x, y) as the files on disk hold them.
QList<StoredStatic> storedStatics(const QString &folder, int map, int x, int y)
{
    QList<StoredStatic> found;
    QFile index(folder + QStringLiteral("/staidx%1.mul").arg(map));
    QFile data(folder + QStringLiteral("/statics%1.mul").arg(map));
    if (!index.open(QIODevice::ReadOnly) || !data.open(QIODevice::ReadOnly))
        return found;
    const int block = (x / 8) * BlockHeight + y / 8;
    if (!index.seek(qint64(block) * 12))
        return found;
    QDataStream entry(&index);
    entry.setByteOrder(QDataStream::LittleEndian);
    qint32 offset = -1;
    qint32 length = 0;
    qint32 extra = 0;
    entry >> offset >> length >> extra;
    if (offset < 0 || length < 7 || !data.seek(offset))
        return found;
    QDataStream records(&data);
    records.setByteOrder(QDataStream::LittleEndian);
    for (int i = 0; i < length / 7; ++i) {
        quint16 id = 0;
        quint8 cellX = 0;
        quint8 cellY = 0;
        qint8 z = 0;
        quint16 hue = 0;
        records >> id >> cellX >> cellY >> z >> hue;
        found.append({id, (x / 8) * 8 + cellX, (y / 8) * 8 + cellY, z});
    }
    return found;
}

QAction *editAction(MainWindow &window, const QString &text)
{
    for (QAction *menu : window.menuBar()->actions()) {
        if (menu->text() != QStringLiteral("Edit"))
            continue;
        for (QAction *action : menu->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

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
}

// A user's journey through the editor with the keyboard and the mouse only:
// open Malas from the File menu, switch to statics editing, select a static,
// raise it twice, undo and redo once, save, close the window and find the
// raised static in the statics file.
class TestEditJourney : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private slots:
    void raiseAStaticAndSave()
    {
        TestEnvironment::clearSettings();
        QCoreApplication::setOrganizationName(QStringLiteral("Tessarin"));
        QCoreApplication::setApplicationName(QStringLiteral("Map Editor"));
        QTemporaryDir dir;
        GameDataFiles files(dir.path());
        QVERIFY(files.write());
        files.store();
        MapFileWriter map(13, BlockHeight);
        StaticsWriter statics(13, BlockHeight);
        statics.addStatic(StaticX, StaticY, GameDataFiles::StaticId, 0);
        for (int n : {0, 2, 3, 4}) {
            QVERIFY(map.write(files.path(QStringLiteral("map%1.mul").arg(n))));
            QVERIFY(statics.write(files.path(QStringLiteral("staidx%1.mul").arg(n)),
                                  files.path(QStringLiteral("statics%1.mul").arg(n))));
        }
        // Malas was last viewed around the static.
        QSettings().setValue(QStringLiteral("StartPositions"),
                             QStringLiteral(";;;0,%1,%2;;").arg(StaticX).arg(StaticY));

        MessageRecorder messages;
        MainWindow window;
        window.resize(1024, 768);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // File > Open > Malas.
        press(Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        press(Qt::Key_Right);
        QTRY_COMPARE(qobject_cast<QMenu *>(QApplication::activePopupWidget())->title(), QStringLiteral("Open"));
        for (int i = 0; i < 3; ++i)
            press(Qt::Key_Down);
        press(Qt::Key_Return);
        QTRY_VERIFY(window.window(3));
        GLScroll *malas = window.window(3);
        GLWidget *view = malas->view();
        QCOMPARE(view->position(), QPoint(StaticX, StaticY));
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QTRY_VERIFY(QApplication::focusWidget() == malas || malas->isAncestorOf(QApplication::focusWidget()));

        press(Qt::Key_F2);
        QVERIFY(view->options().editStatics);
        QCOMPARE(malas->windowTitle(), QStringLiteral("Malas - Statics"));

        // Click the middle of the static where the view drew it.
        QTRY_VERIFY(!view->staticsPicks().isEmpty());
        const PickRecord pick = view->staticsPicks().constFirst();
        QCOMPARE(QPoint(pick.x, pick.y), QPoint(StaticX, StaticY));
        const QPointF middle = (QPointF(pick.c0) + QPointF(pick.c1) + QPointF(pick.c2) + QPointF(pick.c3)) / 4;
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                          view->viewGeometry().worldToWidget(middle).toPoint());
        QTRY_VERIFY(!view->selection().isEmpty(Selection::Statics));

        const auto altitude = [view] {
            const QList<Tile> tiles = view->facet()->block(StaticX, StaticY, 0)->statics(StaticX, StaticY);
            return tiles.size() == 1 ? int(tiles.at(0).z) : -1000;
        };
        QAction *undo = editAction(window, QStringLiteral("Undo"));
        QAction *redo = editAction(window, QStringLiteral("Redo"));
        QVERIFY(!undo->isEnabled());
        press(Qt::Key_Equal);
        press(Qt::Key_Equal);
        QCOMPARE(altitude(), 2);
        QVERIFY(undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(altitude(), 1);
        QVERIFY(redo->isEnabled());
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(altitude(), 2);
        press(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!view->facet()->isModified(0));
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());

        QVERIFY(malas->parentWidget()->close());
        QTRY_VERIFY(!window.window(3));
        QVERIFY(messages.messages().isEmpty());

        const QList<StoredStatic> stored = storedStatics(dir.path(), 3, StaticX, StaticY);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).id, quint16(GameDataFiles::StaticId));
        QCOMPARE(QPoint(stored.at(0).x, stored.at(0).y), QPoint(StaticX, StaticY));
        QCOMPARE(stored.at(0).z, 2);
    }
};

QTEST_MAIN(TestEditJourney)
#include "tst_editjourney.moc"
