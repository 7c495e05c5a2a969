#pragma once

#include "team/editstep.h"
#include "team/teammessage.h"

#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <memory>

class MapBlock;
class QWebSocket;
class TileData;

// The editor's side of a team server, without widgets: it logs in, opens one
// facet of the server's world, holds the blocks it fetched and applies edit
// steps to them. Its own steps apply at once and stay pending until the
// server accepts or rejects them; what it shows is always the server's
// blocks with the pending steps applied on top, so a rejected step simply
// drops out and others' steps land under the pending ones in the server's
// order. A dropped connection is reopened: the pending steps are sent once
// more (the server applies none twice) and the held blocks fetched again.
class TeamClient : public QObject
{
    Q_OBJECT

public:
    enum class State { Disconnected, Connecting, LoggedIn, Reconnecting };

    explicit TeamClient(const TileData *tileData, QObject *parent = nullptr);
    ~TeamClient() override;

    // For wss:// URLs: the certificates to trust, for a server whose
    // certificate no system authority signed.
    void setSslConfiguration(const QSslConfiguration &configuration) { m_ssl = configuration; }
    void connectToServer(const QUrl &url, const QString &user, const QString &password);
    void disconnectFromServer();
    State state() const { return m_state; }
    TeamMessage::Role role() const { return m_role; }

    // facet: the window index of a facet (0 Felucca ... 5 Ter Mur).
    void openFacet(int facet);
    bool facetOpen() const { return m_blockHeight > 0; }
    int blockWidth() const { return m_blockWidth; }
    int blockHeight() const { return m_blockHeight; }
    void fetchBlocks(const QList<int> &numbers);

    // Applies the step to the shown blocks and sends it. False, changing
    // nothing, when it touches a block not held or a removal finds nothing.
    bool submit(const EditStep &step);
    // The number stepAccepted and stepRejected give the last submitted step.
    quint32 lastSubmitted() const { return m_nextSeq - 1; }
    int pendingCount() const { return int(m_pending.size()); }
    void sendPosition(int x, int y);
    // Asks the server to save its world now (admins only).
    void requestSave();

    // The block as shown (the server's with pending steps), nullptr when not held.
    std::shared_ptr<const MapBlock> block(int number) const;
    QList<int> heldBlocks() const { return m_confirmed.keys(); }
    const QList<TeamMessage::User> &users() const { return m_users; }

signals:
    void stateChanged(TeamClient::State state);
    void loginFailed(const QString &reason);
    void facetOpened(int blockWidth, int blockHeight);
    void facetRefused(const QString &reason);
    // The shown contents of these blocks changed or arrived.
    void blocksChanged(const QList<int> &numbers);
    void stepAccepted(quint32 clientSeq);
    void stepRejected(quint32 clientSeq, const QString &reason);
    // Another user's step, as the server forwarded it.
    void othersStepApplied(const QString &author, const EditStep &step);
    void usersChanged();
    void notice(const QString &text);
    void protocolError(const QString &text);

private:
    struct Pending {
        quint32 seq = 0;
        EditStep step;
    };

    void setState(State state);
    void openSocket();
    void send(const TeamMessage &message);
    void sendStep(const Pending &pending);
    void onFrame(const QByteArray &frame);
    void onLoggedIn();
    void onBlocks(const QList<TeamMessage::Block> &blocks);
    void onAccepted(quint32 seq);
    void onRejected(quint32 seq, const QString &reason);
    void onOthersStep(const EditStep &step, const QString &author);
    void onSocketClosed();
    // Rebuilds the shown blocks from the server's and the pending steps.
    void rebuildShown();

    const TileData *m_tileData;
    QWebSocket *m_socket = nullptr;
    QSslConfiguration m_ssl;
    QUrl m_url;
    QString m_user;
    QString m_password;
    QByteArray m_clientKey;
    State m_state = State::Disconnected;
    TeamMessage::Role m_role = TeamMessage::Role::None;
    bool m_closing = false;
    QTimer m_reconnect;
    int m_reconnectDelay = 0;

    int m_facet = -1;
    int m_blockWidth = 0;
    int m_blockHeight = 0;
    EditStep::Blocks m_confirmed;
    EditStep::Blocks m_shown;
    QList<Pending> m_pending;
    quint32 m_nextSeq = 1;
    QList<TeamMessage::User> m_users;
};
