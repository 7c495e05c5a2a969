#include "app/teamsession.h"

#include "app/facetwindows.h"
#include "team/teamclient.h"
#include "view/glscroll.h"
#include "view/glwidget.h"
#include "view/teamfacet.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

TeamSession::TeamSession(QMdiArea *workspace, Art *art, TileData *tileData, TexMgr *textures,
                         RadarCol *radarColors, QStatusBar *statusBar, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_art(art)
    , m_tileData(tileData)
    , m_textures(textures)
    , m_radarColors(radarColors)
    , m_indicator(new QLabel(statusBar))
{
    m_indicator->setObjectName(QStringLiteral("teamConnection"));
    statusBar->addPermanentWidget(m_indicator);
    showState();
}

TeamSession::~TeamSession()
{
    end();
}

void TeamSession::start(const QUrl &url, const QString &user, const QString &password, int facet)
{
    end();
    m_url = url;
    m_user = user;
    m_facetIndex = facet;
    m_client = new TeamClient(m_tileData, this);
    connect(m_client, &TeamClient::stateChanged, this, &TeamSession::showState);
    connect(m_client, &TeamClient::stateChanged, this, [this](TeamClient::State state) {
        // The first login opens the facet; the client reopens it after a
        // reconnection by itself.
        if (state == TeamClient::State::LoggedIn && !m_facet && !m_client->facetOpen())
            m_client->openFacet(m_facetIndex);
    });
    connect(m_client, &TeamClient::loginFailed, this, [this](const QString &reason) {
        emit statusText(tr("The server refused the login: %1").arg(reason));
    });
    connect(m_client, &TeamClient::facetRefused, this, [this](const QString &reason) {
        emit statusText(tr("The server did not open the facet: %1").arg(reason));
    });
    connect(m_client, &TeamClient::protocolError, this, [this](const QString &reason) {
        emit statusText(tr("The server's message was not understood: %1").arg(reason));
    });
    connect(m_client, &TeamClient::notice, this, &TeamSession::statusText);
    connect(m_client, &TeamClient::facetOpened, this, &TeamSession::openWindow);
    m_client->connectToServer(url, user, password);
}

void TeamSession::end()
{
    if (m_window) {
        m_window->disconnect(this);
        if (auto *sub = qobject_cast<QMdiSubWindow *>(m_window->parentWidget()))
            delete sub;
        else
            delete m_window;
    }
    delete m_facet;
    m_facet = nullptr;
    delete m_client;
    m_client = nullptr;
    showState();
}

void TeamSession::showState()
{
    if (!m_indicator)
        return;
    const TeamClient::State state = m_client ? m_client->state() : TeamClient::State::Disconnected;
    switch (state) {
    case TeamClient::State::Disconnected:
        m_indicator->setText(tr("Offline"));
        break;
    case TeamClient::State::Connecting:
        m_indicator->setText(tr("Connecting to %1").arg(m_url.host()));
        break;
    case TeamClient::State::LoggedIn:
        m_indicator->setText(tr("%1 on %2").arg(m_user, m_url.host()));
        break;
    case TeamClient::State::Reconnecting:
        m_indicator->setText(tr("Reconnecting to %1").arg(m_url.host()));
        break;
    }
}

void TeamSession::openWindow()
{
    if (m_facet)
        return;
    m_facet = new TeamFacet(m_client, m_tileData, m_radarColors, this);
    if (!m_facet->facet()) {
        emit statusText(m_facet->errorString());
        end();
        return;
    }
    auto *window = new GLScroll(m_art, m_tileData, m_facet->facet(), 0, m_textures, m_facetIndex, m_workspace);
    m_window = window;
    window->setSavedElsewhere(true);
    window->setTitle(tr("%1 on %2").arg(FacetWindows::title(m_facetIndex), m_url.host()));
    m_facet->attach(window->view()->undoManager());
    connect(m_facet, &TeamFacet::changed, window->view(), qOverload<>(&QWidget::update));
    connect(m_facet, &TeamFacet::message, this, &TeamSession::statusText);
    connect(window, &GLScroll::updateStartPoint, m_client,
            [this](QPoint position) { m_client->sendPosition(position.x(), position.y()); });
    // Closing the window ends the connection, once the window is done with
    // its own close handling.
    connect(window, &GLScroll::closing, this, [this] { QMetaObject::invokeMethod(this, &TeamSession::end, Qt::QueuedConnection); });
    emit windowCreated(window);

    window->setMinimumSize(320, 240);
    QMdiSubWindow *sub = m_workspace->addSubWindow(window);
    sub->showMaximized();
    window->setEditTerrain(true);
    // It opens after the dialog closed, when the keyboard went elsewhere.
    m_workspace->setActiveSubWindow(sub);
    window->setFocus();
}
