/*
 * Runs the team server over WebSockets: each connection gets a shared Client with an inbox of
 * frames, handled one at a time in drain() through handle(), which requires Hello, then Login,
 * then accepts facet, fetch, step, position and save messages. Accepted steps go into a database
 * transaction opened by openBatch() and are applied to the world at once, while every outgoing
 * frame waits in m_outgoing until flushBatch() commits; a failed commit undoes the steps from
 * m_applied. Failed logins are counted per address in m_failures to delay later attempts.
 * saveWorld() flushes the batch, saves, trims the journal and resumes the inboxes that waited for
 * it.
 */
#include "server/teamserver.h"

#include "facet/facet.h"
#include "server/passwordhash.h"
#include "server/teamdatabase.h"
#include "server/worldstore.h"

#include <QDateTime>
#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <utility>
#include <cstdio>

namespace {

// Frames a client may have waiting (while a save or a login delay runs)
// before it counts as flooding the server.
constexpr int MaxInbox = 4096;
constexpr int MaxFailedLoginsPerConnection = 5;
constexpr qint64 FirstLoginDelayMs = 250;
constexpr qint64 LastLoginDelayMs = 8000;
constexpr int UserListDelayMs = 100;
// How long an address's failed logins keep slowing down its next ones.
constexpr qint64 FailureMemoryMs = 15 * 60 * 1000;

// Doubles from FirstLoginDelayMs per failure and stops at LastLoginDelayMs: 1 failure waits 250
// ms, 2 wait 500, 5 wait 4000, 6 or more wait 8000. The shift is capped at 10 so a large count
// cannot overflow.
qint64 loginDelay(int failures)
{
    if (failures <= 0)
        return 0;
    return std::min(LastLoginDelayMs, FirstLoginDelayMs << std::min(failures - 1, 10));
}

} // namespace

TeamServer::TeamServer(WorldStore *world, TeamDatabase *database, QObject *parent)
    : QObject(parent)
    , m_world(world)
    , m_database(database)
{
    // Runs every saveIntervalSeconds once listen() starts it.
    connect(&m_saveTimer, &QTimer::timeout, this, [this] {
        QString error;
        if (!saveWorld(&error))
            log(QStringLiteral("The periodic save failed: ") + error);
    });
    // Single-shot so many position changes within UserListDelayMs produce one user list.
    m_userListTimer.setSingleShot(true);
    connect(&m_userListTimer, &QTimer::timeout, this, &TeamServer::sendUserList);
}

TeamServer::~TeamServer() = default;

void TeamServer::log(const QString &text) const
{
    const QString line = QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + u' ' + text + u'\n';
    std::fputs(qPrintable(line), stdout);
    std::fflush(stdout);
}

// Applies each record's stored blocks in seq order and stops at the first record that fails to
// apply.
bool TeamServer::replayJournal(QString *error)
{
    QList<TeamDatabase::Record> records;
    if (!m_database->journal(records)) {
        if (error)
            *error = m_database->lastError();
        return false;
    }
    for (const TeamDatabase::Record &record : records) {
        if (!m_world->commit(record.facet, record.blocks)) {
            if (error)
                *error = QStringLiteral("step %1 of the journal cannot be applied").arg(record.seq);
            return false;
        }
    }
    if (!records.isEmpty())
        log(QStringLiteral("Replayed %1 journal records").arg(records.size()));
    return true;
}

bool TeamServer::listen(const Options &options, QString *error)
{
    m_options = options;
    // Every socket is parented to this server, so they are deleted with it.
    m_server = new QWebSocketServer(QStringLiteral("tessaron"),
                                    options.tls ? QWebSocketServer::SecureMode : QWebSocketServer::NonSecureMode,
                                    this);
    if (options.tls)
        m_server->setSslConfiguration(options.ssl);
    // Without TLS nothing leaves this machine, passwords included.
    const QHostAddress address = options.tls ? QHostAddress(QHostAddress::Any) : QHostAddress(QHostAddress::LocalHost);
    if (!m_server->listen(address, options.port)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    connect(m_server, &QWebSocketServer::newConnection, this, &TeamServer::onConnection);
    connect(m_server, &QWebSocketServer::sslErrors, this, [this](const QList<QSslError> &errors) {
        for (const QSslError &e : errors)
            log(QStringLiteral("TLS: ") + e.errorString());
    });
    if (options.saveIntervalSeconds > 0)
        m_saveTimer.start(options.saveIntervalSeconds * 1000);
    return true;
}

quint16 TeamServer::port() const
{
    // 0 until listen() has created the server.
    return m_server ? m_server->serverPort() : 0;
}

void TeamServer::onConnection()
{
    // Takes every pending connection, since one newConnection signal may stand for several.
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // Frames larger than TeamMessage::largestFrom(true) are refused by the socket itself
        // before they are buffered.
        socket->setMaxAllowedIncomingMessageSize(quint64(TeamMessage::largestFrom(true)));
        socket->setMaxAllowedIncomingFrameSize(quint64(TeamMessage::largestFrom(true)));
        auto client = std::make_shared<Client>();
        client->socket = socket;
        m_clients.insert(socket, client);
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, socket](const QByteArray &frame) { onFrame(socket, frame); });
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket] {
            if (const std::shared_ptr<Client> c = m_clients.value(socket))
                drop(*c, QStringLiteral("sent text"));
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // take() removes the map's reference; the Client lives on while a drain() in progress
            // or an entry in m_outgoing still holds it.
            const std::shared_ptr<Client> c = m_clients.take(socket);
            socket->deleteLater();
            if (c && c->loggedIn) {
                log(c->user + QStringLiteral(" left"));
                scheduleUserList();
            }
        });
    }
}

// Frames are queued rather than handled directly so that a login delay or a running save can hold
// them back in arrival order.
void TeamServer::onFrame(QWebSocket *socket, const QByteArray &frame)
{
    const std::shared_ptr<Client> client = m_clients.value(socket);
    if (!client || client->dropped)
        return;
    if (client->inbox.size() >= MaxInbox) {
        drop(*client, QStringLiteral("sent too many messages at once"));
        return;
    }
    client->inbox.append(frame);
    drain(*client);
}

void TeamServer::drain(Client &client)
{
    // Keeps the Client alive while it is handled, even if its entry leaves m_clients meanwhile.
    const std::shared_ptr<Client> keep = m_clients.value(client.socket);
    // A waiting login or a running save stops the loop with frames left in the inbox; the login
    // timer or saveWorld()'s drainAll() restarts it.
    while (!client.dropped && !client.waiting && !m_world->isSaving() && !client.inbox.isEmpty()) {
        const QByteArray frame = client.inbox.takeFirst();
        QString error;
        const std::optional<TeamMessage> message = TeamMessage::decode(frame, true, &error);
        if (!message) {
            drop(client, error);
            return;
        }
        if (!handle(client, *message))
            return;
    }
}

void TeamServer::drainAll()
{
    // A copy, because draining a client can remove entries from m_clients.
    const QList<std::shared_ptr<Client>> clients = m_clients.values();
    for (const std::shared_ptr<Client> &client : clients)
        drain(*client);
}

// Safe to call twice: later calls do nothing. abort() closes at once, and the cleared inbox and
// dropped flag make later frames be ignored.
void TeamServer::drop(Client &client, const QString &why)
{
    if (client.dropped)
        return;
    client.dropped = true;
    client.inbox.clear();
    log(QStringLiteral("Disconnected %1 (%2): %3")
            .arg(client.loggedIn ? client.user : QStringLiteral("a client"),
                 client.socket->peerAddress().toString(), why));
    client.socket->abort();
}

void TeamServer::send(const Client &client, const TeamMessage &message)
{
    sendFrame(client, message.encode());
}

// While a batch of steps waits for its commit, everything sent waits too, in
// order: no answer, forwarded step or block may show a step before it is
// durable.
void TeamServer::sendFrame(const Client &client, const QByteArray &frame)
{
    if (client.dropped)
        return;
    if (m_batchOpen)
        m_outgoing.append({m_clients.value(client.socket), frame});
    else
        client.socket->sendBinaryMessage(frame);
}

// The transaction begins with the first step after a flush; later steps join it until flushBatch()
// runs.
bool TeamServer::openBatch()
{
    if (m_batchOpen)
        return true;
    if (!m_database->begin()) {
        log(QStringLiteral("The journal cannot start a transaction: ") + m_database->lastError());
        return false;
    }
    m_batchOpen = true;
    // A zero timeout runs after the current pass of the event loop, so every step handled in this
    // pass shares one commit.
    QTimer::singleShot(0, this, &TeamServer::flushBatch);
    return true;
}

// One synchronous commit for every step that arrived since the last one,
// then their answers go out. When the commit fails, the steps are taken out
// of the world again and every client that was to hear of them is
// disconnected: on its return it sends its pending steps again and fetches
// its blocks anew.
void TeamServer::flushBatch()
{
    if (!m_batchOpen)
        return;
    m_batchOpen = false;
    // Both lists are taken before the commit, so the next batch starts empty whatever the outcome.
    const QList<Outgoing> outgoing = std::exchange(m_outgoing, {});
    const QList<Applied> applied = std::exchange(m_applied, {});
    if (m_database->commit()) {
        for (const Outgoing &out : outgoing) {
            if (out.client && !out.client->dropped)
                out.client->socket->sendBinaryMessage(out.frame);
        }
        return;
    }
    log(QStringLiteral("The journal could not commit %1 steps: %2").arg(applied.size()).arg(m_database->lastError()));
    // Reverse order makes the oldest before-state win where steps overlap: if steps A and B both
    // changed block 3, B's before-state is written, then A's, leaving block 3 as it was before A.
    for (auto it = applied.crbegin(); it != applied.crend(); ++it)
        m_world->commit(it->facet, it->before);
    for (const Outgoing &out : outgoing) {
        if (out.client)
            drop(*out.client, QStringLiteral("the journal could not be written"));
    }
}

void TeamServer::notice(const Client &client, const QString &text)
{
    TeamMessage m;
    m.type = TeamMessage::Type::Notice;
    m.text = text;
    send(client, m);
}

// Returns false when the client was dropped, which ends drain() for it.
bool TeamServer::handle(Client &client, const TeamMessage &message)
{
    using Type = TeamMessage::Type;
    if (!client.greeted) {
        if (message.type != Type::Hello) {
            drop(client, QStringLiteral("no handshake"));
            return false;
        }
        TeamMessage welcome;
        welcome.type = Type::Welcome;
        // The Welcome goes out even when the version differs, just before the drop.
        send(client, welcome);
        if (message.version != TeamMessage::ProtocolVersion) {
            drop(client, QStringLiteral("protocol version %1").arg(message.version));
            return false;
        }
        client.greeted = true;
        return true;
    }
    if (!client.loggedIn) {
        if (message.type != Type::Login) {
            drop(client, QStringLiteral("not logged in"));
            return false;
        }
        login(client, message);
        // A delayed login leaves the client undropped but waiting, which also stops the drain
        // loop.
        return !client.dropped;
    }
    switch (message.type) {
    case Type::OpenFacet:
        openFacet(client, message.facet);
        break;
    case Type::FetchBlocks:
        fetch(client, message.blockNumbers);
        break;
    case Type::SendStep:
        step(client, message);
        break;
    case Type::Position:
        client.position.facet = message.facet;
        client.position.x = message.x;
        client.position.y = message.y;
        scheduleUserList();
        break;
    case Type::SaveNow: {
        if (client.role != TeamMessage::Role::Admin) {
            notice(client, QStringLiteral("Only an admin may save the world."));
            break;
        }
        QString error;
        const bool saved = saveWorld(&error);
        notice(client, saved ? QStringLiteral("Saved.") : QStringLiteral("The save failed: ") + error);
        break;
    }
    default:
        drop(client, QStringLiteral("unexpected message"));
        return false;
    }
    return !client.dropped;
}

// A login from an address that failed recently waits out a delay that
// doubles with every failure, so guessing passwords stays slow however many
// connections the guesser opens.
void TeamServer::login(Client &client, const TeamMessage &message)
{
    const QString peer = client.socket->peerAddress().toString();
    // Each entry pairs the address's failure count with a timer restarted at its last failure.
    const auto failure = m_failures.constFind(peer);
    if (failure != m_failures.cend()) {
        // The delay counts from the last failure: after 3 failures 1000 ms apart, a login 400 ms
        // after the last one waits 600 ms more.
        const qint64 wait = loginDelay(failure->first) - failure->second.elapsed();
        if (wait > 0) {
            // Handled again once the delay ran out.
            client.inbox.prepend(message.encode());
            client.waiting = true;
            const QWebSocket *socket = client.socket;
            // The lambda holds the socket pointer, not the Client, and finds nothing once the
            // client has left.
            QTimer::singleShot(wait, this, [this, socket] {
                if (const std::shared_ptr<Client> c = m_clients.value(const_cast<QWebSocket *>(socket))) {
                    c->waiting = false;
                    drain(*c);
                }
            });
            return;
        }
    }

    const std::optional<TeamDatabase::Account> account = m_database->account(message.name);
    bool ok = false;
    if (account)
        ok = PasswordHash::matches(message.password, account->salt, account->iterations, account->hash);
    else // an unknown name costs as much time as a wrong password
        PasswordHash::derive(message.password, PasswordHash::newSalt(), PasswordHash::Iterations);
    TeamMessage result;
    result.type = TeamMessage::Type::LoginResult;
    // An account with Role::None cannot log in even with the right password.
    result.ok = ok && account->role != TeamMessage::Role::None;
    if (!result.ok) {
        // Old addresses are pruned before a new failure is added, so the map does not keep every
        // address that ever failed.
        forgetOldFailures();
        auto &entry = m_failures[peer];
        entry.first += 1;
        entry.second.start();
        result.text = QStringLiteral("Wrong user name or password.");
        send(client, result);
        log(QStringLiteral("Failed login from %1").arg(peer));
        if (++client.failedLogins >= MaxFailedLoginsPerConnection)
            drop(client, QStringLiteral("too many failed logins"));
        return;
    }
    m_failures.remove(peer);
    client.loggedIn = true;
    client.user = account->name;
    client.role = account->role;
    // Steps are known by the client's key within the user's own: no one can
    // make the server take another user's steps for answered ones.
    client.clientKey = message.clientKey + account->name.toUtf8();
    client.position.name = account->name;
    // The user's areas are read once, at login.
    for (const TeamDatabase::Area &area : m_database->areas(account->name))
        client.areas.append({area.facet, area.rect});
    result.role = account->role;
    send(client, result);
    log(QStringLiteral("%1 logged in from %2").arg(client.user, peer));
    scheduleUserList();
}

void TeamServer::forgetOldFailures()
{
    for (auto it = m_failures.begin(); it != m_failures.end();) {
        if (it->second.hasExpired(FailureMemoryMs))
            it = m_failures.erase(it);
        else
            ++it;
    }
}

void TeamServer::openFacet(Client &client, int facet)
{
    TeamMessage opened;
    opened.type = TeamMessage::Type::FacetOpened;
    opened.facet = facet;
    const Facet *f = m_world->facet(facet);
    // The held blocks belong to the previous facet, and facet is reset before the lookup so an
    // unknown facet leaves none open.
    client.held.clear();
    client.facet = -1;
    if (f) {
        client.facet = facet;
        opened.ok = true;
        opened.blockWidth = f->blockWidth();
        opened.blockHeight = f->blockHeight();
    } else {
        opened.text = QStringLiteral("The world has no files for this facet.");
    }
    send(client, opened);
}

void TeamServer::fetch(Client &client, const QList<qint32> &numbers)
{
    if (client.facet < 0) {
        notice(client, QStringLiteral("No facet is open."));
        return;
    }
    TeamMessage reply;
    reply.type = TeamMessage::Type::Blocks;
    reply.blocks = m_world->fetch(client.facet, numbers);
    for (const TeamMessage::Block &block : std::as_const(reply.blocks))
        client.held.insert(block.number);
    send(client, reply);
}

bool TeamServer::mayEdit(const Client &client, const EditStep &step) const
{
    if (client.role == TeamMessage::Role::Admin)
        return true;
    if (client.role != TeamMessage::Role::Edit)
        return false;
    // A user without areas edits everywhere; with areas, only inside them.
    if (client.areas.isEmpty())
        return true;
    // Every entry must lie in some area on the client's open facet. QRect::contains includes only
    // the rect's own cells: an area at (0,0) of width 10 covers x 0 to 9, so an entry at x 10 is
    // refused.
    return std::all_of(step.entries.cbegin(), step.entries.cend(), [&client](const EditStep::Entry &entry) {
        return std::any_of(client.areas.cbegin(), client.areas.cend(), [&](const QPair<int, QRect> &area) {
            return area.first == client.facet && area.second.contains(entry.x, entry.y);
        });
    });
}

void TeamServer::reject(Client &client, quint32 clientSeq, const QString &reason)
{
    // Recorded so that resending this clientSeq gets the same refusal.
    m_database->noteRejected(client.clientKey, clientSeq);
    TeamMessage rejected;
    rejected.type = TeamMessage::Type::StepRejected;
    rejected.clientSeq = clientSeq;
    rejected.text = reason;
    send(client, rejected);
}

void TeamServer::step(Client &client, const TeamMessage &message)
{
    // The batch opens first, so even answers to repeated or refused steps wait for the same commit
    // as the records they depend on.
    if (!openBatch()) {
        TeamMessage refused;
        refused.type = TeamMessage::Type::StepRejected;
        refused.clientSeq = message.clientSeq;
        refused.text = QStringLiteral("The server could not record the step.");
        send(client, refused);
        return;
    }
    TeamMessage accepted;
    accepted.type = TeamMessage::Type::StepAccepted;
    accepted.clientSeq = message.clientSeq;
    // A step sent again after a reconnection gets its first answer again.
    switch (m_database->seen(client.clientKey, message.clientSeq, &accepted.serverSeq)) {
    case TeamDatabase::Seen::Accepted:
        send(client, accepted);
        return;
    case TeamDatabase::Seen::Rejected:
        reject(client, message.clientSeq, QStringLiteral("The step was refused before."));
        return;
    case TeamDatabase::Seen::New:
        break;
    }
    if (client.facet < 0) {
        reject(client, message.clientSeq, QStringLiteral("No facet is open."));
        return;
    }
    if (!mayEdit(client, message.step)) {
        reject(client, message.clientSeq, client.role == TeamMessage::Role::View
                                              ? QStringLiteral("You may only view this world.")
                                              : QStringLiteral("The step reaches outside your areas."));
        return;
    }
    TeamDatabase::Record record;
    QString reason;
    // prepare() fills record.blocks with the blocks the step would leave, without changing the
    // world yet.
    if (!m_world->prepare(client.facet, message.step, record.blocks, reason)) {
        reject(client, message.clientSeq, QStringLiteral("Refused: ") + reason);
        return;
    }
    record.facet = client.facet;
    record.user = client.user;
    record.clientKey = client.clientKey;
    record.clientSeq = message.clientSeq;
    record.step = message.step;
    if (!m_database->appendStep(record)) {
        log(QStringLiteral("The journal could not record a step: ") + m_database->lastError());
        TeamMessage refused;
        refused.type = TeamMessage::Type::StepRejected;
        refused.clientSeq = message.clientSeq;
        refused.text = QStringLiteral("The server could not record the step.");
        send(client, refused);
        return;
    }
    QList<qint32> numbers;
    for (const TeamMessage::Block &block : std::as_const(record.blocks))
        numbers.append(block.number);
    // The blocks as they are now, before the commit below, are kept so flushBatch() can restore
    // them if the journal cannot be committed.
    m_applied.append({client.facet, m_world->fetch(client.facet, numbers)});
    if (!m_world->commit(client.facet, record.blocks))
        log(QStringLiteral("Step %1 is journalled but could not be applied in memory").arg(record.seq));
    accepted.serverSeq = record.seq;
    send(client, accepted);

    TeamMessage forward;
    forward.type = TeamMessage::Type::OthersStep;
    forward.serverSeq = record.seq;
    forward.name = client.user;
    forward.step = message.step;
    const QByteArray frame = forward.encode();
    QSet<int> touched;
    for (const TeamMessage::Block &block : std::as_const(record.blocks))
        touched.insert(block.number);
    // Only clients on the same facet that hold at least one touched block are told; the sender
    // already has its own step.
    for (const std::shared_ptr<Client> &other : std::as_const(m_clients)) {
        if (other.get() == &client || other->dropped || other->facet != client.facet
            || !other->held.intersects(touched))
            continue;
        sendFrame(*other, frame);
    }
}

bool TeamServer::saveWorld(QString *error)
{
    // A save in progress counts as success; the caller's request joins it.
    if (m_world->isSaving())
        return true;
    // The save writes what the world holds: every step in it is committed first.
    flushBatch();
    // Taken before the save, so trimming never removes a record the save has not seen.
    const quint64 upTo = m_database->lastSeq();
    QList<int> saved;
    QString failure;
    const bool ok = m_world->save(m_options.keepBackups, saved, failure);
    // A save may fail after some facets were written; those facets are still trimmed.
    for (int facet : std::as_const(saved))
        m_database->trim(facet, upTo);
    if (!saved.isEmpty())
        log(QStringLiteral("Saved the world up to step %1").arg(upTo));
    if (!ok) {
        log(QStringLiteral("Save failed: ") + failure);
        if (error)
            *error = failure;
    }
    // Messages that came in while the save ran waited for it.
    QTimer::singleShot(0, this, &TeamServer::drainAll);
    return ok;
}

void TeamServer::scheduleUserList()
{
    // The first call starts the timer; calls while it runs join the same list.
    if (!m_userListTimer.isActive())
        m_userListTimer.start(UserListDelayMs);
}

void TeamServer::sendUserList()
{
    TeamMessage list;
    list.type = TeamMessage::Type::UserList;
    for (const std::shared_ptr<Client> &client : std::as_const(m_clients)) {
        // The list stops growing at TeamMessage::MaxUsers entries.
        if (client->loggedIn && !client->dropped && list.users.size() < TeamMessage::MaxUsers)
            list.users.append(client->position);
    }
    std::sort(list.users.begin(), list.users.end(),
              [](const TeamMessage::User &a, const TeamMessage::User &b) { return a.name < b.name; });
    const QByteArray frame = list.encode();
    for (const std::shared_ptr<Client> &client : std::as_const(m_clients)) {
        if (client->loggedIn)
            sendFrame(*client, frame);
    }
}
