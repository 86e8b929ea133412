/*
 * Grows header sections to the size hint Qt gives for their titles; a column without a title, or a
 * header without a model, asks for no width.
 */
#include "frame/qt/ColumnWidths.h"

#include <QHeaderView>

#include <algorithm>

int TitleWidth(const QHeaderView& header, int column)
{
    const QString title = header.model() ? header.model()->headerData(column, header.orientation()).toString() : QString();
    // A negative hint counts as 0.
    return title.isEmpty() ? 0 : std::max(header.sectionSizeHint(column), 0);
}

void SetColumnWidth(QHeaderView& header, int column, int width)
{
    header.resizeSection(column, std::max(width, TitleWidth(header, column)));
}

void FitColumnsToTitles(QHeaderView& header)
{
    // Hidden sections keep their size, and a section here only ever grows.
    for (int column = 0; column < header.count(); ++column)
        if (!header.isSectionHidden(column) && header.sectionSize(column) < TitleWidth(header, column))
            header.resizeSection(column, TitleWidth(header, column));
}
