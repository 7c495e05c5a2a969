/*
 * Runs one connection to a team server together with the window, radar dock and user list tied to
 * it. start builds a TeamClient and connects; on the first login the client is asked to open the
 * chosen facet, and facetOpened leads openWindow to build a TeamFacet, a GLScroll over it in the
 * workspace, pointers for the other users and a radar dock. One timer sends this view's position
 * every 500 ms when it has moved; another throttles radar redraws. end tears all of this down, and
 * start calls end first, so one session object holds at most one connection.
 */
#include "app/teamsession.h"

#include "app/facetwindows.h"
#include "app/teamdock.h"
#include "radar/radarscroll.h"
#include "team/teamclient.h"
#include "view/glscroll.h"
#include "view/glwidget.h"
#include "view/teamfacet.h"
#include "view/teampointers.h"

#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSslConfiguration>
#include <QStatusBar>

namespace {

// How often the own view's position is told to the others, when it moved.
constexpr int PositionIntervalMs = 500;
// After a change to the facet, the radar waits this long before redrawing, so a burst of changes
// gives a single refresh.
constexpr int RadarRefreshMs = 250;

} // namespace

TeamSession::TeamSession(QMainWindow *mainWindow, QMdiArea *workspace, Art *art, TileData *tileData,
                         TexMgr *textures, RadarCol *radarColors, QObject *parent)
    : QObject(parent)
    , m_mainWindow(mainWindow)
    , m_workspace(workspace)
    , m_art(art)
    , m_tileData(tileData)
    , m_textures(textures)
    , m_radarColors(radarColors)
    , m_indicator(new QLabel(mainWindow->statusBar()))
    , m_dock(new TeamDock(mainWindow))
{
    // The indicator and the dock live as long as the session object; end only clears and hides the
    // dock.
    m_indicator->setObjectName(QStringLiteral("teamConnection"));
    mainWindow->statusBar()->addPermanentWidget(m_indicator);
    mainWindow->addDockWidget(Qt::RightDockWidgetArea, m_dock);
    m_dock->hide();
    connect(m_dock, &TeamDock::goTo, this, &TeamSession::goTo);
    m_positionTimer.setInterval(PositionIntervalMs);
    connect(&m_positionTimer, &QTimer::timeout, this, &TeamSession::sendPosition);
    // Single shot: openRadar starts it only when idle, so changes within 250 ms of each other
    // share one redraw and a steady stream of changes still redraws every 250 ms.
    m_radarRefresh.setSingleShot(true);
    m_radarRefresh.setInterval(RadarRefreshMs);
    connect(&m_radarRefresh, &QTimer::timeout, this, [this] {
        if (m_radar)
            m_radar->refreshRadar();
    });
    showState();
}

TeamSession::~TeamSession()
{
    end();
}

void TeamSession::start(const QUrl &url, const QString &user, const QString &password, int facet)
{
    // Ending first means a second start drops the old connection, window and radar before the new
    // client exists.
    end();
    m_url = url;
    m_user = user;
    m_facetIndex = facet;
    m_client = new TeamClient(m_tileData, this);
    // An encrypted connection trusts the system's certificate authorities
    // and verifies the server's certificate.
    m_client->setSslConfiguration(QSslConfiguration::defaultConfiguration());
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
    connect(m_client, &TeamClient::usersChanged, this, &TeamSession::showUsers);
    // openWindow returns early while a facet already exists, so a repeated facetOpened does not
    // open a second window.
    connect(m_client, &TeamClient::facetOpened, this, &TeamSession::openWindow);
    m_client->connectToServer(url, user, password);
}

void TeamSession::end()
{
    // The timers stop first so neither fires into a window or radar deleted below.
    m_positionTimer.stop();
    m_radarRefresh.stop();
    // The radar reads the facet, which goes below.
    delete m_radarDock;
    if (m_dock) {
        // The dock outlives end; clearing it removes the rows of the users of the ended
        // connection.
        m_dock->setUsers({});
        m_dock->hide();
    }
    if (m_window) {
        // Cutting the window's connections first stops its closing signal from queuing another end
        // while it is deleted here.
        m_window->disconnect(this);
        // A window inside the workspace belongs to its sub-window, so deleting the sub-window
        // deletes both; a window never added to one is deleted directly.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(m_window->parentWidget()))
            delete sub;
        else
            delete m_window;
    }
    // The facet is deleted after the window and radar that draw it, and the client after the
    // facet, which was built on it.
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
    // With no client the indicator shows Offline.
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
    // A TeamFacet without a facet reports its error, and the whole session ends, connection
    // included.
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
    m_pointers = new TeamPointers(window->view());
    // Called now so the pointers show users who are already on this facet, without waiting for the
    // next change to the user list.
    showUsers();
    connect(m_facet, &TeamFacet::changed, window->view(), qOverload<>(&QWidget::update));
    connect(m_facet, &TeamFacet::message, this, &TeamSession::statusText);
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
    // Resetting the last sent position to (-1, -1) makes the first timer tick send the new
    // window's position, as long as it differs from that point.
    m_sentPosition = QPoint(-1, -1);
    m_positionTimer.start();
    m_dock->show();
    openRadar();
}

void TeamSession::openRadar()
{
    const QString title = m_window->baseTitle();
    // QDockWidget::setWidget below reparents the radar to the dock, so deleting m_radarDock in end
    // deletes the radar too.
    m_radar = new RadarScroll(m_facet->facet(), 0);
    m_radar->setWindowTitle(title);
    connect(m_radar, &RadarScroll::statusBarText, this, &TeamSession::statusText);
    // Clicking the radar moves the window to that cell; the check covers a window that is already
    // gone.
    connect(m_radar, &RadarScroll::setLocation, m_window, [this](QPoint cell) {
        if (m_window)
            m_window->goTo(cell.x(), cell.y());
    });
    connect(m_radar, &RadarScroll::sigCenterRequest, m_radar, [this] {
        if (m_window)
            m_radar->GoTo(m_window->position());
    });
    connect(m_facet, &TeamFacet::changed, &m_radarRefresh, [this] {
        if (!m_radarRefresh.isActive())
            m_radarRefresh.start();
    });
    m_radarDock = new QDockWidget(tr("Radar: %1").arg(title), m_mainWindow);
    m_radarDock->setObjectName(QStringLiteral("teamRadar"));
    m_radarDock->setWidget(m_radar);
    m_mainWindow->addDockWidget(Qt::TopDockWidgetArea, m_radarDock);
    // The radar opens centred on the window's current cell.
    m_radar->GoTo(m_window->position());
    m_radarDock->show();
}

void TeamSession::showUsers()
{
    // The dock lists every user, this one included, while the pointers show only the others on
    // this window's facet. Example: with self and B on facet 0 and C on facet 2, a window on facet
    // 0 gets a pointer for B only.
    if (m_dock)
        m_dock->setUsers(m_client->users());
    if (!m_pointers)
        return;
    QList<TeamPointers::Pointer> others;
    for (const TeamMessage::User &user : m_client->users()) {
        if (user.name != m_user && user.facet == m_facetIndex)
            others.append({user.name, QPoint(user.x, user.y)});
    }
    m_pointers->setPointers(others);
}

void TeamSession::sendPosition()
{
    // Nothing is sent unless logged in, and an unchanged position is not sent again, so the timer
    // sends nothing while the view stands still.
    if (!m_window || m_client->state() != TeamClient::State::LoggedIn)
        return;
    const QPoint position = m_window->position();
    if (position == m_sentPosition)
        return;
    m_client->sendPosition(position.x(), position.y());
    m_sentPosition = position;
}

void TeamSession::goTo(const QString &user, int facet, QPoint cell)
{
    if (!m_window)
        return;
    // A user on another facet, or with none (-1), is not followed, because this session shows one
    // facet only.
    if (facet != m_facetIndex) {
        emit statusText(tr("%1 is not on the facet this window shows.").arg(user));
        return;
    }
    m_window->goTo(cell.x(), cell.y());
}
