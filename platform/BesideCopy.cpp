/*
 * Replaces a user's file by building a copy under a hidden random name in the same folder and
 * renaming it over the file. While the copy exists, a journal record holding the target and copy
 * paths stays locked with flock through a descriptor the BesideCopy object keeps open. Calls go in
 * order: construct, then CopyTarget or CopyFrom, then Place; the destructor deletes an unplaced
 * copy and then the record. InterruptedCopies later finds records whose lock is free, and
 * MoveFileInto uses a BesideCopy only when a plain rename crosses file systems.
 */
#include "platform/BesideCopy.h"

#include "platform/FileIo.h"
#include "platform/UiText.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A copy's name is "." plus the target's name, this mark and kRandomLength characters, so target
// "/d/a.txt" gives something like "/d/.a.txt.kx-Ab3xY9"; IsBesideCopyOf relies on that exact
// length.
constexpr std::string_view kCopyMark = ".kx-";
constexpr size_t kRandomLength = 6;
constexpr std::string_view kRecordSuffix = ".copy";
constexpr std::string_view kNewRecordPrefix = ".new-";

std::string randomLetters(size_t count)
{
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<unsigned char> bytes(count);
    size_t got = 0;
    while (got < count) {
        // A read interrupted by a signal is retried; any other failure stops filling and leaves
        // the rest to the fallback below.
        const ssize_t n = ::getrandom(bytes.data() + got, count - got, 0);
        if (n > 0)
            got += static_cast<size_t>(n);
        else if (errno != EINTR)
            break;
    }
    std::string text;
    for (size_t i = 0; i < count; ++i) // bytes not filled (no random source) still give a name; O_EXCL guards it
        text += letters[(i < got ? bytes[i] : static_cast<unsigned char>(::getpid() + i)) % letters.size()];
    return text;
}

std::string folderOf(const std::string& path)
{
    const fs::path p(path);
    // A bare name such as "a.txt" has no parent, so its folder is the current one.
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

std::string reason(int code)
{
    return std::system_category().message(code);
}

std::string cannotWrite(const std::string& path, int code)
{
    return UiText(9592, "Cannot create file \"%1\". %2", {path, reason(code)});
}

// Syncs a folder, so that a rename in it lasts. Failures are not errors: some file systems cannot.
void syncFolder(const std::string& folder)
{
    // O_DIRECTORY makes the open fail for a path that is not a folder, and then nothing is synced.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The two paths of a record, each ended by a NUL byte.
std::optional<std::pair<std::string, std::string>> parseRecord(const std::string& text)
{
    // Both paths must be non-empty: "t\0c\0" gives ("t", "c"), while "\0c\0" and "t\0\0" give
    // nothing. Bytes after the second NUL are ignored.
    const size_t first = text.find('\0');
    if (first == std::string::npos || first == 0)
        return std::nullopt;
    const size_t second = text.find('\0', first + 1);
    if (second == std::string::npos || second == first + 1)
        return std::nullopt;
    return std::pair{text.substr(0, first), text.substr(first + 1, second - first - 1)};
}

} // namespace

std::string BesideCopyName(const std::string& target)
{
    return folderOf(target) + "/." + fs::path(target).filename().string() + std::string(kCopyMark) +
           randomLetters(kRandomLength);
}

bool IsBesideCopyOf(const std::string& path, const std::string& target)
{
    const fs::path p(path);
    const std::string prefix = "." + fs::path(target).filename().string() + std::string(kCopyMark);
    const std::string name = p.filename().string();
    // Only the length and the prefix are checked here, not which characters follow the mark.
    if (name.size() != prefix.size() + kRandomLength || !name.starts_with(prefix))
        return false;
    std::error_code ec;
    const std::string folder = p.has_parent_path() ? p.parent_path().string() : ".";
    // fs::equivalent reports false, with ec set, when either folder does not exist.
    return fs::equivalent(folder, folderOf(target), ec);
}

void RemoveCopiesBeside(const std::string& target)
{
    std::error_code ec;
    const std::string folder = folderOf(target);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string path = entry.path().string();
        if (IsBesideCopyOf(path, target) && entry.is_regular_file(ec))
            ::unlink(path.c_str());
    }
}

namespace {

// A record whose name appears only once it is whole and locked: written into a nameless file of the journal
// folder and then linked under `name`. Where the file system has no nameless files, written under a name the
// recovery leaves alone for a while and renamed. The locked descriptor, or -1 with errno set.
int writeRecord(const std::string& folder, const std::string& name, const std::string& text)
{
    auto finish = [&](int fd, const std::function<bool()>& publish) {
        // The lock is taken before any byte is written, so the record is already locked when its
        // name appears.
        if (::flock(fd, LOCK_EX) != 0 || !WriteAll(fd, text) || ::fsync(fd) != 0 || !publish()) {
            // errno is saved before close, which may change it; a zero errno is reported as EIO.
            const int code = errno ? errno : EIO;
            ::close(fd);
            errno = code;
            return -1;
        }
        return fd;
    };
    // O_TMPFILE gives a file with no name; linking /proc/self/fd/N names it only after its text is
    // written and synced.
    const int nameless = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (nameless >= 0)
        return finish(nameless, [&] {
            const std::string self = "/proc/self/fd/" + std::to_string(nameless);
            return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        });
    // These codes mean the file system cannot make nameless files; any other code is a real
    // failure.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return -1;
    // A ".new-" name is skipped by InterruptedCopies for its first minute and deleted later if
    // unlocked.
    std::string temp = folder + "/" + std::string(kNewRecordPrefix) + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int locked = finish(fd, [&] { return ::rename(temp.c_str(), name.c_str()) == 0; });
    // A failed write or rename leaves the temporary name behind, so it is deleted here.
    if (locked < 0)
        ::unlink(temp.c_str());
    return locked;
}

} // namespace

BesideCopy::BesideCopy(std::string target, std::string copy, const std::string& journalFolder)
    : m_target(std::move(target)), m_copy(std::move(copy))
{
    // With no journal folder, nothing is recorded and Ok() stays true.
    if (journalFolder.empty())
        return;
    std::error_code ec;
    // A failure here is not checked; writeRecord then fails and reports the reason.
    fs::create_directories(journalFolder, ec);
    const std::string name = journalFolder + "/" + randomLetters(12) + std::string(kRecordSuffix);
    const int fd = writeRecord(journalFolder, name, m_target + '\0' + m_copy + '\0');
    if (fd < 0) {
        m_error = cannotWrite(name, errno);
        return;
    }
    m_record = name;
    m_recordFd = fd;
}

BesideCopy::~BesideCopy()
{
    // The copy goes before the record, so a kill in between leaves a record whose copy is already
    // gone, which RemoveInterruptedCopy allows.
    if (!m_placed && !m_copy.empty())
        ::unlink(m_copy.c_str());
    if (m_recordFd >= 0) {
        if (!m_keepRecord)
            ::unlink(m_record.c_str());
        ::close(m_recordFd); // lets the record's lock go
    }
}

bool BesideCopy::fill(const std::string& from, bool keepMode)
{
    if (!Ok())
        return false;
    auto failed = [&](int code) {
        m_error = UiText(9593, "Cannot copy \"%1\" to \"%2\". %3", {from, m_copy, reason(code)});
        return false;
    };
    struct stat st {};
    int code = 0;
    const int in = OpenCopySource(from, st, code);
    if (in < 0)
        return failed(code);
    // O_EXCL never reuses an existing file at the copy's name, and O_NOFOLLOW refuses a symbolic
    // link there.
    const int out = ::open(m_copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (out < 0) {
        code = errno;
        ::close(in);
        return failed(code);
    }
    // keepMode takes all twelve permission bits of the source, set-id and sticky bits included;
    // otherwise the mode stays 0666 less the umask.
    const bool ok = (!keepMode || ::fchmod(out, st.st_mode & 07777) == 0) && CopyAll(in, out);
    code = ok ? 0 : (errno != 0 ? errno : EIO);
    ::close(in);
    // A failed close is reported only when the copy had otherwise succeeded, since it can mean the
    // bytes did not reach the file.
    if (::close(out) != 0 && ok)
        return failed(errno);
    return ok || failed(code);
}

bool BesideCopy::CopyTarget()
{
    return fill(m_target, true);
}

bool BesideCopy::CopyFrom(const std::string& from)
{
    return fill(from, false);
}

bool BesideCopy::Place()
{
    // After any earlier failure this returns false; once placed it returns true again without
    // doing anything.
    if (!Ok() || m_placed)
        return m_placed;
    // The copy is reopened only to fsync it, so its bytes are on disk before the rename makes them
    // the target.
    const int fd = ::open(m_copy.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    int code = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (::fsync(fd) != 0)
            code = errno;
        ::close(fd);
    }
    if (code == 0 && ::rename(m_copy.c_str(), m_target.c_str()) != 0)
        code = errno;
    if (code != 0) {
        m_error = cannotWrite(m_target, code);
        return false;
    }
    m_placed = true;
    // The folder is synced only after a successful rename, and a failure to sync is ignored.
    syncFolder(folderOf(m_target));
    return true;
}

std::vector<InterruptedCopy> InterruptedCopies(const std::string& journalFolder)
{
    std::vector<InterruptedCopy> found;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(journalFolder, ec)) {
        const std::string path = entry.path().string();
        const std::string name = entry.path().filename().string();
        const bool record = name.ends_with(kRecordSuffix);
        if (!record && !name.starts_with(kNewRecordPrefix))
            continue;
        // A record being written is not locked for a moment yet: an unfinished one is left alone while it is new.
        if (!record && fs::file_time_type::clock::now() - entry.last_write_time(ec) < std::chrono::minutes(1))
            continue;
        // O_NONBLOCK keeps the open from waiting on an entry that is not a plain file.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) { // its writer runs
            ::close(fd);
            continue;
        }
        ::close(fd);
        std::optional<std::pair<std::string, std::string>> paths;
        // A ".new-" file is never parsed: once it is old and unlocked, it is deleted like an
        // unreadable or malformed record.
        if (record)
            if (std::optional<std::string> text = ReadWholeFile(path))
                paths = parseRecord(*text);
        if (paths)
            found.push_back({path, paths->first, paths->second});
        else // a record its writer never finished: no copy was made for it yet
            ::unlink(path.c_str());
    }
    return found;
}

void RemoveInterruptedCopy(const InterruptedCopy& interrupted)
{
    // Only a copy name of the target's is deleted, whatever the record says.
    if (IsBesideCopyOf(interrupted.copy, interrupted.target))
        ::unlink(interrupted.copy.c_str());
}

void RemoveInterruptedRecord(const InterruptedCopy& interrupted)
{
    ::unlink(interrupted.record.c_str());
}

bool MoveFileInto(const std::string& from, const std::string& to, const std::string& journalFolder, std::string& error)
{
    // A new file of the user, as the copy below is made: whatever mode the finished file was made with.
    ::chmod(from.c_str(), UserFileMode());
    // A successful rename keeps the mode that chmod set just before.
    if (::rename(from.c_str(), to.c_str()) == 0) {
        syncFolder(folderOf(to));
        return true;
    }
    // Only EXDEV (from and to on different file systems) leads to copying; any other rename
    // failure is final.
    if (errno != EXDEV) {
        error = cannotWrite(to, errno);
        return false;
    }
    // `from` is deleted only after Place succeeds, and a failure to delete it is ignored; the
    // destructor then removes the record.
    BesideCopy copy(to, BesideCopyName(to), journalFolder);
    if (!copy.CopyFrom(from) || !copy.Place()) {
        error = copy.Error();
        return false;
    }
    ::unlink(from.c_str());
    return true;
}
