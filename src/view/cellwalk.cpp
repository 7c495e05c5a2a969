/*
 * Walks a window of cells row by row, each column adding one to x and taking one from y, moves
 * each row's start alternately down in y and along in x, and yields only cells on the facet.
 */
#include "view/cellwalk.h"

CellWalk::CellWalk(int originX, int originY, int columns, int rows, int facetWidth,
                   int facetHeight)
    : m_columns(columns)
    , m_rows(rows)
    , m_facetWidth(facetWidth)
    , m_facetHeight(facetHeight)
    , m_rowX(originX)
    , m_rowY(originY)
{
}

bool CellWalk::next()
{
    while (m_row < m_rows) {
        // m_column starts at -1, so the first next() lands on column 0. From origin (10, 10), row
        // 0 starts at (10, 10), row 1 at (10, 11) and row 2 at (11, 11).
        if (++m_column >= m_columns) {
            // Rows alternate between stepping south (after rows 0, 2, ...) and
            // stepping east (after rows 1, 3, ...).
            if (m_row % 2 == 0)
                ++m_rowY;
            else
                ++m_rowX;
            ++m_row;
            m_column = -1;
            continue;
        }
        const int cx = x();
        const int cy = y();
        if (cx >= 0 && cy >= 0 && cx < m_facetWidth && cy < m_facetHeight)
            return true;
    }
    return false;
}
