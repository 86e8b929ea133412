#pragma once
// Text of one cell of a string grid, drawn by the grid's own painting.
#include <QRect>

class QPainter;
class QTableWidget;

// Fills `rect` with the painter's current brush, then draws the text of the grid's cell (column, row) in it:
// alignment 0 left, 1 right, 2 centred; with `wordWrap` the text wraps at word ends.
void DrawGridCellText(QPainter& painter, const QTableWidget& grid, const QRect& rect, int column, bool wordWrap,
                      int alignment, int row);
