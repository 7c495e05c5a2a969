/*
 * Checks that edits an editor left unsaved when it ended are offered and recovered at the next
 * start. A journal is either forged with RecoveryJournal and copied into the recovery folder, then
 * met by an in-process MainWindow, or left by a real editor run as a child process, driven line by
 * line through Editor and killed without warning. Each case checks the questions asked, which
 * journal, lock and spill files remain, the facet's history and tiles, and at the end the bytes of
 * the saved map files.
 */
#include "app/glformat.h"
#include "app/mainwindow.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "facet/recoveryjournal.h"
#include "mainwindowworld.h"
#include "mapfilewriter.h"
#include "messagerecorder.h"
#include "savedstatics.h"
#include "testenvironment.h"
#include "view/glscroll.h"
#include "view/glwidget.h"
#include "view/undomgr.h"

#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <tuple>

namespace {
// A small world, 2 x 512 blocks, built by MainWindowWorld and read back with the same height by
// SavedStatics and MapFileWriter.
constexpr int BlocksWide = 2;
constexpr int BlocksHigh = 512;
// Milliseconds, used for every wait on a child editor and for each waitFor call as a whole.
constexpr int Timeout = 60000;

using Static = std::tuple<int, int, int, int>; // x, y, z, id

// One step of two inserted statics, entries as UndoMgr records them; recoveredEditsAreUndoable
// expects them at cells (3, 3) and (4, 3) of Malas.
const QStringList malasStep = {QStringLiteral("I:3:3:3:1:0:1:1"), QStringLiteral("I:3:4:3:2:0:1:1")};

// Leaves in folder the journal of an editor that ended without saving: one
// step on Malas, made with the map files of mapDir. damaged cuts it inside
// its first record.
bool writeEndedJournal(const QString &folder, const QString &mapDir, bool damaged)
{
    // The journal is written in a scratch folder and only its bytes are copied, so the file in
    // folder belongs to no live RecoveryJournal; scratch is removed when this function returns.
    QTemporaryDir scratch;
    RecoveryJournal journal(scratch.path(), mapDir, 3, 0);
    if (!journal.appendStep(malasStep) || !QDir().mkpath(folder))
        return false;
    QFile source(journal.fileName());
    QFile target(folder + QStringLiteral("/ended.journal"));
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes = source.readAll();
    if (damaged)
        bytes.truncate(bytes.indexOf('\n') + 12);
    return target.write(bytes) == bytes.size();
}

// Every static the files of map n hold, in a fixed order.
QList<Static> storedStatics(const QString &folder, int n)
{
    const SavedStatics saved(folder, n, BlocksHigh);
    // One impossible static in place of the list, so an unreadable file fails a comparison visibly
    // instead of matching an expected empty list.
    if (!saved.isReadable())
        return {{-1, -1, -1, -1}};
    QList<Static> found;
    for (const SavedStatics::Static &s : saved.all())
        found.append({s.x, s.y, s.z, s.id});
    // Tuples order by x, then y, z and id, so the result does not depend on file order: {5, 100,
    // 2, 3} comes before {10, 20, 7, 3}.
    std::sort(found.begin(), found.end());
    return found;
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

QStringList entriesIn(const QString &folder, const QString &pattern)
{
    // Hidden entries count too, so dot files such as lock files show up; a folder that does not
    // exist gives an empty list.
    return QDir(folder).entryList({pattern}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// One run of the editor, driven through its standard input.
class Editor
{
public:
    Editor(const QProcessEnvironment &environment, bool answerYes)
    {
        QProcessEnvironment env = environment;
        env.insert(QStringLiteral("TESSARON_DRIVER_ANSWER"), answerYes ? QStringLiteral("yes") : QStringLiteral("no"));
        m_process.setProcessEnvironment(env);
        // Only standard output is read, line by line; the child's error output goes straight to
        // this process's.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TESSARON_EDITOR_DRIVER), {});
    }

    // Kills a still-running editor when a check returns early, so no child outlives its case.
    ~Editor()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(Timeout);
        }
    }

    bool waitReady() { return waitFor(QStringLiteral("ready")); }

    // Sends a command and waits for its answer; true when it succeeded.
    bool command(const QString &line)
    {
        // The driver trims the line before echoing it after "ok " or "failed ", so a line with
        // outer spaces would never match.
        m_process.write((line + u'\n').toUtf8());
        if (!waitFor(QStringLiteral("ok ") + line, QStringLiteral("failed ") + line))
            return false;
        // waitFor returns right after appending the matching line, so the last line is the answer.
        return m_lines.constLast().startsWith(QStringLiteral("ok "));
    }

    void killHard()
    {
        // The editor gets no chance to save, remove its journal or delete its spill folders, as in
        // a crash.
        m_process.kill();
        m_process.waitForFinished(Timeout);
    }

    bool endedNormally() { return m_process.waitForFinished(Timeout) && m_process.exitCode() == 0; }

    // Only lines some wait has already read count; output after the last matching line stays
    // unread until the next wait.
    QStringList lines(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : m_lines) {
            if (line.startsWith(prefix))
                found.append(line.mid(prefix.size()));
        }
        return found;
    }

private:
    // Records every line read, matching or not, for lines(); returns false when the editor has
    // ended with nothing left to read or Timeout has passed.
    bool waitFor(const QString &line, const QString &other = QString())
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < Timeout) {
            while (m_process.canReadLine()) {
                const QString got = QString::fromUtf8(m_process.readLine()).trimmed();
                m_lines.append(got);
                if (got == line || (!other.isEmpty() && got == other))
                    return true;
            }
            if (m_process.state() == QProcess::NotRunning)
                return false;
            // At most one second per round, so the state and the timeout are checked again even
            // while the editor stays silent.
            m_process.waitForReadyRead(1000);
        }
        return false;
    }

    QProcess m_process;
    QStringList m_lines;
};
}

// The editor is killed with unsaved edits in two facets while another editor
// runs beside it; the next start offers both facets' edits, recovers them,
// and saves files that hold exactly those edits.
class TestCrashRecovery : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before it creates the application, so HOME and the isolated settings
    // are in place before anything reads them.
    static void initMain()
    {
        // A private home keeps the journals of the in-process editors (in the
        // test-mode data location) away from every other test.
        static QTemporaryDir home;
        qputenv("HOME", QFile::encodeName(home.path()));
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private slots:
    void init()
    {
        TestEnvironment::clearSettings();
        // The organisation and application names decide RecoveryJournal::defaultFolder, so they
        // are set before it is removed.
        QCoreApplication::setOrganizationName(QStringLiteral("Tessarin"));
        QCoreApplication::setApplicationName(QStringLiteral("Map Editor"));
        QDir(RecoveryJournal::defaultFolder()).removeRecursively();
    }

    void endedJournalsAtStart_data()
    {
        QTest::addColumn<bool>("sameFolder");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("kept");
        // Declined journals of these files are removed; those of other map files stay unasked; a
        // journal cut before its first record goes without a question.
        QTest::newRow("edits of these files, declined") << true << false << true << false;
        QTest::newRow("edits of another map folder") << false << false << false << true;
        QTest::newRow("cut before its first record") << true << true << false << false;
    }

    // A journal of these map files is offered and, declined, removed with
    // the edits left out; one of other files waits for an editor of those;
    // one that holds no edits goes without a word.
    void endedJournalsAtStart()
    {
        QFETCH(bool, sameFolder);
        QFETCH(bool, damaged);
        QFETCH(bool, asked);
        QFETCH(bool, kept);
        MainWindowWorld game({.blocksWide = BlocksWide, .blocksHigh = BlocksHigh});
        QVERIFY(game.ok);
        const QString folder = RecoveryJournal::defaultFolder();
        QVERIFY(writeEndedJournal(folder, sameFolder ? game.folder() : game.path(QStringLiteral("other")), damaged));

        MessageRecorder messages;
        // Answers the one recovery question, if any, with No.
        messages.queueAnswer(Messages::No);
        {
            MainWindow window;
            window.show();
            // The offer runs once the event loop does.
            QTest::qWait(50);
            // Whatever became of the journal, no lock for it is left behind.
            QVERIFY(!QFileInfo::exists(RecoveryJournal::lockFileOf(folder + QStringLiteral("/ended.journal"))));
            QCOMPARE(messages.messages().size(), asked ? 1 : 0);
            if (asked) {
                QCOMPARE(messages.messages().at(0).kind, Messages::Question);
                QVERIFY2(messages.messages().at(0).text.startsWith(
                             QStringLiteral("Recover the unsaved edits of Malas from ")),
                         qPrintable(messages.messages().at(0).text));
            }
            QCOMPARE(QFileInfo::exists(folder + QStringLiteral("/ended.journal")), kept);
            // No edits were applied: window 3 was never opened and facet 2 is unmodified.
            QVERIFY(!window.window(3));
            QVERIFY(!window.facet(2)->isModified(0));
            window.close();
        }
        const QStringList left = kept ? QStringList{QStringLiteral("ended.journal")} : QStringList();
        // With the window gone, none of its own journal files remain; only a kept ended journal
        // does.
        QCOMPARE(QDir(folder).entryList(QDir::Files), left);
    }

    // Recovered edits are steps of the facet window's history; closing the
    // window without saving drops them and empties the new journal.
    void recoveredEditsAreUndoable()
    {
        MainWindowWorld game({.blocksWide = BlocksWide, .blocksHigh = BlocksHigh});
        QVERIFY(game.ok);
        const QString folder = RecoveryJournal::defaultFolder();
        QVERIFY(writeEndedJournal(folder, game.folder(), false));

        MessageRecorder messages;
        messages.queueAnswer(Messages::Yes);
        MainWindow window;
        window.show();
        // The window opens only through recovery, once the event loop runs.
        QTRY_VERIFY(window.window(3));
        GLScroll *malas = window.window(3);
        Facet *facet = window.facet(2);
        const auto staticsAt = [facet](int x, int y) { return facet->block(x, y, 0)->statics(x, y).size(); };
        QCOMPARE(messages.messages().size(), 1);
        // The recovered journal becomes exactly one undoable step, not two.
        QCOMPARE(malas->view()->undoManager()->undoStack(), QList<QStringList>{malasStep});
        QCOMPARE(staticsAt(3, 3), 1);
        QCOMPARE(staticsAt(4, 3), 1);
        QVERIFY(facet->isModified(0));
        const QStringList journals = QDir(folder).entryList({QStringLiteral("*.journal")}, QDir::Files);
        QCOMPARE(journals.size(), 1);
        // Recovery gives the window a journal of its own in place of the ended one.
        QVERIFY(journals.at(0) != QStringLiteral("ended.journal"));

        // Both inserts undo together, as one step.
        malas->undo();
        QCOMPARE(staticsAt(3, 3), 0);
        QCOMPARE(staticsAt(4, 3), 0);
        malas->redo();
        QCOMPARE(staticsAt(3, 3), 1);

        // No to the question on closing unsaved: the edits are dropped with the window.
        messages.queueAnswer(Messages::No);
        QVERIFY(malas->parentWidget()->close());
        QTRY_VERIFY(!window.window(3));
        QVERIFY(!facet->isModified(0));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
        window.close();
    }

    void killedEditorsEditsAreRecovered()
    {
        QTemporaryDir root;
        const QString temp = root.filePath(QStringLiteral("temp"));
        const QString data = root.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(temp) && QDir().mkpath(data));
        const MainWindowWorld world({.blocksWide = BlocksWide, .blocksHigh = BlocksHigh});
        QVERIFY(world.ok);
        const QString game = world.folder();
        // Copies of map 2's files, which no command edits, to prove below that nothing wrote them.
        const QByteArray untouchedMap = contentsOf(world.path(QStringLiteral("map2.mul")));
        const QByteArray untouchedIndex = contentsOf(world.path(QStringLiteral("staidx2.mul")));
        const QString journals = data + QStringLiteral("/Tessarin/Map Editor/recovery");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child editors read the settings this process isolated, and keep journals under data
        // and spill folders under temp.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), TestEnvironment::settingsFolder() + QStringLiteral("/user"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("TMPDIR"), temp);

        QStringList killedSpill;
        {
            Editor killed(env, false);
            QVERIFY(killed.waitReady());
            QVERIFY(killed.command(QStringLiteral("spill")));
            killedSpill = killed.lines(QStringLiteral("spill: "));
            // One facet per map: 0, 2, 3, 4 and 5 (Trammel is map 0's second set here).
            QCOMPARE(killedSpill.size(), 5);
            QVERIFY(killed.command(QStringLiteral("open 0")));
            QVERIFY(killed.command(QStringLiteral("open 3")));
            // Traced: land at (9, 9), statics at (12, 12), (10, 20) and (11, 20); the undo takes
            // back (11, 20); (12, 12) is removed; (5, 100) is placed, undone and redone. Land at
            // (9, 9) and statics at (10, 20) and (5, 100) remain.
            const QStringList felucca = {
                QStringLiteral("place 0 4:9:9:5:0:1:0"),   QStringLiteral("place 0 3:12:12:4:0:1:1"),
                QStringLiteral("place 0 3:10:20:7:0:1:1"), QStringLiteral("place 0 3:11:20:0:0:1:1"),
                QStringLiteral("undo 0"),                  QStringLiteral("remove 0 3:12:12:4:0:1:1"),
                QStringLiteral("place 0 3:5:100:2:0:1:1"), QStringLiteral("undo 0"),
                QStringLiteral("redo 0"),
            };
            for (const QString &line : felucca)
                QVERIFY2(killed.command(line), qPrintable(line));
            QVERIFY(killed.command(QStringLiteral("place 3 3:3:3:1:0:1:1")));
            QVERIFY(killed.command(QStringLiteral("place 3 4:2:2:-3:0:1:0")));
            // Two journals with windows 0 and 3 open and edited.
            QCOMPARE(entriesIn(journals, QStringLiteral("*.journal")).size(), 2);

            // A second editor started meanwhile offers nothing and leaves the
            // running editor's journals and spill folders alone; its own go
            // when it ends (its edit unsaved: it answers No).
            {
                Editor beside(env, false);
                QVERIFY(beside.waitReady());
                // A journal whose editor still runs is not offered.
                QCOMPARE(beside.lines(QStringLiteral("question: ")), QStringList());
                QVERIFY(beside.command(QStringLiteral("open 0")));
                QVERIFY(beside.command(QStringLiteral("place 0 3:13:30:0:0:1:1")));
                // The second editor's edit adds its own journal beside the two.
                QCOMPARE(entriesIn(journals, QStringLiteral("*.journal")).size(), 3);
                QVERIFY(beside.command(QStringLiteral("undo 0")));
                QVERIFY(beside.command(QStringLiteral("quit")));
                QVERIFY(beside.endedNormally());
            }
            // Its journal went with it, and the killed editor's spill folders are untouched.
            QCOMPARE(entriesIn(journals, QStringLiteral("*.journal")).size(), 2);
            for (const QString &folder : killedSpill)
                QVERIFY2(QFileInfo::exists(folder), qPrintable(folder));
            // A step undone after all this leaves the redo stack non-empty at the kill; replay
            // must not bring it back.
            QVERIFY(killed.command(QStringLiteral("place 0 3:1:1:0:0:1:1")));
            QVERIFY(killed.command(QStringLiteral("undo 0")));
            killed.killHard();
        }
        // The kill leaves both journals and all five spill folders.
        for (const QString &folder : killedSpill)
            QVERIFY(QFileInfo::exists(folder));
        QCOMPARE(entriesIn(journals, QStringLiteral("*.journal")).size(), 2);

        // Answers Yes to both recovery questions.
        Editor recovering(env, true);
        QVERIFY(recovering.waitReady());
        const QStringList questions = recovering.lines(QStringLiteral("question: "));
        QCOMPARE(questions.size(), 2);
        QVERIFY(questions.at(0).startsWith(QStringLiteral("Recover the unsaved edits of ")));
        QStringList names;
        for (const QString &question : questions)
            names.append(question.section(u' ', 5, 5));
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("Felucca"), QStringLiteral("Malas")}));
        // The killed editor's spill folders are removed at this start, and five new ones, one per
        // facet, are made in temp.
        for (const QString &folder : killedSpill)
            QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
        QCOMPARE(entriesIn(temp, QStringLiteral("tessaron-spill?-??????")).size(), 5);

        // The recovered steps are undoable steps of the new editor.
        QVERIFY(recovering.command(QStringLiteral("undo 0")));
        QVERIFY(recovering.command(QStringLiteral("redo 0")));
        QVERIFY(recovering.command(QStringLiteral("save 0")));
        QVERIFY(recovering.command(QStringLiteral("save 3")));
        // Saving both edited facets leaves no journal.
        QCOMPARE(entriesIn(journals, QStringLiteral("*.journal")), QStringList());
        QVERIFY(recovering.command(QStringLiteral("quit")));
        QVERIFY(recovering.endedNormally());
        QCOMPARE(recovering.lines(QStringLiteral("question: ")).size(), 2);
        QCOMPARE(entriesIn(temp, QStringLiteral("tessaron-spill*")), QStringList());
        // Not even hidden files remain in the journal folder after a normal end.
        QCOMPARE(entriesIn(journals, QStringLiteral("*")), QStringList());

        // Felucca's land as the traced commands leave it: only cell (9, 9) differs from a fresh
        // map, set to 4 and 5.
        MapFileWriter felucca(BlocksWide, BlocksHigh);
        felucca.setCell(9, 9, 4, 5);
        QVERIFY(contentsOf(world.path(QStringLiteral("map0.mul"))) == felucca.bytes());
        QCOMPARE(storedStatics(game, 0), (QList<Static>{{5, 100, 2, 3}, {10, 20, 7, 3}}));
        MapFileWriter malas(BlocksWide, BlocksHigh);
        // Malas's land differs only at (2, 2), set to 4 and -3 as placed.
        malas.setCell(2, 2, 4, -3);
        QVERIFY(contentsOf(world.path(QStringLiteral("map3.mul"))) == malas.bytes());
        QCOMPARE(storedStatics(game, 3), (QList<Static>{{3, 3, 1, 3}}));
        // Map 2's files stay byte for byte as the world built them.
        QVERIFY(contentsOf(world.path(QStringLiteral("map2.mul"))) == untouchedMap);
        QVERIFY(contentsOf(world.path(QStringLiteral("staidx2.mul"))) == untouchedIndex);

        // Nothing is left to offer at the next start.
        Editor next(env, true);
        QVERIFY(next.waitReady());
        // Saved edits leave nothing to offer: no questions at all.
        QCOMPARE(next.lines(QStringLiteral("question: ")), QStringList());
        QVERIFY(next.command(QStringLiteral("quit")));
        QVERIFY(next.endedNormally());
    }
};

QTEST_MAIN(TestCrashRecovery)
#include "tst_crashrecovery.moc"
