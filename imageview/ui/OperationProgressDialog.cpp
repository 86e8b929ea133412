#include "imageview/ui/OperationProgressDialog.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imageview/qt/ConnectGuarded.h"
#include "frame/qt/LangText.h"
#include "imageview/qt/CineTimer.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QTimer>

#include <chrono>
#include <optional>
#include <thread>

namespace {

// An operation that ends within this time shows no dialog and runs no event loop.
constexpr auto kQuickOperation = std::chrono::milliseconds(150);
// How long an operation may run before its progress shows, and how often the bar moves.
constexpr int kShowAfterMs = 400;
constexpr int kPollMs = 30;
constexpr int kSteps = 1000;

// The keys of a command, pressed in the progress box, trigger it.
class CommandKeys final : public QObject {
public:
    explicit CommandKeys(QAction* command) : m_command(command) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if ((event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) || !m_command)
            return false;
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        if (!m_command->shortcuts().contains(pressed))
            return false;
        if (event->type() == QEvent::KeyPress)
            m_command->trigger();
        event->accept();
        return true;
    }

private:
    QPointer<QAction> m_command;
};

} // namespace

void OperationProgressDialog::Wait(OperationJob& job, bool cancellable)
{
    std::optional<CinePlayer::Hold> hold;
    if (m_player)
        hold.emplace(m_player->Held());
    const auto quickEnd = std::chrono::steady_clock::now() + kQuickOperation;
    while (!job.Finished() && std::chrono::steady_clock::now() < quickEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (job.Finished())
        return;
    QProgressDialog dialog(LangQText(9350, "Processing the image..."), cancellable ? LangQText(9351, "Cancel") : QString(), 0, kSteps, m_parent);
    dialog.setWindowTitle(LangQText(9352, "Image change"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(kShowAfterMs);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    CommandKeys pause(PauseAction);
    dialog.installEventFilter(&pause);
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
