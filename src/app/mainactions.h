#pragma once

#include "app/facetwindows.h"

#include <QKeySequence>
#include <QList>
#include <QObject>

#include <utility>

class Clip;
class Facet;
class GLScroll;
class MainWindow;
class QAction;
class QActionGroup;
class QDockWidget;
class QMenu;
class RadarScroll;

// The main window's commands: builds the menu bar, the docks of the View
// menu and the "Cancel" action, and connects the commands aimed at facet
// windows to each window as it opens, both ways: an action reaches every open
// window, and the view that announced its state last drives the check marks.
class MainActions : public QObject
{
    Q_OBJECT

public:
    // The scale steps of the "Scale" submenu, in menu order.
    static constexpr int ScaleCount = 5;
    static constexpr int ScaleSteps[ScaleCount] = {-1, 0, 1, 2, 3};

    // Builds the menus on window; facets by slot as in FacetWindows.
    MainActions(MainWindow *window, Clip *clip, Facet *const facets[FacetWindows::FacetCount]);

    void connectWindow(GLScroll *window);

    // Checks the scale action of step (-1 to 3); other values change nothing.
    void setScale(int step);
    // Rebuilds the Window menu: "Cascade", "Tile", then the open facet
    // windows with the active one checked.
    void popupMenuWindow();
    // Activates the first facet window whose title is the text of entry.
    void windowSetCheck(const QAction *entry);

    QMenu *windowMenu() const { return m_windowMenu; }
    QDockWidget *clipDock() const { return m_clipDock; }
    // The radar panel and its dock of a window index, or nullptr.
    RadarScroll *radar(int index) const { return index >= 0 && index < RadarCount ? m_radars[index] : nullptr; }
    QDockWidget *radarDock(int index) const
    {
        return index >= 0 && index < RadarCount ? m_radarDocks[index] : nullptr;
    }

signals:
    // A scale action was chosen; goes to every open facet window.
    void scaleChosen(int step);

private:
    QAction *action(QMenu *menu, const QString &text, const QKeySequence &shortcut = {});
    // Registers action as a command that goes to every facet window's slot.
    QAction *windowCommand(QAction *action, void (GLScroll::*slot)());
    QAction *checkable(QMenu *menu, const QString &text, const QKeySequence &shortcut, bool checked);
    void buildFileMenu();
    void buildEditMenu();
    void buildViewMenu(Clip *clip, Facet *const facets[FacetWindows::FacetCount]);
    // The radar panels of every window index in their docks and the "Radar" submenu of view.
    void buildRadars(QMenu *view, Facet *const facets[FacetWindows::FacetCount]);
    void buildOptionsMenu(Facet *const facets[FacetWindows::FacetCount]);
    void buildWindowMenu();
    // Sets a check mark from a view's announcement without sending it on.
    void announce(QAction *action, bool on);

    MainWindow *m_window;
    bool m_announcing = false;
    QMenu *m_windowMenu = nullptr;
    QDockWidget *m_clipDock = nullptr;
    static constexpr int RadarCount = FacetWindows::Count;
    RadarScroll *m_radars[RadarCount] = {};
    QDockWidget *m_radarDocks[RadarCount] = {};

    QAction *m_open[FacetWindows::Count] = {};
    QAction *m_save = nullptr;
    QAction *m_exit = nullptr;
    QList<std::pair<QAction *, void (GLScroll::*)()>> m_windowCommands;

    QActionGroup *m_editGroup = nullptr;
    QAction *m_editTerrain = nullptr;
    QAction *m_editStatics = nullptr;
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    QAction *m_fixHeight = nullptr;

    QAction *m_showTerrain = nullptr;
    QAction *m_showStatics = nullptr;
    QAction *m_grid = nullptr;
    QAction *m_flat = nullptr;

    QAction *m_goto = nullptr;
    QActionGroup *m_scaleGroup = nullptr;
    QAction *m_scale[ScaleCount] = {};
    QAction *m_gridColor = nullptr;
    QAction *m_ghostCursorTiles = nullptr;
    QAction *m_difSave = nullptr;
    QAction *m_mulLocations = nullptr;

    QAction *m_help = nullptr;
    QAction *m_about = nullptr;
    QAction *m_cancel = nullptr;
};
