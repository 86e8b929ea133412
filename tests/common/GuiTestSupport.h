#pragma once
// What the window tests share beyond TestSupport.h.
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace kxtest {

// Lets the GUI thread run its events until `done` holds; false when it still does not after `seconds`.
bool serveUntil(const std::function<bool()>& done, int seconds = 10);

// Real message boxes (QtMessageSink), answered as they come up, as a user clicks them away: each modal box is
// accepted and its text kept, in order. While it lives.
class AnsweredBoxes {
public:
    AnsweredBoxes();
    std::vector<std::string> texts;
    // The windows that were in the middle of being shown (shown to Qt, not yet on the screen) when a box came up:
    // a box run then leaves such a window at the size it had before its layout sized it.
    std::vector<std::string> halfShown;

private:
    QTimer m_timer;
};

} // namespace kxtest
