#pragma once

#include <QPoint>

#include <Qt>

class ViewGeometry;

// What the mouse, the keyboard's Escape, the clipboard, painting and drags do
// in a map view, without the widget: one mode at a time, every change of mode
// written here. The view turns its events into inputs, carries out the edits
// this class asks of its host and draws what the mode says (the preview of
// the paste buffer, the rubber band, the cursor).
//
// Apart from the mode, a press is pending from a mouse press until it is
// used up by a release, a drag, a rubber band or a paint step; a pending
// left press is what makes a release a click.
class ViewInteraction
{
public:
    enum class Mode {
        // Clicks select, a left drag starts a rubber band or drags the
        // selection.
        Idle,
        // A left drag draws the selection rectangle until the release.
        RubberBand,
        // The paste buffer follows the pointer until a left click places it.
        Pasting,
        // Each click or drag step places the painted tiles and prepares the
        // next ones.
        Painting,
        // A drag's tiles are shown under the pointer until it leaves or
        // drops; painting it interrupted then takes up again.
        DragPreview,
    };

    // One mouse event in the view.
    struct Input {
        QPoint point;
        // The terrain cell under point, (-1, -1) where there is none.
        QPoint cell{-1, -1};
        Qt::KeyboardModifiers modifiers;
        // The buttons held after the event.
        Qt::MouseButtons buttons;
        // The button pressed or released.
        Qt::MouseButton button = Qt::NoButton;
    };

    // The selection rectangle in world units (x1 <= x2, y1 >= y2).
    struct RubberBand {
        int x1 = 0;
        int y1 = 0;
        int x2 = 0;
        int y2 = 0;
        bool operator==(const RubberBand &) const = default;
    };

    // The view side: what the state machine asks about the last frame and
    // the edits it has carried out.
    class Host
    {
    public:
        virtual ~Host() = default;
        // The terrain cell under a widget point, (-1, -1) where there is none.
        virtual QPoint cellAt(QPoint point) const = 0;
        // Whether the tile of the edit layer under a widget point is selected.
        virtual bool selectedAt(QPoint point) const = 0;
        // Whether painting may place tiles in cell.
        virtual bool paintable(QPoint cell) const = 0;
        // How far, in widget pixels, the pointer moves with the button held
        // before a press becomes a drag.
        virtual int dragDistance() const = 0;

        virtual void modeChanged() = 0;
        virtual void redraw() = 0;
        virtual void startDrag() = 0;
        // Places the paste buffer at the hover cell in place of the layer's
        // selection.
        virtual void placePaste() = 0;
        // Fills the paste buffer with the next painted tiles.
        virtual void preparePaint() = 0;
        // Places the painted tiles at the hover cell, then prepares the next.
        virtual void paintStep() = 0;
        virtual void selectAt(QPoint point, bool ctrl) = 0;
        virtual void selectRange(QPoint from, QPoint to, bool ctrl) = 0;
        virtual void selectRect(const RubberBand &band, bool ctrl) = 0;
        // Empties the selection of the edit layer.
        virtual void clearSelection() = 0;
        virtual void centreOn(QPoint cell) = 0;
    };

    ViewInteraction(const ViewGeometry *view, Host *host);

    Mode mode() const { return m_mode; }
    bool previewShown() const
    {
        return m_mode == Mode::Pasting || m_mode == Mode::Painting || m_mode == Mode::DragPreview;
    }
    const RubberBand &rubberBand() const { return m_rubberBand; }
    QPoint hoverCell() const { return m_hoverCell; }
    Qt::KeyboardModifiers modifiers() const { return m_modifiers; }
    QPoint lastClick() const { return m_lastClick; }

    void press(const Input &input);
    void move(const Input &input);
    void release(const Input &input);

    // The modifier keys from elsewhere; true when they changed.
    bool setModifiers(Qt::KeyboardModifiers modifiers);
    // Shows the selection rectangle as if the pointer drew it; nothing
    // happens while a paste, painting or a drag shows its preview.
    void showRubberBand(const RubberBand &band);
    void hideRubberBand();

    // Escape: ends the paste, painting or drag preview, or else empties the
    // selection of the edit layer (a rubber band stays until the release).
    void cancel();
    // Escape for a change of edit layer, which also drops painting that
    // waits for a drag to pass: its tiles belong to the old layer.
    void changeLayer();

    // Starts pasting the buffer just loaded; ends painting.
    void paste();
    // Whether startPaint would be taken: not while a paste is under way.
    bool acceptsPaint() const { return m_mode != Mode::Pasting; }
    // Starts painting the entry just chosen, unless a paste is under way;
    // over a drag's preview, painting starts once the drag has passed.
    void startPaint();
    void stopPaint();
    // Whether a wheel notch steps the painted entry now: while painting, at
    // most once until resetWheel().
    bool takeWheelStep();
    void resetWheel() { m_wheelReady = true; }

    // A drag carrying tiles of the edit layer entered the view at cell.
    void dragEnter(QPoint cell);
    // The drag moved to a cell of the facet.
    void dragMove(QPoint cell, Qt::KeyboardModifiers modifiers);
    // Whether a drop places the drag's tiles: not once a paste or painting
    // has taken over the paste buffer.
    bool dropPlaces() const { return m_mode == Mode::DragPreview || m_mode == Mode::Idle; }
    // The drag left or dropped: painting it interrupted takes up again.
    void dragEnd();

private:
    void setMode(Mode mode);
    void rubberBandTo(QPoint point);
    // A left click's selection change; false when a Shift click had no
    // range to select (the click then does not count as the last click).
    bool selectionClick();
    bool travelled(QPoint from, QPoint to) const;

    const ViewGeometry *m_view;
    Host *m_host;
    Mode m_mode = Mode::Idle;
    // Painting waiting for a drag's preview to end, or Idle.
    Mode m_afterDrag = Mode::Idle;
    bool m_pressPending = false;
    QPoint m_pressPoint;
    Qt::KeyboardModifiers m_pressModifiers;
    QPoint m_lastClick{-1, -1};
    QPoint m_hoverCell;
    Qt::KeyboardModifiers m_modifiers;
    RubberBand m_rubberBand;
    QPoint m_lastPaintCell{-1, -1};
    QPoint m_lastPaintPos{-1, -1};
    bool m_wheelReady = true;
};
