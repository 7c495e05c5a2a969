#pragma once

#include "team/teammessage.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSet>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

class QWebSocket;
class QWebSocketServer;
class TeamDatabase;
class WorldStore;

// The server face of team editing: it accepts WebSocket connections, logs
// users in against the database, hands out blocks and applies the users'
// steps to the world in one order. A step is answered only after its journal
// record is committed, and forwarded to every other client holding one of
// its blocks. Steps arriving together share one commit. Messages of a
// connection are handled in order; while a save runs they wait. A client that sends anything malformed is disconnected,
// and nobody else notices.
class TeamServer : public QObject
{
    Q_OBJECT

public:
    struct Options {
        quint16 port = 0;
        bool tls = false;
        QSslConfiguration ssl;
        int saveIntervalSeconds = 300;
        int keepBackups = 5;
    };

    TeamServer(WorldStore *world, TeamDatabase *database, QObject *parent = nullptr);
    ~TeamServer() override;

    // Applies the journal to the world: what was acknowledged before the
    // server stopped comes back, whether or not a save already held it.
    bool replayJournal(QString *error);
    bool listen(const Options &options, QString *error);
    quint16 port() const;
    // Saves the world and trims the journal of what the files now hold.
    bool saveWorld(QString *error);

private:
    struct Client {
        QWebSocket *socket = nullptr;
        QList<QByteArray> inbox;
        bool dropped = false;
        bool greeted = false;
        bool loggedIn = false;
        bool waiting = false; // a failed login's delay runs
        int failedLogins = 0;
        QString user;
        TeamMessage::Role role = TeamMessage::Role::None;
        QByteArray clientKey;
        QList<QPair<int, QRect>> areas;
        int facet = -1;
        QSet<int> held;
        TeamMessage::User position;
    };

    void onConnection();
    void onFrame(QWebSocket *socket, const QByteArray &frame);
    void drain(Client &client);
    void drainAll();
    // False when the client was dropped.
    bool handle(Client &client, const TeamMessage &message);
    void login(Client &client, const TeamMessage &message);
    void openFacet(Client &client, int facet);
    void fetch(Client &client, const QList<qint32> &numbers);
    void step(Client &client, const TeamMessage &message);
    void reject(Client &client, quint32 clientSeq, const QString &reason);
    bool mayEdit(const Client &client, const EditStep &step) const;
    void drop(Client &client, const QString &why);
    void send(const Client &client, const TeamMessage &message);
    void sendFrame(const Client &client, const QByteArray &frame);
    bool openBatch();
    void flushBatch();
    void notice(const Client &client, const QString &text);
    void forgetOldFailures();
    void scheduleUserList();
    void sendUserList();
    void log(const QString &text) const;

    WorldStore *m_world;
    TeamDatabase *m_database;
    Options m_options;
    QWebSocketServer *m_server = nullptr;
    // Shared so a client being handled outlives its removal meanwhile.
    QHash<QWebSocket *, std::shared_ptr<Client>> m_clients;
    // The batch of steps waiting for one commit: what goes out after it, and
    // the blocks each step replaced, to take it back should the commit fail.
    struct Outgoing {
        std::shared_ptr<Client> client;
        QByteArray frame;
    };
    struct Applied {
        int facet = 0;
        QList<TeamMessage::Block> before;
    };
    bool m_batchOpen = false;
    QList<Outgoing> m_outgoing;
    QList<Applied> m_applied;
    QTimer m_saveTimer;
    QTimer m_userListTimer;
    // Failed logins by peer address, and when the last one came.
    QHash<QString, QPair<int, QElapsedTimer>> m_failures;
};
