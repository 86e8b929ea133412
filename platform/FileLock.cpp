#include "platform/FileLock.h"

#include "platform/OpenDatabases.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Whether the path names the file open at `fd` (the same inode of the same device).
bool pathNamesFile(const std::string& path, int fd)
{
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

} // namespace

FileLock::FileLock(const std::string& path, Mode mode, std::chrono::milliseconds wait, const std::atomic<bool>* stop)
{
    // A database of this process is left to SQLite: closing a descriptor of it here would drop SQLite's locks.
    if (IsOpenDatabaseFile(path))
        return;
    const auto until = std::chrono::steady_clock::now() + wait;
    const int operation = (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    auto givenUp = [&] { return (stop && *stop) || std::chrono::steady_clock::now() >= until; };
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return;
        bool locked = false;
        while (!(locked = ::flock(fd, operation) == 0)) {
            const bool busy = errno == EWOULDBLOCK || errno == EINTR;
            if (!busy || givenUp())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (locked && pathNamesFile(path, fd)) {
            m_fd = fd;
            return;
        }
        ::close(fd); // not locked, or the file was replaced while we waited: the new one is locked next
        if (!locked || givenUp())
            return;
    }
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // lets the lock go
}
