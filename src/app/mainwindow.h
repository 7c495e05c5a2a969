#pragma once

#include <QMainWindow>

class Art;
class Facet;
class Hues;
class MulSettings;
class QMdiArea;
class QProgressBar;
class RadarCol;
class TileData;

// The editor's main window and composition root: it owns every long-lived
// object of the program and the workspace that holds the facet windows.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QMdiArea *workspace() const { return m_workspace; }
    QProgressBar *progressBar() const { return m_progress; }
    MulSettings *locations() const { return m_locations; }
    Art *art() const { return m_art; }
    TileData *tileData() const { return m_tileData; }
    Hues *hues() const { return m_hues; }
    RadarCol *radarColors() const { return m_radarColors; }
    // The facets of maps 0, 2, 3 and 4, by index 0 to 3.
    Facet *facet(int i) const { return i >= 0 && i < 4 ? m_facets[i] : nullptr; }

public slots:
    void statusBarText(const QString &text);
    void startMap(int total);
    void startSta(int total);
    void updateProgress(int value);
    void reset();
    void setMulDir();

private:
    void loadGameData();

    QMdiArea *m_workspace = nullptr;
    QProgressBar *m_progress = nullptr;
    MulSettings *m_locations = nullptr;
    // The game data sets; the main window deletes them itself.
    Art *m_art = nullptr;
    TileData *m_tileData = nullptr;
    Hues *m_hues = nullptr;
    RadarCol *m_radarColors = nullptr;
    Facet *m_facets[4] = {};
};
