/*
 * Guards a folder with an exclusive flock on its lock file. Acquire first drops any lock this
 * object holds, then opens or makes the file and tries the lock without waiting. It keeps the
 * descriptor in m_fd only when it gets the lock, and Release drops the lock by closing it.
 */
#include "platform/ProgramFolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

ProgramFolderLock::~ProgramFolderLock()
{
    Release();
}

std::string ProgramFolderLock::LockFileOf(const std::string& folder)
{
    return folder + (folder.ends_with('/') ? "" : "/") + "KX_Viewer.lock";
}

ProgramFolderLock::State ProgramFolderLock::Acquire(const std::string& folder)
{
    Release();
    m_reason.clear();
    const std::string path = LockFileOf(folder);
    // O_NOFOLLOW refuses a lock file that is a symbolic link.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); // a flock needs no write access
    if (fd < 0) {
        m_reason = path + ": " + std::strerror(errno);
        return State::Unavailable;
    }
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int code = errno;
        ::close(fd);
        // EWOULDBLOCK means some other open file holds the lock, so m_reason stays empty.
        if (code == EWOULDBLOCK)
            return State::HeldByAnother;
        m_reason = path + ": " + std::strerror(code);
        return State::Unavailable;
    }
    m_fd = fd;
    return State::Held;
}

void ProgramFolderLock::Release()
{
    if (m_fd >= 0)
        ::close(m_fd); // the flock goes with the last descriptor of the open file
    m_fd = -1;
}
