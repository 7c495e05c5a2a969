/*
 * Builds the palette panel and keeps its two tabs in step with the palette file and the art.
 * readPalette clears all four views but refills only the trees. A list is filled later, when a
 * tree selection names a category, from that category's tiles rendered by Art. Double-clicks and
 * current-item changes become setPainting and stopPainting signals. The splitter states are kept
 * in QSettings under two fixed keys.
 */
#include "palette/palette.h"

#include "data/art.h"
#include "data/messages.h"
#include "palette/listitem.h"
#include "palette/listwidget.h"
#include "palette/palettereader.h"
#include "palette/treelistitem.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Terrain icons are always scaled to this square, whereas statics are only shrunk so that neither
// side exceeds MaxStaticIcon.
constexpr int TerrainIcon = 88;
constexpr int MaxStaticIcon = 88;

const QString terrainKey()
{
    return QStringLiteral("PaletteTerrainSplitterSizes");
}

const QString staticsKey()
{
    return QStringLiteral("PaletteStaticSplitterSizes");
}

bool listed(const PaletteTile &tile)
{
    // An entry needs an image to be shown. A single tile with id -1 is also left out, even when it
    // has an image.
    return tile.image != -1 && !(tile.id == -1 && tile.kind == PaletteTile::SingleTile);
}

void setUpList(ListWidget *list)
{
    list->setViewMode(QListView::IconMode);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setWrapping(true);
    // Static movement keeps icons in their grid places, and the list never takes focus, like the
    // rest of the panel.
    list->setFocusPolicy(Qt::NoFocus);
}

ListItem *addItem(ListWidget *list, const PaletteTile &tile, const QImage &image)
{
    auto *item = new ListItem(tile, list);
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(image), QIcon::Normal, QIcon::Off);
    item->setIcon(icon);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    return item;
}

}

Palette::Palette(const QString &path, Art *art, TileData *tileData, QWidget *parent)
    : QWidget(parent)
    , m_path(path)
    , m_art(art)
    , m_tileData(tileData)
{
    setObjectName(QStringLiteral("Palette"));
    resize(312, 260);
    setWindowTitle(QStringLiteral("Palette"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("hboxLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(8, 8, 8, 8);
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabWidget);

    // buildTab sets the tree, list and splitter members through its reference parameters, and the
    // connects below depend on them.
    QWidget *tab0 = buildTab(QStringLiteral("tab0"), QStringLiteral("hboxLayout1"), QStringLiteral("splitter"),
                             QStringLiteral("treeTerrain"), QStringLiteral("listTerrain"), TileKind::Terrain,
                             m_treeTerrain, m_listTerrain, m_splitterTerrain);
    m_tabWidget->addTab(tab0, QStringLiteral("Terrain"));
    QWidget *tab1 = buildTab(QStringLiteral("tab1"), QStringLiteral("hboxLayout2"), QStringLiteral("splitter_2"),
                             QStringLiteral("treeStatics"), QStringLiteral("listStatics"), TileKind::Static,
                             m_treeStatics, m_listStatics, m_splitterStatics);
    m_tabWidget->addTab(tab1, QStringLiteral("Statics"));
    // The statics tab is shown first.
    m_tabWidget->setCurrentIndex(1);

    setFocusPolicy(Qt::NoFocus);
    m_tabWidget->setFocusPolicy(Qt::NoFocus);
    tab0->setFocusPolicy(Qt::NoFocus);
    tab1->setFocusPolicy(Qt::NoFocus);

    connect(m_treeTerrain, &QTreeWidget::itemSelectionChanged, this, &Palette::treeSelectTerrain);
    connect(m_listTerrain, &QListWidget::itemDoubleClicked, this, &Palette::doubleClickTerrain);
    connect(m_listTerrain, &QListWidget::currentItemChanged, this, &Palette::itemChangedTerrain);
    connect(m_treeStatics, &QTreeWidget::itemSelectionChanged, this, &Palette::treeSelectStatic);
    connect(m_listStatics, &QListWidget::itemDoubleClicked, this, &Palette::doubleClickStatic);
    connect(m_listStatics, &QListWidget::currentItemChanged, this, &Palette::itemChangedStatic);

    // A double-click on either list where no icon stands stops painting.
    connect(m_listTerrain, &ListWidget::emptyAreaDoubleClicked, this, &Palette::stopPainting);
    connect(m_listStatics, &ListWidget::emptyAreaDoubleClicked, this, &Palette::stopPainting);

    // Terrain icons have one fixed size, whereas the statics list takes its icon size per category
    // in treeSelectStatic.
    m_listTerrain->setIconSize(QSize(TerrainIcon, TerrainIcon));
    // No window exists yet at start, so a refused file is named on standard
    // error.
    const QString limitError = readPalette();
    if (!limitError.isEmpty())
        qWarning("%s", qPrintable(limitError));

    // States are restored only once the splitters exist and only when a state was saved before, so
    // a first run keeps the default split.
    QSettings settings;
    if (settings.contains(terrainKey()))
        m_splitterTerrain->restoreState(settings.value(terrainKey()).toByteArray());
    if (settings.contains(staticsKey()))
        m_splitterStatics->restoreState(settings.value(staticsKey()).toByteArray());
}

QWidget *Palette::buildTab(const QString &name, const QString &layoutName, const QString &splitterName,
                           const QString &treeName, const QString &listName, TileKind tileType, QTreeWidget *&tree,
                           ListWidget *&list, QSplitter *&splitter)
{
    auto *tab = new QWidget;
    tab->setObjectName(name);
    auto *layout = new QHBoxLayout(tab);
    layout->setObjectName(layoutName);
    layout->setSpacing(6);
    layout->setContentsMargins(8, 8, 8, 8);
    splitter = new QSplitter(Qt::Horizontal, tab);
    splitter->setObjectName(splitterName);
    layout->addWidget(splitter);
    tree = new QTreeWidget(splitter);
    tree->setObjectName(treeName);
    tree->setColumnCount(1);
    tree->setHeaderLabels({QStringLiteral("Categories")});
    tree->setFocusPolicy(Qt::NoFocus);
    list = new ListWidget(tileType, splitter);
    list->setObjectName(listName);
    setUpList(list);
    return tab;
}

void Palette::saveSplitterSizes()
{
    QSettings settings;
    settings.setValue(terrainKey(), m_splitterTerrain->saveState());
    settings.setValue(staticsKey(), m_splitterStatics->saveState());
}

void Palette::addGroups(QTreeWidget *tree, QTreeWidgetItem *parent, const QList<PaletteGroup> &groups)
{
    for (const PaletteGroup &group : groups) {
        // Top-level groups go straight into the tree and nested ones under their parent item; the
        // recursion follows the group nesting to any depth.
        auto *item = parent ? new TreeListItem(parent) : new TreeListItem(tree);
        item->setText(0, group.name);
        item->setTiles(group.tiles);
        addGroups(tree, item, group.groups);
    }
}

void Palette::loadPalette()
{
    const QString limitError = readPalette();
    if (!limitError.isEmpty())
        Messages::warning(this, QStringLiteral("Palette"), limitError);
}

QString Palette::readPalette()
{
    m_listTerrain->clear();
    m_listStatics->clear();
    m_treeTerrain->clear();
    m_treeStatics->clear();
    PaletteReader reader;
    // A load that fails without a limit error returns an empty text, so nothing is reported and
    // the cleared views stay empty.
    if (!reader.load(m_path)) {
        if (reader.limitError().isEmpty())
            return {};
        return QStringLiteral("The palette %1 was not loaded: %2.")
            .arg(QDir::toNativeSeparators(m_path), reader.limitError());
    }
    addGroups(m_treeStatics, nullptr, reader.statics());
    addGroups(m_treeTerrain, nullptr, reader.terrain());
    return {};
}

void Palette::treeSelectTerrain()
{
    const QList<QTreeWidgetItem *> selected = m_treeTerrain->selectedItems();
    if (selected.isEmpty())
        return;
    // The early return above comes before the override cursor is set, so each set here is matched
    // by the restore at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A selected item that is not a TreeListItem leaves the list untouched and emits nothing.
    if (const auto *category = dynamic_cast<const TreeListItem *>(selected.first())) {
        m_listTerrain->clear();
        for (const PaletteTile &tile : category->tiles()) {
            if (!listed(tile))
                continue;
            // IgnoreAspectRatio forces every terrain icon to exactly 88 by 88.
            const QImage image = m_art->landImage(tile.image, nullptr, false)
                                     .scaled(TerrainIcon, TerrainIcon, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            addItem(m_listTerrain, tile, image);
        }
        // Selecting a category stops painting, even when the category lists no icons.
        emit stopPainting();
    }
    QApplication::restoreOverrideCursor();
}

void Palette::treeSelectStatic()
{
    const QList<QTreeWidgetItem *> selected = m_treeStatics->selectedItems();
    if (selected.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (const auto *category = dynamic_cast<const TreeListItem *>(selected.first())) {
        m_listStatics->clear();
        int maxWidth = 0;
        int maxHeight = 0;
        for (const PaletteTile &tile : category->tiles()) {
            if (!listed(tile))
                continue;
            QImage image = m_art->staticImage(tile.image, nullptr, false);
            if (tile.overlay != -1) {
                // The overlay is drawn over the base inside a transparent image the size of the
                // base, so any part of the overlay beyond that size is cut off.
                QImage composed(image.size(), QImage::Format_ARGB32_Premultiplied);
                composed.fill(Qt::transparent);
                QPainter painter(&composed);
                painter.drawImage(0, 0, image);
                painter.drawImage(0, 0, m_art->staticImage(tile.overlay, nullptr, false));
                painter.end();
                image = composed;
            }
            // Each side is capped separately and the image is then scaled into that box keeping
            // its aspect; e.g. a 44×120 image is capped to 44×88 and comes out as 32×88.
            const int w = std::min(image.width(), MaxStaticIcon);
            const int h = std::min(image.height(), MaxStaticIcon);
            maxWidth = std::max(maxWidth, w);
            maxHeight = std::max(maxHeight, h);
            if (w != image.width() || h != image.height())
                image = image.scaled(w, h, Qt::KeepAspectRatio, Qt::FastTransformation);
            addItem(m_listStatics, tile, image);
        }
        // The icon size is the largest capped width and height in the category; e.g. icons of
        // 44×88 and 60×30 give 60×88, and an empty category gives 0×0.
        m_listStatics->setIconSize(QSize(maxWidth, maxHeight));
        emit stopPainting();
    }
    QApplication::restoreOverrideCursor();
}

void Palette::doubleClick(QListWidgetItem *item)
{
    // An item that is not a ListItem has no entry to paint, so painting stops instead.
    if (const auto *listItem = dynamic_cast<const ListItem *>(item))
        emit setPainting(listItem->tile());
    else
        emit stopPainting();
}

void Palette::doubleClickStatic(QListWidgetItem *item)
{
    doubleClick(item);
}

void Palette::doubleClickTerrain(QListWidgetItem *item)
{
    doubleClick(item);
}

void Palette::itemChangedStatic(QListWidgetItem *, QListWidgetItem *)
{
    // Any change of the current item in the statics list stops painting, whichever item becomes
    // current.
    emit stopPainting();
}

void Palette::itemChangedTerrain(QListWidgetItem *, QListWidgetItem *)
{
    emit stopPainting();
}
