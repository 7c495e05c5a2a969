#include "view/viewinteraction.h"

#include "view/viewgeometry.h"

#include <algorithm>

namespace {
const QPoint NoCell(-1, -1);
}

ViewInteraction::ViewInteraction(const ViewGeometry *view, Host *host)
    : m_view(view)
    , m_host(host)
{
}

void ViewInteraction::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_host->modeChanged();
}

bool ViewInteraction::travelled(QPoint from, QPoint to) const
{
    return (to - from).manhattanLength() >= m_host->dragDistance();
}

void ViewInteraction::press(const Input &input)
{
    m_pressPending = true;
    m_pressPoint = input.point;
    m_pressModifiers = input.modifiers;
}

void ViewInteraction::move(const Input &input)
{
    if (input.cell != NoCell) {
        m_hoverCell = input.cell;
        m_modifiers = input.modifiers;
    }
    const bool left = input.buttons.testFlag(Qt::LeftButton);
    switch (m_mode) {
    case Mode::Pasting:
        m_host->redraw();
        return;
    case Mode::Painting:
        // Measured from the last painted point, not the press: a stroke
        // places tiles in every new cell it crosses.
        if (left && travelled(m_lastPaintPos, input.point) && input.cell != m_lastPaintCell
            && m_host->paintable(input.cell)) {
            m_lastPaintCell = input.cell;
            m_lastPaintPos = input.point;
            m_pressPending = false;
            m_host->paintStep();
        }
        m_host->redraw();
        return;
    case Mode::DragPreview:
        return;
    case Mode::Idle:
        if (!left || !m_pressPending || !travelled(m_pressPoint, input.point))
            return;
        m_pressPending = false;
        // The drag runs its own event loop, which may already have dropped
        // the tiles here when it returns.
        if (m_host->selectedAt(m_pressPoint)) {
            m_host->startDrag();
            return;
        }
        setMode(Mode::RubberBand);
        break;
    case Mode::RubberBand:
        if (!left)
            return;
        break;
    }
    rubberBandTo(input.point);
}

void ViewInteraction::rubberBandTo(QPoint point)
{
    const QPointF a = m_view->widgetToWorld(
        QPointF(std::min(m_pressPoint.x(), point.x()), std::min(m_pressPoint.y(), point.y())));
    const QPointF b = m_view->widgetToWorld(
        QPointF(std::max(m_pressPoint.x(), point.x()), std::max(m_pressPoint.y(), point.y())));
    m_rubberBand = {int(a.x()), int(a.y()), int(b.x()), int(b.y())};
    m_host->redraw();
}

void ViewInteraction::release(const Input &input)
{
    if (m_pressPending) {
        m_pressPending = false;
        switch (input.button) {
        case Qt::MiddleButton:
            break;
        case Qt::RightButton:
            if (input.cell != NoCell)
                m_host->centreOn(input.cell);
            return;
        case Qt::LeftButton:
            if (m_mode == Mode::Pasting) {
                setMode(Mode::Idle);
                m_modifiers = input.modifiers;
                m_host->placePaste();
            } else if (m_mode == Mode::Painting) {
                // A click does not move the last painted cell, so clicking
                // the same cell again paints again.
                const QPoint cell = m_host->cellAt(m_pressPoint);
                if (cell != m_lastPaintCell && m_host->paintable(cell))
                    m_host->paintStep();
            } else if (!selectionClick()) {
                return;
            }
            m_host->redraw();
            break;
        default:
            return;
        }
    } else if (m_mode == Mode::RubberBand) {
        setMode(Mode::Idle);
        m_host->selectRect(m_rubberBand, input.modifiers.testFlag(Qt::ControlModifier));
        m_host->redraw();
        return;
    }
    m_lastClick = m_host->cellAt(m_pressPoint);
}

bool ViewInteraction::selectionClick()
{
    const bool ctrl = m_pressModifiers.testFlag(Qt::ControlModifier);
    if (!m_pressModifiers.testFlag(Qt::ShiftModifier)) {
        m_host->selectAt(m_pressPoint, ctrl);
        return true;
    }
    const QPoint cell = m_host->cellAt(m_pressPoint);
    if (m_lastClick.x() < 0 || m_lastClick.y() < 0 || cell.x() < 0 || cell.y() < 0)
        return false;
    m_host->selectRange(m_lastClick, cell, ctrl);
    return true;
}

bool ViewInteraction::setModifiers(Qt::KeyboardModifiers modifiers)
{
    const bool changed = modifiers != m_modifiers;
    m_modifiers = modifiers;
    return changed;
}

void ViewInteraction::showRubberBand(const RubberBand &band)
{
    if (m_mode != Mode::Idle && m_mode != Mode::RubberBand)
        return;
    m_rubberBand = band;
    setMode(Mode::RubberBand);
    m_host->redraw();
}

void ViewInteraction::hideRubberBand()
{
    if (m_mode != Mode::RubberBand)
        return;
    setMode(Mode::Idle);
    m_host->redraw();
}

void ViewInteraction::cancel()
{
    switch (m_mode) {
    case Mode::Pasting:
    case Mode::Painting:
    // Of a drag only the preview goes: the drop still places the tiles, and
    // painting the drag interrupted still takes up again after it.
    case Mode::DragPreview:
        setMode(Mode::Idle);
        break;
    case Mode::Idle:
    case Mode::RubberBand:
        m_host->clearSelection();
        break;
    }
    m_host->redraw();
}

void ViewInteraction::changeLayer()
{
    // Painted tiles of the old layer have no place in the new one.
    m_afterDrag = Mode::Idle;
    cancel();
}

void ViewInteraction::paste()
{
    // The group is placed once, by the paste rules; painting, even painting
    // that waits for a drag to pass, does not take it up again.
    m_afterDrag = Mode::Idle;
    setMode(Mode::Pasting);
    m_host->redraw();
}

void ViewInteraction::startPaint()
{
    if (!acceptsPaint())
        return;
    m_lastPaintCell = NoCell;
    m_lastPaintPos = NoCell;
    if (m_mode == Mode::DragPreview) {
        m_afterDrag = Mode::Painting;
        return;
    }
    m_afterDrag = Mode::Idle;
    setMode(Mode::Painting);
    m_host->preparePaint();
}

void ViewInteraction::stopPaint()
{
    if (m_mode == Mode::Pasting)
        return;
    m_afterDrag = Mode::Idle;
    if (m_mode == Mode::Painting)
        setMode(Mode::Idle);
    m_host->redraw();
}

bool ViewInteraction::takeWheelStep()
{
    if (!m_wheelReady || m_mode != Mode::Painting)
        return false;
    m_wheelReady = false;
    return true;
}

void ViewInteraction::dragEnter(QPoint cell)
{
    // The drag's tiles take the paste buffer: painting resumes afterwards
    // with tiles of its own, a paste under way ends.
    if (m_mode == Mode::Painting)
        m_afterDrag = Mode::Painting;
    setMode(Mode::DragPreview);
    m_hoverCell = cell;
    m_host->redraw();
}

void ViewInteraction::dragMove(QPoint cell, Qt::KeyboardModifiers modifiers)
{
    m_hoverCell = cell;
    m_modifiers = modifiers;
}

void ViewInteraction::dragEnd()
{
    if (m_mode == Mode::DragPreview)
        setMode(Mode::Idle);
    if (m_afterDrag == Mode::Painting) {
        m_afterDrag = Mode::Idle;
        setMode(Mode::Painting);
        m_host->preparePaint();
    }
    m_host->redraw();
}
