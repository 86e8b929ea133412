#include "platform/FileIo.h"
#include "platform/UiText.h"

#include "platform/OpenDatabases.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include <signal.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    if (IsOpenDatabaseFile(path))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

unsigned UserFileMode()
{
    // The kernel tells the umask without changing it; umask() alone would set it for every thread meanwhile.
    if (std::optional<std::string> status = ReadWholeFile("/proc/self/status")) {
        const size_t at = status->find("\nUmask:");
        if (at != std::string::npos) {
            const unsigned long mask = std::strtoul(status->c_str() + at + 7, nullptr, 8);
            return 0666u & ~static_cast<unsigned>(mask);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

static bool failedToCreate(std::string& error, const std::string& path, int code)
{
    error = UiText(9592, "Cannot create file \"%1\". %2", {path, std::system_category().message(code)});
    return false;
}

static std::string copyFailure(const std::string& from, const std::string& to, int code)
{
    return UiText(9593, "Cannot copy \"%1\" to \"%2\". %3", {from, to, std::system_category().message(code)});
}

namespace {

// Temporary files are named ".kx-PID-N.tmp": the process that makes them, and a count of its own.
constexpr std::string_view kTemporaryPrefix = ".kx-";
constexpr std::string_view kTemporarySuffix = ".tmp";

// The next temporary name of this process in the folder of `target`.
std::string nextTemporaryName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path path(target);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : std::string(".");
    return folder + "/" + std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + std::string(kTemporarySuffix);
}

// A new file of our own beside `target`, made like any new file of the user (0666 less the umask): its
// descriptor and name; -1 with errno set when none can be made.
int createTemporaryBeside(const std::string& target, std::string& temp)
{
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = nextTemporaryName(target);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    return fd;
}

// Syncs and closes the temporary file that `write` filled and renames it over `target` (an empty target: it stays
// under its temporary name); on any failure the temporary file goes and the system's error code comes back
// (0: done).
template <typename Write>
int finishTemporary(int fd, const std::string& temp, const std::string& target, Write&& write)
{
    bool ok = write(fd) && ::fsync(fd) == 0;
    int code = ok ? 0 : (errno != 0 ? errno : EIO);
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && !target.empty() && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok)
        ::unlink(temp.c_str());
    return code;
}

} // namespace

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error)
{
    if (IsOpenDatabaseFile(path))
        return failedToCreate(error, path, EACCES);
    std::string temp;
    const int fd = createTemporaryBeside(path, temp);
    if (fd < 0)
        return failedToCreate(error, path, errno);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const int code = finishTemporary(fd, temp, path, [&](int out) { return WriteAll(out, text); });
    return code == 0 || failedToCreate(error, path, code);
}

int OpenCopySource(const std::string& from, struct stat& st, int& code)
{
    if (IsOpenDatabaseFile(from)) {
        code = EACCES;
        return -1;
    }
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        code = errno;
        return -1;
    }
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        code = S_ISDIR(st.st_mode) ? EISDIR : (errno != 0 ? errno : EINVAL);
        ::close(in);
        return -1;
    }
    return in;
}

bool CopyAll(int in, int out)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!WriteAll(out, std::string_view(buffer.data(), static_cast<size_t>(n))))
            return false;
    }
}

std::string CopyFileBeside(const std::string& from, const std::string& to, std::string& error)
{
    auto failed = [&](int code) {
        error = copyFailure(from, to, code);
        return std::string();
    };
    if (IsOpenDatabaseFile(to))
        return failed(EACCES);
    struct stat st {};
    int code = 0;
    const int in = OpenCopySource(from, st, code);
    if (in < 0)
        return failed(code);
    std::string temp;
    const int out = createTemporaryBeside(to, temp);
    if (out < 0) {
        code = errno;
        ::close(in);
        return failed(code);
    }
    code = finishTemporary(out, temp, {}, [in](int fd) { return CopyAll(in, fd); });
    ::close(in);
    return code == 0 ? temp : failed(code);
}

bool CopyFileAtomically(const std::string& from, const std::string& to, std::string& error)
{
    const std::string temp = CopyFileBeside(from, to, error);
    if (temp.empty())
        return false;
    if (::rename(temp.c_str(), to.c_str()) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        error = copyFailure(from, to, code);
        return false;
    }
    return true;
}

int RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot rename so: a second name that cannot replace anything, then the first goes.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    // Nor link: the name is looked at just before.
    std::error_code ec;
    if (std::filesystem::symlink_status(to, ec).type() != std::filesystem::file_type::not_found)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool IsTemporaryFileName(std::string_view name, long* pid)
{
    if (!name.starts_with(kTemporaryPrefix))
        return false;
    // What a program writing the file adds to its name for a file of its own (dcmmkdir: ".tmp") counts too.
    const size_t suffix = name.find(kTemporarySuffix, kTemporaryPrefix.size());
    if (suffix == std::string_view::npos)
        return false;
    std::string_view middle = name.substr(kTemporaryPrefix.size(), suffix - kTemporaryPrefix.size());
    const size_t dash = middle.find('-');
    auto digits = [](std::string_view text) {
        return !text.empty() && text.size() <= 18 &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string_view::npos || !digits(middle.substr(0, dash)) || !digits(middle.substr(dash + 1)))
        return false;
    if (pid)
        *pid = std::stol(std::string(middle.substr(0, dash)));
    return true;
}

std::string TemporaryNameBeside(const std::string& target)
{
    std::string name;
    std::error_code ec;
    do
        name = nextTemporaryName(target);
    while (std::filesystem::exists(std::filesystem::symlink_status(name, ec)));
    return name;
}

int RemoveStaleTemporaryFiles(const std::string& folder)
{
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        long pid = 0;
        if (!IsTemporaryFileName(name, &pid) || pid == ::getpid() || (it->is_directory(ec) && !it->is_symlink(ec)))
            continue;
        // Signal 0 only asks whether the process exists; EPERM: it does, under another user.
        if (pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH))
            continue;
        if (::unlink(it->path().c_str()) == 0)
            ++removed;
    }
    return removed;
}
