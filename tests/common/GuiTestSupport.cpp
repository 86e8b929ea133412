/*
 * Lets window tests wait on GUI events and answer modal message boxes. Both depend on an event
 * loop turning: serveUntil turns it directly, and AnsweredBoxes only acts when its timer fires
 * inside some running loop.
 */
#include "tests/common/GuiTestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QWindow>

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

AnsweredBoxes::AnsweredBoxes()
{
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // This fires every 20 ms from whatever loop is running, including a box's own modal exec
        // loop, so a box is answered while it blocks its caller.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            texts.push_back(box->text().toStdString());
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window != box && window->isVisible() && window->windowHandle() && !window->windowHandle()->isVisible())
                    halfShown.push_back(window->objectName().toStdString());
            box->accept();
        }
    });
    m_timer.start();
}

} // namespace kxtest
