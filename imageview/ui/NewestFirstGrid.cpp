/*
 * Helpers for QTableWidget record grids that are read with the header as row 0. GridRowCount,
 * GridCellText and SetGridCurrentRow shift each row number by one between that numbering and the
 * widget's own rows. RenumberGrid rewrites the number column from the widget's current row count.
 */
#include "imageview/ui/NewestFirstGrid.h"

#include <QHeaderView>
#include <QTableWidget>

QTableWidget* NewRecordGrid(QWidget* parent, const char* name, QTableWidgetItem* prototype,
    std::span<const int> columnWidths)
{
    // The grid starts with zero rows and one column per entry of the span, so an empty span gives
    // a grid with no columns.
    auto* grid = new QTableWidget(0, static_cast<int>(columnWidths.size()), parent);
    grid->setObjectName(name);
    grid->setItemPrototype(prototype);
    grid->setFont(QFont("Arial", 8));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (int c = 0; c < static_cast<int>(columnWidths.size()); ++c)
        grid->setColumnWidth(c, columnWidths[c]);
    return grid;
}

int GridRowCount(const QTableWidget& grid)
{
    // The +1 counts the header as row 0, so an empty grid gives 1.
    return grid.rowCount() + 1;
}

QString GridCellText(const QTableWidget& grid, int column, int row)
{
    if (row == 0) {
        const QTableWidgetItem* header = grid.horizontalHeaderItem(column);
        return header ? header->text() : QString();
    }
    // Record row r is widget row r - 1. A cell that was never set, or a row or column outside the
    // grid, gives an empty string.
    const QTableWidgetItem* cell = grid.item(row - 1, column);
    return cell ? cell->text() : QString();
}

void SetGridCurrentRow(QTableWidget& grid, int row, int numberColumn)
{
    // With 3 records, rows 1 to 3 select widget rows 0 to 2. Row 0 (the header), negative rows and
    // rows from 4 on are ignored.
    if (row >= 1 && row < GridRowCount(grid))
        grid.setCurrentCell(row - 1, numberColumn);
}

void RenumberGrid(QTableWidget& grid, int numberColumn)
{
    // With 3 rows, widget row 0 gets "3" and widget row 2 gets "1". A row with no item in the
    // number column keeps no number.
    const int rows = grid.rowCount();
    for (int r = 0; r < rows; ++r)
        if (QTableWidgetItem* cell = grid.item(r, numberColumn))
            cell->setText(QString::number(rows - r));
}
