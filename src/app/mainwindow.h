#pragma once

#include "app/facetwindows.h"
#include "palette/palettetile.h"

#include <QMainWindow>
#include <QPoint>

class Art;
class Clip;
class CrashRecovery;
class Facet;
class GLScroll;
class Hues;
class MainActions;
class MimeMgr;
class MulSettings;
class Palette;
class QMdiArea;
class QOpenGLWidget;
class QProgressBar;
class RadarCol;
class RadarScroll;
class TeamSession;
class TexMgr;
class TileData;
class TileGroup;

// The editor's main window and composition root: it owns every long-lived
// object of the program and the workspace that holds the facet windows.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // dataDir, when given, holds the game files for this run; the stored
    // locations stay as they are.
    explicit MainWindow(QWidget *parent = nullptr, const QString &dataDir = QString());
    ~MainWindow() override;

    QMdiArea *workspace() const { return m_workspace; }
    QProgressBar *progressBar() const { return m_progress; }
    MulSettings *locations() const { return m_locations; }
    Art *art() const { return m_art; }
    TileData *tileData() const { return m_tileData; }
    Hues *hues() const { return m_hues; }
    RadarCol *radarColors() const { return m_radarColors; }
    // The facets of maps 0, 2, 3, 4, 5 and 1, by slot 0 to 5; slot 5 is
    // nullptr where map 1 has no files of its own.
    Facet *facet(int i) const { return i >= 0 && i < FacetWindows::FacetCount ? m_facets[i] : nullptr; }
    // The hidden OpenGL widget whose object space all map views share.
    QOpenGLWidget *sharedGL() const { return m_sharedGL; }
    TexMgr *textures() const { return m_textures; }
    FacetWindows *facetWindows() const { return m_facetWindows; }
    Clip *clip() const { return m_clip; }
    Palette *palette() const { return m_palette; }
    MainActions *mainActions() const { return m_actions; }
    MimeMgr *mimeMgr() const { return m_mime; }
    TeamSession *teamSession() const { return m_team; }
    // The open facet window of a window index, or nullptr.
    GLScroll *window(int index) const;
    // The radar panel of a window index, or nullptr.
    RadarScroll *radar(int index) const;

public slots:
    void statusBarText(const QString &text);
    void startMap(int total);
    void startSta(int total);
    void updateProgress(int value);
    void reset();
    void setMulDir();

    void openScroll(int index);
    // Asks for a team server and opens a window of one of its facets.
    void connectToServer();
    void closeScroll(int index);
    void restoreScroll0();
    void restoreScroll1();
    void restoreScroll2();
    void restoreScroll3();
    void restoreScroll4();
    void restoreScroll5();
    void radarLocation(int index, QPoint p);
    void rloc0(QPoint p);
    void rloc1(QPoint p);
    void rloc2(QPoint p);
    void rloc3(QPoint p);
    void rloc4(QPoint p);
    void rloc5(QPoint p);
    void updateStartPoint(int index, QPoint p);
    void updateStartPoint0(QPoint p);
    void updateStartPoint1(QPoint p);
    void updateStartPoint2(QPoint p);
    void updateStartPoint3(QPoint p);
    void updateStartPoint4(QPoint p);
    void centerRadar(int index);
    void centerRadar0();
    void centerRadar1();
    void centerRadar2();
    void centerRadar3();
    void centerRadar4();
    void centerRadar5();
    void setClip(bool on);
    void setMaxClip(int top);
    void setMinClip(int bottom);
    void undo();
    void redo();
    void startPaint(PaletteTile tile);
    void insertMLT();
    void insertMulti();

    void setScale(int step);
    void popupMenuWindow();
    void windowSetCheck();
    void selectColor();
    void help();
    void about();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void loadGameData();
    void passModifiers(QKeyEvent *event);
    bool saveUnderWaitCursor(Facet *facet, const QList<int> &sets);
    // Puts group on the clipboard as statics and starts a paste of it in the
    // active facet window, if there is one.
    void pasteStatics(const TileGroup &group);
    // Tells the user how many multi or MLT parts had ids the tile data does not know.
    void reportLeftOut(int parts);

    QMdiArea *m_workspace = nullptr;
    QProgressBar *m_progress = nullptr;
    MulSettings *m_locations = nullptr;
    // The game data sets; the main window deletes them itself.
    Art *m_art = nullptr;
    TileData *m_tileData = nullptr;
    Hues *m_hues = nullptr;
    RadarCol *m_radarColors = nullptr;
    Facet *m_facets[FacetWindows::FacetCount] = {};
    QOpenGLWidget *m_sharedGL = nullptr;
    TexMgr *m_textures = nullptr;
    FacetWindows *m_facetWindows = nullptr;
    Palette *m_palette = nullptr;
    Clip *m_clip = nullptr;
    MainActions *m_actions = nullptr;
    MimeMgr *m_mime = nullptr;
    TeamSession *m_team = nullptr;
    CrashRecovery *m_recovery = nullptr;
};
