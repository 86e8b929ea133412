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

// What a job that changes a user's file works on (see StartActionThread).
struct JobFileChange {
    std::string file;          // the user's file
    std::string copy;          // the copy beside it that the commands change (BesideCopyName of the file)
    std::string journalFolder; // where the copy is recorded while it exists (BesideCopy.h)
    // Told on the GUI thread once the changed copy has taken the file's place, while the file is still locked
    // and the copy still recorded; false keeps the record, so the next start looks at the file again.
    std::function<bool(const std::string& file)> replaced;

    bool empty() const { return file.empty(); }
};

// Changes a file through a copy beside it, as a job with a JobFileChange does (see StartActionThread): waits
// for the file's lock (until `*stop` is set, when given), deletes the copies killed runs left beside it, makes
// the recorded copy, lets `runCommands` change it (true when every command ended well) and puts it in the file's
// place when they did and no stop came; `change.replaced` is then told through `onGui`. Returns whether the file
// holds the change, and why it could not be changed other than by a command's failure (empty when nothing of
// the kind happened).
struct FileChangeResult {
    bool replaced = false;
    std::string failure;
};
FileChangeResult ChangeFileThroughCopy(const JobFileChange& change, const std::atomic<bool>* stop,
    const std::function<bool()>& runCommands, const std::function<void(const std::function<void()>&)>& onGui);

class TActionThread {
public:
    // `sink` holds the target and window the job reports to: those registered when it was started. With a
    // `change`, the job's commands change a copy of that file, which takes the file's place only when every
    // command ended well (see StartActionThread).
    TActionThread(std::vector<CommandLine> commands, TActionKind kind, const TLogWin& sink, GuiDispatcher& gui,
        std::string doneText, std::string abortText, std::string failedText = {}, JobFileChange change = {});
    TActionThread(const TActionThread&) = delete;
    TActionThread& operator=(const TActionThread&) = delete;

    TActionKind Kind() const { return m_kind; }
    // Asks the job to stop: the running program is stopped and the command lines not yet started are
    // skipped; the job then still ends as usual. Safe from any thread.
    void Stop();
    bool StopRequested() const { return m_stop; }
    // The exit code of each command run so far, as a shell's $? shows it; -1 for one that could not start.
    std::vector<int> ExitCodes() const;
    // A job that changes a file: the file, and whether its changed copy has taken its place (at the end:
    // whether the file holds the change).
    const std::string& ChangedFile() const { return m_change.file; }
    bool FileReplaced() const { return m_replaced; }
    // Why the file could not be changed, other than a command's failure (its copy could not be made or put in
    // place); empty when nothing of the kind happened.
    std::string ChangeFailure() const;

private:
    friend void StartActionThread(std::vector<CommandLine>, std::shared_ptr<TActionThread>&, TActionKind,
        std::string, std::string, std::string, JobFileChange);
    friend void ForgetJobWindow(MessageReceiver* wnd);

    void ChangeFailed(const std::string& reason);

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
    const JobFileChange m_change;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_replaced{false};

    // Terminal state of the running command, on the worker thread.
    bool m_pendingReturn = false; // a carriage return waits to see whether a line feed or text follows
    int m_pendingBackspaces = 0;  // backspaces wait for the character that follows them

    mutable std::mutex m_mutex; // guards the three below
    ChildProcess* m_child = nullptr;
    std::vector<int> m_exitCodes;
    std::string m_changeFailure;
};

// Installs the dispatcher that every job started afterwards uses to reach the GUI thread (the main window's at
// start; none again when it goes).
void SetActionThreadDispatcher(GuiDispatcher* gui);

// On the GUI thread, after the caller registered its target and window with TLogWin::SetTarget: starts a job
// running `commands` (each beginning with the program's full path) and stores it in `job` before it runs.
// `doneText` and `abortText` (texts 1605 and 1606) end each command, as it ran to its end or was stopped;
// a command that ended with an exit code other than 0 ends with `failedText` and the code in brackets instead,
// or, without `failedText`, with the program's own failure text (text 9652) and the code.
// With a `change`, the commands change the user's file through a copy beside it, so that the file is never seen
// half written and a kill at any moment leaves it as it was or whole with the change: the job waits for an
// exclusive lock on the file (flock; on the file the path names once the lock is held), so that changes of one
// file run one after the other, also those of other programs that lock it so; deletes the copies of the file
// that killed runs left beside it; records its copy in the journal and makes it; runs the commands on it; and
// renames it over the file only when every command ended well and no stop came. Otherwise the copy goes and
// the file stays byte for byte as it was. The end message comes after the copy and its record are gone.
// The job lives while it runs and while `job` holds it. Throws std::logic_error when no dispatcher is installed.
void StartActionThread(std::vector<CommandLine> commands, std::shared_ptr<TActionThread>& job, TActionKind kind,
    std::string doneText, std::string abortText, std::string failedText = {}, JobFileChange change = {});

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

// The files that running jobs change now, in the order the jobs started.
std::vector<std::string> FilesBeingChanged();

// At shut-down: stops every running job but those that change a file, which are left to end (a change stopped
// half way would be lost), and every job started before this returns as soon as it starts (a window may start
// one when told that another ended); then waits for them all like WaitForActionThreads.
void StopAllActionThreads(const std::function<void()>& serveGui = {});
