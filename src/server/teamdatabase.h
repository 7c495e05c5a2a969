#pragma once

#include "team/teammessage.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

// The server's accounts and journal, in an SQLite database beside the world.
// Every statement binds its values. Commits are synchronous: when a step's
// record is committed it is on the disk, so the step may be acknowledged.
class TeamDatabase
{
public:
    struct Account {
        QString name;
        TeamMessage::Role role = TeamMessage::Role::None;
        QByteArray salt;
        QByteArray hash;
        int iterations = 0;
    };
    struct Area {
        int facet = 0;
        QRect rect;
    };
    // One accepted step: what it changed and the blocks it left, so
    // replaying it gives the same blocks whether or not a save already holds it.
    struct Record {
        quint64 seq = 0;
        int facet = 0;
        QString user;
        QByteArray clientKey;
        quint32 clientSeq = 0;
        EditStep step;
        QList<TeamMessage::Block> blocks;
    };
    enum class Seen { New, Accepted, Rejected };

    explicit TeamDatabase(const QString &worldDir);
    ~TeamDatabase();
    TeamDatabase(const TeamDatabase &) = delete;
    TeamDatabase &operator=(const TeamDatabase &) = delete;

    static QString fileName(const QString &worldDir);
    bool open(QString *error);
    QString lastError() const { return m_error; }

    std::optional<Account> account(const QString &name);
    QList<Account> accounts();
    bool addUser(const QString &name, TeamMessage::Role role, const QString &password);
    bool removeUser(const QString &name);
    QList<Area> areas(const QString &name);
    bool setAreas(const QString &name, int facet, const QList<QRect> &rects);

    // A transaction for a batch of steps: its one synchronous commit makes
    // every step in it durable at once.
    bool begin();
    bool commit();
    void rollback();
    // Inside begin() and commit(): adds the record, giving it its seq, and
    // notes the client's step as accepted.
    bool appendStep(Record &record);
    bool noteRejected(const QByteArray &clientKey, quint32 clientSeq);
    // Whether a client's step was already answered.
    Seen seen(const QByteArray &clientKey, quint32 clientSeq, quint64 *serverSeq);
    // Every record in order; false, with lastError() naming the first
    // record that cannot be read, when one cannot.
    bool journal(QList<Record> &records);
    quint64 lastSeq();
    bool trim(int facet, quint64 upToSeq);

private:
    bool exec(const QString &statement);
    bool fail(const QString &what, const QString &detail);

    QString m_path;
    QString m_connection;
    QString m_error;
};
