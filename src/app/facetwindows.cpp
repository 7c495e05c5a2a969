/*
 * Maps the six window indexes to facet slots and patch sets through windowTable, and keeps at most
 * one GLScroll per index in the MDI workspace. Start positions per index come from
 * readStartPositions(), and each window's updateStartPoint signal updates them through
 * setStartPosition(). startPositionsText() writes them out, preferring an open window's current
 * position. open() fills an m_windows slot and forget() empties it.
 */
#include "app/facetwindows.h"

#include "view/glscroll.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>

namespace {
// Static data for each window index: its menu title, its default facet slot and the patch set it
// edits.
struct WindowInfo {
    const char *title;
    int facet; // slot in the facets of maps 0, 2, 3, 4, 5, 1
    int patchSet;
};

// The order must match window indexes 0-5 as used by title(), facetSlot() and the settings
// entries.
const WindowInfo windowTable[FacetWindows::Count] = {
    {"Felucca", 0, 0}, {"Trammel", 0, 1}, {"Ilshenar", 1, 0}, {"Malas", 2, 0},
    {"Tokuno Islands", 3, 0}, {"Ter Mur", 4, 0},
};

// The one window index whose slot can be redirected.
constexpr int TrammelIndex = 1;
}

FacetWindows::FacetWindows(QMdiArea *workspace, Art *art, TileData *tileData, TexMgr *textures,
                           Facet *const facets[FacetCount], QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_art(art)
    , m_tileData(tileData)
    , m_textures(textures)
{
    for (int i = 0; i < FacetCount; ++i)
        m_facets[i] = facets[i];
}

int FacetWindows::facetSlot(int index, Facet *const facets[FacetCount], int *patchSet)
{
    if (!validIndex(index))
        return -1;
    // Trammel gets slot 5 with patch set 0 when that facet exists. Otherwise it falls back to the
    // table: for example, with facets[5] null, index 1 returns slot 0 and sets *patchSet to 1.
    const bool ownTrammel = index == TrammelIndex && facets[TrammelSlot];
    // patchSet may be null when only the slot is needed.
    if (patchSet)
        *patchSet = ownTrammel ? 0 : windowTable[index].patchSet;
    return ownTrammel ? TrammelSlot : windowTable[index].facet;
}

QString FacetWindows::title(int index)
{
    return validIndex(index) ? QString::fromLatin1(windowTable[index].title) : QString();
}

GLScroll *FacetWindows::window(int index) const
{
    return validIndex(index) ? m_windows[index] : nullptr;
}

GLScroll *FacetWindows::activeWindow() const
{
    // The current sub-window stays known while a dock or a floating radar
    // window has the focus, where activeSubWindow() would give none.
    QMdiSubWindow *active = m_workspace->currentSubWindow();
    return active ? qobject_cast<GLScroll *>(active->widget()) : nullptr;
}

GLScroll *FacetWindows::firstWindow() const
{
    for (GLScroll *window : m_windows) {
        if (window)
            return window;
    }
    return nullptr;
}

GLScroll *FacetWindows::open(int index)
{
    if (!validIndex(index))
        return nullptr;
    // An existing window is activated and returned rather than duplicated.
    if (GLScroll *existing = m_windows[index]) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(existing->parentWidget()))
            m_workspace->setActiveSubWindow(sub);
        return existing;
    }

    int patchSet = 0;
    const int slot = facetSlot(index, m_facets, &patchSet);
    auto *window = new GLScroll(m_art, m_tileData, m_facets[slot], patchSet, m_textures, index, m_workspace);
    m_windows[index] = window;
    window->setTitle(title(index));
    connect(window, &GLScroll::updateStartPoint, this,
            [this, index](QPoint position) { setStartPosition(index, position); });
    // A remembered position is applied before the window is shown, so it opens where it was last
    // viewed.
    if (m_known[index])
        window->goTo(m_positions[index].x(), m_positions[index].y());
    // Emitted before addSubWindow(), so listeners attach journals and actions before the first
    // show.
    emit created(index, window);

    window->setMinimumSize(320, 240);
    QMdiSubWindow *sub = m_workspace->addSubWindow(window);
    sub->showMaximized();
    window->setEditTerrain(true);
    return window;
}

void FacetWindows::forget(int index)
{
    GLScroll *window = this->window(index);
    if (!window)
        return;
    // The workspace frame goes with the window it holds.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        sub->deleteLater();
    else
        window->deleteLater();
    // The slot is cleared at once, so an open() right after creates a fresh window even before the
    // old one is deleted.
    m_windows[index] = nullptr;
}

void FacetWindows::readStartPositions(const QString &text)
{
    if (text.isEmpty())
        return;
    for (int i = 0; i < Count; ++i) {
        // Entry i is the i-th ";"-separated section. A missing section reads as empty and is
        // skipped, so five-entry text leaves Ter Mur unknown.
        const QString entry = text.section(u';', i, i).trimmed();
        if (entry.isEmpty())
            continue;
        bool ok[3] = {false, false, false};
        int values[3];
        for (int j = 0; j < 3; ++j)
            values[j] = entry.section(u',', j, j).toInt(&ok[j]);
        // An entry with any part that is not a number is ignored whole, its
        // open flag included.
        if (!ok[0] || !ok[1] || !ok[2])
            continue;
        m_known[i] = true;
        m_positions[i] = QPoint(values[1], values[2]);
        // Only a flag of exactly 1 means open: "1,100,200" marks the index known at (100,200) and
        // open at exit, while "2,100,200" is known but closed.
        m_openAtExit[i] = values[0] == 1;
    }
}

QString FacetWindows::startPositionsText() const
{
    QString text;
    for (int i = 0; i < Count; ++i) {
        // The Ter Mur entry is dropped when it has neither a window nor a position. With nothing
        // known, the text is five bare ";" characters, which is the older five-entry form.
        if (i == Count - 1 && !m_windows[i] && !m_known[i])
            break;
        if (m_windows[i]) {
            const QPoint p = m_windows[i]->position();
            text += QStringLiteral("1,%1,%2;").arg(p.x()).arg(p.y());
        } else if (m_known[i]) {
            text += QStringLiteral("0,%1,%2;").arg(m_positions[i].x()).arg(m_positions[i].y());
        } else {
            text += u';';
        }
    }
    return text;
}

bool FacetWindows::hasStartPosition(int index) const
{
    return validIndex(index) && m_known[index];
}

QPoint FacetWindows::startPosition(int index) const
{
    return validIndex(index) ? m_positions[index] : QPoint();
}

void FacetWindows::setStartPosition(int index, QPoint position)
{
    if (!validIndex(index))
        return;
    m_known[index] = true;
    m_positions[index] = position;
}

bool FacetWindows::wasOpenAtExit(int index) const
{
    return validIndex(index) && m_openAtExit[index];
}
