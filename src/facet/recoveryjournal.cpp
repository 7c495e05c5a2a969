/*
 * Records an editor's undo steps, undos and redos in an append-only file, so that edits not yet
 * saved can be replayed after a crash. Each public append builds a payload whose first byte is the
 * action and whose next eight bytes are the time in milliseconds. `append` frames that payload
 * with its length and CRC-32, calls `start` on first use to take the lock and write the signature
 * and facet record, and syncs the data to disk. Every failure goes through `fail`, which sets
 * `m_broken` so later appends return false until `clear` removes the file and releases the lock.
 * `read` walks the same framing back and stops at the first frame or payload that does not check
 * out.
 */
#include "facet/recoveryjournal.h"

#include "data/messages.h"

#include <QDir>
#include <QStandardPaths>
#include <QUuid>
#include <QtEndian>

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {
const QByteArray signature = QByteArrayLiteral("TESSARON RECOVERY JOURNAL 1\n");
constexpr char FacetRecord = 'H';
// The length and the CRC-32, four bytes each, that come before every payload.
constexpr int FrameBytes = 8;

quint32 checksum(const QByteArray &bytes)
{
    // Passing a null buffer to crc32 yields zlib's initial value, so each sum covers only these
    // bytes; payloads are capped at MaxRecordBytes before they get here, so the size fits uInt.
    return quint32(::crc32(::crc32(0L, nullptr, 0), reinterpret_cast<const Bytef *>(bytes.constData()),
                           uInt(bytes.size())));
}

void appendUInt32(QByteArray &out, quint32 value)
{
    uchar bytes[4];
    qToLittleEndian(value, bytes);
    out.append(reinterpret_cast<const char *>(bytes), 4);
}

void appendInt64(QByteArray &out, qint64 value)
{
    uchar bytes[8];
    qToLittleEndian(value, bytes);
    out.append(reinterpret_cast<const char *>(bytes), 8);
}

qint64 int64At(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<qint64>(bytes.constData() + offset);
}

qint32 int32At(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

QByteArray timedPayload(char action)
{
    // The action goes at byte 0 and the time at bytes 1 to 8, so every timed payload has 9 bytes
    // before any entries, which is the minimum parseRecord demands.
    QByteArray payload(1, action);
    appendInt64(payload, QDateTime::currentMSecsSinceEpoch());
    return payload;
}

// Reads one framed payload at the file's position; false at the end of the
// file or at a record that is cut short or damaged.
bool readPayload(QFile &file, QByteArray &payload)
{
    const QByteArray frame = file.read(FrameBytes);
    if (frame.size() != FrameBytes)
        return false;
    const quint32 length = qFromLittleEndian<quint32>(frame.constData());
    const quint32 sum = qFromLittleEndian<quint32>(frame.constData() + 4);
    // The length is checked against the cap and against the bytes left before anything is read, so
    // a damaged length never causes a large allocation; for example, a length of 100 with 40 bytes
    // left ends the read.
    if (length > RecoveryJournal::MaxRecordBytes || qint64(length) > file.size() - file.pos())
        return false;
    payload = file.read(length);
    return payload.size() == qsizetype(length) && checksum(payload) == sum;
}

bool parseRecord(const QByteArray &payload, RecoveryJournal::Record &record)
{
    if (payload.size() < 9)
        return false;
    const char action = payload.at(0);
    record.time = QDateTime::fromMSecsSinceEpoch(int64At(payload, 1));
    record.entries.clear();
    switch (action) {
    case char(RecoveryJournal::Action::Undo):
    case char(RecoveryJournal::Action::Redo):
        record.action = RecoveryJournal::Action(action);
        // An undo or a redo carries only its action and time, so any byte past those 9 marks the
        // record as damaged.
        return payload.size() == 9;
    case char(RecoveryJournal::Action::Step):
        record.action = RecoveryJournal::Action::Step;
        // This splits back the entries that appendStep joined with newlines; empty parts are
        // dropped, so a step with no non-empty entry counts as damaged.
        record.entries = QString::fromUtf8(payload.constData() + 9, payload.size() - 9)
                             .split(u'\n', Qt::SkipEmptyParts);
        return !record.entries.isEmpty();
    default:
        return false;
    }
}
}

RecoveryJournal::RecoveryJournal(const QString &folder, const QString &mapDir, int mapIndex, int patchSet)
    : m_folder(folder)
    , m_mapDir(mapDir)
    , m_mapIndex(mapIndex)
    , m_patchSet(patchSet)
{
}

RecoveryJournal::~RecoveryJournal()
{
    // The journal file is deleted here too.
    clear();
}

QString RecoveryJournal::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/recovery");
}

bool RecoveryJournal::appendStep(const QStringList &entries)
{
    if (entries.isEmpty())
        return true;
    QByteArray payload = timedPayload(char(Action::Step));
    payload.append(entries.join(u'\n').toUtf8());
    return append(payload);
}

bool RecoveryJournal::appendUndo()
{
    return append(timedPayload(char(Action::Undo)));
}

bool RecoveryJournal::appendRedo()
{
    return append(timedPayload(char(Action::Redo)));
}

void RecoveryJournal::clear()
{
    // The file goes before the lock, so that no other editor can take a
    // journal of this one for abandoned while it is still being written.
    if (m_file.isOpen()) {
        m_file.close();
        // The file is closed first so that remove works on a file nobody writes to any more.
        m_file.remove();
    }
    m_lock.reset();
    // Clearing the flag lets the next append start a fresh journal after a failure.
    m_broken = false;
    m_error.clear();
}

// Takes the lock of a new journal name, then creates the journal with its
// signature and facet record.
bool RecoveryJournal::start()
{
    if (!QDir().mkpath(m_folder))
        return fail(QStringLiteral("unable to create the folder %1").arg(m_folder));
    // For example, map 3 and patch set 1 give "map3-set1-<uuid>.journal"; the UUID keeps two
    // editors of the same set from picking the same name.
    const QString name = m_folder
                         + QStringLiteral("/map%1-set%2-%3").arg(m_mapIndex).arg(m_patchSet).arg(
                             QUuid::createUuid().toString(QUuid::WithoutBraces))
                         + suffix();
    auto lock = std::make_unique<QLockFile>(lockFileOf(name));
    // A stale-lock time of 0 means the lock is never taken over because of its age.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return fail(QStringLiteral("unable to lock %1").arg(lock->fileName()));
    m_lock = std::move(lock);
    m_file.setFileName(name);
    // NewOnly makes the open fail if the name already exists, instead of writing into another
    // journal.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(m_file.errorString());

    // The facet record holds 'H', the map index at byte 1, the patch set at byte 5, the creation
    // time at byte 9 and the map folder in UTF-8 from byte 17, which matches read's offsets and
    // its 17-byte minimum.
    QByteArray facet(1, FacetRecord);
    appendUInt32(facet, quint32(m_mapIndex));
    appendUInt32(facet, quint32(m_patchSet));
    appendInt64(facet, QDateTime::currentMSecsSinceEpoch());
    facet.append(m_mapDir.toUtf8());
    if (m_file.write(signature) != signature.size())
        return fail(m_file.errorString());
    // The signature is written without a frame; the facet record is framed like every other
    // record.
    return append(facet);
}

bool RecoveryJournal::append(const QByteArray &payload)
{
    if (m_broken)
        return false;
    // When start fails, it has already gone through fail, so the journal is broken.
    if (!m_file.isOpen() && !start())
        return false;
    // The reader would take a larger record for damage and drop it with
    // everything after it.
    if (payload.size() > qsizetype(MaxRecordBytes))
        return fail(QStringLiteral("a step of %1 bytes is too large to record").arg(payload.size()));
    QByteArray record;
    record.reserve(FrameBytes + payload.size());
    appendUInt32(record, quint32(payload.size()));
    appendUInt32(record, checksum(payload));
    record.append(payload);
    // flush moves Qt's buffer into the descriptor, so that fdatasync below covers the whole
    // record.
    if (m_file.write(record) != record.size() || !m_file.flush())
        return fail(m_file.errorString());
    if (::fdatasync(m_file.handle()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

bool RecoveryJournal::fail(const QString &reason)
{
    m_broken = true;
    m_error = reason;
    // The warning appears once, because later appends return early on m_broken before they can
    // reach fail.
    Messages::warning(nullptr, QStringLiteral("Crash recovery"),
                      QStringLiteral("Unable to write the recovery journal: %1\n"
                                     "Edits from now on cannot be recovered after a crash until they are saved.")
                          .arg(reason));
    return false;
}

RecoveryJournal::Contents RecoveryJournal::read(const QString &path)
{
    Contents contents;
    QFile file(path);
    // A missing file or a wrong signature returns contents with valid still false.
    if (!file.open(QIODevice::ReadOnly) || file.read(signature.size()) != signature)
        return contents;
    QByteArray payload;
    if (!readPayload(file, payload) || payload.size() < 17 || payload.at(0) != FacetRecord)
        return contents;
    // The index was written as a uint32 and is read back as an int32, so a negative index such as
    // -1 survives the round trip.
    contents.mapIndex = int32At(payload, 1);
    contents.patchSet = int32At(payload, 5);
    contents.created = QDateTime::fromMSecsSinceEpoch(int64At(payload, 9));
    contents.mapDir = QString::fromUtf8(payload.constData() + 17, payload.size() - 17);
    contents.valid = true;
    Record record;
    // The first record that cannot be read or parsed ends the loop; every record before it is
    // kept.
    while (readPayload(file, payload) && parseRecord(payload, record))
        contents.records.append(record);
    return contents;
}
