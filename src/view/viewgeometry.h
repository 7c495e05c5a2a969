#pragma once

#include <QPoint>
#include <QPointF>

// The map view's projection without any widget: the centre cell, the zoom,
// the widget size, the window of cells a paint visits (columns x rows from an
// origin cell) and the mapping between widget pixels and world units.
//
// World units: one unit is one pixel at scale 1.0; the origin is the top
// vertex of the centre cell's diamond at altitude 0, in the middle of the
// widget; x grows right, y grows up. A cell is a 44 x 44 diamond and one
// altitude step is 4 units.
class ViewGeometry
{
public:
    // Scale of a zoom step as the scale actions number them (1 = 0.75,
    // 2 = 0.5, 3 = 0.25, -1 = 5.0, anything else 1.0) and back.
    static double scaleForStep(int step);
    static int stepForScale(double scale);

    void setSize(int width, int height);
    void setCenter(int x, int y);
    void setScale(double scale);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int centerX() const { return m_centerX; }
    int centerY() const { return m_centerY; }
    QPoint center() const { return {m_centerX, m_centerY}; }
    double scale() const { return m_scale; }

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    int originX() const { return m_originX; }
    int originY() const { return m_originY; }

    // Top vertex of cell (x, y)'s diamond at altitude 0, in world units.
    QPoint cellPosition(int x, int y) const
    {
        const int dx = x - m_centerX;
        const int dy = y - m_centerY;
        return {(dx - dy) * 22, -(dx + dy) * 22};
    }

    // Widget pixel (y down) to world units and back, through the view's
    // orthographic projection and its scale.
    QPointF widgetToWorld(QPointF widgetPoint) const;
    QPointF worldToWidget(QPointF worldPoint) const;

    // The world origin in widget pixels (y down): the pixel corner at the
    // middle of the widget, rounded down for an odd size. On a pixel corner,
    // tiles drawn at scale 1.0 meet the pixel grid exactly: land art samples
    // texel centres and its diamonds join the stretched ground cells
    // without gaps, which half a pixel off they do not.
    int originPixelX() const { return m_width / 2; }
    int originPixelY() const { return m_height / 2; }

private:
    void updateExtents();

    int m_width = 0;
    int m_height = 0;
    int m_centerX = 0;
    int m_centerY = 0;
    double m_scale = 1.0;
    int m_columns = 0;
    int m_rows = 0;
    int m_originX = 0;
    int m_originY = 0;
};
