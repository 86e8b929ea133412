#pragma once
// The step of a cine player, shared by the image window and KX_Preview: the timer is off while the next frame is
// shown and goes on only when that frame could be shown. A frame that cannot be shown brings up its message in a
// box that runs the event loop; a timer left running would raise the box again at every tick, out of the user's
// reach of Pause. So a frame that fails stops the player after one message, and Play starts it again.
#include <QTimer>

#include <utility>

// `showNext` shows the next frame and tells whether it could.
template <typename ShowNext>
void CineTick(QTimer& timer, ShowNext&& showNext)
{
    timer.stop();
    if (std::forward<ShowNext>(showNext)())
        timer.start();
}
