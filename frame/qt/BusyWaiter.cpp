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
// The steps of a bar that shows how much is done.
constexpr int kSteps = 1000;

} // namespace

void WaitInProgressBox(const ProgressBoxWork& work, QWidget* parent, const QString& label,
    const std::function<void(QProgressDialog&)>& dress)
{
    const auto quickEnd = std::chrono::steady_clock::now() + kQuickWork;
    while (!work.finished() && std::chrono::steady_clock::now() < quickEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (work.finished())
        return;
    QProgressDialog box(label, work.cancel ? LangQText(9351, "Cancel") : QString(), 0, work.progress ? kSteps : 0,
        parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setMinimumDuration(kShowAfterMs);
    box.setAutoClose(false);
    box.setAutoReset(false);
    if (dress)
        dress(box);
    box.setValue(0); // starts the time after which the box shows
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    connectGuarded(&poll, &QTimer::timeout, &loop, &box, [&] {
        if (work.finished()) {
            loop.quit();
            return;
        }
        if (work.progress)
            box.setValue(static_cast<int>(work.progress() * kSteps));
    });
    connectGuarded(&box, &QProgressDialog::canceled, &loop, &box, [&] {
        if (!work.cancel)
            return;
        work.cancel();
        if (!work.waitForStop) {
            loop.quit();
            return;
        }
        // The box stays until the work has stopped.
        box.setLabelText(box.labelText() + "\n" + LangQText(10113, "Stopping..."));
        if (QPushButton* cancel = box.findChild<QPushButton*>())
            cancel->setEnabled(false);
    });
    poll.start();
    loop.exec();
}

void BusyWaiter::Wait(WaitedWork& work, const std::string& what)
{
    ProgressBoxWork calls;
    calls.finished = [&work] { return work.Finished(); };
    calls.cancel = [&work] { work.Cancel(); };
    WaitInProgressBox(calls, m_parent, QString::fromStdString(what), [](QProgressDialog& box) {
        box.setObjectName("BusyWaiter");
        box.setWindowTitle("KX_Viewer");
    });
}
