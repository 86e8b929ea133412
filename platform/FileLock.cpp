#include "platform/FileLock.h"

#include "platform/OpenDatabases.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

FileLock::FileLock(const std::string& path, Mode mode, std::chrono::milliseconds wait, const std::atomic<bool>* stop)
{
    // A database of this process is left to SQLite: closing a descriptor of it here would drop SQLite's locks.
    if (IsOpenDatabaseFile(path))
        return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return;
    const auto until = std::chrono::steady_clock::now() + wait;
    const int operation = (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (::flock(fd, operation) != 0) {
        const bool busy = errno == EWOULDBLOCK || errno == EINTR;
        if (!busy || (stop && *stop) || std::chrono::steady_clock::now() >= until) {
            ::close(fd);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_fd = fd;
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // lets the lock go
}
