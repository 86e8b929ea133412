/*
 * Shared test helpers for Linux: fixture and build paths from the environment, and scratch folders
 * that remove themselves. Folders and files can be made full or read-only to reach error paths,
 * and POSIX locks are inspected through /proc/locks. Child programs can be run with their output
 * captured, or killed at a chosen moment. There are also readers for name=value output, PNM
 * headers and DICOM file sets through pydicom. Many helpers signal failure by returning an empty
 * or default value; TempDir's constructor throws instead.
 */
#include "tests/common/TestSupport.h"

#include "platform/FileIo.h"
#include "platform/Numbers.h"
#include "platform/ProcessRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include <csignal>
#include <fcntl.h>
#include <signal.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kxtest {

namespace {
std::string fromEnv(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    // An unset variable and an empty one both fall back, so KX_FIXTURES= acts as if unset.
    return v && *v ? v : fallback;
}
} // namespace

std::string fixturesDir() { return fromEnv("KX_FIXTURES", KX_DEFAULT_FIXTURES); }
std::string binDir() { return fromEnv("KX_BIN", KX_DEFAULT_BIN); }
std::string sourceDir() { return fromEnv("KX_SOURCE", KX_DEFAULT_SOURCE); }

std::string fixture(const std::string& relative)
{
    std::string p = fixturesDir() + "/" + relative;
    // This is only a non-fatal expectation: the path is returned either way, so the test goes on.
    EXPECT_TRUE(fs::exists(p)) << "missing test file " << p << " (run tests/fixtures/make-fixtures.sh)";
    return p;
}

long PeakMemoryKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is the process's peak resident size so far, in kilobytes.
    return usage.ru_maxrss;
}

TempDir::TempDir()
{
    std::string base = fromEnv("TMPDIR", "/tmp");
    std::string pattern = base + "/kxtest-XXXXXX";
    // mkdtemp fills in the XXXXXX in place and creates the folder. When it fails the constructor
    // throws, so a TempDir never exists without its folder.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder in " + base);
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Make read-only leftovers of a test removable first.
    for (auto it = fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Symlinks are skipped so permissions are never changed on what a link points to, which
        // may lie outside the folder.
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // Errors go to `ec`, so the destructor does not throw even if removal partly fails.
    fs::remove_all(m_path, ec);
}

FullFolder::FullFolder()
{
    // This mounts a 256 KiB tmpfs over the temporary folder, which takes privilege. When mounting
    // fails, the folder stays an ordinary empty one and m_mounted stays false.
    if (::mount("tmpfs", m_dir.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0777") != 0)
        return;
    m_mounted = true;
    const int fd = ::open(m_dir.file("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string block(4096, 'x');
    // Whole blocks are written until a write adds nothing, then single bytes use up any remainder,
    // so the file system ends with no byte free.
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    while (fd >= 0 && ::write(fd, block.data(), 1) > 0) { // the last bytes of a partial block
    }
    if (fd >= 0)
        ::close(fd);
}

FullFolder::~FullFolder()
{
    if (m_mounted)
        ::umount2(m_dir.path().c_str(), MNT_DETACH);
}

ReadOnlyFile::ReadOnlyFile(const std::string& path) : m_path(path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return;
    // Only the permission bits are kept, so the destructor restores exactly those.
    m_mode = st.st_mode & 07777;
    // A non-root user is denied writing by clearing the three write bits. Root ignores those bits,
    // so for root the file is marked immutable through the file attribute ioctl instead.
    if (::geteuid() != 0) {
        m_made = ::chmod(path.c_str(), m_mode & ~0222u) == 0;
        return;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_IMMUTABLE_FL;
        // m_made records whether anything was changed, so the destructor undoes only what this
        // constructor did.
        m_made = m_immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0)
        ::close(fd);
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (!m_made)
        return;
    if (!m_immutable) {
        ::chmod(m_path.c_str(), m_mode);
        return;
    }
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        // Only the immutable flag is cleared; the file's other attributes stay as they were.
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0)
        ::close(fd);
}

std::string TempDir::file(const std::string& name) const
{
    return m_path + "/" + name;
}

ScratchProgramFolder::ScratchProgramFolder()
{
    // The pristine folder's contents are copied into this fresh folder, and a failed copy throws.
    fs::copy(fromEnv("KX_PRISTINE", KX_DEFAULT_PRISTINE), path(), fs::copy_options::recursive);
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorting makes the result independent of directory order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<LockedRange> PosixLockRangesOn(const std::string& path)
{
    std::vector<LockedRange> ranges;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return ranges;
    // /proc/locks names the file "MAJ:MIN:INODE", the device numbers in hex.
    char id[64];
    // For example, device 8:1 and inode 1234 give "08:01:1234".
    std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string number, type, mode, access, pid, file, start, end;
        // The fields are: ordinal, lock type, advisory or mandatory, READ or WRITE, owner pid,
        // file id, first byte, and last byte or EOF. A waiting lock's line carries "->" second, so
        // its type never reads POSIX.
        words >> number >> type >> mode >> access >> pid >> file >> start >> end;
        // Only this process's POSIX locks on this file are kept; an end of EOF becomes -1, meaning
        // up to the file's end.
        if (type == "POSIX" && pid == std::to_string(::getpid()) && file == id)
            ranges.push_back({std::stoll(start), end == "EOF" ? -1 : std::stoll(end)});
    }
    return ranges;
}

int PosixLocksOn(const std::string& path)
{
    return static_cast<int>(PosixLockRangesOn(path).size());
}

bool StillLocks(const std::string& path, const std::vector<LockedRange>& before)
{
    std::vector<LockedRange> now = PosixLockRangesOn(path);
    // Sorting by start lets the walk below stop at the first gap.
    std::sort(now.begin(), now.end(), [](const LockedRange& a, const LockedRange& b) { return a.start < b.start; });
    // Every byte of a range held before lies in one of the ranges held now (one lock may have split in two where
    // another thread locked a byte within it for writing).
    return std::all_of(before.begin(), before.end(), [&](const LockedRange& held) {
        long long next = held.start; // the first byte not yet found locked
        // For example, with held [0,99] and now [0,49] and [50,99], `next` goes 0, 50, then 100,
        // which passes 99, so the held range is covered.
        for (const LockedRange& r : now) {
            // A range starting past `next` leaves byte `next` unlocked, and every later range
            // starts even later.
            if (r.start > next)
                break;
            // A range to EOF covers everything from its start on.
            if (r.end == -1)
                return true;
            next = std::max(next, r.end + 1);
            if (held.end != -1 && next > held.end)
                return true;
        }
        // The ranges ran out before the held end was reached; a held range to EOF is covered only
        // by a current range to EOF.
        return false;
    });
}

std::string readFile(const std::string& path)
{
    // A missing or unreadable file reads as empty, the same as an empty file.
    return ReadWholeFile(path).value_or(std::string());
}

long freeProcessNumber()
{
    const std::string max = readFile("/proc/sys/kernel/pid_max");
    // One past the kernel's largest process number, so no process can have it; if pid_max cannot
    // be read, 99999999 is returned.
    return max.empty() ? 99999999 : std::stol(max) + 1;
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::vector<std::string> RecordingMessageSink::texts() const
{
    std::vector<std::string> t;
    for (const auto& m : messages)
        t.push_back(m.text);
    return t;
}

std::vector<std::pair<std::string, std::string>> nameValueLines(const std::string& out)
{
    std::vector<std::pair<std::string, std::string>> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos)
            lines.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    return lines;
}

std::map<std::string, std::string> nameValues(const std::string& out)
{
    std::map<std::string, std::string> values;
    // A name that repeats keeps its last value.
    for (auto& [name, value] : nameValueLines(out))
        values[name] = value;
    return values;
}

CommandResult run(const std::vector<std::string>& argv)
{
    CommandResult r;
    // An empty command, a program not found, or a failed start each return the default result.
    if (argv.empty())
        return r;
    CommandLine command = argv;
    command[0] = FindProgram(argv[0]);
    ChildProcess child;
    if (command[0].empty() || child.start(command, OutputCapture::Separate) != 0)
        return r;
    char buf[65536];
    ChildProcess::Stream from {};
    // Each chunk is appended to out or err according to the stream that `from` names; reading
    // stops when read returns nothing.
    while (size_t n = child.read(buf, sizeof buf, &from))
        (from == ChildProcess::Stream::Out ? r.out : r.err).append(buf, n);
    std::optional<ExitStatus> status = child.wait();
    // A process that did not exit normally, such as one killed by a signal, gets -1.
    r.exitCode = status && status->exited ? status->code : -1;
    return r;
}

namespace {

// The processes descending from `root`, as /proc shows their parents now.
std::vector<pid_t> descendantsOf(pid_t root)
{
    std::multimap<pid_t, pid_t> children;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
        int32_t pid = 0;
        if (!TryParseInt32(entry.path().filename().string(), pid))
            continue;
        const std::string stat = readFile(entry.path().string() + "/stat");
        // The command name in parentheses may itself hold blanks or ')', so the fields are read
        // after the last ')': state first, then the parent pid.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        if (fields >> state >> parent)
            children.emplace(parent, pid);
    }
    std::vector<pid_t> found;
    // This is a depth-first walk of the parent-to-children map from root; root itself is never in
    // the result.
    std::vector<pid_t> next = {root};
    while (!next.empty()) {
        const pid_t p = next.back();
        next.pop_back();
        auto [from, to] = children.equal_range(p);
        for (auto it = from; it != to; ++it) {
            found.push_back(it->second);
            next.push_back(it->second);
        }
    }
    return found;
}

// Waits until the process is gone or a zombie: it does nothing more.
void waitUntilDead(pid_t pid)
{
    // It makes at most 5000 tries a millisecond apart, about five seconds, then returns
    // regardless.
    for (int i = 0; i < 5000; ++i) {
        const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t close = stat.rfind(')');
        // A vanished /proc entry, or state Z or X, counts as dead; the state letter sits one blank
        // after the last ')'.
        if (close == std::string::npos || stat.substr(close + 2, 1) == "Z" || stat.substr(close + 2, 1) == "X")
            return;
        ::usleep(1000);
    }
}

} // namespace

KilledRun runKilledAfter(const std::vector<std::string>& argv, std::chrono::microseconds after,
                         const KillHow& how)
{
    KilledRun result;
    if (argv.empty())
        return result;
    CommandLine command = argv;
    command[0] = FindProgram(argv[0]);
    // Standard output goes to a file, so a program that writes much never waits on a full pipe; standard
    // error, which says little, comes through the pipe.
    char outName[] = "/tmp/kx-killed-run-XXXXXX";
    // The file is unlinked at once, so it lives only as long as the descriptor and leaves nothing
    // behind.
    const int outFd = ::mkstemp(outName);
    if (outFd >= 0)
        ::unlink(outName);
    ChildProcess child; // a process group of its own
    const auto start = std::chrono::steady_clock::now();
    if (outFd < 0 || command[0].empty() || child.start(command, OutputCapture::Stderr, outFd) != 0) {
        if (outFd >= 0)
            ::close(outFd);
        ADD_FAILURE() << "cannot start " << argv[0];
        return result;
    }
    const pid_t pid = child.pid();
    std::optional<ExitStatus> status;
    // This check does not block. Once an exit is seen, `status` keeps it, so the final blocking
    // wait is skipped.
    auto ended = [&] {
        status = child.wait(std::chrono::milliseconds(0));
        return status.has_value();
    };
    bool endedFirst = false;
    if (!how.fromChild.empty()) {
        // First phase: poll every 0.5 ms until some descendant's command name equals fromChild or
        // the program ends.
        for (bool seen = false; !seen && !endedFirst;) {
            endedFirst = ended();
            for (pid_t p : descendantsOf(pid))
                seen = seen || readFile("/proc/" + std::to_string(p) + "/comm") == how.fromChild + "\n";
            if (!seen && !endedFirst)
                ::usleep(500);
        }
    }
    // Second phase: wait until the caller's predicate holds, unless the program ends first.
    if (how.fromState)
        while (!endedFirst && !how.fromState()) {
            endedFirst = ended();
            ::usleep(500);
        }
    // Third phase: `after` counts from the end of the earlier phases, not from the start.
    for (auto until = std::chrono::steady_clock::now() + after;
         !endedFirst && std::chrono::steady_clock::now() < until;) {
        endedFirst = ended();
        // Close to the moment, small steps; a long wait need not spin.
        if (!endedFirst)
            ::usleep(until - std::chrono::steady_clock::now() < std::chrono::milliseconds(5) ? 200 : 2000);
    }
    if (!endedFirst && !ended()) {
        if (how.atKill)
            how.atKill();
        if (how.descendantsToo) {
            ::killpg(pid, SIGSTOP); // it starts nothing more
            const std::vector<pid_t> descendants = descendantsOf(pid);
            for (pid_t p : descendants)
                ::kill(p, SIGKILL);
            ::killpg(pid, SIGKILL);
            for (pid_t p : descendants)
                waitUntilDead(p);
        } else {
            ::killpg(pid, SIGKILL);
        }
        result.killed = true;
        // Reading ends even when something the program started still holds its standard error.
        child.requestStop();
    }
    std::string err;
    char buf[65536];
    while (size_t n = child.read(buf, sizeof buf))
        err.append(buf, n);
    if (!status)
        status = child.wait();
    result.ran = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // exitCode is set only for a run that was not killed.
    if (!result.killed)
        result.exitCode = status && status->exited ? status->code : -1;
    ::lseek(outFd, 0, SEEK_SET);
    while (true) {
        const ssize_t n = ::read(outFd, buf, sizeof buf);
        if (n <= 0)
            break;
        result.out.append(buf, static_cast<size_t>(n));
    }
    ::close(outFd);
    // Standard error comes after standard output, not interleaved in time.
    result.out += err;
    return result;
}

std::vector<std::chrono::microseconds> killMoments(std::chrono::microseconds span, int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> within(0.0, 1.0);
    std::vector<std::chrono::microseconds> moments;
    for (int i = 0; i < count; ++i)
        moments.emplace_back(static_cast<int64_t>(static_cast<double>(span.count()) * (i + within(random)) / count));
    return moments;
}

std::string sha256Of(const std::string& path)
{
    const CommandResult r = run({"sha256sum", "--", path});
    // sha256sum prints the 64 hex digits first; any failure gives an empty string.
    return r.exitCode == 0 && r.out.size() >= 64 ? r.out.substr(0, 64) : std::string();
}

PnmSize pnmSize(const std::string& path)
{
    // Fields separated by blanks; '#' starts a comment up to the line's end.
    std::istringstream in(readFile(path));
    auto field = [&in] {
        std::string word;
        // A word starting with '#' discards the rest of its line, up to 1<<20 characters, and the
        // next word is read instead.
        while (in >> word && word.starts_with('#'))
            in.ignore(1 << 20, '\n');
        return word;
    };
    const std::string magic = field();
    PnmSize size;
    // Only the P5 and P6 magics are accepted; any other magic, or a width or height that does not
    // parse, gives a default PnmSize.
    if ((magic != "P5" && magic != "P6") || !TryParseInt32(field(), size.width) || !TryParseInt32(field(), size.height))
        return {};
    return size;
}

FileSetRead pydicomFileSet(const std::string& dicomdir)
{
    // Debian's python3-pydicom: each instance's file opened by its path and read as DICOM.
    static const char* const kScript = R"(
import os, sys, warnings
warnings.simplefilter("ignore")
import pydicom
from pydicom.fileset import FileSet
root = os.path.dirname(os.path.abspath(sys.argv[1]))
for instance in FileSet(sys.argv[1]):
    path = os.path.relpath(instance.path, root)
    try:
        pydicom.dcmread(instance.path, stop_before_pixels=True)
        print("found", path)
    except Exception:
        print("missing", path)
)";
    FileSetRead read;
    const CommandResult r = run({"/usr/bin/python3", "-c", kScript, dicomdir});
    // A non-zero exit yields only an error: python's standard error, or a fixed message when it
    // printed none.
    if (r.exitCode != 0) {
        read.error = r.err.empty() ? "python3 failed" : r.err;
        return read;
    }
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        // Every listed path goes into `paths`, found or missing, and missing ones go into
        // `missing` as well. `paths` is sorted, while `missing` keeps the file set's order.
        read.paths.push_back(line.substr(blank + 1));
        if (line.starts_with("missing "))
            read.missing.push_back(line.substr(blank + 1));
    }
    std::sort(read.paths.begin(), read.paths.end());
    return read;
}

} // namespace kxtest
