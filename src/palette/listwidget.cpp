/*
 * Adds drag and double-click behaviour to a palette list. A press records where the mouse went
 * down. A move with the left button held, once it passes the platform's drag distance, starts a
 * copy drag whose data dragData builds from the first selected item. A double-click away from any
 * item is reported through emptyAreaDoubleClicked.
 */
#include "palette/listwidget.h"

#include "data/tile.h"
#include "palette/listitem.h"
#include "view/mimemgr.h"
#include "view/tilegroup.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

#include <cstdlib>

ListWidget::ListWidget(TileKind tileType, QWidget *parent)
    : QListWidget(parent)
    , m_tileType(tileType)
{
}

// The tile text carries the entry's numeric id rather than its display name:
// a named entry would otherwise give a tile the drop cannot decode.
QMimeData *ListWidget::dragData(const QListWidgetItem *item) const
{
    const auto *listItem = dynamic_cast<const ListItem *>(item);
    // Only entries with an id of 0 or more produce a drag, and that check is what lets the value
    // survive the cast to quint16 below.
    if (!listItem || listItem->tile().id < 0)
        return nullptr;
    Tile tile;
    tile.id = quint16(listItem->tile().id);
    tile.kind = m_tileType;
    TileGroup group;
    group.add(tile);
    auto *mime = new QMimeData;
    mime->setData(MimeMgr::mimeType(m_tileType), MimeMgr::encodeBytes(group));
    return mime;
}

void ListWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The hit test is taken before the base handler runs, so it reflects the point clicked
    // whatever that handler does.
    const bool onItem = itemAt(event->position().toPoint()) != nullptr;
    QListWidget::mouseDoubleClickEvent(event);
    if (!onItem)
        emit emptyAreaDoubleClicked();
}

void ListWidget::mousePressEvent(QMouseEvent *event)
{
    m_pressX = event->position().toPoint().x();
    m_pressY = event->position().toPoint().y();
    QListWidget::mousePressEvent(event);
}

void ListWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QList<QListWidgetItem *> selected = selectedItems();
    // This is the Manhattan distance; e.g. moving 3 right and 2 down gives 5, which is compared
    // with the drag threshold.
    const int distance = std::abs(pos.x() - m_pressX) + std::abs(pos.y() - m_pressY);
    if (!(event->buttons() & Qt::LeftButton) || selected.isEmpty() || distance < QApplication::startDragDistance()) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    QMimeData *mime = dragData(selected.first());
    if (!mime) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // The base handler is not called once a drag starts, so the same move is not also handled as
    // ordinary list mouse movement.
    drag->exec(Qt::CopyAction);
}
