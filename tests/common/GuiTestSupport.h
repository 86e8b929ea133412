#pragma once
// What the window tests share beyond TestSupport.h.
#include <functional>

namespace kxtest {

// Lets the GUI thread run its events until `done` holds; false when it still does not after `seconds`.
bool serveUntil(const std::function<bool()>& done, int seconds = 10);

} // namespace kxtest
