#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

class Facet;

// The radar picture of one patch set of a facet: every cell drawn as a
// scale x scale square in the radar colour of its highest tile, starting at
// cell (left, top). Cell colours may need block reads, so the image is built
// once and then kept up to date by moving the pixels of a back copy and
// computing only the cells that scrolling or resizing newly exposes.
class RadarImage
{
public:
    static constexpr int MinScale = 1;
    static constexpr int MaxScale = 5;

    RadarImage(Facet *facet, int patchSet);

    Facet *facet() const { return m_facet; }
    int patchSet() const { return m_patchSet; }
    int scale() const { return m_scale; }
    // Clamped to 1-5; the image is not rebuilt here.
    void setScale(int scale);
    int left() const { return m_left; }
    int top() const { return m_top; }
    const QImage &image() const { return m_image; }
    const QImage &backCopy() const { return m_back; }

    // The facet's size in cells (0 for a facet without blocks).
    int facetWidth() const;
    int facetHeight() const;

    // Cells that a widget extent of pixels shows at scale, a partly visible
    // cell included.
    static int visibleCount(int pixels, int scale) { return (pixels - 1 + scale) / scale; }
    int visibleColumns(QSize widget) const { return visibleCount(widget.width(), m_scale); }
    int visibleRows(QSize widget) const { return visibleCount(widget.height(), m_scale); }
    // The largest left and top the scroll bars allow for a widget size; never
    // negative, so a view larger than the facet stays at its corner.
    int horizontalLimit(QSize widget) const;
    int verticalLimit(QSize widget) const;

    // The cell under a widget pixel, and whether a cell lies in the facet.
    QPoint cellAt(QPoint pixel) const;
    bool contains(QPoint cell) const;
    // The top-left corner that centres a view of the widget size on a cell,
    // never left of or above cell (0, 0).
    QPoint cornerFor(QPoint cell, QSize widget) const;

    // Discards the image and builds it anew for the widget size at left, top.
    void rebuild(QSize widget);
    // Moves the view to a new left (top), computing only the newly exposed
    // columns (rows) when the move is shorter than the image.
    void shiftHorizontal(int left, QSize widget);
    void shiftVertical(int top, QSize widget);
    // Fits the image to a new widget size, computing only the strips that
    // became visible; the first call builds the whole view.
    void resize(QSize widget);
    // Moves the view's corner without computing anything: the image is
    // discarded, for a rebuild once every move is known.
    void moveTo(int left, int top);

    // Whether these calls compute the whole view rather than a strip, so
    // that the caller can show that it is busy.
    bool shiftRebuildsHorizontally(int left) const;
    bool shiftRebuildsVertically(int top) const;
    bool resizeRebuilds(QSize widget) const;

    // How many cells have been computed since creation, for measuring.
    qint64 cellsComputed() const { return m_cellsComputed; }

private:
    // The image of columns x rows cells starting at cell (x0, y0).
    QImage cellBlock(int x0, int y0, int columns, int rows);
    int imageColumns() const { return m_image.width() / m_scale; }
    int imageRows() const { return m_image.height() / m_scale; }

    Facet *m_facet;
    int m_patchSet;
    int m_scale = 1;
    int m_left = 0;
    int m_top = 0;
    QImage m_image;
    QImage m_back;
    qint64 m_cellsComputed = 0;
};
