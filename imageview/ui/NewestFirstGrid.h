#pragma once
// The record lists of the tool windows (drawing chronology, image operations): a QTableWidget read as the
// forms' grid, whose row 0 is the header and rows 1 .. GridRowCount() - 1 the records, the newest on top. The
// number column counts the records from the bottom (1) to the top.
#include <QString>

#include <span>

class QTableWidget;
class QTableWidgetItem;
class QWidget;

// A new, empty grid: one column per width, whole rows chosen one at a time, nothing editable, 18-pixel rows
// without a row header, Arial 8, no horizontal scroll bar; new cells are copies of `prototype`.
QTableWidget* NewRecordGrid(QWidget* parent, const char* name, QTableWidgetItem* prototype,
    std::span<const int> columnWidths);

// Rows, the header included.
int GridRowCount(const QTableWidget& grid);
// The text of a cell; row 0 gives the column's header text.
QString GridCellText(const QTableWidget& grid, int column, int row);
// Makes record row `row` (1 ..) current, in the number column; any other row changes nothing.
void SetGridCurrentRow(QTableWidget& grid, int row, int numberColumn);
// Numbers the record rows again after one was removed: the top gets the record count, the bottom 1.
void RenumberGrid(QTableWidget& grid, int numberColumn);
