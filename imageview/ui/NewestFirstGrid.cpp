#include "imageview/ui/NewestFirstGrid.h"

#include <QTableWidget>

int GridRowCount(const QTableWidget& grid)
{
    return grid.rowCount() + 1;
}

QString GridCellText(const QTableWidget& grid, int column, int row)
{
    if (row == 0) {
        const QTableWidgetItem* header = grid.horizontalHeaderItem(column);
        return header ? header->text() : QString();
    }
    const QTableWidgetItem* cell = grid.item(row - 1, column);
    return cell ? cell->text() : QString();
}

void SetGridCurrentRow(QTableWidget& grid, int row, int numberColumn)
{
    if (row >= 1 && row < GridRowCount(grid))
        grid.setCurrentCell(row - 1, numberColumn);
}

void RenumberGrid(QTableWidget& grid, int numberColumn)
{
    const int rows = grid.rowCount();
    for (int r = 0; r < rows; ++r)
        if (QTableWidgetItem* cell = grid.item(r, numberColumn))
            cell->setText(QString::number(rows - r));
}
