/*
 * Exercises the recovery journal from both ends: RecoveryJournal appends step, undo and redo
 * records to a file it creates on first use, and its static read parses such a file back into
 * Contents. AbandonedJournal::claimAll hands out journals no running editor holds, and
 * UndoMgr::replayJournal rebuilds a facet and its undo history from read records. The helpers in
 * the anonymous namespace work on raw bytes: a signature line followed by frames, each a
 * little-endian length, a little-endian CRC-32 and a payload. This lets the damage tests cut or
 * corrupt a file at a chosen place and check that reading keeps only an intact prefix of the
 * records.
 */
#include "facet/abandonedjournal.h"
#include "facet/recoveryjournal.h"
#include "facetfixture.h"
#include "messagerecorder.h"
#include "stalelock.h"
#include "view/undomgr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

namespace {
// Passed to each journal and compared after reading; the tests create nothing at this path.
const QString mapDir = QStringLiteral("/maps/of/the/world");
// The entry strings are opaque to these tests, which only check that they come back unchanged:
// stepA holds two entries, stepB one.
const QStringList stepA = {QStringLiteral("D:3:12:12:4:0:1:1"), QStringLiteral("I:3:12:13:4:0:1:1")};
const QStringList stepB = {QStringLiteral("I:4:9:9:5:0:1:0")};

// Each value is one way damagedJournals corrupts a journal made of a facet record and three action
// records; the data rows carry it as an int.
enum Mutation {
    None,
    CutInLastFrame,
    CutInLastPayload,
    DamagedLastPayload,
    DamagedLastChecksum,
    DamagedMiddleRecord,
    LengthBeyondFile,
    LengthMaximal,
    TrailingGarbage,
    CutInFacetRecord,
    DamagedSignature,
    Emptied,
    UnknownAction,
    StepWithoutEntries,
    UndoWithExtraBytes,
};

// Returns an empty array when the file cannot be opened, which the frame count check in
// damagedJournals then catches.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opened and every byte was written; Truncate drops any longer earlier
// content.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Where each record ends, walking the frames after the signature line.
QList<qsizetype> recordEnds(const QByteArray &bytes)
{
    QList<qsizetype> ends;
    // indexOf gives -1 when there is no newline, so the walk then starts at byte 0.
    qsizetype at = bytes.indexOf('\n') + 1;
    // A frame needs its 8-byte header, length then checksum; fewer bytes left end the walk. The
    // end of a frame whose length runs past the file is still listed, e.g. a header at 40
    // declaring 100 bytes in a 60-byte file lists 148.
    while (at + 8 <= bytes.size()) {
        at += 8 + qsizetype(qFromLittleEndian<quint32>(bytes.constData() + at));
        ends.append(at);
    }
    return ends;
}

// Builds a frame in the layout recordEnds walks: payload size, then zlib crc32 of the payload
// seeded with 0, both little-endian 32-bit, then the payload; a 9-byte payload gives 17 bytes.
QByteArray framed(const QByteArray &payload)
{
    QByteArray out(8, '\0');
    qToLittleEndian(quint32(payload.size()), out.data());
    qToLittleEndian(quint32(::crc32(0, reinterpret_cast<const Bytef *>(payload.constData()), uInt(payload.size()))),
                    out.data() + 4);
    return out + payload;
}

// An action byte followed by eight 0x01 bytes, a 9-byte payload, used to append records whose
// action or length is chosen by hand.
QByteArray timed(char action)
{
    return QByteArray(1, action) + QByteArray(8, '\x01');
}

// Reduces records to their actions so a whole sequence compares in one QCOMPARE.
QList<RecoveryJournal::Action> actions(const QList<RecoveryJournal::Record> &records)
{
    QList<RecoveryJournal::Action> list;
    for (const RecoveryJournal::Record &record : records)
        list.append(record.action);
    return list;
}
}

class TestRecoveryJournal : public QObject
{
    Q_OBJECT

private slots:
    void appendsReadBackInOrder()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("recovery"));
        // The window runs from a second before the first append to a second after the last, so any
        // record time taken in between passes.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        // Nothing is written yet: the file name is empty and the folder absent until the first
        // append.
        RecoveryJournal journal(folder, mapDir, 0, 1);
        QVERIFY(journal.fileName().isEmpty());
        QVERIFY(!QFileInfo::exists(folder));

        QVERIFY(journal.appendStep(stepA));
        QVERIFY(journal.appendUndo());
        QVERIFY(journal.appendRedo());
        QVERIFY(journal.appendStep(stepB));
        // The first append made the folder, a file in it with the journal suffix, and a lock file
        // beside it.
        const QString path = journal.fileName();
        QVERIFY(path.startsWith(folder + u'/'));
        QVERIFY(path.endsWith(RecoveryJournal::suffix()));
        QVERIFY(QFileInfo::exists(RecoveryJournal::lockFileOf(path)));

        // Everything is in the file while the journal is still open.
        const RecoveryJournal::Contents contents = RecoveryJournal::read(path);
        QVERIFY(contents.valid);
        QCOMPARE(contents.mapDir, mapDir);
        QCOMPARE(contents.mapIndex, 0);
        QCOMPARE(contents.patchSet, 1);
        using A = RecoveryJournal::Action;
        QCOMPARE(actions(contents.records), (QList<A>{A::Step, A::Undo, A::Redo, A::Step}));
        QCOMPARE(contents.records.at(0).entries, stepA);
        QCOMPARE(contents.records.at(3).entries, stepB);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        for (const RecoveryJournal::Record &record : contents.records)
            QVERIFY(record.time >= before && record.time <= after);
    }

    void clearAndEndRemoveTheJournal()
    {
        QTemporaryDir dir;
        QString first;
        {
            RecoveryJournal journal(dir.path(), mapDir, 3, 0);
            QVERIFY(journal.appendStep(stepA));
            first = journal.fileName();
            // clear deletes both the journal and its lock file and forgets the name.
            journal.clear();
            QVERIFY(!QFileInfo::exists(first));
            QVERIFY(!QFileInfo::exists(RecoveryJournal::lockFileOf(first)));
            QVERIFY(journal.fileName().isEmpty());

            // Recording again starts a new journal holding only what follows.
            QVERIFY(journal.appendStep(stepB));
            // A fresh name, so the cleared file is not reused.
            QVERIFY(journal.fileName() != first);
            const RecoveryJournal::Contents contents = RecoveryJournal::read(journal.fileName());
            QCOMPARE(contents.records.size(), 1);
            QCOMPARE(contents.records.at(0).entries, stepB);
        }
        // Leaving the scope destroyed the second journal; Hidden is included so that no leftover
        // file, lock files included, escapes the listing.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Each row gives a mutation, whether the file must still read as valid, and how many action
    // records survive. Only damage to the signature or the facet record makes a file invalid;
    // damage further on just shortens the record list.
    void damagedJournals_data()
    {
        QTest::addColumn<int>("mutation");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("records");
        QTest::newRow("whole") << int(None) << true << 3;
        QTest::newRow("last record cut in its frame") << int(CutInLastFrame) << true << 2;
        QTest::newRow("last record cut in its payload") << int(CutInLastPayload) << true << 2;
        QTest::newRow("last payload damaged") << int(DamagedLastPayload) << true << 2;
        QTest::newRow("last checksum damaged") << int(DamagedLastChecksum) << true << 2;
        QTest::newRow("middle record damaged") << int(DamagedMiddleRecord) << true << 1;
        QTest::newRow("length beyond the file") << int(LengthBeyondFile) << true << 2;
        QTest::newRow("length 0xffffffff") << int(LengthMaximal) << true << 2;
        QTest::newRow("a few bytes after the last record") << int(TrailingGarbage) << true << 3;
        QTest::newRow("unknown action") << int(UnknownAction) << true << 3;
        QTest::newRow("step without entries") << int(StepWithoutEntries) << true << 3;
        QTest::newRow("undo with extra bytes") << int(UndoWithExtraBytes) << true << 3;
        QTest::newRow("facet record cut") << int(CutInFacetRecord) << false << 0;
        QTest::newRow("signature damaged") << int(DamagedSignature) << false << 0;
        QTest::newRow("empty file") << int(Emptied) << false << 0;
    }

    // A kill can cut the last record anywhere, and a disk can damage any
    // byte: the records before the first bad one are kept, nothing after it.
    void damagedJournals()
    {
        QFETCH(int, mutation);
        QFETCH(bool, valid);
        QFETCH(int, records);
        QTemporaryDir dir;
        RecoveryJournal journal(dir.path(), mapDir, 2, 0);
        QVERIFY(journal.appendStep(stepA));
        QVERIFY(journal.appendUndo());
        QVERIFY(journal.appendStep(stepB));
        QByteArray bytes = readAll(journal.fileName());
        const QList<qsizetype> ends = recordEnds(bytes);
        QCOMPARE(ends.size(), 4);
        QCOMPARE(ends.constLast(), bytes.size());
        // ends holds the end of the facet record, then of stepA, the undo and stepB, so ends.at(2)
        // is where stepB's frame starts.
        const qsizetype lastFrame = ends.at(2);
        switch (Mutation(mutation)) {
        case None:
            break;
        case CutInLastFrame:
            // Leaves 5 of the 8 header bytes: the length and one checksum byte.
            bytes.truncate(lastFrame + 5);
            break;
        case CutInLastPayload:
            bytes.chop(1);
            break;
        case DamagedLastPayload:
            // Flipping bit 5 of the last payload byte makes the payload disagree with its
            // checksum.
            bytes[bytes.size() - 1] = char(bytes.back() ^ 0x20);
            break;
        case DamagedLastChecksum:
            // The checksum starts 4 bytes into the frame, right after the length.
            bytes[lastFrame + 4] = char(bytes.at(lastFrame + 4) ^ 0x01);
            break;
        case DamagedMiddleRecord:
            // ends.at(2) - 1 is the undo record's last byte, so only stepA survives although stepB
            // behind it is whole.
            bytes[ends.at(2) - 1] = char(bytes.at(ends.at(2) - 1) ^ 0x01);
            break;
        case LengthBeyondFile:
            // A length far past the end of the file, so the record can never be complete.
            qToLittleEndian(quint32(0x7fffffff), bytes.data() + lastFrame);
            break;
        case LengthMaximal:
            // The largest length a header can hold; reading still stops at this record and keeps
            // the two before it.
            qToLittleEndian(quint32(0xffffffff), bytes.data() + lastFrame);
            break;
        case TrailingGarbage:
            // Three bytes are too few for a header, so all three records stay.
            bytes.append("\x07\x00\x00", 3);
            break;
        // Each appended case adds a well-framed record the reader must reject, then a plain undo
        // after it; the expected count of 3 shows nothing after the rejected record is kept.
        case UnknownAction:
            bytes.append(framed(timed('X')) + framed(timed('U')));
            break;
        case StepWithoutEntries:
            bytes.append(framed(timed('S')) + framed(timed('U')));
            break;
        case UndoWithExtraBytes:
            // timed('U') + "x" makes a 10-byte undo payload, one byte longer than a normal one.
            bytes.append(framed(timed('U') + "x") + framed(timed('U')));
            break;
        case CutInFacetRecord:
            // Drops the facet record's last byte, so the file has no complete facet record.
            bytes.truncate(ends.at(0) - 1);
            break;
        case DamagedSignature:
            bytes[0] = 'X';
            break;
        case Emptied:
            bytes.clear();
            break;
        }
        const QString damaged = dir.filePath(QStringLiteral("damaged.journal"));
        QVERIFY(writeAll(damaged, bytes));
        const RecoveryJournal::Contents contents = RecoveryJournal::read(damaged);
        QCOMPARE(contents.valid, valid);
        QCOMPARE(contents.records.size(), records);
        // Contents are checked only where the row keeps them: stepA is first when any record
        // survives, stepB third when all do.
        if (records >= 1)
            QCOMPARE(contents.records.at(0).entries, stepA);
        if (records >= 3)
            QCOMPARE(contents.records.at(2).entries, stepB);
    }

    // Whatever single byte is damaged or wherever the file is cut, reading
    // keeps an unchanged prefix of the records and nothing else.
    void anyCutOrDamagedByteKeepsAPrefix()
    {
        QTemporaryDir dir;
        RecoveryJournal journal(dir.path(), mapDir, 2, 0);
        QVERIFY(journal.appendStep(stepA));
        QVERIFY(journal.appendUndo());
        QVERIFY(journal.appendStep(stepB));
        const QByteArray whole = readAll(journal.fileName());
        // The undamaged reading is the reference every damaged reading must match as a prefix.
        const QList<RecoveryJournal::Record> original = RecoveryJournal::read(journal.fileName()).records;
        const QString damaged = dir.filePath(QStringLiteral("damaged.journal"));
        // Writes the bytes to a separate file and fails, naming the offset, if reading yields more
        // records than the original or any kept record differs in action or entries.
        const auto check = [&](const QByteArray &bytes, const QByteArray &what) {
            QVERIFY(writeAll(damaged, bytes));
            const RecoveryJournal::Contents contents = RecoveryJournal::read(damaged);
            QVERIFY2(contents.records.size() <= original.size(), what.constData());
            for (qsizetype i = 0; i < contents.records.size(); ++i) {
                QVERIFY2(contents.records.at(i).action == original.at(i).action, what.constData());
                QVERIFY2(contents.records.at(i).entries == original.at(i).entries, what.constData());
            }
        };
        // Every offset is tried: a cut keeps the bytes before it, so offset 0 tests an empty file,
        // and each byte is also flipped in its lowest and its highest bit.
        for (qsizetype at = 0; at < whole.size(); ++at) {
            check(whole.left(at), "cut at " + QByteArray::number(at));
            for (const char mask : {'\x01', '\x80'}) {
                QByteArray bytes = whole;
                bytes[at] = char(bytes.at(at) ^ mask);
                check(bytes, "damaged at " + QByteArray::number(at));
            }
        }
    }

    void unreadableJournalIsInvalid()
    {
        // A file that cannot be opened reads as invalid.
        QVERIFY(!RecoveryJournal::read(QStringLiteral("/nonexistent/folder/x.journal")).valid);
    }

    // A journal this process is writing is a running editor's: it is never
    // claimed, and its file stays.
    void liveJournalIsNeverClaimed()
    {
        QTemporaryDir dir;
        RecoveryJournal journal(dir.path(), mapDir, 0, 0);
        QVERIFY(journal.appendStep(stepA));
        QVERIFY(AbandonedJournal::claimAll(dir.path()).empty());
        QVERIFY(QFileInfo::exists(journal.fileName()));
        // Appending after the claim attempt still works, so the writer kept its journal.
        QVERIFY(journal.appendStep(stepB));
        QCOMPARE(RecoveryJournal::read(journal.fileName()).records.size(), 2);
    }

    void journalOfAnEndedEditorIsClaimedOnce_data()
    {
        QTest::addColumn<bool>("staleLock");
        QTest::newRow("stale lock") << true;
        QTest::newRow("no lock") << false;
    }

    void journalOfAnEndedEditorIsClaimedOnce()
    {
        QFETCH(bool, staleLock);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ended.journal"));
        {
            // The journal is written in a scratch folder and copied out; leaving the scope
            // destroys the journal and removes its file, so the copy has no live writer.
            QTemporaryDir scratch;
            RecoveryJournal journal(scratch.path(), mapDir, 4, 0);
            QVERIFY(journal.appendStep(stepA));
            QVERIFY(journal.appendStep(stepB));
            QVERIFY(QFile::copy(journal.fileName(), path));
        }
        // In the stale lock row a lock file sits beside the copy; claimAll must take the journal
        // either way.
        if (staleLock)
            QVERIFY(writeStaleLock(RecoveryJournal::lockFileOf(path)));

        auto claimed = AbandonedJournal::claimAll(dir.path());
        QCOMPARE(claimed.size(), size_t(1));
        AbandonedJournal &journal = *claimed.front();
        QCOMPARE(journal.path(), path);
        QVERIFY(journal.contents().valid);
        QCOMPARE(journal.contents().mapIndex, 4);
        QCOMPARE(journal.contents().records.size(), 2);
        // lastEdit is the time of the newest record.
        QCOMPARE(journal.lastEdit(), journal.contents().records.at(1).time);
        // While claimed, no other editor gets it.
        QVERIFY(AbandonedJournal::claimAll(dir.path()).empty());

        // discard deletes the journal file; dropping the claims then leaves the folder with no
        // file at all, so any lock the claim took is gone too.
        journal.discard();
        QVERIFY(!QFileInfo::exists(path));
        claimed.clear();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void journalsAreClaimedOldestFirst()
    {
        QTemporaryDir dir;
        // Written in this order, the names sorting the other way.
        const QStringList names = {QStringLiteral("z.journal"), QStringLiteral("a.journal")};
        for (const QString &name : names) {
            QTemporaryDir scratch;
            RecoveryJournal journal(scratch.path(), mapDir, 0, 0);
            QVERIFY(journal.appendStep({QStringLiteral("I:3:1:1:0:0:1:1")}));
            // The waits keep the record times of the two journals apart.
            QTest::qWait(5);
            QVERIFY(journal.appendStep({QStringLiteral("I:3:2:2:0:0:1:1")}));
            QVERIFY(QFile::copy(journal.fileName(), dir.filePath(name)));
            QTest::qWait(5);
        }
        const auto claimed = AbandonedJournal::claimAll(dir.path());
        QCOMPARE(claimed.size(), size_t(2));
        // z.journal, written first, comes first though its name sorts after a.journal.
        QCOMPARE(QFileInfo(claimed.at(0)->path()).fileName(), names.at(0));
        QCOMPARE(QFileInfo(claimed.at(1)->path()).fileName(), names.at(1));
    }

    // A journal that cannot be written says so once and records nothing
    // more, so no record ever follows a torn one.
    void failedJournalSaysSoOnce()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("recovery"));
        // A plain file where the folder belongs keeps the journal from creating its folder, so the
        // first append fails.
        QVERIFY(writeAll(folder, "a file where the folder belongs"));
        MessageRecorder messages;
        RecoveryJournal journal(folder, mapDir, 0, 0);
        QVERIFY(!journal.appendStep(stepA));
        QVERIFY(journal.isBroken());
        // The second append fails too but adds no message: exactly one warning in total.
        QVERIFY(!journal.appendUndo());
        QCOMPARE(messages.messages().size(), 1);
        QCOMPARE(messages.messages().at(0).kind, Messages::Warning);
        QVERIFY(messages.messages().at(0).text.contains(QStringLiteral("recovery journal")));

        // Once the cause is gone, the next recording after a save works.
        QVERIFY(QFile::remove(folder));
        journal.clear();
        QVERIFY(journal.appendStep(stepB));
        QCOMPARE(RecoveryJournal::read(journal.fileName()).records.size(), 1);
    }

    // The history recorded into a journal, replayed into the same files,
    // gives the same facet and the same undo and redo stacks; the replay is
    // recorded in the new journal in turn.
    void replayRebuildsFacetAndHistory()
    {
        // Both fixtures are built by the same function, so the recovered facet starts equal to the
        // original.
        const auto build = [](MapFileWriter &, StaticsWriter &statics) { statics.addStatic(3, 3, 1300, 0); };
        FacetFixture original(build);
        FacetFixture recovered(build);
        QVERIFY(original.ok && recovered.ok);
        QTemporaryDir dir;
        // The two journals get separate folders, a and b, so their files never mix.
        RecoveryJournal journal(dir.filePath(QStringLiteral("a")), mapDir, 3, 0);

        UndoMgr history(original.tileData(), original.facet.get(), 0);
        history.setJournal(&journal);
        // Records one command between beginStep and commitStep: the deletes first, then the
        // inserts.
        const auto step = [&](const QList<Tile> &removed, const QList<Tile> &placed) {
            history.beginStep();
            for (const Tile &t : removed)
                QVERIFY(history.recordDelete(t));
            for (const Tile &t : placed)
                QVERIFY(history.recordInsert(t));
            history.commitStep();
        };
        // A terrain tile placed at cell 5,6, replacing the terrain there in the third step.
        Tile land(4, 0, 7, TileKind::Terrain, original.tileData());
        land.x = 5;
        land.y = 6;
        // Three steps, two undos, a redo, a fourth step and an undo; with the empty command
        // recording nothing, the journal holds 8 records: step, step, step, undo, undo, redo,
        // step, undo.
        step({}, {original.staticAt(1, 1, 0), original.staticAt(1, 1, 10, 1301)});
        step({original.staticAt(3, 3, 0)}, {original.staticAt(3, 4, 2)});
        step({original.terrainAt(5, 6)}, {land});
        history.undo();
        history.undo();
        history.redo();
        step({original.staticAt(1, 1, 10, 1301)}, {});
        history.undo();
        history.commitStep(); // an empty command records nothing

        UndoMgr replayed(recovered.tileData(), recovered.facet.get(), 0);
        RecoveryJournal again(dir.filePath(QStringLiteral("b")), mapDir, 3, 0);
        replayed.setJournal(&again);
        // Shows whether the replay told listeners that an undo is available.
        QSignalSpy undoAvailable(&replayed, &UndoMgr::sigUndo);
        const RecoveryJournal::Contents contents = RecoveryJournal::read(journal.fileName());
        QCOMPARE(contents.records.size(), 8);
        // Applies the records to the recovered facet and, with again attached, writes them to the
        // second journal.
        replayed.replayJournal(contents.records);

        QCOMPARE(replayed.undoStack(), history.undoStack());
        QCOMPARE(replayed.redoStack(), history.redoStack());
        QVERIFY(!undoAvailable.isEmpty());
        QCOMPARE(undoAvailable.constLast().at(0).toBool(), true);
        for (const QPoint cell : {QPoint(1, 1), QPoint(3, 3), QPoint(3, 4), QPoint(5, 6)}) {
            QCOMPARE(recovered.staticsText(cell.x(), cell.y()), original.staticsText(cell.x(), cell.y()));
            QCOMPARE(recovered.terrainAt(cell.x(), cell.y()).toText(),
                     original.terrainAt(cell.x(), cell.y()).toText());
        }
        // Confirms the original really changed, cell 3,3 emptied by the second step and cell 1,1
        // holding the first step's two statics, so the comparisons above are not between two
        // untouched facets.
        QCOMPARE(original.staticsText(3, 3), QStringList());
        QCOMPARE(original.staticsText(1, 1).size(), 2);
        QCOMPARE(original.terrainAt(5, 6).id, quint16(0));

        const RecoveryJournal::Contents rewritten = RecoveryJournal::read(again.fileName());
        QCOMPARE(actions(rewritten.records), actions(contents.records));

        // The recovered steps undo like any other.
        replayed.undo();
        history.undo();
        QCOMPARE(recovered.staticsText(3, 4), original.staticsText(3, 4));
        QCOMPARE(recovered.staticsText(3, 3), original.staticsText(3, 3));
    }
};

QTEST_GUILESS_MAIN(TestRecoveryJournal)
#include "tst_recoveryjournal.moc"
