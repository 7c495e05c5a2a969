/*
 * Stores accounts, per-user edit areas and the step journal in one SQLite file beside the world,
 * through a named Qt connection that belongs to this object alone. open() must succeed before any
 * other call, because every method looks the connection up by name. The server answers steps with
 * seen(), noteRejected() and appendStep() between begin() and commit(), reads the whole journal
 * back with journal() at start-up, and trims what a save holds with lastSeq() and trim(). Failures
 * set m_error through fail(), which lastError() reports.
 */
#include "server/teamdatabase.h"

#include "server/passwordhash.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace {

// The false argument looks the connection up without opening it, so a closed or failed connection
// makes the statement fail instead of reopening the file.
QSqlQuery prepared(const QString &connection, const QString &statement)
{
    QSqlQuery query(QSqlDatabase::database(connection, false));
    query.prepare(statement);
    return query;
}

} // namespace

TeamDatabase::TeamDatabase(const QString &worldDir)
    : m_path(fileName(worldDir))
    , m_connection(QStringLiteral("team-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

TeamDatabase::~TeamDatabase()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QString TeamDatabase::fileName(const QString &worldDir)
{
    return QDir(worldDir).filePath(QStringLiteral("tessaron-team.sqlite"));
}

bool TeamDatabase::fail(const QString &what, const QString &detail)
{
    m_error = what + QStringLiteral(": ") + detail;
    return false;
}

bool TeamDatabase::exec(const QString &statement)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(statement))
        return fail(m_path, query.lastError().text());
    return true;
}

// Creates the file if needed, opens it and brings every table into being; on failure *error, when
// given, gets the path and the cause.
bool TeamDatabase::open(QString *error)
{
    // The database holds password hashes: only its owner may read it.
    if (!QFile::exists(m_path)) {
        // Creating the file here, with owner-only permissions, means SQLite opens an existing file
        // instead of creating one with the default permissions.
        QFile create(m_path);
        if (!create.open(QIODevice::WriteOnly)
            || !create.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (error)
                *error = m_path + QStringLiteral(": ") + create.errorString();
            return false;
        }
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    // The chain stops at the first failing step; fail() returns false so a failed open ends it
    // too. WAL with synchronous=FULL makes each commit reach the disk before it returns, and
    // busy_timeout waits up to 5000 ms for a lock instead of failing at once.
    const bool ok = (db.open() || fail(m_path, db.lastError().text()))
                    && exec(QStringLiteral("PRAGMA journal_mode=WAL"))
                    && exec(QStringLiteral("PRAGMA synchronous=FULL"))
                    && exec(QStringLiteral("PRAGMA busy_timeout=5000"))
                    && exec(QStringLiteral("CREATE TABLE IF NOT EXISTS users (name TEXT PRIMARY KEY, role INTEGER "
                                           "NOT NULL, salt BLOB NOT NULL, hash BLOB NOT NULL, iterations INTEGER "
                                           "NOT NULL)"))
                    && exec(QStringLiteral("CREATE TABLE IF NOT EXISTS areas (name TEXT NOT NULL, facet INTEGER "
                                           "NOT NULL, x INTEGER, y INTEGER, w INTEGER, h INTEGER)"))
                    && exec(QStringLiteral("CREATE TABLE IF NOT EXISTS journal (seq INTEGER PRIMARY KEY "
                                           "AUTOINCREMENT, facet INTEGER NOT NULL, user TEXT NOT NULL, client_key "
                                           "BLOB NOT NULL, client_seq INTEGER NOT NULL, step BLOB NOT NULL, blocks "
                                           "BLOB NOT NULL)"))
                    && exec(QStringLiteral("CREATE TABLE IF NOT EXISTS clients (client_key BLOB PRIMARY KEY, "
                                           "last_seq INTEGER NOT NULL)"))
                    && exec(QStringLiteral("CREATE TABLE IF NOT EXISTS rejected (client_key BLOB NOT NULL, "
                                           "client_seq INTEGER NOT NULL, PRIMARY KEY (client_key, client_seq))"));
    if (!ok && error)
        *error = m_error;
    return ok;
}

// A failed query and an unknown name both give std::nullopt.
std::optional<TeamDatabase::Account> TeamDatabase::account(const QString &name)
{
    QSqlQuery query = prepared(m_connection, QStringLiteral("SELECT role, salt, hash, iterations FROM users "
                                                            "WHERE name = ?"));
    query.addBindValue(name);
    if (!query.exec() || !query.next())
        return std::nullopt;
    Account account;
    account.name = name;
    account.role = TeamMessage::Role(query.value(0).toInt());
    account.salt = query.value(1).toByteArray();
    account.hash = query.value(2).toByteArray();
    account.iterations = query.value(3).toInt();
    return account;
}

// Only name and role are read here: salt, hash and iterations stay empty in the listed accounts.
QList<TeamDatabase::Account> TeamDatabase::accounts()
{
    QList<Account> list;
    QSqlQuery query = prepared(m_connection, QStringLiteral("SELECT name, role FROM users ORDER BY name"));
    if (!query.exec())
        return list;
    while (query.next()) {
        Account account;
        account.name = query.value(0).toString();
        account.role = TeamMessage::Role(query.value(1).toInt());
        list.append(account);
    }
    return list;
}

// INSERT OR REPLACE makes this both add and reset: an existing name gets the new role and a fresh
// salt and hash. The iteration count is stored with each row so older hashes can still be checked
// if the constant changes.
bool TeamDatabase::addUser(const QString &name, TeamMessage::Role role, const QString &password)
{
    const QByteArray salt = PasswordHash::newSalt();
    QSqlQuery query = prepared(m_connection, QStringLiteral("INSERT OR REPLACE INTO users (name, role, salt, "
                                                            "hash, iterations) VALUES (?, ?, ?, ?, ?)"));
    query.addBindValue(name);
    query.addBindValue(int(role));
    query.addBindValue(salt);
    query.addBindValue(PasswordHash::derive(password, salt, PasswordHash::Iterations));
    query.addBindValue(PasswordHash::Iterations);
    return query.exec() || fail(m_path, query.lastError().text());
}

bool TeamDatabase::removeUser(const QString &name)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // The user and all of its areas go in one transaction: either both deletions stay or neither
    // does.
    db.transaction();
    for (const QString &statement : {QStringLiteral("DELETE FROM users WHERE name = ?"),
                                     QStringLiteral("DELETE FROM areas WHERE name = ?")}) {
        QSqlQuery query = prepared(m_connection, statement);
        query.addBindValue(name);
        if (!query.exec()) {
            db.rollback();
            return fail(m_path, query.lastError().text());
        }
    }
    return db.commit() || fail(m_path, db.lastError().text());
}

QList<TeamDatabase::Area> TeamDatabase::areas(const QString &name)
{
    QList<Area> list;
    QSqlQuery query = prepared(m_connection, QStringLiteral("SELECT facet, x, y, w, h FROM areas WHERE name = ? "
                                                            "ORDER BY rowid"));
    query.addBindValue(name);
    if (!query.exec())
        return list;
    while (query.next())
        list.append({query.value(0).toInt(), QRect(query.value(1).toInt(), query.value(2).toInt(),
                                                   query.value(3).toInt(), query.value(4).toInt())});
    return list;
}

// Replaces the user's areas on one facet only, leaving other facets as they are; an empty list
// clears that facet.
bool TeamDatabase::setAreas(const QString &name, int facet, const QList<QRect> &rects)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    db.transaction();
    QSqlQuery clear = prepared(m_connection, QStringLiteral("DELETE FROM areas WHERE name = ? AND facet = ?"));
    clear.addBindValue(name);
    clear.addBindValue(facet);
    bool ok = clear.exec();
    for (const QRect &rect : rects) {
        QSqlQuery insert = prepared(m_connection, QStringLiteral("INSERT INTO areas (name, facet, x, y, w, h) "
                                                                 "VALUES (?, ?, ?, ?, ?, ?)"));
        for (const QVariant &value : {QVariant(name), QVariant(facet), QVariant(rect.x()), QVariant(rect.y()),
                                      QVariant(rect.width()), QVariant(rect.height())})
            insert.addBindValue(value);
        // Once ok is false the && skips exec(), so no further row is written before the rollback.
        ok = ok && insert.exec();
    }
    if (!ok) {
        db.rollback();
        return fail(m_path, QStringLiteral("the areas could not be stored"));
    }
    return db.commit() || fail(m_path, db.lastError().text());
}

bool TeamDatabase::begin()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    return db.transaction() || fail(m_path, db.lastError().text());
}

// A failed commit is rolled back so the connection is not left inside an open transaction for the
// next begin().
bool TeamDatabase::commit()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (db.commit())
        return true;
    fail(m_path, db.lastError().text());
    db.rollback();
    return false;
}

void TeamDatabase::rollback()
{
    QSqlDatabase::database(m_connection, false).rollback();
}

// The blocks are stored as an encoded Blocks message so journal() can decode them with the same
// code that reads them from the network. clientSeq is bound as qint64 so the whole quint32 range
// keeps its value in SQLite's signed integers.
bool TeamDatabase::appendStep(Record &record)
{
    TeamMessage blocks;
    blocks.type = TeamMessage::Type::Blocks;
    blocks.blocks = record.blocks;
    QSqlQuery insert = prepared(m_connection, QStringLiteral("INSERT INTO journal (facet, user, client_key, "
                                                             "client_seq, step, blocks) VALUES (?, ?, ?, ?, ?, ?)"));
    insert.addBindValue(record.facet);
    insert.addBindValue(record.user);
    insert.addBindValue(record.clientKey);
    insert.addBindValue(qint64(record.clientSeq));
    insert.addBindValue(record.step.encode());
    insert.addBindValue(blocks.encode());
    if (!insert.exec())
        return fail(m_path, insert.lastError().text());
    record.seq = insert.lastInsertId().toULongLong();
    // Sets the client's last_seq to this step's clientSeq, which seen() compares against.
    QSqlQuery client = prepared(m_connection, QStringLiteral("INSERT OR REPLACE INTO clients (client_key, "
                                                             "last_seq) VALUES (?, ?)"));
    client.addBindValue(record.clientKey);
    client.addBindValue(qint64(record.clientSeq));
    return client.exec() || fail(m_path, client.lastError().text());
}

// Unlike appendStep(), the upsert keeps the larger last_seq: with last_seq 9, rejecting step 4
// leaves 9.
bool TeamDatabase::noteRejected(const QByteArray &clientKey, quint32 clientSeq)
{
    QSqlQuery insert = prepared(m_connection, QStringLiteral("INSERT OR REPLACE INTO rejected (client_key, "
                                                             "client_seq) VALUES (?, ?)"));
    insert.addBindValue(clientKey);
    insert.addBindValue(qint64(clientSeq));
    QSqlQuery client = prepared(m_connection, QStringLiteral("INSERT INTO clients (client_key, last_seq) VALUES "
                                                             "(?, ?) ON CONFLICT (client_key) DO UPDATE SET "
                                                             "last_seq = max(last_seq, excluded.last_seq)"));
    client.addBindValue(clientKey);
    client.addBindValue(qint64(clientSeq));
    if (!insert.exec() || !client.exec())
        return fail(m_path, insert.lastError().text());
    return true;
}

// Example: last_seq 7 and clientSeq 9 give New, as does a key never seen. clientSeq 5 is Rejected
// if listed in rejected; otherwise Accepted, with *serverSeq from its journal row, or left 0 when
// trim() has removed that row.
TeamDatabase::Seen TeamDatabase::seen(const QByteArray &clientKey, quint32 clientSeq, quint64 *serverSeq)
{
    *serverSeq = 0;
    QSqlQuery last = prepared(m_connection, QStringLiteral("SELECT last_seq FROM clients WHERE client_key = ?"));
    last.addBindValue(clientKey);
    if (!last.exec() || !last.next() || last.value(0).toLongLong() < qint64(clientSeq))
        return Seen::New;
    QSqlQuery rejected = prepared(m_connection, QStringLiteral("SELECT 1 FROM rejected WHERE client_key = ? AND "
                                                               "client_seq = ?"));
    rejected.addBindValue(clientKey);
    rejected.addBindValue(qint64(clientSeq));
    if (rejected.exec() && rejected.next())
        return Seen::Rejected;
    QSqlQuery journal = prepared(m_connection, QStringLiteral("SELECT seq FROM journal WHERE client_key = ? AND "
                                                              "client_seq = ?"));
    journal.addBindValue(clientKey);
    journal.addBindValue(qint64(clientSeq));
    if (journal.exec() && journal.next())
        *serverSeq = journal.value(0).toULongLong();
    return Seen::Accepted;
}

// On failure records keeps the rows read before the unreadable one.
bool TeamDatabase::journal(QList<Record> &records)
{
    records.clear();
    QSqlQuery query = prepared(m_connection, QStringLiteral("SELECT seq, facet, user, client_key, client_seq, "
                                                            "step, blocks FROM journal ORDER BY seq"));
    if (!query.exec())
        return fail(m_path, query.lastError().text());
    while (query.next()) {
        Record record;
        record.seq = query.value(0).toULongLong();
        record.facet = query.value(1).toInt();
        record.user = query.value(2).toString();
        record.clientKey = query.value(3).toByteArray();
        record.clientSeq = quint32(query.value(4).toLongLong());
        const std::optional<EditStep> step = EditStep::decode(query.value(5).toByteArray(),
                                                              TeamMessage::MaxStepEntries);
        const std::optional<TeamMessage> blocks = TeamMessage::decode(query.value(6).toByteArray(), false, nullptr);
        // A record that cannot be read holds an acknowledged step: the
        // server must not run without it.
        if (!step || !blocks || blocks->type != TeamMessage::Type::Blocks)
            return fail(m_path, QStringLiteral("journal record %1 cannot be read").arg(record.seq));
        record.step = *step;
        record.blocks = blocks->blocks;
        records.append(record);
    }
    return true;
}

quint64 TeamDatabase::lastSeq()
{
    // max() of an empty journal is NULL, which toULongLong() turns into 0, the same as a failed
    // query.
    QSqlQuery query = prepared(m_connection, QStringLiteral("SELECT max(seq) FROM journal"));
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toULongLong();
}

// Removes the facet's records with seq at most upToSeq; other facets keep theirs, since each
// facet's save is trimmed on its own.
bool TeamDatabase::trim(int facet, quint64 upToSeq)
{
    QSqlQuery query = prepared(m_connection, QStringLiteral("DELETE FROM journal WHERE facet = ? AND seq <= ?"));
    query.addBindValue(facet);
    query.addBindValue(qint64(upToSeq));
    return query.exec() || fail(m_path, query.lastError().text());
}
