#include "app/glformat.h"
#include "app/mainwindow.h"
#include "data/art.h"
#include "data/hues.h"
#include "data/mulsettings.h"
#include "data/radarcol.h"
#include "data/tiledata.h"
#include "dialoganswerer.h"
#include "gamedatafiles.h"
#include "messagerecorder.h"
#include "testenvironment.h"

#include <QLineEdit>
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
    }

private:
    static bool staticLoaded(MainWindow &window)
    {
        int w = 0, h = 0;
        return window.art()->readStatic(GameDataFiles::StaticId, w, h) != nullptr;
    }

    static bool othersLoaded(MainWindow &window)
    {
        return window.tileData()->isLoaded()
               && window.tileData()->item(GameDataFiles::StaticId).name == GameDataFiles::itemName()
               && window.hues()->isLoaded() && window.radarColors()->isLoaded()
               && window.radarColors()->color(0x4000 + GameDataFiles::StaticId)
                      == (GameDataFiles::RadarColor | 0x8000);
    }

private slots:
    void init() { TestEnvironment::clearSettings(); }

    void allFilesLoadWithoutDialog()
    {
        QTemporaryDir dir;
        GameDataFiles files(dir.path());
        QVERIFY(files.write());
        files.store();
        MessageRecorder messages;
        DialogAnswerer answerer(QStringLiteral("MulDialog"), false);
        MainWindow window;
        QVERIFY(messages.messages().isEmpty());
        QCOMPARE(answerer.answered(), 0);
        QVERIFY(window.art()->isLoaded());
        QVERIFY(staticLoaded(window));
        QVERIFY(othersLoaded(window));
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
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Unable to open ") + missing});
        QCOMPARE(messages.messages().first().title, QStringLiteral("Error"));
        QCOMPARE(answerer.answered(), 1);
        QVERIFY(!window.art()->isLoaded());
        QVERIFY(!staticLoaded(window));
        QVERIFY(othersLoaded(window));
    }

    void dialogOncePerFailedDataSet()
    {
        QTemporaryDir dir; // empty: nothing loads
        GameDataFiles(dir.path()).store();
        MessageRecorder messages;
        DialogAnswerer answerer(QStringLiteral("MulDialog"), false);
        MainWindow window;
        QCOMPARE(answerer.answered(), 4);
        QCOMPARE(messages.messages().size(), 4);
        QVERIFY(!window.art()->isLoaded());
        QVERIFY(!window.tileData()->isLoaded());
        QVERIFY(!window.hues()->isLoaded());
        QVERIFY(!window.radarColors()->isLoaded());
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
        answerer.setBeforeAnswer([&good](QDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("lineArtMul"))->setText(good);
        });
        MainWindow window;
        QCOMPARE(answerer.answered(), 1);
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
