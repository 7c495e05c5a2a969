#pragma once

#include "palette/palettetile.h"

#include <QList>
#include <QTreeWidgetItem>

// One category of the palette tree, owning the category's entries.
class TreeListItem : public QTreeWidgetItem
{
public:
    explicit TreeListItem(QTreeWidget *tree);
    explicit TreeListItem(QTreeWidgetItem *parent);

    const QList<PaletteTile> &tiles() const { return m_tiles; }
    void setTiles(const QList<PaletteTile> &tiles) { m_tiles = tiles; }

private:
    QList<PaletteTile> m_tiles;
};
