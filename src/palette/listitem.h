#pragma once

#include "palette/palettetile.h"

#include <QListWidgetItem>

// One entry shown in a palette list. Holds its own copy of the entry, so a
// reload of the palette never leaves it pointing into a discarded category.
class ListItem : public QListWidgetItem
{
public:
    ListItem(const PaletteTile &tile, QListWidget *list);

    const PaletteTile &tile() const { return m_tile; }

private:
    PaletteTile m_tile;
};
