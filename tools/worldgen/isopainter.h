#pragma once

#include "image16.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointF>

// Draws shaded shapes in the game's isometric projection onto an image whose
// bottom row is the south corner of the cell it stands on, as static art is
// placed. Positions are in cells relative to the cell's centre (x grows to
// the lower right, y to the lower left), heights in pixels. Light comes from
// the upper left: tops are lightest, faces turned east darkest.
class IsoPainter
{
public:
    IsoPainter(int width, int height);
    ~IsoPainter();
    IsoPainter(const IsoPainter &) = delete;
    IsoPainter &operator=(const IsoPainter &) = delete;

    QPointF at(double x, double y, double z) const;
    QPainter &painter() { return m_painter; }

    void polygon(const QList<QPointF> &points, const QColor &colour);
    void line(const QPointF &a, const QPointF &b, const QColor &colour, double width = 1.0);
    // A box from (x0, y0, z0) to (x1, y1, z1): its top, south and east faces.
    void box(double x0, double y0, double x1, double y1, double z0, double z1, const QColor &colour);
    // A round shape lit from the upper left, centred on a projected point.
    void blob(double x, double y, double z, double rx, double ry, const QColor &colour);
    void cylinder(double x, double y, double z0, double z1, double radius, const QColor &colour);
    void cone(double x, double y, double z0, double z1, double radius, const QColor &colour);
    // Flat quadrilateral of the cell area [x0,x1] x [y0,y1] at height z.
    void flat(double x0, double y0, double x1, double y1, double z, const QColor &colour);
    // Small dots of a colour inside a rectangle, only where something is drawn.
    void speckle(const QRectF &area, int count, const QColor &colour, quint32 seed, double size = 1.5);

    Image16 finish();

private:
    QImage m_image;
    QPainter m_painter;
    QPointF m_origin;
};
