#include "platform/FileIo.h"
#include "platform/UiText.h"

#include "platform/OpenDatabases.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdint>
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

// Temporary files are named ".kx-HOST-COMPUTER-BOOT-PROCESSES-PID-N.tmp" (TemporaryFileOwner) with a count of the
// process's own as N.
constexpr std::string_view kTemporaryPrefix = ".kx-";
constexpr std::string_view kTemporarySuffix = ".tmp";

// FNV-1a, 32 bits, in eight hexadecimal digits.
std::string hashText(std::string_view text)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", h);
    return hex;
}

std::string firstLine(const char* path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool allOf(std::string_view text, bool (*ok)(char), size_t most)
{
    return !text.empty() && text.size() <= most && std::all_of(text.begin(), text.end(), ok);
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }
bool isHostChar(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// What a temporary file's name says of this process, but its number.
TemporaryFileOwner thisComputer()
{
    TemporaryFileOwner me;
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        name[0] = '\0';
    for (const char* c = name; *c && me.Host.size() < 32; ++c)
        me.Host += isHostChar(*c) ? *c : '_';
    if (me.Host.empty())
        me.Host = "_";
    std::string machine = firstLine("/etc/machine-id");
    if (machine.empty())
        machine = firstLine("/var/lib/dbus/machine-id");
    me.Computer = hashText(machine + '\n' + name);
    me.Boot = hashText(firstLine("/proc/sys/kernel/random/boot_id"));
    struct stat ns {};
    me.Processes = ::stat("/proc/self/ns/pid", &ns) == 0 ? std::to_string(ns.st_ino) : "0";
    return me;
}

} // namespace

TemporaryFileOwner ThisProcessOwner()
{
    static const TemporaryFileOwner computer = thisComputer();
    TemporaryFileOwner me = computer;
    me.Pid = ::getpid();
    return me;
}

std::string TemporaryFileName(const TemporaryFileOwner& owner, unsigned count)
{
    return std::string(kTemporaryPrefix) + owner.Host + "-" + owner.Computer + "-" + owner.Boot + "-" +
           owner.Processes + "-" + std::to_string(owner.Pid) + "-" + std::to_string(count) +
           std::string(kTemporarySuffix);
}

std::optional<TemporaryFileOwner> TemporaryFileOwnerOf(std::string_view name)
{
    if (!name.starts_with(kTemporaryPrefix))
        return std::nullopt;
    // What a program writing the file adds to its name for a file of its own (dcmmkdir: ".tmp") counts too.
    const size_t suffix = name.find(kTemporarySuffix, kTemporaryPrefix.size());
    if (suffix == std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> fields;
    std::string_view rest = name.substr(kTemporaryPrefix.size(), suffix - kTemporaryPrefix.size());
    for (size_t dash; (dash = rest.find('-')) != std::string_view::npos; rest.remove_prefix(dash + 1))
        fields.push_back(rest.substr(0, dash));
    fields.push_back(rest);
    TemporaryFileOwner owner;
    const size_t n = fields.size();
    if (n != 2 && n != 6)
        return std::nullopt;
    if (!allOf(fields[n - 2], isDigit, 18) || !allOf(fields[n - 1], isDigit, 18))
        return std::nullopt;
    if (n == 6) {
        if (!allOf(fields[0], isHostChar, 32) || fields[1].size() != 8 || !allOf(fields[1], isHex, 8) ||
            fields[2].size() != 8 || !allOf(fields[2], isHex, 8) || !allOf(fields[3], isDigit, 20))
            return std::nullopt;
        owner.Host = fields[0];
        owner.Computer = fields[1];
        owner.Boot = fields[2];
        owner.Processes = fields[3];
    }
    owner.Pid = std::stol(std::string(fields[n - 2]));
    return owner;
}

bool IsTemporaryFileName(std::string_view name)
{
    return TemporaryFileOwnerOf(name).has_value();
}

namespace {

// The next temporary name of this process in the folder of `target`.
std::string nextTemporaryName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path path(target);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : std::string(".");
    return folder + "/" + TemporaryFileName(ThisProcessOwner(), counter++);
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

std::string TemporaryNameBeside(const std::string& target)
{
    std::string name;
    std::error_code ec;
    do
        name = nextTemporaryName(target);
    while (std::filesystem::exists(std::filesystem::symlink_status(name, ec)));
    return name;
}

// Whether the process that named a temporary file `owner` has ended: it ran on this computer in an earlier boot, or
// in this boot with this table of processes and runs no more. Of another computer, of a name that says none, or
// of another table of processes of this computer, nothing can be known here.
static bool endedRun(const TemporaryFileOwner& owner, const TemporaryFileOwner& me)
{
    if (owner.Computer.empty() || owner.Computer != me.Computer || owner.Host != me.Host)
        return false;
    if (owner.Boot != me.Boot)
        return true;
    if (owner.Processes != me.Processes || owner.Pid <= 0 || owner.Pid == me.Pid)
        return false;
    // Signal 0 only asks whether the process exists; EPERM: it does, under another user.
    return ::kill(static_cast<pid_t>(owner.Pid), 0) != 0 && errno == ESRCH;
}

int RemoveStaleTemporaryFiles(const std::string& folder)
{
    const TemporaryFileOwner me = ThisProcessOwner();
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<TemporaryFileOwner> owner = TemporaryFileOwnerOf(it->path().filename().string());
        if (!owner || (it->is_directory(ec) && !it->is_symlink(ec)) || !endedRun(*owner, me))
            continue;
        if (::unlink(it->path().c_str()) == 0)
            ++removed;
    }
    return removed;
}
