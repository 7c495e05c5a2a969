#pragma once

#include "app/teamdock.h"
#include "view/teampointers.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class Art;
class GLScroll;
class QLabel;
class QDockWidget;
class QMainWindow;
class QMdiArea;
class RadarCol;
class RadarScroll;
class TeamClient;
class TeamFacet;
class TexMgr;
class TileData;

// The editor's connection to a team server: one facet of the server's world
// in a facet window of the workspace, and the connection's state in the
// status bar. Closing the window ends the connection; connecting again
// replaces both.
class TeamSession : public QObject
{
    Q_OBJECT

public:
    // Puts its connection indicator in the main window's status bar and its
    // Team dock beside the workspace.
    TeamSession(QMainWindow *mainWindow, QMdiArea *workspace, Art *art, TileData *tileData, TexMgr *textures,
                RadarCol *radarColors, QObject *parent = nullptr);
    ~TeamSession() override;

    // facet: a facet's window index (0 Felucca ... 5 Ter Mur).
    void start(const QUrl &url, const QString &user, const QString &password, int facet);
    TeamClient *client() const { return m_client; }
    GLScroll *window() const { return m_window; }
    TeamDock *dock() const { return m_dock; }
    TeamPointers *pointers() const { return m_pointers; }
    RadarScroll *radar() const { return m_radar; }

signals:
    // The facet window exists; the main window connects it to its tools.
    void windowCreated(GLScroll *window);
    void statusText(const QString &text);

private:
    void end();
    void showState();
    void openWindow();
    void sendPosition();
    void showUsers();
    void openRadar();
    void goTo(const QString &user, int facet, QPoint cell);

    QMainWindow *m_mainWindow;
    QMdiArea *m_workspace;
    Art *m_art;
    TileData *m_tileData;
    TexMgr *m_textures;
    RadarCol *m_radarColors;
    // Owned by the status bar, which may go first.
    QPointer<QLabel> m_indicator;
    QPointer<TeamDock> m_dock;
    QTimer m_positionTimer;
    QPoint m_sentPosition;
    TeamClient *m_client = nullptr;
    TeamFacet *m_facet = nullptr;
    QPointer<GLScroll> m_window;
    QPointer<TeamPointers> m_pointers;
    QPointer<QDockWidget> m_radarDock;
    QPointer<RadarScroll> m_radar;
    // Arriving blocks redraw the radar at most this often.
    QTimer m_radarRefresh;
    QUrl m_url;
    QString m_user;
    int m_facetIndex = 0;
};
