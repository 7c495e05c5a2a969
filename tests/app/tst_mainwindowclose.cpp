/*
 * Checks what closing the main window stores and restores, namely the grid colour, the dock layout
 * and the facet window positions, and how close asks about unsaved facet edits. init builds a
 * fresh MainWindowWorld with game files in a folder for every test and cleanup drops it, so files
 * written by one close do not reach the next test. MessageRecorder catches each message box and
 * answers questions from a queue filled before close is called. snapshot compares the folder's
 * files before and after to find which maps were written.
 */
#include "app/glformat.h"
#include "app/mainactions.h"
#include "app/mainwindow.h"
#include "data/tile.h"
#include "facet/facet.h"
#include "mainwindowworld.h"
#include "messagerecorder.h"
#include "permissionsenforced.h"
#include "testenvironment.h"
#include "view/glscroll.h"
#include "view/glwidget.h"

#include <QColorDialog>
#include <QDir>
#include <QDockWidget>
#include <QMdiArea>
#include <QSettings>
#include <QTimer>
#include <QtTest>

namespace {
// Answers the next colour dialog with color, or cancels it when color is
// invalid.
void answerNextColorDialog(const QColor &color)
{
    // selectColor blocks in the dialog's own event loop, so the answer is scheduled beforehand.
    // The lambda re-arms itself every 10 ms until a QColorDialog is the active modal widget.
    QTimer::singleShot(10, [color] {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            answerNextColorDialog(color);
            return;
        }
        if (!color.isValid()) {
            dialog->reject();
            return;
        }
        dialog->setCurrentColor(color);
        dialog->accept();
    });
}

// Maps each regular file name in folder to the file's whole contents. A file that cannot be opened
// is left out, so it reads as absent in comparisons.
QHash<QString, QByteArray> snapshot(const QString &folder)
{
    QHash<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}

// An edit of facet i of the main window (maps 0, 2, 3, 4) in patch set set.
struct Edit {
    int facet;
    int set;
};
}

// Lets QList<Edit> serve as a QTest data column read back by QFETCH.
Q_DECLARE_METATYPE(QList<Edit>)

class TestMainWindowClose : public QObject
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

    // Puts one terrain tile on cell 3,4 of the edit's facet in its patch set and passes on
    // placeTile's result, so a refused edit fails the QVERIFY around the call.
    static bool place(MainWindow &window, const Edit &edit)
    {
        Tile ground(9, 0, 5, TileKind::Terrain, window.tileData());
        ground.x = 3;
        ground.y = 4;
        return window.facet(edit.facet)->placeTile(3, 4, ground, edit.set);
    }

private slots:
    void init()
    {
        // Maps 0, 2, 3 and 4, 104 x 4096 cells each, without statics.
        m_world = std::make_unique<MainWindowWorld>();
        QVERIFY(m_world->ok);
    }

    void cleanup() { m_world.reset(); }

    void firstStart()
    {
        GLWidget::setGridColor(Qt::red);
        MainWindow window;
        // The grid colour was set to red before construction, so reading white back shows that the
        // window set the colour itself instead of keeping the static value.
        QCOMPARE(GLWidget::gridColor().rgba(), 0xFFFFFFFFu);
        QVERIFY(window.mainActions()->clipDock()->isHidden());
        QVERIFY(window.workspace()->subWindowList().isEmpty());
    }

    void gridColourSurvivesRestart()
    {
        // Alpha 128 checks that the saved rgba value keeps its transparency through a restart.
        const QColor chosen(10, 20, 30, 128);
        {
            MainWindow window;
            answerNextColorDialog(chosen);
            window.selectColor();
            QCOMPARE(GLWidget::gridColor(), chosen);
            QCOMPARE(QSettings().value(QStringLiteral("GridLine")).toUInt(), chosen.rgba());

            // An invalid colour makes the helper cancel the dialog, and a cancel must leave the
            // chosen colour in place.
            answerNextColorDialog(QColor());
            window.selectColor();
            QCOMPARE(GLWidget::gridColor(), chosen);
        }
        // Resetting to white before the second window opens shows that its colour comes from the
        // GridLine setting.
        GLWidget::setGridColor(Qt::white);
        MainWindow again;
        QCOMPARE(GLWidget::gridColor().rgba(), chosen.rgba());
        QCOMPARE(GLWidget::gridColor().alpha(), 128);
    }

    void closeStoresLayoutAndPositions()
    {
        MessageRecorder messages;
        {
            MainWindow window;
            QVERIFY(MainWindowWorld::show(window));
            window.mainActions()->clipDock()->show();
            window.openScroll(3);
            QVERIFY(window.window(3)->goTo(100, 200));
            window.openScroll(0);
            QVERIFY(window.window(0)->goTo(5, 6));
            // The expected StartPositions has six semicolon-separated fields, one per window
            // index. Index 0 keeps its last cell 5,6 behind a 0 because its window was closed
            // first. Index 3 keeps 100,200 behind a 1 because it was still open. The other fields
            // are empty.
            QVERIFY(window.window(0)->parentWidget()->close());
            QVERIFY(window.close());
        }
        QVERIFY(messages.messages().isEmpty());
        QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("StartPositions")).toString(),
                 QStringLiteral("0,5,6;;;1,100,200;;"));
        QVERIFY(!settings.value(QStringLiteral("WindowState")).toByteArray().isEmpty());

        MainWindow again;
        QVERIFY(!again.mainActions()->clipDock()->isHidden());
        // Only index 3 was open at close, so only window 3 reopens. QTRY waits because the window
        // opens after the constructor returns.
        QTRY_VERIFY(again.window(3));
        QCOMPARE(again.window(3)->position(), QPoint(100, 200));
    }

    void closeQuestions_data()
    {
        QTest::addColumn<QList<Edit>>("edits");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QStringList>("changedFiles");

        QTest::newRow("none") << QList<Edit>() << QList<int>() << QStringList() << QStringList();
        // Facet 0 in patch set 1 is Trammel, and saving it still changes map0.mul.
        QTest::newRow("Trammel, yes")
            << QList<Edit>{{0, 1}} << QList<int>{Messages::Yes}
            << QStringList{"Save changes to Trammel/Felucca?"} << QStringList{"map0.mul"};
        QTest::newRow("Malas, no") << QList<Edit>{{2, 0}} << QList<int>{Messages::No}
                                   << QStringList{"Save changes to Malas?"} << QStringList();
        // The edits go to Ilshenar first, yet the questions follow facet order. So No answers
        // Trammel/Felucca and Yes answers Ilshenar, which leaves only map2.mul changed.
        QTest::newRow("Felucca and Ilshenar, no and yes")
            << QList<Edit>{{1, 0}, {0, 0}} << QList<int>{Messages::No, Messages::Yes}
            << QStringList{"Save changes to Trammel/Felucca?", "Save changes to Ilshenar?"}
            << QStringList{"map2.mul"};
        QTest::newRow("Tokuno Islands, yes")
            << QList<Edit>{{3, 0}} << QList<int>{Messages::Yes}
            << QStringList{"Save changes to Tokuno Islands?"} << QStringList{"map4.mul"};
    }

    void closeQuestions()
    {
        QFETCH(QList<Edit>, edits);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, questions);
        QFETCH(QStringList, changedFiles);

        const auto before = snapshot(m_world->folder());
        MessageRecorder messages;
        for (int answer : answers)
            messages.queueAnswer(answer);
        QList<int> cursorsWhileSaving;
        {
            MainWindow window;
            QVERIFY(MainWindowWorld::show(window));
            for (const Edit &edit : edits)
                QVERIFY(place(window, edit));
            for (int i = 0; i < 4; ++i) {
                // Connected after the edits and before close, so each entry records the cursor at
                // the moment a facet starts writing its map. One WaitCursor per changed file means
                // declined facets never start a save.
                connect(window.facet(i), &Facet::startMap, this, [&cursorsWhileSaving] {
                    const QCursor *cursor = QApplication::overrideCursor();
                    cursorsWhileSaving.append(cursor ? int(cursor->shape()) : -1);
                });
            }
            QVERIFY(window.close());
            // The wait cursor is removed once saving ends.
            QVERIFY(!QApplication::overrideCursor());
        }
        QStringList asked;
        for (const Messages::Request &request : messages.messages()) {
            QCOMPARE(request.kind, Messages::Question);
            QCOMPARE(request.title, QStringLiteral("Edits made"));
            QCOMPARE(request.buttons, Messages::Yes | Messages::No);
            asked.append(request.text);
        }
        QCOMPARE(asked, questions);
        QCOMPARE(cursorsWhileSaving, QList<int>(changedFiles.size(), int(Qt::WaitCursor)));

        const auto after = snapshot(m_world->folder());
        QStringList changed;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            // Only files whose names begin with "map" are counted. QHash order is unspecified, but
            // each expected list holds at most one name, so the comparison does not depend on that
            // order.
            if (before.value(it.key()) != it.value() && it.key().startsWith(QStringLiteral("map")))
                changed.append(it.key());
        }
        QCOMPARE(changed, changedFiles);
    }

    // Window index 3 shows Malas, facet 2. The single question comes from the edit, and answering
    // No leaves every file unchanged while the positions are still stored.
    void openWindowsAreNotAskedOnTheirOwn()
    {
        const auto before = snapshot(m_world->folder());
        MessageRecorder messages;
        messages.queueAnswer(Messages::No);
        {
            MainWindow window;
            QVERIFY(MainWindowWorld::show(window));
            window.openScroll(3);
            QVERIFY(window.window(3)->goTo(100, 200));
            QVERIFY(place(window, {2, 0}));
            QVERIFY(window.close());
        }
        QCOMPARE(messages.messages().size(), 1);
        QCOMPARE(messages.messages().at(0).title, QStringLiteral("Edits made"));
        QCOMPARE(messages.messages().at(0).text, QStringLiteral("Save changes to Malas?"));
        QCOMPARE(snapshot(m_world->folder()), before);
        QCOMPARE(QSettings().value(QStringLiteral("StartPositions")).toString(), QStringLiteral(";;;1,100,200;;"));
    }

    void failedSaveKeepsEditsAndStaysOpen()
    {
        const auto before = snapshot(m_world->folder());
        MessageRecorder messages;
        messages.queueAnswer(Messages::Yes);
        MainWindow window;
        QVERIFY(MainWindowWorld::show(window));
        QVERIFY(place(window, {2, 0}));
        bool closed = true;
        {
            const QFile::Permissions permissions = QFileInfo(m_world->folder()).permissions();
            PermissionsEnforced enforced;
            // With the owner left only read and execute rights on the folder, writing the map
            // fails during close.
            QVERIFY(QFile::setPermissions(m_world->folder(), QFile::ReadOwner | QFile::ExeOwner));
            closed = window.close();
            // Permissions are restored inside the scope so that the later snapshots and the second
            // close can read and write the folder.
            QFile::setPermissions(m_world->folder(), permissions);
        }
        QVERIFY(!closed);
        QVERIFY(window.isVisible());
        QVERIFY(window.facet(2)->isModified(0));
        QCOMPARE(snapshot(m_world->folder()), before);
        // The question comes first, then a Critical message for the failed save.
        QCOMPARE(messages.messages().size(), 2);
        QCOMPARE(messages.messages().at(0).text, QStringLiteral("Save changes to Malas?"));
        QCOMPARE(messages.messages().at(1).kind, Messages::Critical);
        QVERIFY(!QApplication::overrideCursor());

        // Once the folder takes files again, the kept edits are saved.
        messages.queueAnswer(Messages::Yes);
        // The second close asks again. Answered Yes, it saves facet 2's kept edit to map3.mul and
        // then closes.
        QVERIFY(window.close());
        QVERIFY(!window.facet(2)->isModified(0));
        QVERIFY(snapshot(m_world->folder()).value(QStringLiteral("map3.mul")) != before.value(QStringLiteral("map3.mul")));
    }
};

QTEST_MAIN(TestMainWindowClose)
#include "tst_mainwindowclose.moc"
