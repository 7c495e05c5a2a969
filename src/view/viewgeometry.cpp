/*
 * Maps zoom steps to scales and back, and keeps the window of cells a paint visits in step with
 * the widget: each setter stores its value and recomputes columns, rows and origin cell. Pixels
 * map to world units from the widget's middle, divided by the scale, with y flipped.
 */
#include "view/viewgeometry.h"

double ViewGeometry::scaleForStep(int step)
{
    switch (step) {
    case 1:
        return 0.75;
    case 2:
        return 0.5;
    case 3:
        return 0.25;
    case -1:
        return 5.0;
    default:
        return 1.0;
    }
}

// Exact match: only the scales scaleForStep returns map back to a step; 0.6, say, gives 0.
int ViewGeometry::stepForScale(double scale)
{
    if (scale == 0.75)
        return 1;
    if (scale == 0.5)
        return 2;
    if (scale == 0.25)
        return 3;
    if (scale == 5.0)
        return -1;
    return 0;
}

void ViewGeometry::setSize(int width, int height)
{
    m_width = width;
    m_height = height;
    updateExtents();
}

void ViewGeometry::setCenter(int x, int y)
{
    m_centerX = x;
    m_centerY = y;
    updateExtents();
}

void ViewGeometry::setScale(double scale)
{
    m_scale = scale;
    updateExtents();
}

void ViewGeometry::updateExtents()
{
    // Enough cells to cover the widget plus a margin for tall statics and
    // terrain raised from below the window, widened as the zoom shrinks.
    m_columns = (m_width + 43) / 44 + 10;
    // At 800 x 600 and scale 0.5: columns 843 / 44 + 10 = 29, doubled to 58; rows 643 / 22 + 50 =
    // 79, doubled to 158; the origin is (cx - 29 - 39, cy + 29 - 39).
    m_rows = (m_height + 43) / 22 + 50;
    m_columns = int(m_columns * (1.0 / m_scale));
    m_rows = int(m_rows * (1.0 / m_scale));
    m_originX = m_centerX - m_columns / 2 - m_rows / 4;
    m_originY = m_centerY + m_columns / 2 - m_rows / 4;
}

QPointF ViewGeometry::widgetToWorld(QPointF widgetPoint) const
{
    return {(widgetPoint.x() - originPixelX()) / m_scale,
            (originPixelY() - widgetPoint.y()) / m_scale};
}

QPointF ViewGeometry::worldToWidget(QPointF worldPoint) const
{
    return {worldPoint.x() * m_scale + originPixelX(), originPixelY() - worldPoint.y() * m_scale};
}
