/*
 * Lays out the windows of an MDI area. TileRects splits a rectangle into equal bands. ArrangeTiled
 * gives each non-minimised subwindow one band, in the area's list order. ArrangeMinimized lines up
 * the minimised windows along the bottom edge.
 */
#include "frame/ui/MAIN_rules.h"

#include <QMdiArea>
#include <QMdiSubWindow>

QList<QRect> TileRects(int count, const QRect& area, TileDirection direction)
{
    QList<QRect> rects;
    bool rows = direction == TileDirection::Horizontal;
    int length = rows ? area.height() : area.width();
    for (int i = 0; i < count; ++i) {
        // The bounds come from the scaled index, so the bands meet with no gaps and the remainder
        // is spread over them: 3 bands over 100 px run 0 to 33, 33 to 66 and 66 to 100. A count of
        // 0 gives an empty list.
        int from = length * i / count, to = length * (i + 1) / count;
        rects.push_back(rows ? QRect(area.left(), area.top() + from, area.width(), to - from)
                             : QRect(area.left() + from, area.top(), to - from, area.height()));
    }
    return rects;
}

void ArrangeTiled(QMdiArea* area, TileDirection direction)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : area->subWindowList())
        if (!w->isMinimized())
            windows.push_back(w);
    // The rectangles use the viewport's own coordinates, which are the ones subwindow geometry is
    // given in.
    QList<QRect> rects = TileRects(static_cast<int>(windows.size()), area->viewport()->rect(), direction);
    for (qsizetype i = 0; i < windows.size(); ++i) {
        // Brings a maximised window back to normal first, so that the geometry set next is the one
        // it keeps.
        windows[i]->showNormal();
        windows[i]->setGeometry(rects[i]);
    }
}

void ArrangeMinimized(QMdiArea* area)
{
    int x = 0;
    int bottom = area->viewport()->height();
    for (QMdiSubWindow* w : area->subWindowList())
        if (w->isMinimized()) {
            w->move(x, bottom - w->height());
            x += w->width();
        }
}
