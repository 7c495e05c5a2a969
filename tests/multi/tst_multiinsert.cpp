/*
 * Drives the main window's Edit > Insert entries end to end against the world MainWindowWorld sets
 * up. init writes a multi index and data pair holding number 2, a good MLT file and one with
 * version -1. Each test builds its own MainWindow, opens window 3 at (50, 60) and triggers an
 * insert action. It then answers the action's dialog and clicks the centre cell. The checks
 * compare cell statics as id:x:y:z:hue text, the "qx/statics" clipboard data, undo and redo steps,
 * and the warnings MessageRecorder catches.
 */
#include "app/glformat.h"
#include "app/mainwindow.h"
#include "data/tile.h"
#include "dialoganswerer.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "gamedatafiles.h"
#include "mainwindowworld.h"
#include "messagerecorder.h"
#include "mltwriter.h"
#include "multicollectionwriter.h"
#include "multiwriter.h"
#include "tiledatawriter.h"
#include "multixmlwriter.h"
#include "testenvironment.h"
#include "view/glscroll.h"
#include "view/glwidget.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

namespace {
// The cell every test places at; the StartPositions value written in init puts window 3 there, and
// openMalas checks that it did.
constexpr int CenterX = 50;
constexpr int CenterY = 60;
constexpr int Id = GameDataFiles::StaticId;

// Walks the menu bar to the Edit menu, then to its entries that own a submenu titled Insert, and
// returns the first action there with the given text; nullptr when any level is absent, which some
// callers verify and others dereference directly.
QAction *insertAction(MainWindow &window, const QString &text)
{
    for (QAction *menu : window.menuBar()->actions()) {
        if (menu->text() != QStringLiteral("Edit"))
            continue;
        for (QAction *entry : menu->menu()->actions()) {
            if (!entry->menu() || entry->text() != QStringLiteral("Insert"))
                continue;
            for (QAction *action : entry->menu()->actions()) {
                if (action->text() == text)
                    return action;
            }
        }
    }
    return nullptr;
}

// Answers the next modal file dialog with path from inside its event loop.
void answerFileDialog(const QString &path)
{
    // The timer has no parent and deletes itself once it has answered. It must be armed before
    // trigger(), because trigger() blocks inside the dialog's loop and only queued timeouts run
    // there. Every 10 ms it checks for a visible QFileDialog as the active modal widget, and does
    // nothing until one appears.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
    });
    timer->start(10);
}

// The statics of a cell as text forms id:x:y:z:hue.
QStringList statics(GLWidget *view, int x, int y)
{
    // Lists the statics of the block holding (x, y) in the block's own order; a cell without
    // statics gives an empty list, which the tests read as nothing placed.
    QStringList found;
    for (const Tile &t : view->facet()->block(x, y, 0)->statics(x, y))
        found.append(QStringLiteral("%1:%2:%3:%4:%5").arg(t.id).arg(t.x).arg(t.y).arg(t.z).arg(t.hue));
    return found;
}

// Opens Malas at the centre cell in statics editing; nullptr on failure.
GLWidget *openMalas(MainWindow &window)
{
    // Window 3 is the one whose start position init writes; a view not at (50, 60) would take the
    // clicks of placeAtCenter elsewhere, so that case also returns nullptr.
    if (!MainWindowWorld::show(window, QSize(1024, 768)))
        return nullptr;
    window.openScroll(3);
    GLScroll *malas = window.window(3);
    if (!malas || !QTest::qWaitForWindowExposed(malas->view()))
        return nullptr;
    malas->setEditStatics(true);
    return malas->view()->position() == QPoint(CenterX, CenterY) ? malas->view() : nullptr;
}

// Hovers over the middle of the centre cell's diamond and clicks there.
void placeAtCenter(GLWidget *view)
{
    const QPoint s = view->viewGeometry().cellPosition(CenterX, CenterY);
    const QPoint click = view->viewGeometry().worldToWidget(QPointF(s.x(), s.y() - 22)).toPoint();
    // Fails here if the offset point no longer maps back to the centre cell, rather than letting
    // the paste land on another cell.
    QCOMPARE(view->cellAt(click), QPoint(CenterX, CenterY));
    // Moving first to a point two and one pixels off makes the second move a real change of
    // position, so the view sees the pointer arrive at the click point before the press.
    QTest::mouseMove(view, click + QPoint(2, 1));
    QTest::mouseMove(view, click);
    QTest::mouseClick(view, Qt::LeftButton, {}, click);
}
}

// Inserting a multi of the game's multi data and an MLT file into an open
// facet window: the parts become a paste under the pointer, placed by the
// next click as one undo step.
class TestMultiInsert : public QObject
{
    Q_OBJECT

public:
    // QTest calls initMain before the application object exists, so settings isolation and the GL
    // defaults are in place before any window is built.
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private slots:
    void init()
    {
        // A fresh world per test function; cleanup drops it, so files that one test writes or
        // removes, as highIdsFollowTheTileData does, do not reach the next.
        m_world = std::make_unique<MainWindowWorld>();
        QVERIFY(m_world->ok);
        // Split on ';' the value has six fields; the fourth, "0,50,60", sits at index 3, matching
        // window 3 that openMalas opens.
        QSettings().setValue(QStringLiteral("StartPositions"),
                             QStringLiteral(";;;0,%1,%2;;").arg(CenterX).arg(CenterY));

        // Multi 2 after two numbers without data; its part with flags 0 stays
        // out without a "multi.xml" switching it on.
        MultiWriter multis;
        // Placed at (50, 60) the first part lands on 50:60 at z 0 and the second on 49:61 at z 4;
        // the third, at offset (2, 0) with 0 in its last field, is the one left out, so 52:60
        // stays empty.
        multis.setMulti(2, {MultiWriter::Part{Id, 0, 0, 0, 1}, MultiWriter::Part{Id, -1, 1, 4, 1},
                            MultiWriter::Part{Id, 2, 0, 0, 0}});
        QVERIFY(multis.write(m_world->path(QStringLiteral("multi.idx")), m_world->path(QStringLiteral("multi.mul"))));
        m_mlt = m_world->path(QStringLiteral("house.mlt"));
        MltWriter mlt;
        // Relative to a click at (50, 60) both records land on 51:58, at z 3 with hue 33 and at z
        // 6 with hue 0; the third record, with 0 in its fifth field, adds nothing at the centre in
        // the test below.
        mlt.add(MltWriter::Record{Id, 1, -2, 3, 1, 33});
        mlt.add(MltWriter::Record{Id, 1, -2, 6, 1, 0});
        mlt.add(MltWriter::Record{Id, 0, 0, 0, 0, 0});
        QVERIFY(mlt.write(m_mlt));
        m_badMlt = m_world->path(QStringLiteral("bad.mlt"));
        // The same records with the version field -1; read back as an unsigned 32-bit number it
        // becomes the 4294967295 in the expected warning.
        mlt.setVersion(-1);
        QVERIFY(mlt.write(m_badMlt));
    }

    void cleanup() { m_world.reset(); }

    void multiAndMltArePastedWhereTheUserClicks()
    {
        MessageRecorder messages;
        MainWindow window;
        GLWidget *view = openMalas(window);
        QVERIFY(view);
        const auto place = [view] { placeAtCenter(view); };

        QAction *multiEntry = insertAction(window, QStringLiteral("Multi Entry"));
        QVERIFY(multiEntry);
        QStringList listed;
        {
            // Accepts the next dialog titled Multi; the hook copies every combo box entry first,
            // and the scope ends the answerer before the clipboard is checked.
            DialogAnswerer answer(QStringLiteral("Multi"), true);
            answer.setBeforeAnswer([&listed](QDialog *dialog) {
                auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("comboBox"));
                for (int i = 0; combo && i < combo->count(); ++i)
                    listed.append(combo->itemText(i));
            });
            multiEntry->trigger();
            QCOMPARE(answer.answered(), 1);
        }
        // Only number 2 has data, so it is the single entry, shown as its number since no
        // multi.xml names it.
        QCOMPARE(listed, QStringList{QStringLiteral("2")});
        // Triggering alone puts the multi on the clipboard as a paste; nothing reaches the map
        // until the click.
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("qx/statics")));
        QVERIFY(statics(view, CenterX, CenterY).isEmpty());
        place();
        QCOMPARE(statics(view, CenterX, CenterY), QStringList{QStringLiteral("3:50:60:0:0")});
        QCOMPARE(statics(view, CenterX - 1, CenterY + 1), QStringList{QStringLiteral("3:49:61:4:0")});
        QVERIFY(statics(view, CenterX + 2, CenterY).isEmpty());

        // One undo step takes the whole multi away.
        window.undo();
        QVERIFY(statics(view, CenterX, CenterY).isEmpty());
        QVERIFY(statics(view, CenterX - 1, CenterY + 1).isEmpty());
        // Redo puts the multi back, so the MLT steps below run on a map that already holds it.
        window.redo();

        QAction *mltFile = insertAction(window, QStringLiteral("MLT File"));
        QVERIFY(mltFile);
        // Armed before trigger(), which blocks until the timer accepts the dialog with the good
        // file.
        answerFileDialog(m_mlt);
        mltFile->trigger();
        place();
        QCOMPARE(statics(view, CenterX + 1, CenterY - 2),
                 (QStringList{QStringLiteral("3:51:58:3:33"), QStringLiteral("3:51:58:6:0")}));
        // The centre still holds only the multi's part: the MLT record at offset (0, 0) added
        // nothing there.
        QCOMPARE(statics(view, CenterX, CenterY), QStringList{QStringLiteral("3:50:60:0:0")});
        window.undo();
        QVERIFY(statics(view, CenterX + 1, CenterY - 2).isEmpty());
        // Undo took only the MLT group; the multi placed earlier and redone stays.
        QCOMPARE(statics(view, CenterX - 1, CenterY + 1), QStringList{QStringLiteral("3:49:61:4:0")});
        // No warning so far, so the single one counted below comes from the bad file alone.
        QVERIFY(messages.messages().isEmpty());

        // An unknown version is refused with a warning; the clipboard keeps
        // the last group.
        const QByteArray before = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("qx/statics"));
        answerFileDialog(m_badMlt);
        mltFile->trigger();
        // No click follows the refused file, and the clipboard bytes compared below must still be
        // those of the good MLT group.
        QCOMPARE(messages.messages().size(), 1);
        QCOMPARE(messages.messages().at(0).kind, Messages::Warning);
        QCOMPARE(messages.messages().at(0).title, QStringLiteral("Invalid MLT version"));
        QCOMPARE(messages.messages().at(0).text, QStringLiteral("Version 4294967295 not supported"));
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("qx/statics")), before);
    }

    // With `MultiVisible` 1 in the "multi.xml" next to the program, the part
    // whose flags are not 1 is inserted too.
    void multiVisibleInsertsEveryPart()
    {
        // The xml is read from the test program's own directory here; an existing file there is
        // left alone by skipping instead of being overwritten.
        const QString xmlPath = QCoreApplication::applicationDirPath() + QStringLiteral("/multi.xml");
        if (QFile::exists(xmlPath))
            QSKIP("a multi.xml lies next to the test program");
        MultiXmlWriter xml;
        xml.addMulti(2, QStringLiteral("Hut"));
        xml.setMultiVisible(QStringLiteral("1"));
        QVERIFY(xml.write(xmlPath));
        // Removes the written xml on every exit, including the early return of a failed QVERIFY or
        // QCOMPARE, so later tests see no multi.xml.
        const auto removeXml = qScopeGuard([xmlPath] { QFile::remove(xmlPath); });

        MainWindow window;
        GLWidget *view = openMalas(window);
        QVERIFY(view);
        QStringList listed;
        {
            DialogAnswerer answer(QStringLiteral("Multi"), true);
            answer.setBeforeAnswer([&listed](QDialog *dialog) {
                // currentText shows the name the xml gives number 2, not the number itself.
                listed.append(dialog->findChild<QComboBox *>(QStringLiteral("comboBox"))->currentText());
            });
            insertAction(window, QStringLiteral("Multi Entry"))->trigger();
        }
        QCOMPARE(listed, QStringList{QStringLiteral("Hut")});
        placeAtCenter(view);
        // With MultiVisible on, the third part of init's multi, at offset (2, 0), now lands on
        // 52:60.
        QCOMPARE(statics(view, CenterX + 2, CenterY), QStringList{QStringLiteral("3:52:60:0:0")});
        QCOMPARE(statics(view, CenterX, CenterY), QStringList{QStringLiteral("3:50:60:0:0")});
    }

    // Parts with ids of 0x4000 or more: with the classic files they are left
    // out and the user is told how many; with the newer tile data and the
    // multi collection of current clients they are inserted.
    void highIdsFollowTheTileData_data()
    {
        QTest::addColumn<bool>("newer");
        QTest::newRow("classic files") << false;
        QTest::newRow("newer tile data, multi collection") << true;
    }

    void highIdsFollowTheTileData()
    {
        // Both rows place the same three parts: one at (0, 0), and two with ids 0x4000 and 0xFFFF
        // on the cell to the east, at z 0 and z 5.
        QFETCH(bool, newer);
        const QList<MultiWriter::Part> parts{MultiWriter::Part{Id, 0, 0, 0, 1},
                                             MultiWriter::Part{0x4000, 1, 0, 0, 1},
                                             MultiWriter::Part{0xFFFF, 1, 0, 5, 1}};
        if (newer) {
            // The tile data runs to 0x10000 entries; with the old multi files removed, the multi
            // can only come from MultiCollection.uop.
            TileDataWriter tiles{TileData::Layout::Newer, 0x10000};
            tiles.setItem(0x4000, 0, 1, QStringLiteral("high"));
            QVERIFY(tiles.write(m_world->path(QStringLiteral("tiledata.mul"))));
            QVERIFY(QFile::remove(m_world->path(QStringLiteral("multi.mul"))));
            QVERIFY(QFile::remove(m_world->path(QStringLiteral("multi.idx"))));
            MultiCollectionWriter collection;
            QList<MultiCollectionWriter::Part> collectionParts;
            for (const MultiWriter::Part &p : parts)
                collectionParts.append({p.id, p.x, p.y, p.z, 0, {}});
            collection.setMulti(2, collectionParts);
            QVERIFY(collection.write(m_world->path(QStringLiteral("MultiCollection.uop"))));
        } else {
            MultiWriter multis;
            multis.setMulti(2, parts);
            QVERIFY(multis.write(m_world->path(QStringLiteral("multi.idx")), m_world->path(QStringLiteral("multi.mul"))));
        }
        MltWriter mlt;
        // The first record has id 0x5000 and hue 0x8001, shown in decimal as 20480 and 32769; the
        // second has the low id, one cell south of the click.
        mlt.add(MltWriter::Record{0x5000, 0, 1, 2, 1, 0x8001});
        mlt.add(MltWriter::Record{Id, 0, 1, 0, 1, 0});
        QVERIFY(mlt.write(m_mlt));

        MessageRecorder messages;
        MainWindow window;
        GLWidget *view = openMalas(window);
        QVERIFY(view);
        {
            DialogAnswerer answer(QStringLiteral("Multi"), true);
            insertAction(window, QStringLiteral("Multi Entry"))->trigger();
            QCOMPARE(answer.answered(), 1);
        }
        // Each insert is placed by its own click, so the multi and the MLT group are two separate
        // pastes on the same centre.
        placeAtCenter(view);
        answerFileDialog(m_mlt);
        insertAction(window, QStringLiteral("MLT File"))->trigger();
        placeAtCenter(view);

        QCOMPARE(statics(view, CenterX, CenterY), QStringList{QStringLiteral("3:50:60:0:0")});
        // 0x4000 and 0xFFFF read back as 16384 and 65535, and nothing was dropped, so no message
        // is recorded.
        if (newer) {
            QVERIFY(messages.messages().isEmpty());
            QCOMPARE(statics(view, CenterX + 1, CenterY),
                     (QStringList{QStringLiteral("16384:51:60:0:0"), QStringLiteral("65535:51:60:5:0")}));
            QCOMPARE(statics(view, CenterX, CenterY + 1),
                     (QStringList{QStringLiteral("3:50:61:0:0"), QStringLiteral("20480:50:61:2:32769")}));
            return;
        }
        // With classic files both high multi parts are dropped (the first message counts 2) and
        // the MLT's 0x5000 record too (the second counts 1), leaving only the low-id parts.
        QVERIFY(statics(view, CenterX + 1, CenterY).isEmpty());
        QCOMPARE(statics(view, CenterX, CenterY + 1), QStringList{QStringLiteral("3:50:61:0:0")});
        QCOMPARE(messages.messages().size(), 2);
        QCOMPARE(messages.messages().at(0).title, QStringLiteral("Parts left out"));
        QCOMPARE(messages.messages().at(0).text,
                 QStringLiteral("2 part(s) with item ids the tile data does not know were left out."));
        QCOMPARE(messages.messages().at(1).text,
                 QStringLiteral("1 part(s) with item ids the tile data does not know were left out."));
    }

    void withoutWindowTheMultiStaysOnTheClipboard()
    {
        MainWindow window;
        // No facet window is opened, so the insert has no view to paste into.
        QVERIFY(MainWindowWorld::show(window));
        // Cleared first, so the format's presence afterwards can only come from this insert.
        QGuiApplication::clipboard()->clear();
        {
            DialogAnswerer answer(QStringLiteral("Multi"), true);
            insertAction(window, QStringLiteral("Multi Entry"))->trigger();
        }
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("qx/statics")));

        // Cancelling the dialog leaves the clipboard alone.
        QGuiApplication::clipboard()->clear();
        {
            DialogAnswerer answer(QStringLiteral("Multi"), false);
            insertAction(window, QStringLiteral("Multi Entry"))->trigger();
            // One answer shows the dialog was shown and refused, not skipped.
            QCOMPARE(answer.answered(), 1);
        }
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("qx/statics")));
    }

private:
    // Holds the world's files for one test function; reset in cleanup.
    std::unique_ptr<MainWindowWorld> m_world;
    // The good MLT file written in init; highIdsFollowTheTileData overwrites it with its own
    // records.
    QString m_mlt;
    QString m_badMlt;
};

QTEST_MAIN(TestMultiInsert)
#include "tst_multiinsert.moc"
