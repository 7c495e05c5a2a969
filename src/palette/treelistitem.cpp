/*
 * The constructors attach the item to a tree or parent, with item type 0.
 */
#include "palette/treelistitem.h"

TreeListItem::TreeListItem(QTreeWidget *tree)
    : QTreeWidgetItem(tree, 0)
{
}

TreeListItem::TreeListItem(QTreeWidgetItem *parent)
    : QTreeWidgetItem(parent, 0)
{
}
