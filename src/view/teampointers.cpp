/*
 * Paints other users' markers on a transparent child laid over the GL view. An event filter on the
 * view keeps this widget's size equal to the view's and repaints the markers whenever the view
 * paints. Each marker's position is worked out again from the view geometry at paint time, so the
 * markers follow scrolling and zooming.
 */
#include "view/teampointers.h"

#include "view/glwidget.h"

#include <QEvent>
#include <QPainter>

namespace {

constexpr qreal MarkerRadius = 6;
// From a cell's top vertex to its diamond's centre, in world units.
constexpr int HalfCellHeight = 22;

} // namespace

TeamPointers::TeamPointers(GLWidget *view)
    : QWidget(view)
    , m_view(view)
{
    setObjectName(QStringLiteral("teamPointers"));
    // Mouse events pass through to the view beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(view->rect());
    view->installEventFilter(this);
    show();
}

void TeamPointers::setPointers(const QList<Pointer> &pointers)
{
    m_pointers = pointers;
    update();
}

QPointF TeamPointers::markerCentre(const QPoint &cell) const
{
    const QPoint top = m_view->viewGeometry().cellPosition(cell.x(), cell.y());
    // World y falls toward the diamond's bottom vertex, as in the terrain quads, so subtracting 22
    // from the top vertex gives the diamond's centre.
    return m_view->viewGeometry().worldToWidget(QPointF(top.x(), top.y() - HalfCellHeight));
}

bool TeamPointers::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::Resize)
            setGeometry(m_view->rect());
        else if (event->type() == QEvent::Paint && !m_pointers.isEmpty())
            update();
    }
    return QWidget::eventFilter(watched, event);
}

void TeamPointers::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Pointer &pointer : std::as_const(m_pointers)) {
        const QPointF centre = markerCentre(pointer.cell);
        // Markers whose centre lies more than 100 pixels outside the widget are skipped; ones
        // nearer the edge still draw, so part of their label can show.
        if (!rect().adjusted(-100, -100, 100, 100).contains(centre.toPoint()))
            continue;
        painter.setPen(QPen(Qt::black, 1.5));
        painter.setBrush(QColor::fromRgba(MarkerColor));
        painter.drawEllipse(centre, MarkerRadius, MarkerRadius);
        const QPointF label = centre + QPointF(MarkerRadius + 3, -MarkerRadius);
        painter.setPen(Qt::black);
        // The name is drawn in black one pixel down and right, then in white on top, as a shadow.
        painter.drawText(label + QPointF(1, 1), pointer.name);
        painter.setPen(Qt::white);
        painter.drawText(label, pointer.name);
    }
}
