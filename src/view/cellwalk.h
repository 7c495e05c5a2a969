#pragma once

// Visits the cells of a view back to front: row after row from the origin
// cell, columns along each row with x + y constant, every next row 22 units
// lower on the screen and half a cell to the side. Cells outside the facet
// (0 <= x < facetWidth, 0 <= y < facetHeight, in cells) are skipped.
class CellWalk
{
public:
    CellWalk(int originX, int originY, int columns, int rows, int facetWidth, int facetHeight);

    // Moves to the next cell on the facet; false once the window is done.
    bool next();
    int x() const { return m_rowX + m_column; }
    int y() const { return m_rowY - m_column; }

private:
    int m_columns;
    int m_rows;
    int m_facetWidth;
    int m_facetHeight;
    int m_row = 0;
    int m_column = -1;
    int m_rowX;
    int m_rowY;
};
