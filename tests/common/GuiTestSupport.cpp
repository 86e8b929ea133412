#include "tests/common/GuiTestSupport.h"

#include <QCoreApplication>

#include <chrono>

namespace kxtest {

bool serveUntil(const std::function<bool()>& done, int seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace kxtest
