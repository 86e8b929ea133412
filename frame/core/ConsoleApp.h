#pragma once
// Runs one short outside program on the calling thread and waits for it. Its standard output comes back cut
// into lines; its standard error stays the program's own.
#include "platform/UiText.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

// Called with the program's process id and the text of each line as it is delivered.
using ConsoleLineEvent = std::function<void(pid_t process, const std::string& line)>;

// A failure before the program ran: nothing was started and nothing was added to the output list.
class EConsoleAppError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program's standard output could not be written into its file: Reason() is the system's message.
class EConsoleOutputError : public EConsoleAppError {
public:
    EConsoleOutputError(const std::string& file, const std::string& reason)
        : EConsoleAppError(UiText(9611, "Could not write %1: %2", {file, reason})), m_reason(reason)
    {
    }
    const std::string& Reason() const { return m_reason; }

private:
    std::string m_reason;
};

// What RunConsoleApp returns for a program that still runs 5 seconds after closing its output; the program
// then goes on by itself.
inline constexpr uint32_t kStillActive = 259;
// What RunConsoleApp returns for a program it stopped because it wrote more lines than the caller allows.
inline constexpr uint32_t kOutputFlood = 260;
// What RunConsoleApp returns for a program stopped through its ConsoleStop.
inline constexpr uint32_t kStoppedByCaller = 261;

class ChildProcess;

// Stops a program that RunConsoleApp runs on another thread (a user's Cancel): Request() from any thread stops
// the program (as a flood does: SIGINT, then SIGTERM and SIGKILL to its process group), or, when none runs yet,
// the next one the moment it starts.
class ConsoleStop {
public:
    void Request();
    bool Requested() const;
    // RunConsoleApp's: the program now running; none.
    void Attach(ChildProcess* child);

private:
    mutable std::mutex m_mutex;
    ChildProcess* m_child = nullptr;
    bool m_requested = false;
};

// The absolute path of the program RunConsoleApp runs for `programName`: found in the program folder (AppFolder,
// then the executable's folder), then on PATH; ".exe" may be given and is dropped. Throws EConsoleAppError for a name with an extension other than .exe
// or .com ("%s has invalid file extension") and for a program not found ("Could not find file %s").
std::string LocateConsoleApp(const std::string& programName);

// Runs `programName` (see LocateConsoleApp) with `parameters`, each one argument, and returns its exit code
// (128 + the signal for a program that a signal ended). Lines are added to `output` and handed to `onLine` as
// they arrive, both optional:
// a line ends at a line feed, a carriage return or both; text after a lone carriage return replaces the line
// it ended; a line is cut after 256 characters. The last line is delivered at the end, even when empty,
// unless the output ended with a lone carriage return. `output` keeps the lines within the bound of
// OutputBound (the first ones, a line that tells how many were left out, the last ones); `onLine` hears every
// line. With `stdoutFile` the program's standard output goes into that file, made or emptied, byte for byte,
// and the lines are those of its standard error instead. With `maxLines`, a program that writes more lines
// than that is stopped (SIGINT, then SIGTERM and SIGKILL, to its process group) and the call returns
// kOutputFlood; its `stdoutFile`, cut, is gone then. A program stopped through `stop` returns kStoppedByCaller, its
// `stdoutFile` gone as well.
// Throws EConsoleAppError as LocateConsoleApp does, EConsoleOutputError for a `stdoutFile` that cannot be written
// ("Could not write %s: " and the system's message; when a write fails midway, as on a full disk, this comes once the program has
// ended and the cut file is gone) and, with the system's message, when the program cannot be started.
uint32_t RunConsoleApp(const std::string& programName, const std::vector<std::string>& parameters,
    std::vector<std::string>* output, const ConsoleLineEvent& onLine = {}, const std::string& stdoutFile = {},
    size_t maxLines = 0, ConsoleStop* stop = nullptr);
