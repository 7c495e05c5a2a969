#include "palette/listitem.h"

// Shows the entry's name as text and keeps a copy of the entry.
ListItem::ListItem(const PaletteTile &tile, QListWidget *list)
    : QListWidgetItem(tile.name, list, 0)
    , m_tile(tile)
{
}
