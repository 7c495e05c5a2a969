#pragma once

#include "radar/radarimage.h"

#include <QPoint>
#include <QString>
#include <QWidget>

class Facet;

// The radar picture of a facet: shows the radar image, reports the cell under
// the mouse, centres on a right-clicked cell, offers "Goto", "Center to map"
// and the magnification on a middle click, and asks for the map view of a
// double-clicked cell.
class Radar : public QWidget
{
    Q_OBJECT

public:
    Radar(Facet *facet, int patchSet, QWidget *parent = nullptr);

    const RadarImage &radarImage() const { return m_image; }

signals:
    void statusBarText(const QString &text);
    void sigHoriz(int value);
    void sigVert(int value);
    void sigHorizMax(int value);
    void sigVertMax(int value);
    void setLocation(QPoint cell);
    void sigCenterRequest();

public slots:
    void scrollHoriz(int value);
    void scrollVert(int value);
    void setScale(int value);
    void refresh(int index);
    void GoTo(int x, int y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // Rebuilds the whole image under the wait cursor.
    void rebuild();
    // Sets the scale, rebuilds and announces the scroll limits of the scale.
    void changeScale(int value);
    void showOptions(QPoint globalPosition);
    void askGoTo();

    RadarImage m_image;
    // While a Goto moves the scroll bars, their reports only move the corner.
    bool m_centring = false;
};
