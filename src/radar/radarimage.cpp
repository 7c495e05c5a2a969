/*
 * Keeps a scaled picture of a facet's radar colours in step with a scrolling view. cellBlock
 * paints any rectangle of cells from block reads. rebuild, resize and the shift methods call it
 * for the whole view or only for newly visible strips, while place moves the surviving pixels of
 * the back copy. setScale and moveTo only discard the images, so a rebuild or resize must follow
 * before drawing.
 */
#include "radar/radarimage.h"

#include "facet/facet.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr QImage::Format RadarFormat = QImage::Format_ARGB32_Premultiplied;
constexpr int BlockCells = 8;

// Copies source into target at a pixel offset, replacing what was there;
// the part of source that falls outside target is dropped.
void place(QImage &target, const QImage &source, QPoint at)
{
    // Clips the copy to target. With a 100-pixel-wide target and source at x = -30, x0 = 0 and x1
    // = 70, so source columns 30 to 99 land on target columns 0 to 69.
    const int x0 = std::max(0, at.x());
    const int x1 = std::min(target.width(), at.x() + source.width());
    const int y0 = std::max(0, at.y());
    const int y1 = std::min(target.height(), at.y() + source.height());
    if (x0 >= x1)
        return;
    for (int y = y0; y < y1; ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(source.constScanLine(y - at.y())) + (x0 - at.x());
        std::copy_n(from, x1 - x0, reinterpret_cast<QRgb *>(target.scanLine(y)) + x0);
    }
}
}

RadarImage::RadarImage(Facet *facet, int patchSet)
    : m_facet(facet)
    , m_patchSet(patchSet)
{
}

void RadarImage::setScale(int scale)
{
    // For example, 7 becomes 5 and 0 becomes 1.
    m_scale = std::clamp(scale, MinScale, MaxScale);
    // Pixels of another scale cannot be moved into the new image.
    m_image = QImage();
    m_back = QImage();
}

int RadarImage::facetWidth() const
{
    return m_facet ? std::max(0, m_facet->blockWidth()) * BlockCells : 0;
}

int RadarImage::facetHeight() const
{
    return m_facet ? std::max(0, m_facet->blockHeight()) * BlockCells : 0;
}

int RadarImage::horizontalLimit(QSize widget) const
{
    // At scale 2 an 800-pixel-wide widget shows (799 + 2) / 2 = 400 columns, so a facet 6144 cells
    // wide allows left up to 5744.
    return std::max(0, facetWidth() - visibleColumns(widget));
}

int RadarImage::verticalLimit(QSize widget) const
{
    return std::max(0, facetHeight() - visibleRows(widget));
}

QPoint RadarImage::cellAt(QPoint pixel) const
{
    // Integer division picks the cell: at scale 3 with m_left 100, pixel x 7 falls in cell 100 + 2
    // = 102.
    return QPoint(pixel.x() / m_scale + m_left, pixel.y() / m_scale + m_top);
}

bool RadarImage::contains(QPoint cell) const
{
    return cell.x() >= 0 && cell.y() >= 0 && cell.x() < facetWidth() && cell.y() < facetHeight();
}

QPoint RadarImage::cornerFor(QPoint cell, QSize widget) const
{
    // Half the visible cells go before the cell, so cell (500, 300) in a view of 400 x 200 cells
    // gives corner (300, 200); only the lower bound is applied here.
    return QPoint(std::max(0, cell.x() - visibleColumns(widget) / 2),
                  std::max(0, cell.y() - visibleRows(widget) / 2));
}

QImage RadarImage::cellBlock(int x0, int y0, int columns, int rows)
{
    QImage block(columns * m_scale, rows * m_scale, RadarFormat);
    // Cells outside the facet, or of a facet whose files could not be
    // opened, stay transparent and show the widget's background.
    block.fill(0);
    if (!m_facet || !m_facet->isValid())
        return block;

    const int x1 = std::min(x0 + columns, facetWidth());
    const int y1 = std::min(y0 + rows, facetHeight());
    // Block by block, each block's colours asked for once; a column of
    // blocks lies together in the files.
    quint32 colors[BlockCells * BlockCells];
    // Starting at the block boundary at or below x0 covers a partly requested first block. For x0
    // = 13 with 10 columns, blocks 8 and 16 are read, giving cells 13-15 and 16-22.
    for (int bx = std::max(x0, 0) / BlockCells * BlockCells; bx < x1; bx += BlockCells) {
        for (int by = std::max(y0, 0) / BlockCells * BlockCells; by < y1; by += BlockCells) {
            // A block whose colours cannot be read stays transparent and is not counted in
            // m_cellsComputed.
            if (!m_facet->blockRadarColors(bx, by, m_patchSet, colors))
                continue;
            const int cx0 = std::max(bx, x0);
            const int cx1 = std::min(bx + BlockCells, x1);
            for (int y = std::max(by, y0); y < std::min(by + BlockCells, y1); ++y) {
                // The 64 colours are row-major, eight per row, so cell (x, y) is colors[(y - by) *
                // 8 + (x - bx)].
                const quint32 *cellColors = colors + (y - by) * BlockCells;
                QRgb *line = reinterpret_cast<QRgb *>(block.scanLine((y - y0) * m_scale)) + (cx0 - x0) * m_scale;
                if (m_scale == 1) {
                    std::copy(cellColors + (cx0 - bx), cellColors + (cx1 - bx), line);
                } else {
                    for (int x = cx0; x < cx1; ++x)
                        std::fill_n(line + (x - cx0) * m_scale, m_scale, cellColors[x - bx]);
                    // The other pixel rows of the cells repeat the first.
                    for (int row = 1; row < m_scale; ++row)
                        std::copy_n(line, (cx1 - cx0) * m_scale,
                                    reinterpret_cast<QRgb *>(block.scanLine((y - y0) * m_scale + row))
                                        + (cx0 - x0) * m_scale);
                }
                m_cellsComputed += cx1 - cx0;
            }
        }
    }
    return block;
}

void RadarImage::rebuild(QSize widget)
{
    const int columns = visibleColumns(widget);
    const int rows = visibleRows(widget);
    m_image = QImage();
    m_back = QImage();
    // A zero-sized widget shows no cells, since visibleCount(0, s) is (s - 1) / s = 0, and leaves
    // both images null.
    if (columns > 0 && rows > 0) {
        m_image = cellBlock(m_left, m_top, columns, rows);
        // QImage shares its data implicitly, so this copy costs nothing until place writes into
        // m_image. m_image then detaches, and m_back keeps the old pixels as the source of the
        // move.
        m_back = m_image;
    }
}

void RadarImage::moveTo(int left, int top)
{
    m_left = left;
    m_top = top;
    m_image = QImage();
    m_back = QImage();
}

bool RadarImage::shiftRebuildsHorizontally(int left) const
{
    const int distance = std::abs(left - m_left);
    // With no image, or a move of at least the image's width, no old pixel stays visible. With 400
    // columns, a move of 450 rebuilds, while a move of 10 computes a 10-column strip.
    return distance != 0 && (m_image.isNull() || distance >= imageColumns());
}

bool RadarImage::shiftRebuildsVertically(int top) const
{
    const int distance = std::abs(top - m_top);
    return distance != 0 && (m_image.isNull() || distance >= imageRows());
}

bool RadarImage::resizeRebuilds(QSize widget) const
{
    return visibleColumns(widget) > 0 && visibleRows(widget) > 0 && m_back.isNull();
}

void RadarImage::shiftHorizontal(int left, QSize widget)
{
    if (left == m_left)
        return;
    if (shiftRebuildsHorizontally(left)) {
        m_left = left;
        rebuild(widget);
        return;
    }
    const int distance = std::abs(left - m_left);
    const int columns = imageColumns();
    const int strip = distance * m_scale;
    const int rows = imageRows();
    // Scrolling right from m_left 100 to 110 with 400 columns at scale 2 moves the old pixels 20
    // pixels left and computes cells 500 to 509 into pixel 780 onwards.
    if (left > m_left) {
        place(m_image, m_back, QPoint(-strip, 0));
        place(m_image, cellBlock(left + columns - distance, m_top, distance, rows),
              QPoint((columns - distance) * m_scale, 0));
    } else {
        place(m_image, m_back, QPoint(strip, 0));
        place(m_image, cellBlock(left, m_top, distance, rows), QPoint(0, 0));
    }
    m_back = m_image;
    m_left = left;
}

void RadarImage::shiftVertical(int top, QSize widget)
{
    if (top == m_top)
        return;
    if (shiftRebuildsVertically(top)) {
        m_top = top;
        rebuild(widget);
        return;
    }
    const int distance = std::abs(top - m_top);
    const int rows = imageRows();
    const int strip = distance * m_scale;
    // A strip keeps the current image's width, not the widget's; only resize changes the image's
    // size.
    const int columns = imageColumns();
    if (top > m_top) {
        place(m_image, m_back, QPoint(0, -strip));
        place(m_image, cellBlock(m_left, top + rows - distance, columns, distance),
              QPoint(0, (rows - distance) * m_scale));
    } else {
        place(m_image, m_back, QPoint(0, strip));
        place(m_image, cellBlock(m_left, top, columns, distance), QPoint(0, 0));
    }
    m_back = m_image;
    m_top = top;
}

void RadarImage::resize(QSize widget)
{
    const int columns = visibleColumns(widget);
    const int rows = visibleRows(widget);
    if (columns <= 0 || rows <= 0) {
        m_image = QImage();
        m_back = QImage();
        return;
    }
    if (m_back.isNull()) {
        m_image = cellBlock(m_left, m_top, columns, rows);
        m_back = m_image;
        return;
    }

    // setScale discards the back copy, so it was made at the current scale and this division gives
    // its size in cells.
    const int oldColumns = m_back.width() / m_scale;
    const int oldRows = m_back.height() / m_scale;
    QImage next(columns * m_scale, rows * m_scale, RadarFormat);
    next.fill(0);
    place(next, m_back, QPoint(0, 0));
    // Growing from 400 x 300 to 450 x 320 cells computes a right strip of 50 x 300 cells, then a
    // bottom strip of 450 x 20 that also covers the corner.
    if (columns > oldColumns) {
        place(next, cellBlock(m_left + oldColumns, m_top, columns - oldColumns, std::min(rows, oldRows)),
              QPoint(oldColumns * m_scale, 0));
    }
    if (rows > oldRows)
        place(next, cellBlock(m_left, m_top + oldRows, columns, rows - oldRows), QPoint(0, oldRows * m_scale));
    m_image = next;
    m_back = m_image;
}
