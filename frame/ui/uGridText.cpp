/*
 * Paints one cell of a QTableWidget by hand: the background first, then the item's text within a
 * small margin.
 */
#include "frame/ui/uGridText.h"

#include <QPainter>
#include <QTableWidget>

void DrawGridCellText(QPainter& painter, const QTableWidget& grid, const QRect& rect, int column, bool wordWrap,
                      int alignment, int row)
{
    painter.fillRect(rect, painter.brush());
    const QTableWidgetItem* item = grid.item(row, column);
    if (!item)
        return;
    // Any alignment value other than 1 or 2 falls back to left.
    int flags = alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    flags |= wordWrap ? (Qt::AlignTop | Qt::TextWordWrap) : Qt::AlignVCenter;
    // A 2 px inset on every side: a 100 x 20 cell draws its text in 96 x 16.
    constexpr int kMargin = 2;
    painter.drawText(rect.adjusted(kMargin, kMargin, -kMargin, -kMargin), flags, item->text());
}
