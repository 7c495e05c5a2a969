#pragma once

#include "data/tilekind.h"

#include <QListWidget>

class QMimeData;
class QListWidgetItem;

// The icon list of one palette tab. Dragging an entry out of it carries the
// entry's tile as a one-tile group in the clipboard format, so a facet
// window takes the drop like any other tile group.
class ListWidget : public QListWidget
{
    Q_OBJECT

public:
    ListWidget(TileKind tileType, QWidget *parent = nullptr);

    TileKind tileType() const { return m_tileType; }
    // The drag data for an item: null when the item holds no placeable tile.
    QMimeData *dragData(const QListWidgetItem *item) const;

signals:
    // A double-click on the list where no icon stands; the list itself
    // reports double-clicks on items only.
    void emptyAreaDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    TileKind m_tileType;
    int m_pressX = 0;
    int m_pressY = 0;
};
