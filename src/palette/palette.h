#pragma once

#include "palette/palettegroup.h"
#include "palette/palettetile.h"

#include <QString>
#include <QWidget>

class Art;
class ListWidget;
class QListWidgetItem;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TileData;

// The palette panel: terrain and statics tabs, each with the category tree
// of "palette.xml" on the left and the icons of the selected category on the
// right. Double-clicking an icon starts painting with its entry, and
// double-clicking the list beside the icons stops it; dragging an icon onto a
// facet window drops its tile there.
class Palette : public QWidget
{
    Q_OBJECT

public:
    Palette(const QString &path, Art *art, TileData *tileData, QWidget *parent = nullptr);

    // Writes both splitter states to the settings.
    void saveSplitterSizes();

signals:
    void stopPainting();
    void setPainting(PaletteTile tile);

public slots:
    // Reads the file again; a file refused for a limit is named in a message.
    void loadPalette();

protected slots:
    void treeSelectStatic();
    void doubleClickStatic(QListWidgetItem *item);
    void itemChangedStatic(QListWidgetItem *current, QListWidgetItem *previous);
    void treeSelectTerrain();
    void doubleClickTerrain(QListWidgetItem *item);
    void itemChangedTerrain(QListWidgetItem *current, QListWidgetItem *previous);

private:
    QWidget *buildTab(const QString &name, const QString &layoutName, const QString &splitterName,
                      const QString &treeName, const QString &listName, TileKind tileType, QTreeWidget *&tree,
                      ListWidget *&list, QSplitter *&splitter);
    static void addGroups(QTreeWidget *tree, QTreeWidgetItem *parent, const QList<PaletteGroup> &groups);
    void doubleClick(QListWidgetItem *item);
    // Fills both trees from the file; returns which limit refused it, or an
    // empty text.
    QString readPalette();

    QString m_path;
    Art *m_art;
    TileData *m_tileData;
    QTabWidget *m_tabWidget = nullptr;
    QSplitter *m_splitterTerrain = nullptr;
    QSplitter *m_splitterStatics = nullptr;
    QTreeWidget *m_treeTerrain = nullptr;
    QTreeWidget *m_treeStatics = nullptr;
    ListWidget *m_listTerrain = nullptr;
    ListWidget *m_listStatics = nullptr;
};
