#pragma once
// Rules of the main window that tests reach without the window: the tiled arrangements of the image windows.
#include <QList>
#include <QRect>

class QMdiArea;

// Horizontal: the windows one above the other, each as wide as the frame; vertical: side by side.
enum class TileDirection { Horizontal, Vertical };
QList<QRect> TileRects(int count, const QRect& area, TileDirection direction);
// Tiles the frame's windows that are not minimised; minimised ones stay where they are.
void ArrangeTiled(QMdiArea* area, TileDirection direction);
// Lines up the minimised windows along the bottom of the frame, left to right.
void ArrangeMinimized(QMdiArea* area);
