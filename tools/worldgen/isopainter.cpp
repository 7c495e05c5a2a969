/*
 * Paints one static's art with QPainter into a transparent ARGB image, then converts it to game
 * colour. at() projects cell-relative positions to pixels, and the shape methods draw filled
 * polygons, ellipses and gradients through it. The painter stays active from construction until
 * finish(). Shapes are drawn in call order, later ones over earlier ones, so callers paint back to
 * front and add speckle() last.
 */
#include "isopainter.h"

#include "noise.h"

#include <QRadialGradient>

IsoPainter::IsoPainter(int width, int height)
    : m_image(width, height, QImage::Format_ARGB32_Premultiplied)
    , m_origin(width / 2.0, height - 22.0)
{
    m_image.fill(Qt::transparent);
    m_painter.begin(&m_image);
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.setPen(Qt::NoPen);
}

IsoPainter::~IsoPainter()
{
    if (m_painter.isActive())
        m_painter.end();
}

QPointF IsoPainter::at(double x, double y, double z) const
{
    // One cell step moves 22 pixels sideways and 22 down; z lifts the point by that many pixels.
    // For example, (1, 0, 0) lies 22 right and 22 below the origin.
    return {m_origin.x() + (x - y) * 22.0, m_origin.y() + (x + y) * 22.0 - z};
}

void IsoPainter::polygon(const QList<QPointF> &points, const QColor &colour)
{
    // Each shape sets its own pen and brush, so no state from an earlier call carries over.
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(colour);
    m_painter.drawPolygon(points.constData(), int(points.size()));
}

void IsoPainter::line(const QPointF &a, const QPointF &b, const QColor &colour, double width)
{
    m_painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    m_painter.drawLine(a, b);
    // The pen goes back to none so the filled shapes that follow have no outline.
    m_painter.setPen(Qt::NoPen);
}

void IsoPainter::box(double x0, double y0, double x1, double y1, double z0, double z1, const QColor &colour)
{
    // The faces are drawn south, then east (darker), then top (lighter), so the top covers the
    // others' shared edges.
    polygon({at(x0, y1, z0), at(x1, y1, z0), at(x1, y1, z1), at(x0, y1, z1)}, colour);
    polygon({at(x1, y0, z0), at(x1, y1, z0), at(x1, y1, z1), at(x1, y0, z1)}, colour.darker(145));
    polygon({at(x0, y0, z1), at(x1, y0, z1), at(x1, y1, z1), at(x0, y1, z1)}, colour.lighter(125));
}

void IsoPainter::blob(double x, double y, double z, double rx, double ry, const QColor &colour)
{
    const QPointF c = at(x, y, z);
    // The gradient centre is shifted up and left of the shape centre, and its radius of 1.4 times
    // the larger axis lets the darkest colour fall at the rim.
    QRadialGradient gradient(c - QPointF(rx * 0.35, ry * 0.4), std::max(rx, ry) * 1.4);
    gradient.setColorAt(0.0, colour.lighter(150));
    gradient.setColorAt(0.45, colour);
    gradient.setColorAt(1.0, colour.darker(190));
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(gradient);
    m_painter.drawEllipse(c, rx, ry);
}

void IsoPainter::cylinder(double x, double y, double z0, double z1, double radius, const QColor &colour)
{
    const QPointF bottom = at(x, y, z0);
    const QPointF top = at(x, y, z1);
    // The horizontal gradient across the base, light at left and dark at right, shades the side
    // and bottom.
    QLinearGradient gradient(bottom.x() - radius, 0, bottom.x() + radius, 0);
    gradient.setColorAt(0.0, colour.lighter(125));
    gradient.setColorAt(0.4, colour);
    gradient.setColorAt(1.0, colour.darker(170));
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(gradient);
    m_painter.drawEllipse(bottom, radius, radius / 2.0);
    // The rectangle joins the two ellipses; for z1 above z0 the top point is higher, so its height
    // bottom.y() - top.y() is positive. The lighter top ellipse is drawn last, over the rectangle.
    m_painter.drawRect(QRectF(top.x() - radius, top.y(), radius * 2.0, bottom.y() - top.y()));
    m_painter.setBrush(colour.lighter(115));
    m_painter.drawEllipse(top, radius, radius / 2.0);
}

void IsoPainter::cone(double x, double y, double z0, double z1, double radius, const QColor &colour)
{
    const QPointF base = at(x, y, z0);
    const QPointF apex = at(x, y, z1);
    // The two triangles meet on a front point a third of the radius below the base centre; the
    // left one is lighter and the right one darker.
    polygon({QPointF(base.x() - radius, base.y()), QPointF(base.x(), base.y() + radius / 3.0), apex}, colour.lighter(110));
    polygon({QPointF(base.x(), base.y() + radius / 3.0), QPointF(base.x() + radius, base.y()), apex}, colour.darker(150));
}

void IsoPainter::flat(double x0, double y0, double x1, double y1, double z, const QColor &colour)
{
    polygon({at(x0, y0, z), at(x1, y0, z), at(x1, y1, z), at(x0, y1, z)}, colour);
}

void IsoPainter::speckle(const QRectF &area, int count, const QColor &colour, quint32 seed, double size)
{
    const Noise noise(seed);
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(colour);
    for (int i = 0; i < count; ++i) {
        const QPointF p(area.left() + noise.random(i, 0) * area.width(), area.top() + noise.random(i, 1) * area.height());
        const int px = int(p.x());
        const int py = int(p.y());
        // The test reads the image being painted, so dots land only on pixels already at least
        // alpha 200; points outside the image are skipped.
        if (px < 0 || py < 0 || px >= m_image.width() || py >= m_image.height() || qAlpha(m_image.pixel(px, py)) < 200)
            continue;
        m_painter.drawEllipse(p, size, size);
    }
}

Image16 IsoPainter::finish()
{
    // Ending the painter flushes its drawing into m_image before conversion; shapes drawn after
    // this call do not appear.
    if (m_painter.isActive())
        m_painter.end();
    return Image16::fromImage(m_image);
}
