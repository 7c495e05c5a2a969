/*
 * Wraps one map view in a workspace window and turns the main window's commands into calls on that
 * view. Commands that need a number ask for it first through an input dialog, and the view's
 * status text is passed on through this window's own signal. Gaining focus makes the view
 * re-announce its settings, so the main window's controls follow the active window. Closing
 * reports the view's centre, settles unsaved edits of this patch set and then emits closing with
 * the window index.
 */
#include "view/glscroll.h"

#include "data/messages.h"
#include "facet/facet.h"
#include "view/glwidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QIcon>
#include <QInputDialog>

GLScroll::GLScroll(Art *art, TileData *tileData, Facet *facet, int patchSet, TexMgr *textures,
                   int windowIndex, QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_facet(facet)
    , m_patchSet(patchSet)
    , m_windowIndex(windowIndex)
{
    m_view = new GLWidget(art, tileData, facet, patchSet, textures, this);
    // The view's status text is re-emitted as this window's own signal, so the main window
    // connects to windows only.
    connect(m_view, &GLWidget::statusBarText, this, &GLScroll::getStatusBarText);
    auto *layout = new QGridLayout(this);
    layout->addWidget(m_view, 0, 0);
    setWindowIcon(QIcon(QStringLiteral(":/images/qx.png")));
    // The view takes no focus, so activating the window in the workspace
    // focuses the window itself and its focusInEvent re-announces the view.
    setFocusPolicy(Qt::StrongFocus);
}

void GLScroll::setTitle(const QString &name)
{
    m_baseTitle = name;
    setWindowTitle(name);
}

QPoint GLScroll::position() const
{
    return m_view->position();
}

bool GLScroll::goTo(int x, int y)
{
    // Cells run from 0 to blockWidth * 8 - 1: on a facet 10 blocks wide x = 80 is rejected, and
    // without a facet every cell is.
    if (x < 0 || y < 0 || !m_facet || x >= m_facet->blockWidth() * 8
        || y >= m_facet->blockHeight() * 8)
        return false;
    m_view->gotoPoint(QPoint(x, y));
    return true;
}

void GLScroll::setStatics(bool show)
{
    m_view->setStatics(show);
}

void GLScroll::setTerrain(bool show)
{
    m_view->setTerrain(show);
}

void GLScroll::setFlat(bool flat)
{
    m_view->setFlat(flat);
}

void GLScroll::setEnable(bool on)
{
    m_view->setAltCheck(on);
}

void GLScroll::setMax(int top)
{
    m_view->setMaxAlt(top);
}

void GLScroll::setMin(int bottom)
{
    m_view->setMinAlt(bottom);
}

void GLScroll::getStatusBarText(const QString &text)
{
    emit statusBarText(text);
}

void GLScroll::gotoPoint()
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Goto"),
                                               QStringLiteral("Enter coordinates(x,y):"),
                                               QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return;
    bool xOk = false;
    bool yOk = false;
    // Only the first two comma-separated fields count, each trimmed and read in base 10: " 100 ,
    // 200 " gives (100, 200), "1,2,3" gives (1, 2), and "100" fails because the second field is
    // empty.
    const int x = text.section(u',', 0, 0).trimmed().toInt(&xOk, 10);
    const int y = text.section(u',', 1, 1).trimmed().toInt(&yOk, 10);
    // Unreadable text and cells off the facet end in the same warning.
    if (xOk && yOk && goTo(x, y))
        return;
    Messages::warning(this, QStringLiteral("Invalid coordinates"),
                      text + QStringLiteral(" location is invalid"));
}

void GLScroll::setScale(int step)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_view->setScale(step);
    QApplication::restoreOverrideCursor();
}

void GLScroll::setEditStatics(bool on)
{
    m_view->setEditStatics(on);
    // The title is rebuilt from the base title given to setTitle, so the suffix replaces the
    // previous one instead of stacking.
    setWindowTitle(m_baseTitle + QStringLiteral(" - Statics"));
}

void GLScroll::setEditTerrain(bool on)
{
    m_view->setEditTerrain(on);
    setWindowTitle(m_baseTitle + QStringLiteral(" - Terrain"));
}

void GLScroll::setGrid(bool on)
{
    m_view->setGrid(on);
}

void GLScroll::setGhostCursorTiles(bool on)
{
    m_view->setGhostCursorTiles(on);
}

void GLScroll::capture()
{
    m_view->capture();
}

void GLScroll::undo()
{
    m_view->undo();
}

void GLScroll::redo()
{
    m_view->redo();
}

void GLScroll::paste()
{
    m_view->paste();
}

void GLScroll::copy()
{
    m_view->copy();
}

void GLScroll::del()
{
    m_view->del();
}

void GLScroll::cut()
{
    m_view->cut();
}

bool GLScroll::save()
{
    // For a world saved elsewhere nothing is written here, and true keeps callers from reporting a
    // failure.
    if (m_savedElsewhere)
        return true;
    return m_view->save();
}

void GLScroll::cancel()
{
    m_view->cancel();
}

void GLScroll::copyAsXML()
{
    m_view->copyAsXML();
}

void GLScroll::insertItem()
{
    m_view->insertItem();
}

void GLScroll::startPaint(PaletteTile entry)
{
    m_view->startPaint(entry);
}

void GLScroll::stopPaint()
{
    m_view->stopPaint();
}

// In the isometric view (-1, -1) is straight up the screen and (+1, -1)
// straight right: the keypad keys move the selection the way they point.
void GLScroll::adjustHome()
{
    m_view->adjustSelection(-1, 0, 0);
}

void GLScroll::adjustUp()
{
    m_view->adjustSelection(-1, -1, 0);
}

void GLScroll::adjustPgUp()
{
    m_view->adjustSelection(0, -1, 0);
}

void GLScroll::adjustRight()
{
    m_view->adjustSelection(1, -1, 0);
}

void GLScroll::adjustPgDn()
{
    m_view->adjustSelection(1, 0, 0);
}

void GLScroll::adjustDown()
{
    m_view->adjustSelection(1, 1, 0);
}

void GLScroll::adjustEnd()
{
    m_view->adjustSelection(0, 1, 0);
}

void GLScroll::adjustLeft()
{
    m_view->adjustSelection(-1, 1, 0);
}

void GLScroll::adjustAltUp()
{
    m_view->adjustSelection(0, 0, 1);
}

void GLScroll::adjustAltDown()
{
    m_view->adjustSelection(0, 0, -1);
}

bool GLScroll::askValue(const QString &title, const QString &label, int minimum, int maximum,
                        int &value)
{
    bool ok = false;
    // The dialog starts at 0 and keeps entry within [minimum, maximum]; callers use value only
    // when ok is true.
    value = QInputDialog::getInt(this, title, label, 0, minimum, maximum, 1, &ok);
    return ok;
}

void GLScroll::setAltitude()
{
    int value = 0;
    // The dialog's range matches the altitude byte; the edit commands limit the value again.
    if (askValue(QStringLiteral("Set altitude"), QStringLiteral("Altitude value "), -128, 127, value))
        m_view->setSelectionAltitude(value);
}

void GLScroll::offsetFromGroundAltitude()
{
    int value = 0;
    if (askValue(QStringLiteral("Offset from ground"), QStringLiteral("Altitude value "), -128, 127,
                 value))
        m_view->offsetSelectionFromGround(value);
}

void GLScroll::fixHeight()
{
    int value = 0;
    // Cancel is how fixed height is turned off, so every call leaves the view with a definite
    // state.
    if (askValue(QStringLiteral("Fix height"),
                 QStringLiteral("Fix height of new tiles to this value(cancel to unfix)"), -128, 127,
                 value))
        m_view->setFixHeight(true, value);
    else
        m_view->setFixHeight(false, 0);
}

void GLScroll::setHue()
{
    int value = 0;
    // Hues are bounded to 0 through 3000 here, inside the 16-bit range the edit commands clamp to.
    if (askValue(QStringLiteral("Set hue"), QStringLiteral("Hue value "), 0, 3000, value))
        m_view->setSelectionHue(value);
}

void GLScroll::scrollBy(int dx, int dy)
{
    // Moves the centre by one cell; unlike goTo, no bounds check is made here.
    const QPoint centre = m_view->position();
    m_view->gotoPoint(QPoint(centre.x() + dx, centre.y() + dy));
}

void GLScroll::scrollNorth()
{
    scrollBy(0, -1);
}

void GLScroll::scrollNortheast()
{
    scrollBy(1, -1);
}

void GLScroll::scrollEast()
{
    scrollBy(1, 0);
}

void GLScroll::scrollSoutheast()
{
    scrollBy(1, 1);
}

void GLScroll::scrollSouth()
{
    scrollBy(0, 1);
}

void GLScroll::scrollSouthwest()
{
    scrollBy(-1, 1);
}

void GLScroll::scrollWest()
{
    scrollBy(-1, 0);
}

void GLScroll::scrollNorthwest()
{
    scrollBy(-1, -1);
}

void GLScroll::focusInEvent(QFocusEvent *event)
{
    // query re-emits every view setting, so toolbars and panels match this window once it is
    // active.
    m_view->query();
    QWidget::focusInEvent(event);
}

void GLScroll::closeEvent(QCloseEvent *event)
{
    // The start point goes out before the question, so it is sent even when the close is then
    // cancelled.
    emit updateStartPoint(position());
    // No question is asked without a facet, for a world saved elsewhere, or when this patch set
    // holds no edits.
    if (m_facet && !m_savedElsewhere && m_facet->isModified(m_patchSet)) {
        const int answer = Messages::question(
            this, QStringLiteral("Save changes"),
            QStringLiteral("Edits made to ") + m_baseTitle + QStringLiteral(", save changes?"),
            Messages::Yes | Messages::No | Messages::Cancel, Messages::Yes);
        // Cancel keeps the window open, and closing is not emitted.
        if (answer == Messages::Cancel) {
            event->ignore();
            return;
        }
        if (answer == Messages::Yes)
            m_facet->save(m_patchSet);
        else
            m_facet->discardEdits(m_patchSet);
    }
    // closing carries the index given at construction.
    emit closing(m_windowIndex);
    event->accept();
}
