#pragma once
// Background jobs: outside programs that run longer (dcmodify edits, the DICOM network tools, the ISO builder
// and the disc writer). A job is a list of command lines run one after the other on a worker thread of its
// own. Each program's standard output and error are read through one pipe and written into the job's target
// list as a small terminal shows them; the window that started the job is told of every new line (for the
// kinds that have a line message) and of the end, and the list is copied to the log file when the job ends.
// The worker touches the list and the window only on the GUI thread, through the GuiDispatcher installed with
// SetActionThreadDispatcher, and waits for each step.
#include "frame/core/uLogWindow.h"
#include "platform/GuiDispatcher.h"
#include "platform/ProcessRunner.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Which job a message belongs to: sent as lParam of the job's messages. 5 is not used.
enum TActionKind : int {
    akDcmodify = 0,
    akEchoscu = 1,
    akStorescu = 2,
    akStorescp = 3,
    akFindscuPatient = 4,
    akFindscuStudy = 6,
    akFindscuSeries = 7,
    akFindscuImage = 8,
    akMovescu = 9,
    akMkisofs = 10,
    akCdrecord = 11,
};

class TActionThread {
public:
    // `sink` holds the target and window the job reports to: those registered when it was started. With a
    // `lockedFile`, the job holds an exclusive lock on that file (flock) while its commands run (see
    // StartActionThread).
    TActionThread(std::vector<CommandLine> commands, TActionKind kind, const TLogWin& sink, GuiDispatcher& gui,
        std::string doneText, std::string abortText, std::string failedText = {}, std::string lockedFile = {});
    TActionThread(const TActionThread&) = delete;
    TActionThread& operator=(const TActionThread&) = delete;

    TActionKind Kind() const { return m_kind; }
    // Asks the job to stop: the running program is stopped and the command lines not yet started are
    // skipped; the job then still ends as usual. Safe from any thread.
    void Stop();
    bool StopRequested() const { return m_stop; }
    // The exit code of each command run so far, as a shell's $? shows it; -1 for one that could not start.
    std::vector<int> ExitCodes() const;

private:
    friend void StartActionThread(std::vector<CommandLine>, std::shared_ptr<TActionThread>&, TActionKind,
        std::string, std::string, std::string, std::string);
    friend void ForgetJobWindow(MessageReceiver* wnd);

    void Execute();
    // Ends a job whose work failed for `reason`: the job's list says so and the command counts as failed, and
    // the window is told of the end as usual.
    void Failed(const std::string& reason) noexcept;
    void RunCommand(const CommandLine& command);
    void RunCommand(const CommandLine& command, ChildProcess& child, bool& counted);
    // Reads one piece of output the way a terminal would show it (see the .cpp).
    void ProcessOutput(std::string_view bytes);
    void OnGui(const std::function<void()>& step);
    void SyncAddLine(std::string line);

    const std::vector<CommandLine> m_commands;
    const TActionKind m_kind;
    TLogWin m_sink; // touched on the GUI thread only
    GuiDispatcher& m_gui;
    const std::string m_doneText, m_abortText;
    const std::string m_failedText; // ends a command whose exit code was not 0: "%1" the code
    const std::string m_lockedFile;
    std::atomic<bool> m_stop{false};

    // Terminal state of the running command, on the worker thread.
    bool m_pendingReturn = false; // a carriage return waits to see whether a line feed or text follows
    int m_pendingBackspaces = 0;  // backspaces wait for the character that follows them

    mutable std::mutex m_mutex; // guards the two below
    ChildProcess* m_child = nullptr;
    std::vector<int> m_exitCodes;
};

// Installs the dispatcher that every job started afterwards uses to reach the GUI thread (the main window's at
// start; none again when it goes).
void SetActionThreadDispatcher(GuiDispatcher* gui);

// On the GUI thread, after the caller registered its target and window with TLogWin::SetTarget: starts a job
// running `commands` (each beginning with the program's full path) and stores it in `job` before it runs.
// `doneText` and `abortText` (texts 1605 and 1606) end each command, as it ran to its end or was stopped;
// a command that ended with an exit code other than 0 ends with `failedText` and the code in brackets instead,
// or, without `failedText`, with the program's own failure text (text 9652) and the code.
// With a `lockedFile` (a file the commands change), the job waits for an exclusive lock on it (flock) before its
// first command and holds it to the end, so that jobs on one file run one after the other, also those of other
// programs that lock it so (a file that cannot be opened is not locked).
// The job lives while it runs and while `job` holds it. Throws std::logic_error when no dispatcher is installed.
void StartActionThread(std::vector<CommandLine> commands, std::shared_ptr<TActionThread>& job, TActionKind kind,
    std::string doneText, std::string abortText, std::string failedText = {}, std::string lockedFile = {});

// Stops `job` (nothing when it is none). The running program gets SIGINT, then SIGTERM, then SIGKILL, sent to
// its whole process group; the job then adds `abortText`, copies its list to the log file and reports its end.
void StopActionThread(const std::shared_ptr<TActionThread>& job);

// The line that ends a command whose program ended with an exit code other than 0 (in place of the done text),
// and whether a line is one.
std::string JobFailedLine(int exitCode);
bool IsJobFailedLine(std::string_view line);

// On the GUI thread, for a window that goes away: neither the sink nor any running job sends to it afterwards.
void ForgetJobWindow(MessageReceiver* wnd);

// Waits until every job has ended. A caller on the GUI thread passes `serveGui`, which lets the jobs' waiting
// steps run (it is called again and again while jobs remain).
void WaitForActionThreads(const std::function<void()>& serveGui = {});

// At shut-down: stops every running job, and every job started before this returns as soon as it starts (a
// window may start one when told that another ended), and waits for them like WaitForActionThreads.
void StopAllActionThreads(const std::function<void()>& serveGui = {});
