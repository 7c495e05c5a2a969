/*
 * Tests how game data files are found and loaded at start and through the locations dialog. Each
 * test writes a set of files with GameDataFiles into a temporary folder, usually stores their
 * paths as settings, breaks some of them, then builds a MainWindow and checks which loaders
 * succeeded, which error text was recorded and how often the dialog named "MulDialog" was
 * answered. DialogAnswerer accepts or rejects that dialog according to its flag and can first run
 * a callback that fills the dialog in. Settings are cleared before every test so stored locations
 * never carry over.
 */
#include "app/glformat.h"
#include "app/mainwindow.h"
#include "data/art.h"
#include "data/hues.h"
#include "data/messages.h"
#include "app/mulsettings.h"
#include "data/radarcol.h"
#include "data/tiledata.h"
#include "dialoganswerer.h"
#include "gamedatafiles.h"
#include "messagerecorder.h"
#include "testenvironment.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestGameDataLoad : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
        // The widget file dialog, so a test can answer it.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }

private:
    // Width and height are filled by readStatic and unused; only a non-null result counts.
    static bool staticLoaded(MainWindow &window)
    {
        int w = 0, h = 0;
        return window.art()->readStatic(GameDataFiles::StaticId, w, h) != nullptr;
    }

    static bool othersLoaded(MainWindow &window)
    {
        // Besides the loaded flags, the item name and the radar colour of the test static must
        // match what GameDataFiles wrote, so the right files were read and not just opened.
        return window.tileData()->isLoaded()
               && window.tileData()->item(GameDataFiles::StaticId).name == GameDataFiles::itemName()
               && window.hues()->isLoaded() && window.radarColors()->isLoaded()
               && window.radarColors()->color(0x4000 + GameDataFiles::StaticId)
                      == (GameDataFiles::RadarColor | 0x8000);
    }

private slots:
    // Each test starts with no stored locations and stores its own.
    void init() { TestEnvironment::clearSettings(); }

    void allFilesLoadWithoutDialog()
    {
        QTemporaryDir dir;
        GameDataFiles files(dir.path());
        QVERIFY(files.write());
        files.store();
        MessageRecorder messages;
        // Would reject if shown; answered() of 0 proves the dialog never opened.
        DialogAnswerer answerer(QStringLiteral("MulDialog"), false);
        MainWindow window;
        QVERIFY(messages.messages().isEmpty());
        QCOMPARE(answerer.answered(), 0);
        QVERIFY(window.art()->isLoaded());
        QVERIFY(staticLoaded(window));
        QVERIFY(othersLoaded(window));
    }

    // --data: the files of another folder for one run, the stored locations
    // untouched even though they are broken.
    void dataFolderForOneRun()
    {
        QTemporaryDir stored;
        GameDataFiles storedFiles(stored.path());
        QVERIFY(storedFiles.write());
        storedFiles.store();
        // A path under a folder that does not exist, stored as the art location so the stored set
        // is broken.
        const QString missing = storedFiles.path(QStringLiteral("missing/art.mul"));
        QSettings(QStringLiteral("Tessarin"), QStringLiteral("Map Editor"))
            .setValue(QStringLiteral("ArtMul"), missing);
        QTemporaryDir dir;
        GameDataFiles files(dir.path());
        QVERIFY(files.write());

        MessageRecorder messages;
        DialogAnswerer answerer(QStringLiteral("MulDialog"), false);
        {
            // The second argument names a data folder for this run only.
            MainWindow window(nullptr, dir.path());
            QVERIFY(messages.messages().isEmpty());
            QCOMPARE(answerer.answered(), 0);
            QVERIFY(staticLoaded(window));
            QVERIFY(othersLoaded(window));
            QCOMPARE(QFileInfo(window.locations()->artMul()).dir(), QDir(dir.path()));
        }
        // After the window is gone the stored art path is still the broken one and hues still
        // point at the stored folder, so the one-run folder was never written back.
        const QSettings settings(QStringLiteral("Tessarin"), QStringLiteral("Map Editor"));
        QCOMPARE(settings.value(QStringLiteral("ArtMul")).toString(), missing);
        QCOMPARE(settings.value(QStringLiteral("HuesMul")).toString(), storedFiles.path(QStringLiteral("hues.mul")));
    }

    void missingArtAtStart()
    {
        QTemporaryDir dir;
        GameDataFiles files(dir.path());
        QVERIFY(files.write());
        files.store();
        const QString missing = files.path(QStringLiteral("missing/art.mul"));
        QSettings(QStringLiteral("Tessarin"), QStringLiteral("Map Editor"))
            .setValue(QStringLiteral("ArtMul"), missing);

        MessageRecorder messages;
        DialogAnswerer answerer(QStringLiteral("MulDialog"), false);
        MainWindow window;
        // One Error message naming the missing path, the dialog shown once and rejected; art stays
        // unloaded while the other files still load.
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Unable to open ") + missing});
        QCOMPARE(messages.messages().first().title, QStringLiteral("Error"));
        QCOMPARE(answerer.answered(), 1);
        QVERIFY(!window.art()->isLoaded());
        QVERIFY(!staticLoaded(window));
        QVERIFY(othersLoaded(window));
    }

    // Everything missing at the first start is named in one message, and the
    // locations dialog opens once.
    void oneMessageAndOneDialogForEverythingMissing()
    {
        QTemporaryDir dir; // empty: nothing loads
        GameDataFiles files(dir.path());
        files.store();
        MessageRecorder messages;
        DialogAnswerer answerer(QStringLiteral("MulDialog"), false);
        MainWindow window;
        QCOMPARE(answerer.answered(), 1);
        QStringList lines;
        // The message lists the files in this order, one line each, joined by newlines into a
        // single Critical message.
        for (const char *name : {"art.mul", "texmaps.mul", "artidx.mul", "texidx.mul", "tiledata.mul", "hues.mul",
                                 "radarcol.mul"})
            lines << QStringLiteral("Unable to open ") + files.path(QLatin1String(name));
        QCOMPARE(messages.texts(), QStringList{lines.join(u'\n')});
        QCOMPARE(messages.messages().first().title, QStringLiteral("Error"));
        QCOMPARE(messages.messages().first().kind, Messages::Critical);
        QVERIFY(!window.art()->isLoaded());
        QVERIFY(!window.tileData()->isLoaded());
        QVERIFY(!window.hues()->isLoaded());
        QVERIFY(!window.radarColors()->isLoaded());
    }

    // A missing file and a folder where a file should be are named once each
    // in one message, although their loaders report them too.
    void missingFileAndFolderInOneMessage()
    {
        QTemporaryDir dir;
        GameDataFiles files(dir.path());
        QVERIFY(files.write());
        files.store();
        // Hues is removed and tiledata is replaced by a folder of the same name; both must appear
        // once, tiledata first.
        QVERIFY(QFile::remove(files.path(QStringLiteral("hues.mul"))));
        QVERIFY(QFile::remove(files.path(QStringLiteral("tiledata.mul"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("tiledata.mul")));

        MessageRecorder messages;
        DialogAnswerer answerer(QStringLiteral("MulDialog"), false);
        MainWindow window;
        QCOMPARE(answerer.answered(), 1);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Unable to open ") + files.path(QStringLiteral("tiledata.mul"))
                                               + QStringLiteral("\nUnable to open ")
                                               + files.path(QStringLiteral("hues.mul"))});
        QVERIFY(window.art()->isLoaded());
        QVERIFY(!window.tileData()->isLoaded());
        QVERIFY(!window.hues()->isLoaded());
        QVERIFY(window.radarColors()->isLoaded());
    }

    // At the first start nothing is where the locations point; in the dialog
    // the user picks the client folder, whose files have mixed-case names,
    // and accepts: everything loads and the locations are stored.
    void firstStartWithAClientFolderOfMixedCase()
    {
        QTemporaryDir dir;
        const QString client = dir.filePath(QStringLiteral("UO Client"));
        QVERIFY(QDir().mkpath(client));
        GameDataFiles files(client);
        QVERIFY(files.write());
        QVERIFY(files.writeEmptyMaps(1, 1));
        const QStringList renames = {QStringLiteral("art.mul"), QStringLiteral("Art.mul"),
                                     QStringLiteral("artidx.mul"), QStringLiteral("ArtIdx.MUL"),
                                     QStringLiteral("tiledata.mul"), QStringLiteral("TileData.mul"),
                                     QStringLiteral("hues.mul"), QStringLiteral("HUES.MUL"),
                                     QStringLiteral("radarcol.mul"), QStringLiteral("RadarCol.mul"),
                                     QStringLiteral("texmaps.mul"), QStringLiteral("TexMaps.mul")};
        // The list holds pairs, old name then new name, so the loop steps by two; i + 1 < size
        // keeps a trailing single name from being read past the end.
        for (qsizetype i = 0; i + 1 < renames.size(); i += 2)
            QVERIFY(QFile::rename(files.path(renames[i]), files.path(renames[i + 1])));

        MessageRecorder messages;
        DialogAnswerer answerer(QStringLiteral("MulDialog"), true);
        // Clicking the client-folder button opens a modal file dialog that blocks the click, so a
        // timer started first polls every 10 ms for the visible picker, types the client path,
        // accepts it and stops; parenting the timer to the dialog deletes it with the dialog.
        answerer.setBeforeAnswer([&client](QDialog *dialog) {
            auto *timer = new QTimer(dialog);
            QObject::connect(timer, &QTimer::timeout, timer, [timer, &client] {
                auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!picker || !picker->isVisible())
                    return;
                timer->stop();
                picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(client);
                static_cast<QDialog *>(picker)->done(QDialog::Accepted);
            });
            timer->start(10);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushClientFolder")), Qt::LeftButton);
        });
        MainWindow window;
        QCOMPARE(answerer.answered(), 1);
        // The start-up message, then the folder's note about its missing multis.
        QCOMPARE(messages.messages().size(), 2);
        // With no stored locations the first path reported is /art.mul.
        QVERIFY(messages.texts().first().startsWith(QStringLiteral("Unable to open /art.mul\n")));
        QCOMPARE(messages.texts().last(), QStringLiteral("These game files are not in ") + client
                                              + QStringLiteral(":\nmulti.mul and multi.idx (or MultiCollection.uop)"));
        QVERIFY(window.art()->isLoaded());
        QVERIFY(staticLoaded(window));
        QVERIFY(othersLoaded(window));
        QSettings settings;
        // Stored paths keep each file's real case, texidx.mul keeps its lowercase name as it was
        // not renamed, and the map folder is the client folder itself.
        QCOMPARE(settings.value(QStringLiteral("ArtIdx")).toString(), files.path(QStringLiteral("ArtIdx.MUL")));
        QCOMPARE(settings.value(QStringLiteral("HuesMul")).toString(), files.path(QStringLiteral("HUES.MUL")));
        QCOMPARE(settings.value(QStringLiteral("TexIdx")).toString(), files.path(QStringLiteral("texidx.mul")));
        QCOMPARE(settings.value(QStringLiteral("MapDir")).toString(), client);
    }

    // Accepting the dialog after pointing it at good files reloads everything,
    // then the interrupted sequence goes on.
    void acceptedDialogReloads()
    {
        QTemporaryDir dir;
        GameDataFiles files(dir.path());
        QVERIFY(files.write());
        files.store();
        const QString good = files.path(QStringLiteral("art.mul"));
        QSettings(QStringLiteral("Tessarin"), QStringLiteral("Map Editor"))
            .setValue(QStringLiteral("ArtMul"), files.path(QStringLiteral("none.mul")));

        MessageRecorder messages;
        DialogAnswerer answerer(QStringLiteral("MulDialog"), true);
        // Fills only the art field with the good path before the answerer accepts; the other
        // stored locations were already valid.
        answerer.setBeforeAnswer([&good](QDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("lineArtMul"))->setText(good);
        });
        MainWindow window;
        QCOMPARE(answerer.answered(), 1);
        // Only the start-up error is shown; the reload after accepting adds none.
        QCOMPARE(messages.messages().size(), 1);
        QVERIFY(window.art()->isLoaded());
        QVERIFY(staticLoaded(window));
        QVERIFY(othersLoaded(window));
        QCOMPARE(QSettings().value(QStringLiteral("ArtMul")).toString(), good);
    }

    void cancelledSetMulDirReloadsNothing()
    {
        QTemporaryDir dir;
        GameDataFiles files(dir.path());
        QVERIFY(files.write());
        files.store();
        MainWindow window;
        QVERIFY(window.tileData()->isLoaded());

        // Files gone: a reload would fail and show messages.
        QVERIFY(dir.remove());
        MessageRecorder messages;
        DialogAnswerer answerer(QStringLiteral("MulDialog"), false);
        window.setMulDir();
        QCOMPARE(answerer.answered(), 1);
        QVERIFY(messages.messages().isEmpty());
        QVERIFY(window.tileData()->isLoaded());
        QVERIFY(staticLoaded(window));
    }
};

QTEST_MAIN(TestGameDataLoad)
#include "tst_gamedataload.moc"
