#include "frame/core/uActionThread.h"
#include "platform/UiText.h"

#include "platform/BesideCopy.h"
#include "platform/FileLock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

// The end of a command that failed, "%1" its exit code.
constexpr int kFailedId = 9652;
constexpr std::string_view kFailedEnglish = "Operation failed (exit code %1)";
// A job whose own work failed, "%1" the reason.
constexpr int kStoppedId = 9950;
constexpr std::string_view kStoppedEnglish = "The job stopped: %1";

// The jobs that run now, and the dispatcher new jobs get. Never destroyed: a worker that has just ended may
// still be on its way out while the program exits.
struct JobRegistry {
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<std::shared_ptr<TActionThread>> live;
    int running = 0; // counts down only after a worker has let go of its job
    bool closing = false;
    GuiDispatcher* gui = nullptr;
};

JobRegistry& registry()
{
    static auto* jobs = new JobRegistry;
    return *jobs;
}

void jobEnded(std::shared_ptr<TActionThread> job)
{
    JobRegistry& jobs = registry();
    {
        std::lock_guard lock(jobs.mutex);
        std::erase(jobs.live, job);
    }
    job.reset();
    {
        std::lock_guard lock(jobs.mutex);
        --jobs.running;
    }
    jobs.ended.notify_all();
}

// The message a window gets for each new line of a job, for the kinds that have one.
std::optional<WindowMessage> lineMessage(TActionKind kind)
{
    switch (kind) {
    case akStorescu:
        return WM_STORESCU_LINE;
    case akStorescp:
        return WM_STORESCP_LINE;
    case akFindscuPatient:
        return WM_FINDSCU_LINE;
    case akMovescu:
        return WM_MOVESCU_LINE;
    case akMkisofs:
        return WM_MKISOFS_LINE;
    case akCdrecord:
        return WM_CDRECORD_LINE;
    default:
        return std::nullopt;
    }
}

bool isControl(char c)
{
    return c == '\0' || c == '\b' || c == '\r' || c == '\n';
}

constexpr size_t kReadBlock = 4096;

} // namespace

TActionThread::TActionThread(std::vector<CommandLine> commands, TActionKind kind, const TLogWin& sink,
    GuiDispatcher& gui, std::string doneText, std::string abortText, std::string failedText, JobFileChange change)
    : m_commands(std::move(commands))
    , m_kind(kind)
    , m_sink(sink)
    , m_gui(gui)
    , m_doneText(std::move(doneText))
    , m_abortText(std::move(abortText))
    // A caller's own failure text is followed by the code in brackets; without one, the program's own text.
    , m_failedText(failedText.empty() ? UiText(kFailedId, kFailedEnglish) : failedText + " (%1)")
    , m_change(std::move(change))
{
}

void TActionThread::Stop()
{
    m_stop = true;
    std::lock_guard lock(m_mutex);
    if (m_child)
        m_child->requestStop();
}

std::vector<int> TActionThread::ExitCodes() const
{
    std::lock_guard lock(m_mutex);
    return m_exitCodes;
}

std::string TActionThread::ChangeFailure() const
{
    std::lock_guard lock(m_mutex);
    return m_changeFailure;
}

void TActionThread::OnGui(const std::function<void()>& step)
{
    m_gui.runOnGuiThread(step);
}

void TActionThread::SyncAddLine(std::string line)
{
    OnGui([&] {
        m_sink.AddLine(line);
        if (auto msg = lineMessage(m_kind))
            SendMessageTo(m_sink.Wnd(), *msg, 0, m_kind);
    });
}

FileChangeResult ChangeFileThroughCopy(const JobFileChange& change, const std::atomic<bool>* stop,
    const std::function<bool()>& runCommands, const std::function<void(const std::function<void()>&)>& onGui)
{
    FileChangeResult result;
    const FileLock locked(change.file, FileLock::Mode::Exclusive, std::chrono::hours(24), stop);
    if (!locked.Held()) {
        if (!stop || !*stop)
            result.failure = UiText(9602, "Cannot open file %1", {change.file});
        return result;
    }
    // Under the file's lock nobody else makes a copy of it: what lies beside it was left by killed runs.
    RemoveCopiesBeside(change.file);
    BesideCopy copy(change.file, change.copy, change.journalFolder);
    if (!copy.CopyTarget()) {
        result.failure = copy.Error();
        return result;
    }
    if (!runCommands() || (stop && *stop))
        return result; // the copy goes: the file stays as it was
    if (!copy.Place()) {
        result.failure = copy.Error();
        return result;
    }
    result.replaced = true;
    if (change.replaced) {
        bool followed = false;
        onGui([&] {
            try {
                followed = change.replaced(change.file);
            } catch (...) {
                followed = false; // the next start tries again
            }
        });
        if (!followed)
            copy.KeepRecord();
    }
    return result;
}

void TActionThread::Execute()
{
    auto runCommands = [this] {
        for (const auto& command : m_commands) {
            if (m_stop)
                break;
            RunCommand(command);
        }
        const std::vector<int> codes = ExitCodes();
        return codes.size() == m_commands.size() &&
               std::all_of(codes.begin(), codes.end(), [](int code) { return code == 0; });
    };
    if (m_change.empty()) {
        runCommands();
    } else {
        const FileChangeResult result =
            ChangeFileThroughCopy(m_change, &m_stop, runCommands, [this](const std::function<void()>& step) { OnGui(step); });
        m_replaced = result.replaced;
        if (!result.failure.empty())
            ChangeFailed(result.failure);
    }
    OnGui([&] { m_sink.FlushToHotLog(); });
    OnGui([&] { SendMessageTo(m_sink.Wnd(), WM_JOB_FINISHED, 0, m_kind); });
}

void TActionThread::ChangeFailed(const std::string& reason)
{
    {
        std::lock_guard lock(m_mutex);
        m_changeFailure = reason;
    }
    SyncAddLine(UiText(kStoppedId, kStoppedEnglish, {reason}));
    SyncAddLine("");
}

void TActionThread::Failed(const std::string& reason) noexcept
{
    // Each step may fail again (the GUI thread may be what failed): what cannot be shown is written down.
    auto step = [&](const std::function<void()>& work) {
        try {
            work();
        } catch (...) {
            std::fprintf(stderr, "A job could not report its end: %s\n", reason.c_str());
        }
    };
    step([&] {
        SyncAddLine(UiText(kStoppedId, kStoppedEnglish, {reason}));
        SyncAddLine(FillTextArgs(m_failedText, {"-1"}));
        SyncAddLine("");
    });
    step([&] { OnGui([&] { m_sink.FlushToHotLog(); }); });
    step([&] { OnGui([&] { SendMessageTo(m_sink.Wnd(), WM_JOB_FINISHED, 0, m_kind); }); });
}

void TActionThread::RunCommand(const CommandLine& command)
{
    ChildProcess child;
    bool counted = false;
    try {
        RunCommand(command, child, counted);
    } catch (...) {
        // The command ends here: its program is stopped and the command counts as one that could not finish.
        {
            std::lock_guard lock(m_mutex);
            if (m_child == &child)
                m_child = nullptr;
            if (!counted)
                m_exitCodes.push_back(-1);
        }
        if (child.pid() > 0 && !counted) {
            child.requestStop();
            child.wait();
        }
        throw;
    }
}

void TActionThread::RunCommand(const CommandLine& command, ChildProcess& child, bool& counted)
{
    std::string shown = QuoteCommandLine(command);
    SyncAddLine(shown);
    if (int error = child.start(command, OutputCapture::Merged)) {
        {
            std::lock_guard lock(m_mutex);
            m_exitCodes.push_back(-1);
            counted = true;
        }
        std::string info = std::string(child.failedCall()) + "()\n" + shown;
        OnGui([&] { m_sink.LogWin32Error(static_cast<uint32_t>(error), info); });
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_child = &child;
        if (m_stop)
            child.requestStop();
    }
    // The line that the program's first output fills.
    SyncAddLine("");
    m_pendingReturn = false;
    m_pendingBackspaces = 0;
    char block[kReadBlock];
    while (size_t n = child.read(block, sizeof block))
        ProcessOutput(std::string_view(block, n));
    std::optional<ExitStatus> status = child.wait();
    int code = status ? status->shellCode() : -1;
    {
        std::lock_guard lock(m_mutex);
        m_child = nullptr;
        m_exitCodes.push_back(code);
        counted = true;
    }
    // Only a command that ended well says it is done; one that failed says so, with its exit code.
    if (m_stop)
        SyncAddLine(m_abortText);
    else if (code != 0)
        SyncAddLine(FillTextArgs(m_failedText, {std::to_string(code)}));
    else
        SyncAddLine(m_doneText);
    SyncAddLine("");
}

std::string JobFailedLine(int exitCode)
{
    return UiText(kFailedId, kFailedEnglish, {std::to_string(exitCode)});
}

bool IsJobFailedLine(std::string_view line)
{
    const std::string pattern = UiText(kFailedId, kFailedEnglish);
    const size_t at = pattern.find("%1");
    if (at == std::string::npos)
        return line == pattern;
    const std::string_view head(pattern.data(), at), tail(pattern.data() + at + 2, pattern.size() - at - 2);
    return line.size() > head.size() + tail.size() && line.starts_with(head) && line.ends_with(tail);
}

// The target's last line is the terminal's current line. Text is appended to it; a line feed, alone or after a
// carriage return, starts a new empty line; a carriage return alone lets the next text overwrite the line; a
// run of backspaces removes that many characters once something follows it. A carriage return or backspaces
// that nothing follows change nothing, also when the rest arrives in a later read. NUL bytes are dropped.
void TActionThread::ProcessOutput(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        char c = bytes[i];
        if (c == '\0') {
            ++i;
            continue;
        }
        if (c == '\b') {
            if (!m_pendingReturn) // at the start of the line a backspace has nothing to remove
                ++m_pendingBackspaces;
            ++i;
            continue;
        }
        if (int count = std::exchange(m_pendingBackspaces, 0))
            OnGui([&] { m_sink.DeleteLastChars(count); });
        if (c == '\r') {
            m_pendingReturn = true;
            ++i;
        } else if (c == '\n') {
            m_pendingReturn = false;
            SyncAddLine("");
            ++i;
        } else {
            size_t end = std::find_if(bytes.begin() + i, bytes.end(), isControl) - bytes.begin();
            std::string_view text = bytes.substr(i, end - i);
            bool overwrite = std::exchange(m_pendingReturn, false);
            OnGui([&] {
                if (overwrite)
                    m_sink.ClearLastLine();
                m_sink.AppendToLastLine(text);
            });
            i = end;
        }
    }
}

void SetActionThreadDispatcher(GuiDispatcher* gui)
{
    std::lock_guard lock(registry().mutex);
    registry().gui = gui;
}

void StartActionThread(std::vector<CommandLine> commands, std::shared_ptr<TActionThread>& job, TActionKind kind,
    std::string doneText, std::string abortText, std::string failedText, JobFileChange change)
{
    JobRegistry& jobs = registry();
    GuiDispatcher* gui = nullptr;
    bool closing = false;
    {
        std::lock_guard lock(jobs.mutex);
        gui = jobs.gui;
        closing = jobs.closing;
    }
    if (!gui)
        throw std::logic_error("StartActionThread: no GUI dispatcher installed");
    TLogWin sink = TLogWin::Instance();
    // Without a registered target the job still keeps its lines for the log file.
    if (!sink.Target())
        sink.SetTarget(std::make_shared<LogLines>(), sink.Wnd());
    job = std::make_shared<TActionThread>(std::move(commands), kind, sink, *gui, std::move(doneText),
        std::move(abortText), std::move(failedText), std::move(change));
    if (closing)
        job->Stop();
    {
        std::lock_guard lock(jobs.mutex);
        jobs.live.push_back(job);
        ++jobs.running;
    }
    try {
        std::thread([self = job]() mutable {
            try {
                self->Execute();
            } catch (const std::exception& e) {
                self->Failed(e.what());
            } catch (...) {
                self->Failed(UiText(9610, "unknown error"));
            }
            jobEnded(std::move(self));
        }).detach();
    } catch (...) {
        jobEnded(job);
        throw;
    }
}

void StopActionThread(const std::shared_ptr<TActionThread>& job)
{
    if (job)
        job->Stop();
}

void ForgetJobWindow(MessageReceiver* wnd)
{
    TLogWin* sink = AccessInstance(0);
    if (sink && sink->Wnd() == wnd)
        sink->SetTarget(sink->Target(), nullptr);
    JobRegistry& jobs = registry();
    std::lock_guard lock(jobs.mutex);
    for (auto& job : jobs.live) {
        if (job->m_sink.Wnd() == wnd)
            job->m_sink.SetTarget(job->m_sink.Target(), nullptr);
    }
}

void WaitForActionThreads(const std::function<void()>& serveGui)
{
    JobRegistry& jobs = registry();
    std::unique_lock lock(jobs.mutex);
    if (!serveGui) {
        jobs.ended.wait(lock, [&] { return jobs.running == 0; });
        return;
    }
    while (jobs.running > 0) {
        lock.unlock();
        serveGui();
        lock.lock();
        jobs.ended.wait_for(lock, std::chrono::milliseconds(20), [&] { return jobs.running == 0; });
    }
}

std::vector<std::string> FilesBeingChanged()
{
    JobRegistry& jobs = registry();
    std::lock_guard lock(jobs.mutex);
    std::vector<std::string> files;
    for (const auto& job : jobs.live)
        if (!job->ChangedFile().empty())
            files.push_back(job->ChangedFile());
    return files;
}

void StopAllActionThreads(const std::function<void()>& serveGui)
{
    JobRegistry& jobs = registry();
    std::vector<std::shared_ptr<TActionThread>> running;
    {
        std::lock_guard lock(jobs.mutex);
        jobs.closing = true;
        running = jobs.live;
    }
    for (const auto& job : running)
        if (job->ChangedFile().empty())
            job->Stop();
    WaitForActionThreads(serveGui);
    std::lock_guard lock(jobs.mutex);
    jobs.closing = false;
}
