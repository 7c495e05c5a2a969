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
    const int x = text.section(u',', 0, 0).trimmed().toInt(&xOk, 10);
    const int y = text.section(u',', 1, 1).trimmed().toInt(&yOk, 10);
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

void GLScroll::cancel()
{
    m_view->cancel();
}

void GLScroll::scrollBy(int dx, int dy)
{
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
    m_view->query();
    QWidget::focusInEvent(event);
}

void GLScroll::closeEvent(QCloseEvent *event)
{
    emit updateStartPoint(position());
    if (m_facet && m_facet->isModified(m_patchSet)) {
        const int answer = Messages::question(
            this, QStringLiteral("Save changes"),
            QStringLiteral("Edits made to ") + m_baseTitle + QStringLiteral(", save changes?"),
            Messages::Yes | Messages::No | Messages::Cancel, Messages::Yes);
        if (answer == Messages::Cancel) {
            event->ignore();
            return;
        }
        if (answer == Messages::Yes)
            m_facet->save(m_patchSet);
        else
            m_facet->discardEdits(m_patchSet);
    }
    emit closing(m_windowIndex);
    event->accept();
}
