#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

class Facet;
class QScrollBar;
class Radar;

// A radar window's panel: the radar picture of one patch set of a facet with
// a horizontal and a vertical scroll bar, relaying the radar's requests to
// the main window.
class RadarScroll : public QWidget
{
    Q_OBJECT

public:
    RadarScroll(Facet *facet, int patchSet, QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    Radar *radar() const { return m_radar; }
    QScrollBar *horizontalBar() const { return m_horizontal; }
    QScrollBar *verticalBar() const { return m_vertical; }
    // Rebuilds the radar image from the facet, after the game data changed.
    void refreshRadar();

signals:
    void statusBarText(const QString &text);
    void setLocation(QPoint cell);
    void sigCenterRequest();
    void GoTo(int x, int y);

public slots:
    void setHorizMax(int value);
    void setVertMax(int value);
    void getStatusBarText(const QString &text);
    void GoTo(QPoint cell);

private:
    Radar *m_radar;
    int m_patchSet;
    QScrollBar *m_horizontal;
    QScrollBar *m_vertical;
};
