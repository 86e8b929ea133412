#include "imageview/ui/OperationProgressDialog.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imageview/qt/ConnectGuarded.h"
#include "frame/qt/LangText.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {

// An operation that ends within this time shows no dialog and runs no event loop.
constexpr auto kQuickOperation = std::chrono::milliseconds(150);
// How long an operation may run before its progress shows, and how often the bar moves.
constexpr int kShowAfterMs = 400;
constexpr int kPollMs = 30;
constexpr int kSteps = 1000;

} // namespace

void OperationProgressDialog::Wait(OperationJob& job, bool cancellable)
{
    const auto quickEnd = std::chrono::steady_clock::now() + kQuickOperation;
    while (!job.Finished() && std::chrono::steady_clock::now() < quickEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (job.Finished())
        return;
    QProgressDialog dialog(LangQText(9350), cancellable ? LangQText(9351) : QString(), 0, kSteps, m_parent);
    dialog.setWindowTitle(LangQText(9352));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(kShowAfterMs);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    connectGuarded(&poll, &QTimer::timeout, &loop, &dialog, [&] {
        if (job.Finished()) {
            loop.quit();
            return;
        }
        dialog.setValue(static_cast<int>(job.Progress() * kSteps));
    });
    connectGuarded(&dialog, &QProgressDialog::canceled, &loop, &dialog, [&] {
        if (cancellable) {
            job.Cancel();
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    job.Join();
}
