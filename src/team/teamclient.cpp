/*
 * Keeps a client's view of one facet in step with the team server over a WebSocket. m_confirmed
 * holds blocks as the server gave them, with accepted and others' steps applied; m_pending holds
 * own steps sent but not yet answered, in sequence order; m_shown is m_confirmed with the pending
 * steps applied and is what block() returns. The handshake runs connected, Hello, Welcome, Login,
 * LoginResult, then onLoggedIn reopens the facet, resends pending steps and refetches held blocks.
 * An unexpected close schedules a reconnect with a doubling delay.
 */
#include "team/teamclient.h"

#include "facet/mapblock.h"

#include <QRandomGenerator>
#include <QWebSocket>

#include <algorithm>

namespace {

// The delays run 200, 400, 800, 1600, 3200, then 5000 ms from then on.
constexpr int FirstReconnectMs = 200;
constexpr int LastReconnectMs = 5000;

} // namespace

TeamClient::TeamClient(const TileData *tileData, QObject *parent)
    : QObject(parent)
    , m_tileData(tileData)
{
    // Sixteen random bytes, filled as four quint32 words; the key goes with every Login of this
    // object, reconnects included.
    m_clientKey.resize(16);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(m_clientKey.data()),
                                         reinterpret_cast<quint32 *>(m_clientKey.data() + 16));
    // Single shot, so each close schedules exactly one attempt.
    m_reconnect.setSingleShot(true);
    connect(&m_reconnect, &QTimer::timeout, this, &TeamClient::openSocket);
}

TeamClient::~TeamClient()
{
    // Set before the socket is deleted, so a disconnected signal raised meanwhile ends in
    // Disconnected rather than a reconnect.
    m_closing = true;
    delete m_socket;
}

void TeamClient::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void TeamClient::connectToServer(const QUrl &url, const QString &user, const QString &password)
{
    m_url = url;
    m_user = user;
    m_password = password;
    // Cleared so an earlier disconnectFromServer does not block reconnects, and the backoff starts
    // over.
    m_closing = false;
    m_reconnectDelay = FirstReconnectMs;
    setState(State::Connecting);
    openSocket();
}

void TeamClient::disconnectFromServer()
{
    // Set before close so onSocketClosed does not schedule a reconnect.
    m_closing = true;
    m_reconnect.stop();
    if (m_socket)
        m_socket->close();
    setState(State::Disconnected);
}

void TeamClient::openSocket()
{
    if (m_socket) {
        // Detached first so the old socket's late signals no longer reach this object; deleteLater
        // because this may run inside that socket's own signal.
        m_socket->disconnect(this);
        m_socket->deleteLater();
    }
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // The socket refuses frames above the size TeamMessage::largestFrom(false) reports, the same
    // flag onFrame decodes with.
    m_socket->setMaxAllowedIncomingMessageSize(quint64(TeamMessage::largestFrom(false)));
    m_socket->setMaxAllowedIncomingFrameSize(quint64(TeamMessage::largestFrom(false)));
    if (m_url.scheme() == QLatin1String("wss"))
        m_socket->setSslConfiguration(m_ssl);
    connect(m_socket, &QWebSocket::connected, this, [this] {
        TeamMessage hello;
        hello.type = TeamMessage::Type::Hello;
        send(hello);
    });
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, &TeamClient::onFrame);
    connect(m_socket, &QWebSocket::textMessageReceived, this, [this] {
        emit protocolError(QStringLiteral("the server sent text"));
        // abort, not close; since m_closing stays false, the resulting close leads to a reconnect.
        m_socket->abort();
    });
    connect(m_socket, &QWebSocket::disconnected, this, &TeamClient::onSocketClosed);
    m_socket->open(m_url);
}

void TeamClient::onSocketClosed()
{
    if (m_closing || m_state == State::Disconnected) {
        setState(State::Disconnected);
        return;
    }
    // Not logged in yet and never was: the server is not there or refused us.
    setState(State::Reconnecting);
    // The current delay is used, then doubled for the next attempt, up to LastReconnectMs.
    m_reconnect.start(m_reconnectDelay);
    m_reconnectDelay = std::min(m_reconnectDelay * 2, LastReconnectMs);
}

void TeamClient::send(const TeamMessage &message)
{
    // Messages are dropped while no socket is open; onLoggedIn resends the pending steps after
    // reconnecting.
    if (m_socket && m_socket->isValid())
        m_socket->sendBinaryMessage(message.encode());
}

void TeamClient::sendStep(const Pending &pending)
{
    TeamMessage message;
    message.type = TeamMessage::Type::SendStep;
    message.clientSeq = pending.seq;
    message.step = pending.step;
    send(message);
}

void TeamClient::onFrame(const QByteArray &frame)
{
    QString error;
    const std::optional<TeamMessage> message = TeamMessage::decode(frame, false, &error);
    if (!message) {
        emit protocolError(error);
        // Any undecodable frame aborts the connection, which then reconnects.
        m_socket->abort();
        return;
    }
    switch (message->type) {
    case TeamMessage::Type::Welcome:
        if (message->version != TeamMessage::ProtocolVersion) {
            emit protocolError(QStringLiteral("the server speaks protocol version %1").arg(message->version));
            // disconnectFromServer sets m_closing, so a version mismatch does not loop through
            // reconnects.
            disconnectFromServer();
            return;
        } else {
            TeamMessage login;
            login.type = TeamMessage::Type::Login;
            login.name = m_user;
            login.password = m_password;
            login.clientKey = m_clientKey;
            send(login);
        }
        break;
    case TeamMessage::Type::LoginResult:
        if (!message->ok) {
            // m_closing stops the close from reconnecting with the same refused credentials.
            m_closing = true;
            m_socket->close();
            setState(State::Disconnected);
            emit loginFailed(message->text);
            return;
        }
        m_role = message->role;
        onLoggedIn();
        break;
    case TeamMessage::Type::FacetOpened:
        if (!message->ok) {
            emit facetRefused(message->text);
            break;
        }
        // Until FacetOpened arrives the block sizes stay 0, and onBlocks and submit refuse to
        // work.
        m_blockWidth = message->blockWidth;
        m_blockHeight = message->blockHeight;
        emit facetOpened(m_blockWidth, m_blockHeight);
        break;
    case TeamMessage::Type::Blocks:
        onBlocks(message->blocks);
        break;
    case TeamMessage::Type::StepAccepted:
        onAccepted(message->clientSeq);
        break;
    case TeamMessage::Type::StepRejected:
        onRejected(message->clientSeq, message->text);
        break;
    case TeamMessage::Type::OthersStep:
        onOthersStep(message->step, message->name);
        break;
    case TeamMessage::Type::UserList:
        m_users = message->users;
        emit usersChanged();
        break;
    case TeamMessage::Type::Notice:
        emit notice(message->text);
        break;
    default:
        break;
    }
}

// After a login, and again after every reconnection: the facet is opened
// again, the pending steps go out once more in their order, and the held
// blocks are fetched again, which replaces whatever was missed meanwhile.
void TeamClient::onLoggedIn()
{
    // A successful login resets the backoff.
    m_reconnectDelay = FirstReconnectMs;
    setState(State::LoggedIn);
    // With no facet chosen, there is nothing to restore.
    if (m_facet < 0)
        return;
    TeamMessage open;
    open.type = TeamMessage::Type::OpenFacet;
    open.facet = m_facet;
    send(open);
    // Resent in sequence order; onAccepted relies on answers coming in that order and ignores
    // repeats.
    for (const Pending &pending : std::as_const(m_pending))
        sendStep(pending);
    if (!m_confirmed.isEmpty())
        fetchBlocks(m_confirmed.keys());
}

void TeamClient::openFacet(int facet)
{
    m_facet = facet;
    // Switching facet discards held blocks and unanswered steps; sizes are zero until FacetOpened.
    m_blockWidth = m_blockHeight = 0;
    m_confirmed.clear();
    m_shown.clear();
    m_pending.clear();
    // When not logged in, onLoggedIn sends the open later.
    if (m_state != State::LoggedIn)
        return;
    TeamMessage open;
    open.type = TeamMessage::Type::OpenFacet;
    open.facet = facet;
    send(open);
}

void TeamClient::fetchBlocks(const QList<int> &numbers)
{
    // Split into messages of at most MaxFetchBlocks numbers: with a limit of N, 2.5N numbers go
    // out in three messages.
    for (qsizetype first = 0; first < numbers.size(); first += TeamMessage::MaxFetchBlocks) {
        TeamMessage fetch;
        fetch.type = TeamMessage::Type::FetchBlocks;
        for (int number : numbers.mid(first, TeamMessage::MaxFetchBlocks))
            fetch.blockNumbers.append(number);
        send(fetch);
    }
}

void TeamClient::onBlocks(const QList<TeamMessage::Block> &blocks)
{
    // Blocks arriving before the facet's sizes are known are ignored.
    if (m_blockHeight <= 0)
        return;
    for (const TeamMessage::Block &block : blocks) {
        if (block.number >= m_blockWidth * m_blockHeight)
            continue;
        // A fetched block replaces the confirmed one wholesale.
        m_confirmed.insert(block.number,
                           std::make_shared<MapBlock>(block.number, block.number / m_blockHeight,
                                                      block.number % m_blockHeight, block.mapBytes,
                                                      block.staticsBytes, m_tileData));
    }
    // Pending steps are laid over the new blocks again.
    rebuildShown();
}

bool TeamClient::submit(const EditStep &step)
{
    // The step is applied to m_shown at once, before any answer; applyTo comes last so it runs
    // only after the cheaper checks, and leaves m_shown unchanged when it fails.
    if (m_blockHeight <= 0 || step.entries.isEmpty() || step.entries.size() > TeamMessage::MaxStepEntries
        || !step.fitsFacet(m_blockWidth, m_blockHeight)
        || !step.applyTo(m_shown, m_blockHeight, m_tileData))
        return false;
    // A sequence number is given even when offline; onLoggedIn sends the step later.
    m_pending.append({m_nextSeq++, step});
    if (m_state == State::LoggedIn)
        sendStep(m_pending.constLast());
    // Sorted so listeners get the touched blocks in ascending order.
    QList<int> changed = step.blockNumbers(m_blockHeight).values();
    std::sort(changed.begin(), changed.end());
    emit blocksChanged(changed);
    return true;
}

void TeamClient::onAccepted(quint32 seq)
{
    // Steps are answered in the order they were sent; an answer to a step no
    // longer pending is the repeat of one that already arrived.
    if (m_pending.isEmpty() || m_pending.constFirst().seq != seq)
        return;
    // The accepted step moves from pending onto the confirmed blocks.
    const Pending accepted = m_pending.takeFirst();
    // Fails only when the held blocks missed something (while the
    // connection was down): the server's blocks replace them.
    if (!accepted.step.applyTo(m_confirmed, m_blockHeight, m_tileData))
        fetchBlocks(accepted.step.blockNumbers(m_blockHeight).values());
    emit stepAccepted(seq);
}

void TeamClient::onRejected(quint32 seq, const QString &reason)
{
    // A rejection may name any pending step, not only the first.
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [seq](const Pending &p) { return p.seq == seq; });
    if (it == m_pending.end())
        return;
    m_pending.erase(it);
    // Shown blocks are recomputed without the rejected step; later pending steps that fail to
    // apply in rebuildShown are left out of m_shown.
    rebuildShown();
    emit stepRejected(seq, reason);
}

void TeamClient::onOthersStep(const EditStep &step, const QString &author)
{
    // Only the entries in held blocks apply: a block fetched later comes
    // with the step already in it.
    EditStep held;
    for (const EditStep::Entry &entry : step.entries) {
        // The same column-major numbering as EditStep uses.
        const int number = (entry.x / 8) * m_blockHeight + entry.y / 8;
        if (m_confirmed.contains(number))
            held.entries.append(entry);
    }
    if (held.entries.isEmpty())
        return;
    if (!held.applyTo(m_confirmed, m_blockHeight, m_tileData))
        fetchBlocks(held.blockNumbers(m_blockHeight).values());
    rebuildShown();
    // Listeners get the whole step, not only the part that applied.
    emit othersStepApplied(author, step);
}

void TeamClient::rebuildShown()
{
    // The old pointers are kept to find which blocks changed.
    const EditStep::Blocks before = m_shown;
    // Copying the hash shares the block pointers; applyTo puts new pointers in for changed blocks,
    // so comparing pointers finds them.
    m_shown = m_confirmed;
    for (const Pending &pending : std::as_const(m_pending))
        pending.step.applyTo(m_shown, m_blockHeight, m_tileData);
    QList<int> changed;
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        if (before.value(it.key()) != it.value())
            changed.append(it.key());
    }
    if (!changed.isEmpty()) {
        std::sort(changed.begin(), changed.end());
        emit blocksChanged(changed);
    }
}

std::shared_ptr<const MapBlock> TeamClient::block(int number) const
{
    // Null for a block not held.
    return m_shown.value(number);
}

void TeamClient::sendPosition(int x, int y)
{
    TeamMessage position;
    position.type = TeamMessage::Type::Position;
    // The facet is -1 when none has been opened.
    position.facet = m_facet;
    position.x = x;
    position.y = y;
    send(position);
}

void TeamClient::requestSave()
{
    TeamMessage save;
    save.type = TeamMessage::Type::SaveNow;
    // Nothing answers this message in onFrame; a Notice may follow.
    send(save);
}
