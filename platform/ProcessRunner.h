#pragma once
// Outside programs. A program is found in the program folder or on PATH and started from an argument vector,
// never through a shell: standard input on /dev/null, a process group of its own, its output read through
// pipes. Stopping it signals the whole group, so helpers that a program (or a script) starts end with it. A
// program never outlives the thread that started it: when that thread ends, and so when this program ends however
// it ends (a kill, a crash), the system kills it (a parent-death signal).
#include "platform/ProgramFolder.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// A command line: the program's path, then each argument as it reaches the program. `Environment` holds
// "NAME=value" entries that the program finds in its environment, in place of the caller's variables of these
// names; every other variable of the caller is passed on as it is.
struct CommandLine : std::vector<std::string> {
    using std::vector<std::string>::vector;
    CommandLine() = default;
    CommandLine(std::vector<std::string> words) : std::vector<std::string>(std::move(words)) {}
    std::vector<std::string> Environment;
};

// The command line as a POSIX shell reads it back, so a user can copy it from the log into a terminal:
// words that need it are put in single quotes; the environment entries come first, as NAME=value words.
std::string QuoteCommandLine(const CommandLine& command);

// The absolute path of a program, or empty when there is no such executable file. A name with a '/' is a
// path (made absolute against the current folder); any other name is looked for in `firstFolder` first, then
// in the folders of PATH. A trailing ".exe", in any case, is dropped from the name.
std::string FindProgram(std::string_view name, const std::string& firstFolder = ProgramFolder());

enum class OutputCapture {
    Stdout,   // standard output through the pipe; standard error stays ours
    Merged,   // standard output and error through one pipe, in the order the program wrote them
    Separate, // each through a pipe of its own
    Stderr,   // standard error through the pipe; standard output into the descriptor given to start()
};

struct ExitStatus {
    bool exited = false; // false: a signal ended the program
    int code = 0;        // the exit code, or the number of that signal
    // What a shell's $? shows: the exit code, or 128 + the signal.
    int shellCode() const { return exited ? code : 128 + code; }
};

// One run of an outside program. A single thread reads and waits; requestStop() may come from any thread.
class ChildProcess {
public:
    enum class Stream { Out, Err };

    ChildProcess() = default;
    // Closes the pipes. A program still running is left to itself and reaped in the background when it ends.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts command[0] as it stands (no search) with the whole vector as its arguments. Returns 0, or the
    // errno of the failure, with failedCall() naming the system call that failed. With capture Stderr the
    // program's standard output is `stdoutFd` (/dev/null when -1); the caller keeps its own descriptor.
    int start(const CommandLine& command, OutputCapture capture, int stdoutFd = -1);
    const char* failedCall() const { return m_failedCall; }
    pid_t pid() const { return m_pid; }

    // Waits for output and reads at most `size` bytes of it; `from` tells which stream they came from.
    // Returns 0 once every pipe is closed: the program and everything it started have closed their output.
    // After a stop, reading also ends when the grace periods are over although something outside the program's
    // process group still holds a pipe open.
    size_t read(char* buffer, size_t size, Stream* from = nullptr);

    // Waits for the program to end, for at most `timeout` when one is given, and reaps it. Nothing when it still
    // runs then. After a stop, the rest of its process group is stopped too before this returns.
    std::optional<ExitStatus> wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // Asks the program's process group to end: SIGINT at once, then SIGTERM and SIGKILL after grace periods,
    // sent while read() or wait() runs. Safe from any thread; a second call changes nothing.
    void requestStop();
    bool stopRequested() const;

private:
    enum class Stage { Running, Interrupted, Terminated, Killed, GaveUp };
    // Sends the signals that are due; returns the time until the next one, or -1 when none is pending.
    int escalate();
    Stage stage() const;
    // Sleeps in poll() on `fds` plus the wake-up descriptor until one is ready or `timeoutMs` passes.
    void pollWithWake(std::vector<pollfd>& fds, int timeoutMs);
    void reap(int status);

    int m_out = -1, m_err = -1; // read ends of the pipes
    int m_wake = -1;            // eventfd that requestStop() uses to wake a sleeping read() or wait()
    int m_pidfd = -1;
    pid_t m_pid = -1;
    const char* m_failedCall = "";
    std::optional<ExitStatus> m_status;

    mutable std::mutex m_mutex; // guards the stop state below
    Stage m_stage = Stage::Running;
    bool m_reaped = false;      // once reaped, the process id may be reused: no more signals by it
    std::chrono::steady_clock::time_point m_stopAt;
};
