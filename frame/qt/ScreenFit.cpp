/*
 * Shrinks a window to its screen's free area, never below its least size, then moves it so that
 * its whole frame lies inside.
 */
#include "frame/qt/ScreenFit.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

void KeepInsideScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The borders and title bar, taken off the room.
    const QSize frame = window.frameGeometry().size() - window.size();
    const bool fixed = window.minimumSize() == window.maximumSize();
    // A fixed window's minimum equals its size and would block any shrinking.
    const QSize least = fixed ? window.minimumSizeHint() : window.minimumSize().expandedTo(window.minimumSizeHint());
    const QSize size = window.size().boundedTo(room.size() - frame).expandedTo(least);
    if (size != window.size()) {
        if (fixed)
            window.setFixedSize(size);
        else
            window.resize(size);
    }
    const QRect placed = window.frameGeometry();
    // The right edge is right() + 1: in a room of 0 to 1919, a frame 800 wide at x 1500 moves to
    // 1120.
    const int x = std::max(room.left(), std::min(placed.left(), room.right() + 1 - placed.width()));
    const int y = std::max(room.top(), std::min(placed.top(), room.bottom() + 1 - placed.height()));
    if (x != placed.left() || y != placed.top())
        window.move(x, y);
}
