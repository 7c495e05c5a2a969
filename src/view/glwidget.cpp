#include "view/glwidget.h"

#include "data/texmgr.h"

#include <QCursor>
#include <QOpenGLContext>

#include <qopengl.h>

namespace {
QColor &programGridColor()
{
    static QColor color = QColor::fromRgba(0xFFFFFFFF);
    return color;
}
}

GLWidget::GLWidget(Art *art, TileData *tileData, Facet *facet, int patchSet, TexMgr *textures,
                   QWidget *parent, Qt::WindowFlags flags)
    : QOpenGLWidget(parent, flags)
    , m_art(art)
    , m_tileData(tileData)
    , m_facet(facet)
    , m_patchSet(patchSet)
    , m_textures(textures)
    , m_selection(tileData)
    , m_scene(textures)
    , m_picker(art)
{
    setMouseTracking(true);
    setAcceptDrops(true);
}

QColor GLWidget::gridColor()
{
    return programGridColor();
}

void GLWidget::setGridColor(const QColor &color)
{
    programGridColor() = color;
}

Picker::Lists GLWidget::pickLists() const
{
    return {&m_scene.terrainPicks(), &m_scene.staticsPicks(), &m_scene.cellPicks()};
}

void GLWidget::setModifiers(Qt::KeyboardModifiers modifiers)
{
    m_modifiers = modifiers;
    update();
}

void GLWidget::setRubberBand(bool active, int x1, int y1, int x2, int y2)
{
    m_rubberBandActive = active;
    m_rubberBand[0] = x1;
    m_rubberBand[1] = y1;
    m_rubberBand[2] = x2;
    m_rubberBand[3] = y2;
    update();
}

void GLWidget::scrollHoriz(int x)
{
    m_view.setCenter(x, m_view.centerY());
    viewChanged();
}

void GLWidget::scrollVert(int y)
{
    m_view.setCenter(m_view.centerX(), y);
    viewChanged();
}

void GLWidget::gotoPoint(QPoint cell)
{
    m_view.setCenter(cell.x(), cell.y());
    viewChanged();
}

void GLWidget::setScale(int step)
{
    m_view.setScale(ViewGeometry::scaleForStep(step));
    viewChanged();
}

void GLWidget::viewChanged()
{
    refreshStatus();
    update();
}

void GLWidget::refreshStatus()
{
    // Names what lies under the pointer in the last painted frame, or the
    // new centre when nothing does.
    const QPoint p = mapFromGlobal(QCursor::pos());
    const PickRecord rec = m_picker.pickAt(pickLists(), Picker::TerrainAndStaticsMode,
                                           m_view.widgetToWorld(p));
    QString text;
    if (rec.kind == 0 || rec.kind == 1) {
        text = QStringLiteral("Location: %1,%2,%3").arg(rec.x).arg(rec.y).arg(rec.z)
               + QString(30, u' ')
               + (rec.kind == 0 ? QStringLiteral("Terrain: ") : QStringLiteral("Static: "))
               + QStringLiteral("%1 Hue: %2").arg(rec.id).arg(rec.hue);
    } else {
        text = QStringLiteral("Location: %1,%2").arg(m_view.centerX()).arg(m_view.centerY());
    }
    emit statusBarText(text);
}

void GLWidget::setStatics(bool show)
{
    m_options.showStatics = show;
    update();
}

void GLWidget::setTerrain(bool show)
{
    m_options.showTerrain = show;
    update();
}

void GLWidget::setFlat(bool flat)
{
    m_options.flat = flat;
    update();
}

void GLWidget::setMaxAlt(int top)
{
    m_options.clipTop = top;
    update();
}

void GLWidget::setMinAlt(int bottom)
{
    m_options.clipBottom = bottom;
    update();
}

void GLWidget::setAltCheck(bool on)
{
    m_options.clipOn = on;
    update();
}

void GLWidget::setGrid(bool on)
{
    m_grid = on;
    update();
}

void GLWidget::setGhostCursorTiles(bool on)
{
    m_ghostCursorTiles = on;
    update();
}

void GLWidget::setEditStatics(bool on)
{
    cancel();
    m_selection.clear(Selection::Both);
    m_options.editStatics = on;
    update();
}

void GLWidget::setEditTerrain(bool on)
{
    cancel();
    m_selection.clear(Selection::Both);
    m_options.editTerrain = on;
    update();
}

void GLWidget::cancel()
{
    m_selection.clear(m_options.editStatics ? Selection::Statics : Selection::Terrain);
    update();
}

void GLWidget::query()
{
    emit flatMode(m_options.flat);
    emit staticsMode(m_options.showStatics);
    emit terrainMode(m_options.showTerrain);
    emit editStatics(m_options.editStatics);
    emit editTerrain(m_options.editTerrain);
    emit myScale(ViewGeometry::stepForScale(m_view.scale()));
    emit lowerAlt(m_options.clipBottom);
    emit higherAlt(m_options.clipTop);
    emit clipEnable(m_options.clipOn);
    emit myGrid(m_grid);
    emit myGhostCursorTiles(m_ghostCursorTiles);
}

void GLWidget::initializeGL()
{
    const QColor clear(Qt::lightGray);
    glClearColor(GLfloat(clear.redF()), GLfloat(clear.greenF()), GLfloat(clear.blueF()), 1.0f);
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glShadeModel(GL_SMOOTH);
}

void GLWidget::resizeGL(int w, int h)
{
    const qreal ratio = devicePixelRatioF();
    glViewport(0, 0, GLsizei(w * ratio), GLsizei(h * ratio));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-w / 2.0, w / 2.0, -h / 2.0, h / 2.0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    m_view.setSize(w, h);
    refreshStatus();
}

void GLWidget::paintGL()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScaled(m_view.scale(), m_view.scale(), m_view.scale());
    // Blending would also write the framebuffer's alpha, which makes the
    // widget see-through where translucent tiles were drawn.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);

    m_scene.build(m_facet, m_patchSet, m_view, m_options, &m_selection);
    drawScene();
    if (m_grid)
        drawGrid();
    if (m_rubberBandActive) {
        glLoadIdentity();
        glScaled(m_view.scale(), m_view.scale(), m_view.scale());
        drawRubberBand();
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glFlush();
}

void GLWidget::drawScene()
{
    const DrawList &list = m_scene.drawList();
    if (list.quadCount() == 0)
        return;
    // One draw call per run of quads sharing a texture keeps the painter's
    // order exactly while binding each texture once per run.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_INT, 0, list.vertices().data());
    glTexCoordPointer(2, GL_FLOAT, 0, list.texCoords().data());
    for (const DrawList::Run &run : list.runs()) {
        glBindTexture(GL_TEXTURE_2D, run.texture);
        glDrawArrays(GL_QUADS, run.firstQuad * 4, run.quadCount * 4);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void GLWidget::drawGrid()
{
    const QList<PickRecord> &cells = m_scene.cellPicks();
    m_gridVertices.clear();
    for (const PickRecord &r : cells) {
        for (const QPoint &p : {r.c0, r.c1, r.c2, r.c3}) {
            m_gridVertices.push_back(p.x());
            m_gridVertices.push_back(p.y());
        }
    }
    GLfloat previous[4];
    glGetFloatv(GL_CURRENT_COLOR, previous);
    const QColor color = gridColor();
    glLineWidth(1);
    glColor4f(GLfloat(color.redF()), GLfloat(color.greenF()), GLfloat(color.blueF()),
              GLfloat(color.alphaF()));
    glDisable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (!m_gridVertices.empty()) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_INT, 0, m_gridVertices.data());
        glDrawArrays(GL_QUADS, 0, GLsizei(m_gridVertices.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4fv(previous);
    glEnable(GL_TEXTURE_2D);
}

void GLWidget::drawRubberBand()
{
    GLfloat previous[4];
    glGetFloatv(GL_CURRENT_COLOR, previous);
    glLineWidth(2);
    glColor4f(0, 0, 0, 1);
    glLineStipple(1, 0xAAAA);
    glEnable(GL_LINE_STIPPLE);
    glDisable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    const int x1 = m_rubberBand[0];
    const int y1 = m_rubberBand[1];
    const int x2 = m_rubberBand[2];
    const int y2 = m_rubberBand[3];
    glBegin(GL_QUADS);
    glVertex2i(x1, y1);
    glVertex2i(x2, y1);
    glVertex2i(x2, y2);
    glVertex2i(x1, y2);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4fv(previous);
    glEnable(GL_TEXTURE_2D);
}
