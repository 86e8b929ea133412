/*
 * Wait connects an OperationJob to WaitInProgressBox. It hands the box lambdas that poll the job,
 * adds a key filter so the Pause command's shortcuts still work in the box, and joins the job once
 * the box returns. The cine player's hold is a local optional, so the hold ends only when Wait
 * returns, after the join.
 */
#include "imageview/ui/OperationProgressDialog.h"

#include "frame/qt/BusyWaiter.h"
#include "frame/qt/LangText.h"
#include "imageview/qt/CineTimer.h"

#include <QAction>
#include <QKeyEvent>
#include <QProgressDialog>

#include <optional>

namespace {

// The keys of a command, pressed in the progress box, trigger it.
class CommandKeys final : public QObject {
public:
    explicit CommandKeys(QAction* command) : m_command(command) {}

protected:
    // Accepting the ShortcutOverride of a matching key makes Qt deliver it to the dialog as a
    // KeyPress instead of running it as a shortcut. The command triggers only on that KeyPress, so
    // one press triggers it once.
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
    // A QPointer, so once the action is deleted the filter passes every event on.
    QPointer<QAction> m_command;
};

} // namespace

void OperationProgressDialog::Wait(OperationJob& job, bool cancellable)
{
    std::optional<CinePlayer::Hold> hold;
    if (m_player)
        hold.emplace(m_player->Held());
    ProgressBoxWork calls;
    // The lambdas capture the job by reference; they are used only while WaitInProgressBox runs,
    // inside this call.
    calls.finished = [&job] { return job.Finished(); };
    calls.progress = [&job] { return job.Progress(); };
    // When the job is not cancellable, calls.cancel stays empty.
    if (cancellable)
        calls.cancel = [&job] { job.Cancel(); };
    calls.waitForStop = false; // the operation is joined below
    CommandKeys pause(PauseAction);
    // The filter is installed on the dialog in the box's setup callback; `pause` lives until Wait
    // returns.
    WaitInProgressBox(calls, m_parent, LangQText(9350, "Processing the image..."), [&pause](QProgressDialog& dialog) {
        dialog.setWindowTitle(LangQText(9352, "Image change"));
        dialog.installEventFilter(&pause);
    });
    job.Join();
}
