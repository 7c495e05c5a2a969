/*
 * Tests the MUL settings dialog: its widget names and layout, its tab order, the default file
 * paths it derives from an install folder recorded by the publisher's settings or from a chosen
 * client folder, and the rule that only OK writes the ten settings keys. Every test starts from
 * isolated, cleared settings, so any key found afterwards was written by the dialog. Modal file
 * pickers are answered by polling timers, which must be armed before the click that opens the
 * picker, because that click blocks inside the picker's event loop. getters() and kKeys share one
 * order so that stored values and shown fields can be compared index by index.
 */
#include "app/glformat.h"
#include "data/messages.h"
#include "app/mulsettings.h"
#include "messagerecorder.h"
#include "testenvironment.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Settings keys in the same order as getters(); acceptStoresAllTenKeys pairs each key with a
// getter by index, so the two lists must be reordered together.
const QStringList kKeys = {
    QStringLiteral("ArtIdx"),  QStringLiteral("ArtMul"),      QStringLiteral("MultiIdx"),
    QStringLiteral("MultiMul"), QStringLiteral("HuesMul"),    QStringLiteral("TileDataMul"),
    QStringLiteral("RadarCol"), QStringLiteral("MapDir"),     QStringLiteral("TexIdx"),
    QStringLiteral("TexMapsMul"),
};

// The ten fields as the getters report them, in the order of kKeys.
QStringList getters(const MulSettings &dialog)
{
    // Order must stay in step with kKeys and with the "expected" columns of
    // clientFolderFillsEveryLocation_data, which are also indexed this way.
    return {dialog.artIdx(),      dialog.artMul(),   dialog.multiIdx(), dialog.multiMul(), dialog.huesMul(),
            dialog.tileDataMul(), dialog.radarCol(), dialog.mapDir(),   dialog.texIdx(),   dialog.texMapsMul()};
}

// Creates or truncates a one-byte file and reports success, so a caller's QVERIFY fails at once
// instead of letting the dialog search a folder where the file is missing.
bool touch(const QString &path)
{
    QFile file(path);
    // The && short-circuits, so nothing is written when open fails; write() returns the byte
    // count, which is 1 for "x".
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Writes a value under another organisation and application in native user-scope settings, which
// is where the dialog looks for an install folder; the temporary QSettings is destroyed at the end
// of the statement, so the value is flushed before the dialog is constructed.
void writePublisher(const QString &organisation, const QString &application, const QString &key,
                    const QString &value)
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, organisation, application).setValue(key, value);
}

// Answers the next modal file dialog from inside its event loop.
void answerFileDialog(std::function<void(QFileDialog *)> answer)
{
    // Heap-allocated because the caller returns into a click that blocks in the picker's exec();
    // the timer must outlive this function and fire inside that nested event loop.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        // Polls every 10 ms and ignores ticks until a visible QFileDialog is the active modal
        // widget, so a timer armed early waits for the picker to appear.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped and deleted before answering, so each armed timer answers exactly one picker;
        // deleteLater is used because the timer is still inside its own timeout signal.
        timer->stop();
        timer->deleteLater();
        answer(dialog);
    });
    timer->start(10);
}

}

// Test class for MulSettings; Qt Test calls the slots in declaration order and calls init() before
// each one.
class TestMulSettings : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain before the QApplication exists, so settings are redirected and the GL
    // defaults are set before any widget or settings object is created.
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private slots:
    // The organisation and application names make the plain QSettings() used in the tests open the
    // same store the dialog writes to.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Tessarin"));
        QCoreApplication::setApplicationName(QStringLiteral("Map Editor"));
        // The widget file dialog, so a test can answer it.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }

    // Runs before every test function, which is why several tests can assert that allKeys() is
    // empty.
    void init() { TestEnvironment::clearSettings(); }

    // Checks object names, size, label texts and grid placement; row order here is not kKeys
    // order, since art.mul is row 0 and artidx.mul is row 1.
    void formLayoutAndNames()
    {
        MulSettings dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("MulDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("MUL Settings"));
        QCOMPARE(dialog.size(), QSize(390, 373));
        QVERIFY(dialog.isModal());
        QVERIFY(!dialog.windowIcon().isNull());
        // Two placeholder children are expected at a fixed 100×30 geometry.
        for (const auto *name : {"widget", "widget1"})
            QCOMPARE(dialog.findChild<QWidget *>(QLatin1String(name))->geometry(), QRect(0, 0, 100, 30));

        const auto *grid = dialog.findChild<QGridLayout *>(QStringLiteral("gridLayout"));
        QVERIFY(grid);
        QCOMPARE(grid->spacing(), 6);
        const QStringList labels = {QStringLiteral("label"),       QStringLiteral("label_2_2_2"),
                                    QStringLiteral("label_2"),     QStringLiteral("label_2_2"),
                                    QStringLiteral("label_2_3"),   QStringLiteral("label_2_3_2"),
                                    QStringLiteral("label_2_3_3"), QStringLiteral("label_2_3_2_2"),
                                    QStringLiteral("label_3"),     QStringLiteral("label_4")};
        const QStringList texts = {QStringLiteral("Art.mul"),      QStringLiteral("Artidx.mul"),
                                   QStringLiteral("Tiledata.mul"), QStringLiteral("Hues.mul"),
                                   QStringLiteral("Multi.mul"),    QStringLiteral("Multi.idx"),
                                   QStringLiteral("Texmaps.mul"),  QStringLiteral("Texidx.mul"),
                                   QStringLiteral("Radarcol.mul"), QStringLiteral("Map Dir")};
        // Suffixes shared by each row's line edit ("line" + stem) and button ("push" + stem); they
        // differ from kKeys, for example "Tiledata" against "TileDataMul".
        const QStringList stems = {QStringLiteral("ArtMul"),   QStringLiteral("ArtIdx"),  QStringLiteral("Tiledata"),
                                   QStringLiteral("Hues"),     QStringLiteral("MultiMul"), QStringLiteral("MultiIdx"),
                                   QStringLiteral("Texmaps"),  QStringLiteral("Texidx"),  QStringLiteral("Radar"),
                                   QStringLiteral("MapDir")};
        // For every row, column 0 holds the label, column 1 the edit and column 2 a "..." button
        // that is 23 pixels wide at most and takes no focus.
        for (int row = 0; row < 10; ++row) {
            auto *label = qobject_cast<QLabel *>(grid->itemAtPosition(row, 0)->widget());
            QVERIFY(label);
            QCOMPARE(label->objectName(), labels[row]);
            QCOMPARE(label->text(), texts[row]);
            QCOMPARE(grid->itemAtPosition(row, 1)->widget()->objectName(), QStringLiteral("line") + stems[row]);
            auto *button = qobject_cast<QPushButton *>(grid->itemAtPosition(row, 2)->widget());
            QVERIFY(button);
            QCOMPARE(button->objectName(), QStringLiteral("push") + stems[row]);
            QCOMPARE(button->text(), QStringLiteral("..."));
            QCOMPARE(button->maximumWidth(), 23);
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        }

        const auto *hbox1 = dialog.findChild<QHBoxLayout *>(QStringLiteral("hboxLayout1"));
        QVERIFY(hbox1);
        QCOMPARE(hbox1->count(), 3);
        QVERIFY(hbox1->itemAt(0)->spacerItem());
        QCOMPARE(hbox1->itemAt(1)->widget()->objectName(), QStringLiteral("okButton"));
        QCOMPARE(hbox1->itemAt(2)->widget()->objectName(), QStringLiteral("cancelButton"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("okButton"))->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("cancelButton"))->text(), QStringLiteral("Cancel"));
    }

    void tabOrder()
    {
        MulSettings dialog;
        QStringList order;
        // Walks the whole focus chain once, starting and stopping at lineArtMul, and keeps only
        // widgets that accept Tab focus; this leaves out the NoFocus "..." buttons and places
        // pushClientFolder after Cancel.
        QWidget *start = dialog.findChild<QWidget *>(QStringLiteral("lineArtMul"));
        QWidget *widget = start;
        do {
            if (widget->focusPolicy() & Qt::TabFocus)
                order << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != start);
        const QStringList expected = {
            QStringLiteral("lineArtMul"),   QStringLiteral("lineArtIdx"),   QStringLiteral("lineTiledata"),
            QStringLiteral("lineHues"),     QStringLiteral("lineMultiMul"), QStringLiteral("lineMultiIdx"),
            QStringLiteral("lineTexmaps"),  QStringLiteral("lineTexidx"),   QStringLiteral("lineRadar"),
            QStringLiteral("lineMapDir"),   QStringLiteral("okButton"),     QStringLiteral("cancelButton"),
            QStringLiteral("pushClientFolder"),
        };
        QCOMPARE(order, expected);
    }

    // With no install folder found, each file default is an empty folder joined with "/" and a
    // lower-case name, e.g. "/art.mul", and mapDir is empty; building the dialog stores nothing.
    void defaultsWithoutInstallDirectory()
    {
        MulSettings dialog;
        const QStringList expected = {
            QStringLiteral("/artidx.mul"), QStringLiteral("/art.mul"),      QStringLiteral("/multi.idx"),
            QStringLiteral("/multi.mul"),  QStringLiteral("/hues.mul"),     QStringLiteral("/tiledata.mul"),
            QStringLiteral("/radarcol.mul"), QString(),                     QStringLiteral("/texidx.mul"),
            QStringLiteral("/texmaps.mul"),
        };
        QCOMPARE(getters(dialog), expected);
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("lineArtMul"))->text(), QStringLiteral("/art.mul"));
        QVERIFY(QSettings().allKeys().isEmpty());
    }

    void defaultsFromPublisher_data()
    {
        // entries is a flat list read four at a time: organisation, application, key, value.
        QTest::addColumn<QStringList>("entries"); // organisation, application, key, value, ...
        QTest::addColumn<QString>("artIdx");
        QTest::addColumn<QString>("mapDir");

        const QString ea = QStringLiteral("EA GAMES");
        const QString se = QStringLiteral("Ultima Online Samurai Empire");
        const QString aos = QStringLiteral("Ultima Online AoS");
        const QString origin = QStringLiteral("Origin Worlds Online");
        const QString td = QStringLiteral("Ultima Online Third Dawn");
        const QString uo = QStringLiteral("Ultima Online");
        const QString installDir = QStringLiteral("Install Dir");
        const QString exePath = QStringLiteral("1.0/ExePath");

        // Install Dir values are used unchanged; "C:\UO" gives artIdx "C:\UO/artidx.mul" and
        // mapDir "C:\UO".
        QTest::newRow("step 1, unchanged") << QStringList{ea, se, installDir, QStringLiteral("C:\\UO")}
                                           << QStringLiteral("C:\\UO/artidx.mul") << QStringLiteral("C:\\UO");
        QTest::newRow("step 2, unchanged") << QStringList{ea, aos, installDir, QStringLiteral("E:\\AoS\\")}
                                           << QStringLiteral("E:\\AoS\\/artidx.mul") << QStringLiteral("E:\\AoS\\");
        // ExePath values are expected with their inner backslashes turned into slashes:
        // "D:\Games\UO\" gives mapDir "D:/Games/UO\" and artIdx "D:/Games/UO\/artidx.mul".
        QTest::newRow("step 3, normalised")
            << QStringList{origin, td, exePath, QStringLiteral("D:\\Games\\UO\\")}
            << QStringLiteral("D:/Games/UO\\/artidx.mul") << QStringLiteral("D:/Games/UO\\");
        QTest::newRow("step 4, normalised")
            << QStringList{origin, uo, exePath, QStringLiteral("F:\\UO")} << QStringLiteral("F:/UO\\/artidx.mul")
            << QStringLiteral("F:/UO\\");
        // The step-3 entry is written first, yet the step-1 entry still wins, so precedence comes
        // from lookup order, not from the order in which entries were written.
        QTest::newRow("step 1 wins over step 3")
            << QStringList{origin, td, exePath, QStringLiteral("D:\\TD"), ea, se, installDir, QStringLiteral("C:\\SE")}
            << QStringLiteral("C:\\SE/artidx.mul") << QStringLiteral("C:\\SE");
        // An empty step-1 value does not count as found, so the lookup continues and takes the
        // step-2 folder.
        QTest::newRow("empty step 1 is skipped")
            << QStringList{ea, se, installDir, QString(), ea, aos, installDir, QStringLiteral("C:\\AoS")}
            << QStringLiteral("C:\\AoS/artidx.mul") << QStringLiteral("C:\\AoS");
    }

    void defaultsFromPublisher()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, artIdx);
        QFETCH(QString, mapDir);
        // The i + 3 bound stops before a trailing group of fewer than four entries.
        for (qsizetype i = 0; i + 3 < entries.size(); i += 4)
            writePublisher(entries[i], entries[i + 1], entries[i + 2], entries[i + 3]);

        MulSettings dialog;
        QCOMPARE(dialog.artIdx(), artIdx);
        QCOMPARE(dialog.mapDir(), mapDir);
        // texMapsMul confirms that the other fields are built on the same folder as mapDir.
        QCOMPARE(dialog.texMapsMul(), mapDir + QStringLiteral("/texmaps.mul"));
    }

    // A stored empty ArtIdx falls back to the install-folder default; non-empty stored values are
    // returned verbatim, so even a relative path with a backslash is left as it is.
    void storedValuesAndStoredEmptyString()
    {
        writePublisher(QStringLiteral("EA GAMES"), QStringLiteral("Ultima Online AoS"), QStringLiteral("Install Dir"),
                       QStringLiteral("C:\\UO"));
        {
            QSettings settings;
            settings.setValue(QStringLiteral("ArtIdx"), QString());
            settings.setValue(QStringLiteral("ArtMul"), QStringLiteral("/data/art.mul"));
            settings.setValue(QStringLiteral("MapDir"), QStringLiteral("relative\\maps"));
        }
        MulSettings dialog;
        QCOMPARE(dialog.artIdx(), QStringLiteral("C:\\UO/artidx.mul"));
        QCOMPARE(dialog.artMul(), QStringLiteral("/data/art.mul"));
        QCOMPARE(dialog.mapDir(), QStringLiteral("relative\\maps"));
        QCOMPARE(dialog.huesMul(), QStringLiteral("C:\\UO/hues.mul"));
    }

    // After Cancel the getter still returns the typed text, so the getters reflect the edits
    // rather than the stored settings, and nothing is written.
    void cancelKeepsEditsWithoutStoring()
    {
        MulSettings dialog;
        dialog.show();
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("lineHues"));
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("/elsewhere/hues.mul"));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.huesMul(), QStringLiteral("/elsewhere/hues.mul"));
        QVERIFY(QSettings().allKeys().isEmpty());
    }

    // OK writes all ten keys, including the cleared radar field, and no others; the stored list
    // must equal the getters.
    void acceptStoresAllTenKeys()
    {
        MulSettings dialog;
        dialog.show();
        dialog.findChild<QLineEdit *>(QStringLiteral("lineMapDir"))->setText(QStringLiteral("/maps"));
        dialog.findChild<QLineEdit *>(QStringLiteral("lineRadar"))->setText(QString());
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        QSettings settings;
        QStringList stored;
        for (const QString &key : kKeys) {
            QVERIFY2(settings.contains(key), qPrintable(key));
            stored << settings.value(key).toString();
        }
        QCOMPARE(stored, getters(dialog));
        QCOMPARE(settings.value(QStringLiteral("MapDir")).toString(), QStringLiteral("/maps"));
        QCOMPARE(settings.value(QStringLiteral("ArtIdx")).toString(), QStringLiteral("/artidx.mul"));
        QCOMPARE(settings.allKeys().size(), kKeys.size());

        // Stored values win over defaults next time; the empty one falls back again.
        MulSettings next;
        QCOMPARE(next.mapDir(), QStringLiteral("/maps"));
        // The empty stored RadarCol falls back to the default on the next construction, as with an
        // unset key.
        QCOMPARE(next.radarCol(), QStringLiteral("/radarcol.mul"));
    }

    // Defaults come from the install folder whatever the case of its file
    // names, and from its packages where it has them.
    void defaultsFromAnInstallFolderOfMixedCase()
    {
        // The folder holds no artidx file, radarcol file or map file; the expectations below show
        // how each gap is filled.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char *name : {"ArtLegacyMUL.uop", "TileData.mul", "HUES.MUL", "Multi.idx", "multi.MUL"})
            QVERIFY(touch(dir.filePath(QLatin1String(name))));
        writePublisher(QStringLiteral("EA GAMES"), QStringLiteral("Ultima Online AoS"), QStringLiteral("Install Dir"),
                       dir.path());
        QSettings().setValue(QStringLiteral("HuesMul"), QStringLiteral("/stored/hues.mul"));

        MulSettings dialog;
        // Names are matched regardless of case, and the legacy .uop art package stands in for
        // art.mul, which leaves artIdx empty.
        QCOMPARE(dialog.artMul(), dir.filePath(QStringLiteral("ArtLegacyMUL.uop")));
        QCOMPARE(dialog.artIdx(), QString());
        QCOMPARE(dialog.tileDataMul(), dir.filePath(QStringLiteral("TileData.mul")));
        // A stored value wins over a matching file in the install folder.
        QCOMPARE(dialog.huesMul(), QStringLiteral("/stored/hues.mul"));
        QCOMPARE(dialog.multiIdx(), dir.filePath(QStringLiteral("Multi.idx")));
        QCOMPARE(dialog.multiMul(), dir.filePath(QStringLiteral("multi.MUL")));
        // radarcol.mul is not in the folder, so the default is the folder joined with the
        // lower-case name.
        QCOMPARE(dialog.radarCol(), dir.path() + QStringLiteral("/radarcol.mul"));
        QCOMPARE(dialog.mapDir(), dir.path());
    }

    void clientFolderFillsEveryLocation_data()
    {
        QTest::addColumn<QStringList>("files");
        // Names in the folder, in the order of kKeys; "." is the folder, "-"
        // a field left as it was.
        QTest::addColumn<QStringList>("expected");
        // The message keeps %1 for the folder, which the test fills in once the temporary path is
        // known.
        QTest::addColumn<QString>("message");      // the one warning, empty for none

        QTest::newRow("classic, mixed case")
            << QStringList{QStringLiteral("ArtIdx.mul"),  QStringLiteral("ART.MUL"),      QStringLiteral("Multi.idx"),
                           QStringLiteral("multi.MUL"),   QStringLiteral("Hues.mul"),     QStringLiteral("TileData.mul"),
                           QStringLiteral("RadarCol.mul"), QStringLiteral("Map0.mul"),    QStringLiteral("TexIdx.mul"),
                           QStringLiteral("TexMaps.mul")}
            << QStringList{QStringLiteral("ArtIdx.mul"),  QStringLiteral("ART.MUL"),      QStringLiteral("Multi.idx"),
                           QStringLiteral("multi.MUL"),   QStringLiteral("Hues.mul"),     QStringLiteral("TileData.mul"),
                           QStringLiteral("RadarCol.mul"), QStringLiteral("."),           QStringLiteral("TexIdx.mul"),
                           QStringLiteral("TexMaps.mul")}
            << QString();
        // The art and multi packages replace both mul and idx, so both idx fields become empty;
        // hues and radarcol are missing and keep their earlier values; a Map0LegacyMUL.uop file
        // makes the folder the map folder.
        QTest::newRow("newer layout, two files missing")
            << QStringList{QStringLiteral("artLegacyMUL.UOP"), QStringLiteral("MultiCollection.uop"),
                           QStringLiteral("TILEDATA.MUL"), QStringLiteral("Map0LegacyMUL.uop"),
                           QStringLiteral("texidx.mul"), QStringLiteral("Texmaps.mul")}
            << QStringList{QString(),                 QStringLiteral("artLegacyMUL.UOP"),
                           QString(),                 QStringLiteral("MultiCollection.uop"),
                           QStringLiteral("-"),       QStringLiteral("TILEDATA.MUL"),
                           QStringLiteral("-"),       QStringLiteral("."),
                           QStringLiteral("texidx.mul"), QStringLiteral("Texmaps.mul")}
            << QStringLiteral("These game files are not in %1:\nhues.mul\nradarcol.mul");
        // Without any map0 file the map folder keeps its earlier value, and the warning names both
        // accepted map file names.
        QTest::newRow("no maps, map folder kept")
            << QStringList{QStringLiteral("artLegacyMUL.uop"), QStringLiteral("multi.mul"), QStringLiteral("multi.idx"),
                           QStringLiteral("hues.mul"), QStringLiteral("tiledata.mul"), QStringLiteral("radarcol.mul"),
                           QStringLiteral("texidx.mul"), QStringLiteral("texmaps.mul")}
            << QStringList{QString(),                   QStringLiteral("artLegacyMUL.uop"),
                           QStringLiteral("multi.idx"), QStringLiteral("multi.mul"),
                           QStringLiteral("hues.mul"),  QStringLiteral("tiledata.mul"),
                           QStringLiteral("radarcol.mul"), QStringLiteral("-"),
                           QStringLiteral("texidx.mul"), QStringLiteral("texmaps.mul")}
            << QStringLiteral("These game files are not in %1:\nmap0.mul (or map0LegacyMUL.uop)");
    }

    // Choosing the client folder once (the button pressed from the keyboard)
    // fills in all ten fields and names what is missing in one
    // message; only OK stores them.
    void clientFolderFillsEveryLocation()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A "Client" subfolder, so the chosen path differs from the temporary root.
        const QString folder = dir.filePath(QStringLiteral("Client"));
        QVERIFY(QDir().mkpath(folder));
        for (const QString &name : files)
            QVERIFY(touch(folder + u'/' + name));

        // The recorder is created before the dialog so that it captures any warning the dialog
        // raises.
        MessageRecorder messages;
        MulSettings dialog;
        dialog.show();
        auto *button = dialog.findChild<QPushButton *>(QStringLiteral("pushClientFolder"));
        QVERIFY(button);

        // Set before the snapshot so that "-" rows check that a real value is kept, not an empty
        // default.
        dialog.findChild<QLineEdit *>(QStringLiteral("lineMapDir"))->setText(QStringLiteral("/old/maps"));
        // A cancelled picker changes nothing.
        const QStringList before = getters(dialog);
        // mouseClick returns only after the picker closes, so the comparison on the next line sees
        // the final state.
        answerFileDialog([](QFileDialog *picker) { picker->reject(); });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(getters(dialog), before);

        QString seenTitle;
        QFileDialog::FileMode seenMode = QFileDialog::AnyFile;
        // Capturing by reference is sound because the answer runs during the keyClick below, while
        // these locals still exist.
        answerFileDialog([&](QFileDialog *picker) {
            seenTitle = picker->windowTitle();
            seenMode = picker->fileMode();
            // Set, not typed: the picker's completer rewrites typed paths.
            picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(folder);
            static_cast<QDialog *>(picker)->done(QDialog::Accepted);
        });
        // Space on the focused-capable button opens the picker from the keyboard, as the test's
        // comment requires.
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(seenTitle, QStringLiteral("Select the game client's folder"));
        QCOMPARE(seenMode, QFileDialog::Directory);

        QStringList paths;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QString &name = expected[i];
            // Maps the markers to expected paths: "-" keeps the earlier value, empty stays empty,
            // "." is the folder, and any other name is joined to the folder.
            paths << (name == QStringLiteral("-")   ? before[i]
                      : name.isEmpty()              ? QString()
                      : name == QStringLiteral(".") ? folder
                                                    : folder + u'/' + name);
        }
        QStringList shown = getters(dialog);
        // Non-empty paths are made absolute before comparing, so a difference in path form does
        // not fail the test; empty values are left empty.
        for (QString &path : shown)
            path = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
        QCOMPARE(shown, paths);
        if (message.isEmpty()) {
            QVERIFY(messages.messages().isEmpty());
        } else {
            // Exactly one message is expected, a warning whose parent is the dialog.
            QCOMPARE(messages.texts(), QStringList{message.arg(folder)});
            QCOMPARE(messages.messages().first().kind, Messages::Warning);
            QCOMPARE(messages.messages().first().parent, &dialog);
        }
        // Choosing a folder only fills the fields; nothing is stored until OK.
        QVERIFY(QSettings().allKeys().isEmpty());

        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        QSettings settings;
        // After OK all ten keys exist, and the stored values match the filled-in fields.
        QCOMPARE(settings.allKeys().size(), kKeys.size());
        QCOMPARE(settings.value(QStringLiteral("ArtMul")).toString(), dialog.artMul());
        QCOMPARE(settings.value(QStringLiteral("MapDir")).toString(), dialog.mapDir());
    }

    void pickers_data()
    {
        // The stem selects both the edit ("line" + stem) and its button ("push" + stem).
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("directory");
        const auto row = [](const char *stem, const char *title, bool directory) {
            QTest::newRow(stem) << QString::fromLatin1(stem) << QString::fromLatin1(title) << directory;
        };
        row("ArtIdx", "Select artidx.mul file", false);
        row("ArtMul", "Select art.mul file", false);
        row("MultiIdx", "Select multi.idx file", false);
        row("MultiMul", "Select multi.mul file", false);
        row("Hues", "Select hues.mul file", false);
        row("Tiledata", "Select tiledata.mul file", false);
        row("Radar", "Select radarcol.mul file", false);
        row("MapDir", "Select map directory", true);
        row("Texmaps", "Select texmaps.mul file", false);
        row("Texidx", "Select texidx.mul file", false);
    }

    void pickers()
    {
        QFETCH(QString, stem);
        QFETCH(QString, title);
        QFETCH(bool, directory);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The chosen target must exist, because the picker is expected to open in Directory or
        // ExistingFile mode.
        const QString chosen = directory ? dir.filePath(QStringLiteral("maps")) : dir.filePath(QStringLiteral("x.mul"));
        if (directory) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("maps")));
        } else {
            QFile file(chosen);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // start.mul is never created; the picker is still expected to open in its parent folder.
        const QString start = dir.filePath(QStringLiteral("start.mul"));

        MulSettings dialog;
        dialog.show();
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("line") + stem);
        auto *button = dialog.findChild<QPushButton *>(QStringLiteral("push") + stem);
        edit->setText(start);

        // Counts the pickers opened, to prove each click opens exactly one.
        int opened = 0;
        QString seenTitle;
        QString seenDir;
        QFileDialog::FileMode seenMode = QFileDialog::AnyFile;
        answerFileDialog([&](QFileDialog *picker) {
            ++opened;
            seenTitle = picker->windowTitle();
            seenDir = picker->directory().absolutePath();
            seenMode = picker->fileMode();
            picker->reject();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(opened, 1);
        QCOMPARE(seenTitle, title);
        QCOMPARE(seenDir, QDir(dir.path()).absolutePath());
        QCOMPARE(seenMode, directory ? QFileDialog::Directory : QFileDialog::ExistingFile);
        // A rejected picker leaves the edit's text unchanged.
        QCOMPARE(edit->text(), start);

        answerFileDialog([&](QFileDialog *picker) {
            ++opened;
            // Typed into the name field: selectFile() depends on the
            // dialog's asynchronous directory model.
            picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(chosen);
            static_cast<QDialog *>(picker)->done(QDialog::Accepted);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(opened, 2);
        // Canonical paths are compared because the dialog and the test may spell the same
        // temporary path differently, for example through a symlink.
        QCOMPARE(QFileInfo(edit->text()).canonicalFilePath(), QFileInfo(chosen).canonicalFilePath());
        QVERIFY(QSettings().allKeys().isEmpty());
    }
};

// Creates the application, calls initMain before it, and runs the slots of TestMulSettings.
QTEST_MAIN(TestMulSettings)
#include "tst_mulsettings.moc"
