#pragma once

#include <QListWidget>

class QMimeData;
class QListWidgetItem;

// The icon list of one palette tab. Dragging an entry out of it carries the
// entry's tile as a one-tile group in the clipboard format, so a facet
// window takes the drop like any other tile group.
class ListWidget : public QListWidget
{
public:
    ListWidget(int tileType, QWidget *parent = nullptr);

    int tileType() const { return m_tileType; }
    // The drag data for an item: null when the item holds no placeable tile.
    QMimeData *dragData(const QListWidgetItem *item) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int m_tileType;
    int m_pressX = 0;
    int m_pressY = 0;
};
