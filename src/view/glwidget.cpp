/*
 * Renders one facet's patch set with OpenGL and turns mouse, wheel, key and drag input into edits.
 * The widget owns the view geometry, selection, scene builder, picker, undo manager, mime codec,
 * edit commands and interaction state; the mouse and drag handlers feed the interaction with the
 * pointer position and the cell picked under it. Every paintGL rebuilds the scene from the facet,
 * the options and the selection, then draws its draw list, the optional grid and the rubber band.
 * Picking and status text read the pick lists of the last built scene, so they describe the last
 * painted frame.
 */
#include "view/glwidget.h"

#include "data/messages.h"
#include "data/texmgr.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "view/capturefile.h"
#include "view/mimemgr.h"
#include "view/multitilexml.h"
#include "view/tilegroup.h"
#include "view/undomgr.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QInputDialog>
#include <QMimeData>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSaveFile>
#include <QTimer>
#include <QWheelEvent>

#include <memory>

#include <qopengl.h>

namespace {
QColor &programGridColor()
{
    // One colour shared by every view of the program, changed through setGridColor.
    static QColor color = QColor::fromRgba(0xFFFFFFFF);
    return color;
}
}

// m_edit is built from &m_selection and m_undo, and members initialise in declaration order, so
// both must be declared ahead of it in the class.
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
    , m_undo(new UndoMgr(tileData, facet, patchSet, this))
    , m_mime(new MimeMgr(tileData, this))
    , m_edit(tileData, facet, patchSet, &m_selection, m_undo)
    , m_interaction(&m_view, this)
{
    // Mouse tracking delivers moves with no button held, so the status text and the paste preview
    // follow the pointer.
    setMouseTracking(true);
    setAcceptDrops(true);
    // The undo manager's availability signals are forwarded unchanged for the main window's
    // actions.
    connect(m_undo, &UndoMgr::sigUndo, this, &GLWidget::sigUndo);
    connect(m_undo, &UndoMgr::sigRedo, this, &GLWidget::sigRedo);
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
    // The three lists come from the last scene build, so every pick answers for the last painted
    // frame.
    return {&m_scene.terrainPicks(), &m_scene.staticsPicks(), &m_scene.cellPicks()};
}

// Shift and Ctrl only change where a preview lands: without one, a key press
// or release paints nothing.
void GLWidget::setModifiers(Qt::KeyboardModifiers modifiers)
{
    // setModifiers reports whether the modifiers changed; a repaint matters only while a preview
    // is on screen.
    if (m_interaction.setModifiers(modifiers) && m_interaction.previewShown())
        update();
}

void GLWidget::setRubberBand(bool active, int x1, int y1, int x2, int y2)
{
    if (active)
        m_interaction.showRubberBand({x1, y1, x2, y2});
    else
        m_interaction.hideRubberBand();
}

void GLWidget::scrollHoriz(int x)
{
    // The other coordinate of the centre is kept; viewChanged then refreshes the status and
    // schedules a repaint.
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
    // ViewGeometry maps the step to a scale factor; query maps it back with stepForScale.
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
    emit statusBarText(statusText(mapFromGlobal(QCursor::pos()), m_view.center()));
}

QString GLWidget::statusText(QPoint widgetPoint, QPoint fallback) const
{
    const PickRecord rec = pickAt(widgetPoint, Picker::TerrainAndStaticsMode);
    if (rec.kind != TileKind::Terrain && rec.kind != TileKind::Static)
        return QStringLiteral("Location: %1,%2").arg(fallback.x()).arg(fallback.y());
    // A hit reads like "Location: 10,20,5", thirty spaces, then "Static: 1234 Hue: 0"; with no
    // terrain or static under the point only the fallback cell's x and y are shown.
    return QStringLiteral("Location: %1,%2,%3").arg(rec.x).arg(rec.y).arg(rec.z) + QString(30, u' ')
           + (rec.kind == TileKind::Terrain ? QStringLiteral("Terrain: ") : QStringLiteral("Static: "))
           + QStringLiteral("%1 Hue: %2").arg(rec.id).arg(rec.hue);
}

void GLWidget::emitStatus(QPoint widgetPoint)
{
    emit statusBarText(statusText(widgetPoint, cellAt(widgetPoint)));
}

PickRecord GLWidget::pickAt(QPoint widgetPoint, Picker::Mode mode) const
{
    // The widget point is turned into world coordinates under the current centre and scale before
    // the picker searches the lists.
    return m_picker.pickAt(pickLists(), mode, m_view.widgetToWorld(widgetPoint));
}

QPoint GLWidget::cellAt(QPoint widgetPoint) const
{
    const PickRecord rec = pickAt(widgetPoint, Picker::CellMode);
    // (-1, -1) stands for no cell under the point; callers compare against it.
    return rec.kind == TileKind::None ? QPoint(-1, -1) : QPoint(rec.x, rec.y);
}

Selection::Layer GLWidget::layer() const
{
    // Statics editing decides: whenever editStatics is off the terrain layer is used.
    return m_options.editStatics ? Selection::Statics : Selection::Terrain;
}

Picker::Mode GLWidget::layerMode() const
{
    return m_options.editStatics ? Picker::StaticsMode : Picker::TerrainMode;
}

EditCommands::ClipRange GLWidget::clipRange() const
{
    return {m_options.clipOn, m_options.clipBottom, m_options.clipTop};
}

Placement GLWidget::placement() const
{
    Placement p;
    p.fixHeightOn = m_fixHeightOn;
    p.fixHeight = m_fixHeight;
    // Ctrl and Shift come from the interaction's last known modifiers, so pressing one changes
    // where the preview lands.
    p.ctrl = m_interaction.modifiers().testFlag(Qt::ControlModifier);
    p.shift = m_interaction.modifiers().testFlag(Qt::ShiftModifier);
    p.sourceHeight = m_sourceHeight;
    p.painting = isPainting();
    p.paintKeepsHeight = m_paint.keepsHeight();
    return p;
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
    // The interaction leaves its layer-bound state and both selections are emptied before the flag
    // changes, so nothing selected in the old layer carries over.
    m_interaction.changeLayer();
    m_selection.clear(Selection::Both);
    m_options.editStatics = on;
    update();
}

void GLWidget::setEditTerrain(bool on)
{
    m_interaction.changeLayer();
    m_selection.clear(Selection::Both);
    m_options.editTerrain = on;
    update();
}

void GLWidget::cancel()
{
    m_interaction.cancel();
}

void GLWidget::startPaint(PaletteTile entry)
{
    // Painting starts only when the interaction allows it and the palette entry's kind matches the
    // edited layer; otherwise the request is dropped without a message.
    if (!m_interaction.acceptsPaint())
        return;
    if (entry.tileType != layerKind())
        return;
    m_paint.start(entry);
    m_interaction.startPaint();
}

void GLWidget::stopPaint()
{
    m_interaction.stopPaint();
}

void GLWidget::resetScrollWheel()
{
    m_interaction.resetWheel();
}

void GLWidget::preparePaint()
{
    // The paint source refills the paste buffer, which the preview then shows.
    m_paint.prepare(m_pasteBuffer, m_tileData);
    update();
}

bool GLWidget::paintable(QPoint cell) const
{
    Tile ground;
    // Negative cells, cells without terrain and cells whose ground altitude the clip range hides
    // cannot be painted.
    return cell.x() >= 0 && cell.y() >= 0 && m_facet->terrain(cell.x(), cell.y(), ground, m_patchSet)
        && clipRange().contains(ground.z);
}

void GLWidget::paintStep()
{
    // Each step places the buffer, drops the selection the placement made and prepares the next
    // buffer, so painted tiles do not stay selected.
    placeBuffer(false);
    m_selection.clear(Selection::Both);
    preparePaint();
}

void GLWidget::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // Wheel turns count only while the paint source uses them and the interaction grants a step;
    // ignored events pass on to the parent. The timer below calls resetScrollWheel after 250 ms.
    if (delta == 0 || !m_paint.wheelSteps() || !m_interaction.takeWheelStep()) {
        event->ignore();
        return;
    }
    QTimer::singleShot(250, this, &GLWidget::resetScrollWheel);
    m_paint.wheel(delta);
    preparePaint();
}

void GLWidget::adjustSelection(int dx, int dy, int dz)
{
    // The status bar shows where the last moved tile ended; a sideways terrain move changes
    // nothing and shows nothing.
    const std::optional<Tile> last = m_edit.adjustSelection(layer(), dx, dy, dz);
    update();
    if (last)
        emit statusBarText(EditCommands::locationText(*last));
}

void GLWidget::setSelectionAltitude(int z)
{
    m_edit.setSelectionAltitude(layer(), z);
    update();
}

void GLWidget::setSelectionHue(int hue)
{
    m_edit.setSelectionHue(layer(), hue);
    update();
}

void GLWidget::offsetSelectionFromGround(int offset)
{
    m_edit.offsetSelectionFromGround(layer(), offset);
    update();
}

void GLWidget::setFixHeight(bool on, int value)
{
    m_fixHeightOn = on;
    // The fixed height is kept within the altitude range; fixHeightStatus lets the main window
    // show whether it is on.
    m_fixHeight = Placement::limit(value);
    emit fixHeightStatus(on);
    update();
}

void GLWidget::insertItem()
{
    // Newer tile data knows items up to 0xFFFF; the classic range keeps its
    // bound of 16384.
    const int highestId = std::max(16384, m_tileData ? m_tileData->itemCount() - 1 : 0);
    bool ok = false;
    // With the bound above, an item count of 65536 allows ids up to 65535, while a count of 1000
    // still allows 16384.
    const int id = QInputDialog::getInt(this, QStringLiteral("Insert item"), QStringLiteral("Item id"),
                                        0, 0, highestId, 1, &ok);
    if (!ok)
        return;
    const std::optional<TileGroup> group = EditCommands::itemGroup(m_art, m_tileData, id, layer());
    if (!group) {
        Messages::warning(this, QStringLiteral("Invalid id"),
                          QStringLiteral("ID ") + QString::number(id) + QStringLiteral(" had no artwork"));
        return;
    }
    // Insert works through the clipboard: the group replaces its content, and paste then places it
    // like any copied tiles.
    if (QMimeData *mime = clipboardData(layerKind(), *group, QStringLiteral("Insert item"))) {
        QGuiApplication::clipboard()->setMimeData(mime);
        paste();
    }
}

void GLWidget::del()
{
    if (m_selection.isEmpty(layer()))
        return;
    // For the terrain layer deleteSelection does nothing and returns false.
    m_edit.deleteSelection(layer());
    update();
}

void GLWidget::undo()
{
    m_undo->undo();
    // Undo and redo change tiles behind the selection, so both selections are emptied rather than
    // left naming the old tiles.
    m_selection.clear(Selection::Both);
    update();
}

void GLWidget::redo()
{
    m_undo->redo();
    m_selection.clear(Selection::Both);
    update();
}

bool GLWidget::save()
{
    // The history is emptied before the save is tried, whatever its result; the wait cursor covers
    // only the save itself.
    m_undo->clearHistory();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool saved = m_facet && m_facet->save(m_patchSet);
    QGuiApplication::restoreOverrideCursor();
    return saved;
}

QMimeData *GLWidget::clipboardData(TileKind kind, const TileGroup &group, const QString &title)
{
    MimeMgr::Refusal refusal = MimeMgr::Refusal::None;
    // The caller owns the returned data; on refusal null comes back after the warning has said
    // why.
    QMimeData *mime = m_mime->encode(kind, group, &refusal);
    if (!mime) {
        Messages::warning(this, title,
                          QStringLiteral("The tiles stay where they are, since they could not be pasted. ")
                              + MimeMgr::refusalText(refusal));
    }
    return mime;
}

void GLWidget::copy()
{
    if (m_selection.isEmpty(layer()))
        return;
    if (QMimeData *mime = clipboardData(layerKind(), m_selection.group(layer(), m_facet, m_patchSet),
                                        QStringLiteral("Copy")))
        QGuiApplication::clipboard()->setMimeData(mime);
}

void GLWidget::cut()
{
    if (layer() != Selection::Statics || m_selection.isEmpty(layer()))
        return;
    // Encoded before the tiles are deleted: tiles that could not be pasted
    // back stay on the map.
    std::unique_ptr<QMimeData> mime(
        clipboardData(TileKind::Static, m_selection.group(layer(), m_facet, m_patchSet), QStringLiteral("Cut")));
    // If nothing was deleted, the unique_ptr frees the data and the clipboard keeps its previous
    // content.
    if (mime && m_edit.deleteSelection(layer()))
        QGuiApplication::clipboard()->setMimeData(mime.release());
    update();
}

void GLWidget::paste()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    // Clipboard content of another kind is ignored without a message.
    if (!m_mime->hasFormat(layerKind(), mime))
        return;
    MimeMgr::Refusal refusal = MimeMgr::Refusal::None;
    if (!loadBuffer(mime, refusal)) {
        Messages::warning(this, QStringLiteral("Paste"),
                          QStringLiteral("Nothing was pasted. ") + MimeMgr::refusalText(refusal));
        return;
    }
    m_interaction.paste();
}

bool GLWidget::loadBuffer(const QMimeData *mime, MimeMgr::Refusal &refusal)
{
    int referenceX = 0;
    int referenceY = 0;
    qint16 referenceZ = 0;
    PasteBuffer buffer = m_mime->decode(layerKind(), mime, referenceX, referenceY, referenceZ, &refusal);
    // On refusal the previous buffer and source height stay as they were.
    if (refusal != MimeMgr::Refusal::None)
        return false;
    m_pasteBuffer = std::move(buffer);
    // The copied tiles' reference altitude becomes the source height the Placement works from.
    m_sourceHeight = referenceZ;
    return true;
}

void GLWidget::placeBuffer(bool moveSelection)
{
    // Statics join the tiles already in each cell and may move the selection; terrain replaces
    // each cell's ground, subject to the clip range.
    if (layer() == Selection::Statics)
        m_edit.applyStaticsBuffer(m_pasteBuffer, m_interaction.hoverCell(), placement(), moveSelection);
    else
        m_edit.applyTerrainBuffer(m_pasteBuffer, m_interaction.hoverCell(), placement(), clipRange());
}

void GLWidget::capture()
{
    QString selectedFilter;
    const QString chosen = QFileDialog::getSaveFileName(
        this, QStringLiteral("Image file to save to"), QString(),
        CaptureFile::filterText(QImageWriter::supportedImageFormats()), &selectedFilter);
    if (chosen.isEmpty())
        return;
    // The format follows the chosen filter, not the typed name; fileName then adds an extension
    // where needed.
    const QString format = CaptureFile::format(selectedFilter);
    const QImage image = grabFramebuffer();
    const QString target = CaptureFile::fileName(chosen, format);
    // The dialog asked about replacing the name it returned, not about the
    // one with the extension added.
    if (target != chosen && QFileInfo::exists(target)
        && Messages::question(this, QStringLiteral("Capture"),
                              target + QStringLiteral(" already exists, replace it?"),
                              Messages::Yes | Messages::No, Messages::No)
               != Messages::Yes)
        return;
    // Written beside the target and swapped in, so a failed write never
    // leaves a broken file where a good one was.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QImageWriter writer(&file, CaptureFile::writerFormat(format, target));
    // Without commit the QSaveFile discards its temporary file, leaving any existing target as it
    // was.
    if (writer.write(image))
        file.commit();
}

void GLWidget::copyAsXML()
{
    if (m_selection.isEmpty(layer()))
        return;
    QGuiApplication::clipboard()->setText(
        MultiTileXml::text(m_selection.group(layer(), m_facet, m_patchSet),
                           layer() == Selection::Statics));
}

ViewInteraction::Input GLWidget::input(const QMouseEvent *event) const
{
    const QPoint p = event->position().toPoint();
    // Each event also carries the cell picked under the pointer, or (-1, -1).
    return {p, cellAt(p), event->modifiers(), event->buttons(), event->button()};
}

void GLWidget::mousePressEvent(QMouseEvent *event)
{
    m_interaction.press(input(event));
}

void GLWidget::mouseMoveEvent(QMouseEvent *event)
{
    const ViewInteraction::Input in = input(event);
    // Status text changes only over a cell, so the last location stays shown beyond the map.
    if (in.cell != QPoint(-1, -1))
        emit statusBarText(statusText(in.point, in.cell));
    m_interaction.move(in);
}

void GLWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_interaction.release(input(event));
}

bool GLWidget::selectedAt(QPoint widgetPoint) const
{
    const PickRecord rec = pickAt(widgetPoint, layerMode());
    // True only when a terrain or static tile lies under the point in the edited layer's pick mode
    // and is selected.
    return (rec.kind == TileKind::Terrain || rec.kind == TileKind::Static) && m_selection.contains(rec);
}

int GLWidget::dragDistance() const
{
    return QApplication::startDragDistance();
}

void GLWidget::modeChanged()
{
    switch (m_interaction.mode()) {
    case ViewInteraction::Mode::Pasting:
    case ViewInteraction::Mode::Painting:
        setCursor(Qt::PointingHandCursor);
        break;
    case ViewInteraction::Mode::Idle:
    case ViewInteraction::Mode::RubberBand:
        setCursor(Qt::ArrowCursor);
        break;
    case ViewInteraction::Mode::DragPreview:
        // The drag shows its own cursor.
        break;
    }
}

void GLWidget::redraw()
{
    update();
}

void GLWidget::placePaste()
{
    m_selection.clear(layer());
    // The layer's selection is emptied first, so after placement only the tiles just placed are
    // selected.
    placeBuffer(false);
}

void GLWidget::selectAt(QPoint widgetPoint, bool ctrl)
{
    m_edit.selectClick(layer(), pickAt(widgetPoint, layerMode()), ctrl);
}

void GLWidget::selectRange(QPoint from, QPoint to, bool ctrl)
{
    // ctrl goes in as selectRange's remove flag, so a Ctrl click takes cells away.
    m_edit.selectRange(layer(), from, to, ctrl, clipRange());
}

void GLWidget::selectRect(const ViewInteraction::RubberBand &band, bool ctrl)
{
    // Hits come from the pick lists of the last painted frame, searched in the edited layer's pick
    // mode.
    m_edit.selectHits(m_picker.pickRect(pickLists(), layerMode(), band.x1, band.y1, band.x2, band.y2), ctrl);
}

void GLWidget::clearSelection()
{
    m_selection.clear(layer());
}

void GLWidget::centreOn(QPoint cell)
{
    gotoPoint(cell);
}

void GLWidget::startDrag()
{
    // A drag uses the clipboard encoding, so a selection the codec refuses cannot be dragged.
    QMimeData *mime = clipboardData(layerKind(), m_selection.group(layer(), m_facet, m_patchSet),
                                    QStringLiteral("Drag"));
    if (!mime)
        return;
    // QDrag takes ownership of the mime data, and exec returns only when the drag ends; terrain is
    // offered as a copy only.
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // A move within this view is carried out by the drop; nothing is left
    // to do here when the drag ends.
    drag->exec(layer() == Selection::Statics ? Qt::MoveAction : Qt::CopyAction);
}

bool GLWidget::dropTarget(QDropEvent *event, QPoint &cell) const
{
    cell = cellAt(event->position().toPoint());
    // A drop needs a cell inside the facet, 0 to blockWidth * 8 - 1 across, and data of the edited
    // layer's kind.
    return m_facet && cell.x() >= 0 && cell.y() >= 0 && cell.x() < m_facet->blockWidth() * 8
           && cell.y() < m_facet->blockHeight() * 8 && m_mime->hasFormat(layerKind(), event->mimeData());
}

void GLWidget::dragEnterEvent(QDragEnterEvent *event)
{
    const QPoint p = event->position().toPoint();
    const QPoint cell = cellAt(p);
    if (!m_mime->hasFormat(layerKind(), event->mimeData())) {
        event->ignore();
        emit statusBarText(statusText(p, cell));
        return;
    }
    // Decoded once per drag: the codec keeps the last payload, so entering
    // again costs a comparison.
    MimeMgr::Refusal refusal = MimeMgr::Refusal::None;
    if (!loadBuffer(event->mimeData(), refusal)) {
        event->ignore();
        emit statusBarText(QStringLiteral("Drop refused: ") + MimeMgr::refusalText(refusal));
        return;
    }
    event->accept();
    emit statusBarText(statusText(p, cell));
    m_interaction.dragEnter(cell);
}

void GLWidget::dragMoveEvent(QDragMoveEvent *event)
{
    QPoint cell;
    if (!dropTarget(event, cell)) {
        event->ignore();
        return;
    }
    // A move is granted only to drags started from this widget; a drag from another view stays a
    // copy.
    if (event->proposedAction() == Qt::MoveAction && event->source() == this)
        event->setDropAction(Qt::MoveAction);
    event->accept();
    m_interaction.dragMove(cell, event->modifiers());
    emitStatus(event->position().toPoint());
    update();
}

void GLWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_interaction.dragEnd();
    event->accept();
}

void GLWidget::dropEvent(QDropEvent *event)
{
    QPoint cell;
    if (m_interaction.dropPlaces() && dropTarget(event, cell)) {
        // dragMove runs again with the drop's cell and modifiers, so placement uses where and how
        // the drop happened.
        m_interaction.dragMove(cell, event->modifiers());
        const bool moveHere = event->proposedAction() == Qt::MoveAction && event->source() == this;
        if (moveHere && layer() == Selection::Statics) {
            // A statics move within this view deletes the selected tiles in the same undo step as
            // the inserts; terrain always places a copy.
            placeBuffer(true);
            event->setDropAction(Qt::MoveAction);
        } else {
            placeBuffer(false);
        }
        event->accept();
    } else {
        event->ignore();
    }
    // The drag state ends whether or not the drop was taken.
    m_interaction.dragEnd();
}

void GLWidget::query()
{
    // Sends every setting the main window's controls show; the window calls it when it gains
    // focus.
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
    emit sigUndo(m_undo->canUndo());
    emit sigRedo(m_undo->canRedo());
    emit fixHeightStatus(m_fixHeightOn);
}

void GLWidget::initializeGL()
{
    const QColor clear(Qt::lightGray);
    glClearColor(GLfloat(clear.redF()), GLfloat(clear.greenF()), GLfloat(clear.blueF()), 1.0f);
    // Textures stay enabled and alpha blending mixes translucent artwork over what is already
    // drawn.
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
    // The viewport is in device pixels while the projection below is in logical pixels, so
    // high-density screens show the same area at full resolution.
    glViewport(0, 0, GLsizei(w * ratio), GLsizei(h * ratio));
    m_view.setSize(w, h);
    // The world origin sits on the pixel corner the view geometry names, so
    // an odd size does not put every vertex half a pixel off the grid.
    const double left = -m_view.originPixelX();
    const double top = m_view.originPixelY();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The projection spans w by h logical pixels, from top - h at the bottom to top at the top
    // edge.
    glOrtho(left, left + w, top - h, top, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    refreshStatus();
}

void GLWidget::paintGL()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Vertices are in world pixels; one uniform scale zooms the whole frame.
    glScaled(m_view.scale(), m_view.scale(), m_view.scale());
    // Blending would also write the framebuffer's alpha, which makes the
    // widget see-through where translucent tiles were drawn.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);

    const bool previewShown = m_interaction.previewShown();
    ScenePreview preview;
    if (previewShown) {
        preview.buffer = &m_pasteBuffer;
        preview.hoverCell = m_interaction.hoverCell();
        preview.placement = placement();
        preview.translucent = m_ghostCursorTiles;
    }
    // The scene is rebuilt on every paint; when a preview is shown, the paste buffer at the hover
    // cell goes into it with the current placement.
    m_scene.build(m_facet, m_patchSet, m_view, m_options, &m_selection,
                  previewShown ? &preview : nullptr);
    drawScene();
    if (m_grid)
        drawGrid();
    if (m_interaction.mode() == ViewInteraction::Mode::RubberBand) {
        // The model matrix is reset and scaled again, so the band is drawn in the same space as
        // the scene.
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
    // Both arrays hold four entries per quad, so quad n starts at vertex 4n, matching each run's
    // firstQuad * 4.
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
    // clear keeps the vector's capacity, so the grid allocates only while the view grows.
    m_gridVertices.clear();
    for (const PickRecord &r : cells) {
        // Each cell pick's four corners become one quad, drawn as an outline in line polygon mode.
        for (const QPoint &p : {r.c0, r.c1, r.c2, r.c3}) {
            m_gridVertices.push_back(p.x());
            m_gridVertices.push_back(p.y());
        }
    }
    GLfloat previous[4];
    // The current colour is saved and restored, so the grid colour does not tint what is drawn
    // afterwards.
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
    // The stippled line dashes the band's outline; stipple, polygon mode, texturing and colour are
    // all set back after drawing.
    glLineStipple(1, 0xAAAA);
    glEnable(GL_LINE_STIPPLE);
    glDisable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    const ViewInteraction::RubberBand &band = m_interaction.rubberBand();
    // The band's corners are used as stored, in the scaled world space set just before the call.
    const int x1 = band.x1;
    const int y1 = band.y1;
    const int x2 = band.x2;
    const int y2 = band.y2;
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
