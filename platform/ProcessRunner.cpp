#include "platform/ProcessRunner.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Each stop signal gets this long before the next, stronger one.
constexpr std::chrono::milliseconds kStopGrace{500};

bool isPlainShellWord(std::string_view word)
{
    return !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return std::isalnum(c) || std::string_view("@%+=:,./_-").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

std::string quoteShellWord(std::string_view word)
{
    if (isPlainShellWord(word))
        return std::string(word);
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

bool isExecutableFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

int msUntil(std::chrono::steady_clock::duration d)
{
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 60'000));
}

} // namespace

std::string QuoteCommandLine(const CommandLine& command)
{
    std::string line;
    for (const auto& entry : command.Environment) {
        size_t eq = entry.find('=');
        if (!line.empty())
            line += ' ';
        line += entry.substr(0, eq) + (eq == std::string::npos ? "=" : "=" + quoteShellWord(entry.substr(eq + 1)));
    }
    for (const auto& word : command) {
        if (!line.empty())
            line += ' ';
        line += quoteShellWord(word);
    }
    return line;
}

std::string FindProgram(std::string_view name, const std::string& firstFolder)
{
    std::string base(name);
    if (base.size() > 4) {
        std::string ext = base.substr(base.size() - 4);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".exe")
            base.resize(base.size() - 4);
    }
    if (base.empty())
        return {};
    if (base.find('/') != std::string::npos) {
        std::string path = std::filesystem::absolute(base).lexically_normal().string();
        return isExecutableFile(path) ? path : std::string();
    }
    std::vector<std::string> folders;
    if (!firstFolder.empty())
        folders.push_back(firstFolder);
    const char* pathVar = std::getenv("PATH");
    std::string_view rest = pathVar ? pathVar : "";
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string_view folder = rest.substr(0, colon);
        // An empty or relative entry would mean the current folder: never look there.
        if (folder.starts_with('/'))
            folders.emplace_back(folder);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    for (auto folder : folders) {
        if (!folder.ends_with('/'))
            folder += '/';
        if (isExecutableFile(folder + base))
            return std::filesystem::path(folder + base).lexically_normal().string();
    }
    return {};
}

ChildProcess::~ChildProcess()
{
    closeFd(m_out);
    closeFd(m_err);
    closeFd(m_wake);
    closeFd(m_pidfd);
    if (m_pid > 0 && !m_reaped) {
        pid_t pid = m_pid;
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
}

namespace {

// What the child does between its start and the program's, decided before the start. The child shares our
// memory while the starting thread waits for it (a vfork-style clone: nothing of the program is copied, so a
// start costs the same however large the program is and however many threads start programs at once). It
// therefore calls the system directly, writes only its own stack, and is left out of the sanitizers'
// instrumentation, whose bookkeeping lies in our memory.
struct ChildStart {
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    pid_t parent = 0;
    int null = -1;     // /dev/null, opened for standard input (and output when stdoutFd is -1)
    int stdoutFd = -1; // -1: /dev/null
    int stderrFd = -1; // -1: ours, left as it is
    int report = -1;   // where an error of the start is written, as an int (closed by a successful exec)
};

#define KX_CHILD_CODE __attribute__((no_sanitize("address", "undefined"), noinline))

// The kernel's form of a signal action: handler, flags, restorer, mask. All zero is the default action with
// no flags and no signal blocked, whatever the architecture's order of the fields.
struct KernelSigaction {
    unsigned long words[4];
};
constexpr unsigned long kKernelSigsetBytes = 8; // 64 signals

// Tells the parent why the child could not start; the child then ends with 127.
KX_CHILD_CODE int failChild(const ChildStart& c, int error)
{
    ::syscall(SYS_write, c.report, &error, sizeof error);
    return 127;
}

// Makes `fd` the descriptor `target`, kept open across the program's start.
KX_CHILD_CODE bool moveDescriptor(int fd, int target)
{
    if (fd == target)
        return ::syscall(SYS_fcntl, fd, F_SETFD, 0) == 0;
    return ::syscall(SYS_dup3, fd, target, 0) == target;
}

KX_CHILD_CODE int startChild(void* arg)
{
    const ChildStart& c = *static_cast<const ChildStart*>(arg);
    // A process group of its own: stopping it signals it and every helper it starts.
    if (::syscall(SYS_setpgid, 0, 0) != 0)
        return failChild(c, errno);
    // It ends with the thread that starts it, and so with this program however it ends (a kill, a crash): a
    // receiver must not stay listening, a writer not go on, when nothing of ours follows them any more.
    if (::syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0)
        return failChild(c, errno);
    if (::syscall(SYS_getppid) != c.parent)
        return 127; // the program ended before the line above took effect
    // A signal that we ignore or block must not stay ignored in the program: the stop relies on SIGINT. Every
    // signal is blocked here (the parent blocked them for the start), so none of our handlers runs in the child.
    KernelSigaction byDefault{};
    for (int sig = 1; sig <= 64; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            ::syscall(SYS_rt_sigaction, sig, &byDefault, nullptr, kKernelSigsetBytes);
    const unsigned long none = 0;
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, kKernelSigsetBytes);

    if (!moveDescriptor(c.null, 0) || !moveDescriptor(c.stdoutFd >= 0 ? c.stdoutFd : c.null, 1) ||
        (c.stderrFd >= 0 && !moveDescriptor(c.stderrFd, 2)))
        return failChild(c, errno);
    // Descriptors that some library opened without close-on-exec stay ours too; the report closes at the exec.
    if (c.report > 3)
        ::syscall(SYS_close_range, 3U, static_cast<unsigned>(c.report) - 1, 0U);
    ::syscall(SYS_close_range, static_cast<unsigned>(c.report) + 1, ~0U, 0U);
    ::syscall(SYS_execve, c.argv[0], c.argv, c.envp);
    return failChild(c, errno);
}

// The child's stack: a mapping of its own, gone once the child has started the program or ended.
class ChildStack {
public:
    static constexpr size_t kSize = 64 * 1024;
    ChildStack() : m_base(::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0))
    {
    }
    ~ChildStack()
    {
        if (m_base != MAP_FAILED)
            ::munmap(m_base, kSize);
    }
    ChildStack(const ChildStack&) = delete;
    ChildStack& operator=(const ChildStack&) = delete;
    bool valid() const { return m_base != MAP_FAILED; }
    void* top() const { return static_cast<char*>(m_base) + kSize; }

private:
    void* m_base;
};

// Starts the child as posix_spawn does: it shares our memory and this thread waits until it has started the
// program or ended. Every signal is blocked meanwhile, so that none of our handlers runs in the child.
pid_t spawnChild(ChildStart& plan, int& error)
{
    ChildStack stack;
    if (!stack.valid()) {
        error = errno;
        return -1;
    }
    sigset_t all, old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t pid = ::clone(startChild, stack.top(), CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
    error = pid < 0 ? errno : 0;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return pid;
}

} // namespace

int ChildProcess::start(const CommandLine& command, OutputCapture capture, int stdoutFd)
{
    if (command.empty() || command.front().empty()) {
        m_failedCall = "execve";
        return ENOENT;
    }
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1}, report[2] = {-1, -1};
    int null = -1;
    auto fail = [&](const char* call, int error) {
        for (int* fd : {&outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1], &report[0], &report[1], &null})
            closeFd(*fd);
        closeFd(m_wake);
        m_failedCall = call;
        return error;
    };
    // Close-on-exec everywhere: a pipe of one job must never leak into the program of another, or that job's
    // output would stay open as long as the other program runs.
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return fail("pipe2", errno);
    if (capture == OutputCapture::Separate && ::pipe2(errPipe, O_CLOEXEC) != 0)
        return fail("pipe2", errno);
    if (::pipe2(report, O_CLOEXEC) != 0)
        return fail("pipe2", errno);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0)
        return fail("eventfd", errno);
    null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        return fail("open", errno);

    std::vector<char*> argv;
    for (const auto& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // The caller's environment, less the variables the command sets itself, then the command's entries.
    std::vector<char*> envp;
    for (char** e = environ; e && *e; ++e) {
        std::string_view var(*e);
        std::string_view name = var.substr(0, var.find('='));
        bool replaced = std::any_of(command.Environment.begin(), command.Environment.end(),
            [&](const std::string& entry) { return std::string_view(entry).substr(0, entry.find('=')) == name; });
        if (!replaced)
            envp.push_back(*e);
    }
    for (const auto& entry : command.Environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    ChildStart plan;
    plan.argv = argv.data();
    plan.envp = envp.data();
    plan.parent = ::getpid();
    plan.null = null;
    plan.report = report[1];
    plan.stdoutFd = capture != OutputCapture::Stderr ? outPipe[1] : stdoutFd;
    plan.stderrFd = capture == OutputCapture::Merged || capture == OutputCapture::Stderr ? outPipe[1]
                    : capture == OutputCapture::Separate                                 ? errPipe[1]
                                                                                         : -1;
    int spawnError = 0;
    const pid_t pid = spawnChild(plan, spawnError);
    closeFd(null);
    if (pid < 0)
        return fail("clone", spawnError);
    closeFd(outPipe[1]);
    closeFd(errPipe[1]);
    closeFd(report[1]);
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    closeFd(report[0]);
    if (n > 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return fail("execve", n == sizeof error ? error : EIO);
    }

    // Through syscall(): glibc's <sys/pidfd.h> of Debian 12 declares pidfd_open without C linkage.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        int pidfdError = errno;
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return fail("pidfd_open", pidfdError);
    }
    m_pid = pid;
    m_pidfd = pidfd;
    m_out = outPipe[0];
    m_err = errPipe[0];
    return 0;
}

void ChildProcess::requestStop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_pid <= 0 || m_reaped || m_stage != Stage::Running)
            return;
        m_stage = Stage::Interrupted;
        m_stopAt = std::chrono::steady_clock::now();
        ::killpg(m_pid, SIGINT);
    }
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
}

bool ChildProcess::stopRequested() const
{
    std::lock_guard lock(m_mutex);
    return m_stage != Stage::Running;
}

int ChildProcess::escalate()
{
    std::lock_guard lock(m_mutex);
    if (m_stage == Stage::Running || m_stage == Stage::GaveUp)
        return -1;
    auto elapsed = std::chrono::steady_clock::now() - m_stopAt;
    // Stage n (Interrupted = 1 ...) moves on after n grace periods.
    while (m_stage != Stage::GaveUp && elapsed >= kStopGrace * static_cast<int>(m_stage)) {
        m_stage = static_cast<Stage>(static_cast<int>(m_stage) + 1);
        // The group id stays ours while the program is unreaped, and afterwards while the group has members
        // (wait() checks that first): no other process can carry it meanwhile.
        if (m_stage == Stage::Terminated)
            ::killpg(m_pid, SIGTERM);
        else if (m_stage == Stage::Killed)
            ::killpg(m_pid, SIGKILL);
    }
    if (m_stage == Stage::GaveUp)
        return -1;
    return msUntil(kStopGrace * static_cast<int>(m_stage) - elapsed);
}

ChildProcess::Stage ChildProcess::stage() const
{
    std::lock_guard lock(m_mutex);
    return m_stage;
}

void ChildProcess::pollWithWake(std::vector<pollfd>& fds, int timeoutMs)
{
    fds.push_back({m_wake, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), timeoutMs) > 0 && (fds.back().revents & POLLIN)) {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t n = ::read(m_wake, &count, sizeof count);
    }
    fds.pop_back();
}

size_t ChildProcess::read(char* buffer, size_t size, Stream* from)
{
    for (;;) {
        int timeout = escalate();
        if (stage() == Stage::GaveUp) {
            closeFd(m_out);
            closeFd(m_err);
        }
        std::vector<pollfd> fds;
        if (m_out >= 0)
            fds.push_back({m_out, POLLIN, 0});
        if (m_err >= 0)
            fds.push_back({m_err, POLLIN, 0});
        if (fds.empty())
            return 0;
        pollWithWake(fds, timeout);
        for (const auto& p : fds) {
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t n = ::read(p.fd, buffer, size);
            if (n > 0) {
                if (from)
                    *from = p.fd == m_out ? Stream::Out : Stream::Err;
                return static_cast<size_t>(n);
            }
            if (n == 0 || (errno != EINTR && errno != EAGAIN))
                closeFd(p.fd == m_out ? m_out : m_err);
        }
    }
}

void ChildProcess::reap(int status)
{
    std::lock_guard lock(m_mutex);
    m_reaped = true;
    m_status = WIFEXITED(status) ? ExitStatus{true, WEXITSTATUS(status)} : ExitStatus{false, WTERMSIG(status)};
    closeFd(m_pidfd);
}

std::optional<ExitStatus> ChildProcess::wait(std::optional<std::chrono::milliseconds> timeout)
{
    if (m_status || m_pid <= 0)
        return m_status;
    auto deadline = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
    for (;;) {
        int pollTimeout = escalate();
        if (timeout) {
            int left = msUntil(deadline - std::chrono::steady_clock::now());
            pollTimeout = pollTimeout < 0 ? left : std::min(pollTimeout, left);
        }
        std::vector<pollfd> fds{{m_pidfd, POLLIN, 0}};
        pollWithWake(fds, pollTimeout);
        if (fds.front().revents & POLLIN) {
            int status = 0;
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            reap(status);
            break;
        }
        if (timeout && std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
    }
    // A stopped program may leave helpers behind that ignored its interrupt (a shell's background jobs do):
    // they get the rest of the stop too.
    while (stopRequested() && ::kill(-m_pid, 0) == 0) {
        int next = escalate();
        if (stage() >= Stage::Killed)
            break;
        std::vector<pollfd> none;
        pollWithWake(none, next);
    }
    return m_status;
}
