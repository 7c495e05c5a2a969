/*
 * Draws a RadarImage of a facet and turns scroll values, resizes, scale changes and mouse clicks
 * into moves of that image. Scroll values arrive through scrollHoriz and scrollVert. The widget
 * reports new limits through sigHorizMax and sigVertMax and asks for positions through sigHoriz
 * and sigVert. m_centring marks the span inside GoTo in which arriving scroll values only move the
 * corner, so the image is rebuilt once after both axes have moved. Work that rebuilds the image
 * runs under a wait cursor.
 */
#include "radar/radar.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {
// The wait cursor for the lifetime of the object, when on.
class WaitCursor
{
public:
    explicit WaitCursor(bool on)
        : m_on(on)
    {
        if (m_on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
    }
    // Copying is deleted, so each set cursor is restored exactly once.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_on;
};
}

Radar::Radar(Facet *facet, int patchSet, QWidget *parent)
    : QWidget(parent)
    , m_image(facet, patchSet)
{
    setBaseSize(120, 120);
    setMinimumSize(120, 120);
    // Tracking delivers mouse moves without a pressed button, which keeps the status text
    // following the cursor.
    setMouseTracking(true);
}

void Radar::scrollHoriz(int value)
{
    // Inside GoTo the corner is only recorded; GoTo rebuilds once both axes are set.
    if (m_centring) {
        m_image.moveTo(value, m_image.top());
        return;
    }
    // The image is asked whether the shift will rebuild before the shift happens, so the wait
    // cursor covers only costly shifts.
    const WaitCursor busy(m_image.shiftRebuildsHorizontally(value));
    m_image.shiftHorizontal(value, size());
    update();
}

void Radar::scrollVert(int value)
{
    if (m_centring) {
        m_image.moveTo(m_image.left(), value);
        return;
    }
    const WaitCursor busy(m_image.shiftRebuildsVertically(value));
    m_image.shiftVertical(value, size());
    update();
}

void Radar::setScale(int value)
{
    changeScale(value);
    update();
}

// Unlike setScale this does not repaint; showOptions repaints once after its menu closes.
void Radar::changeScale(int value)
{
    m_image.setScale(value);
    rebuild();
    // Another scale shows another number of cells, so the scroll limits move.
    emit sigHorizMax(m_image.horizontalLimit(size()));
    emit sigVertMax(m_image.verticalLimit(size()));
}

void Radar::refresh(int index)
{
    // Refreshes for other patch sets are ignored.
    if (index != m_image.patchSet())
        return;
    rebuild();
    update();
}

void Radar::GoTo(int x, int y)
{
    // Cells outside the facet are ignored, including right clicks beyond it.
    if (!m_image.contains(QPoint(x, y)))
        return;
    // The scroll bars clamp the corner and report where the view goes; the
    // view is computed once, after both have moved.
    const QPoint corner = m_image.cornerFor(QPoint(x, y), size());
    // The flag must be set while emitting, so that scroll values arriving back during the emits
    // take the early return in the scroll slots.
    m_centring = true;
    emit sigHoriz(corner.x());
    emit sigVert(corner.y());
    m_centring = false;
    rebuild();
    update();
}

void Radar::rebuild()
{
    const WaitCursor busy(true);
    m_image.rebuild(size());
}

void Radar::paintEvent(QPaintEvent *event)
{
    const QImage &image = m_image.image();
    if (image.isNull())
        return;
    // Drawing is clipped to the image, so exposed parts of the widget beyond it are not painted.
    const QRect exposed = event->rect() & image.rect();
    if (exposed.isEmpty())
        return;
    QPainter painter(this);
    painter.drawImage(exposed.topLeft(), image, exposed);
}

void Radar::resizeEvent(QResizeEvent *)
{
    // The scroll bars clamp their values to the new limits first, which moves
    // the view back inside the facet before the image is fitted.
    emit sigHorizMax(m_image.horizontalLimit(size()));
    emit sigVertMax(m_image.verticalLimit(size()));
    const WaitCursor busy(m_image.resizeRebuilds(size()));
    m_image.resize(size());
}

void Radar::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint cell = m_image.cellAt(event->position().toPoint());
    if (m_image.contains(cell)) {
        emit statusBarText(QStringLiteral("Location: ") + QString::number(cell.x()) + u','
                           + QString::number(cell.y()));
    }
    event->accept();
}

void Radar::mouseReleaseEvent(QMouseEvent *event)
{
    // A right click centres the view on the clicked cell; a middle click opens the options menu.
    if (event->button() == Qt::RightButton) {
        const QPoint cell = m_image.cellAt(event->position().toPoint());
        GoTo(cell.x(), cell.y());
    } else if (event->button() == Qt::MiddleButton) {
        showOptions(event->globalPosition().toPoint());
    }
}

void Radar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint cell = m_image.cellAt(event->position().toPoint());
    if (m_image.contains(cell))
        emit setLocation(cell);
}

void Radar::showOptions(QPoint globalPosition)
{
    QMenu menu(this);
    QAction *goTo = menu.addAction(QStringLiteral("Goto"));
    QAction *center = menu.addAction(QStringLiteral("Center to map"));
    menu.addSeparator();
    QMenu *magnification = menu.addMenu(QStringLiteral("Magnification"));
    // Indexed by scale - 1, so entry 0 holds scale 1. Only the current scale's action is checkable
    // and checked.
    QAction *scales[RadarImage::MaxScale] = {};
    for (int scale = RadarImage::MinScale; scale <= RadarImage::MaxScale; ++scale) {
        QAction *item = magnification->addAction(QString::number(scale));
        if (scale == m_image.scale()) {
            item->setCheckable(true);
            item->setChecked(true);
        }
        scales[scale - 1] = item;
    }

    // exec blocks until the menu closes and returns null when it is dismissed.
    QAction *chosen = menu.exec(globalPosition);
    if (!chosen)
        return;
    if (chosen == goTo) {
        askGoTo();
    } else if (chosen == center) {
        emit sigCenterRequest();
    } else {
        for (int scale = RadarImage::MinScale; scale <= RadarImage::MaxScale; ++scale) {
            if (chosen == scales[scale - 1])
                changeScale(scale);
        }
    }
    update();
}

void Radar::askGoTo()
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Goto"), QStringLiteral("Coordinates(x,y)"),
                                               QLineEdit::Normal, QString(), &ok)
                             .trimmed();
    if (!ok || !text.contains(u','))
        return;
    // A part that is not a number reads as 0.
    const int x = text.section(u',', 0, 0).trimmed().toInt();
    const int y = text.section(u',', 1, 1).trimmed().toInt();
    GoTo(x, y);
}
