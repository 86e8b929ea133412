#include "frame/qt/BusyWaiter.h"

#include "frame/qt/LangText.h"
#include "imageview/qt/ConnectGuarded.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {

// Work that ends within this time shows no box and runs no event loop.
constexpr auto kQuickWork = std::chrono::milliseconds(150);
// How long work may run before the box shows, and how often the box looks whether it has ended.
constexpr int kShowAfterMs = 400;
constexpr int kPollMs = 30;

} // namespace

void BusyWaiter::Wait(WaitedWork& work, const std::string& what)
{
    const auto quickEnd = std::chrono::steady_clock::now() + kQuickWork;
    while (!work.Finished() && std::chrono::steady_clock::now() < quickEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (work.Finished())
        return;
    // A busy box: its bar has no end, since how long dcm2xml takes is not known.
    QProgressDialog box(QString::fromStdString(what), LangQText(9351, "Cancel"), 0, 0, m_parent);
    box.setObjectName("BusyWaiter");
    box.setWindowTitle("KX_Viewer");
    box.setWindowModality(Qt::ApplicationModal);
    box.setMinimumDuration(kShowAfterMs);
    box.setAutoClose(false);
    box.setAutoReset(false);
    box.setValue(0); // starts the time after which the box shows
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    connectGuarded(&poll, &QTimer::timeout, &loop, &box, [&] {
        if (work.Finished())
            loop.quit();
    });
    connectGuarded(&box, &QProgressDialog::canceled, &loop, &box, [&] {
        work.Cancel(); // the box stays until the work has stopped
        box.setLabelText(box.labelText() + "\n" + LangQText(10113, "Stopping..."));
        if (QPushButton* cancel = box.findChild<QPushButton*>())
            cancel->setEnabled(false);
    });
    poll.start();
    loop.exec();
}
