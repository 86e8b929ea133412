#pragma once
// Column widths that show the columns' titles. The designed widths were measured in the small font of another
// system: where a column's title needs more room in the font and style in use here, the column takes that room.
class QHeaderView;

// The width the title of `column` needs: its text in the header's font, with the header's margins.
int TitleWidth(const QHeaderView& header, int column);
// Gives `column` the width `width`, or its title's where that is more.
void SetColumnWidth(QHeaderView& header, int column, int width);
// Widens every shown column whose title needs more room than it has (titles set after the widths).
void FitColumnsToTitles(QHeaderView& header);
