/*
 * Wraps one read-only file descriptor together with its size and path, and reads it by absolute
 * position through pread, so no call moves a shared file offset. open sets all three members
 * together and close empties them together, so isOpen, size and path describe the same file. Moves
 * hand the descriptor over and leave the source closed. readAt limits each request to the size
 * taken at open, and readRange sizes its buffer from it and then calls readAt.
 */
#include "imagefiles/RandomAccessFile.h"

#include "platform/OpenDatabases.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

RandomAccessFile::~RandomAccessFile() { close(); }

// The source is left with descriptor -1 and size 0, so its destructor closes nothing.
RandomAccessFile::RandomAccessFile(RandomAccessFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(std::exchange(other.m_size, 0)), m_path(std::move(other.m_path))
{
}

RandomAccessFile& RandomAccessFile::operator=(RandomAccessFile&& other) noexcept
{
    // Self-move is skipped: closing first would throw away the very descriptor about to be taken.
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_size = std::exchange(other.m_size, 0);
        m_path = std::move(other.m_path);
    }
    return *this;
}

bool RandomAccessFile::open(const std::string& path)
{
    // Whatever was held before is closed even when this open fails, so a failed open leaves the
    // object closed.
    close();
    // A database of the process is no picture, and opening it here would unlock it (OpenDatabases.h).
    if (IsOpenDatabaseFile(path)) {
        // errno is set so that callers reporting errno see a permission error rather than a stale
        // value.
        errno = EACCES;
        return false;
    }
    // Non-blocking so that opening a named pipe cannot wait for a writer; regular files ignore the flag.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // A folder, pipe or device is refused only after opening, so the descriptor is closed again
    // before returning.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    // The size is taken once here and limits every read, so a file that grows later is read only
    // up to this size.
    m_size = st.st_size;
    m_path = path;
    return true;
}

void RandomAccessFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_path.clear();
}

size_t RandomAccessFile::readAt(int64_t position, std::span<uint8_t> out) const
{
    if (m_fd < 0 || position < 0 || position >= m_size)
        return 0;
    // Example: size 100, position 90, a 32-byte span: want is 10.
    size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(out.size()), m_size - position));
    size_t done = 0;
    while (done < want) {
        ssize_t n = ::pread(m_fd, out.data() + done, want - done, position + static_cast<int64_t>(done));
        // A read interrupted by a signal is retried; an error or end of file (0) stops the loop
        // with what was read so far.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

std::vector<uint8_t> RandomAccessFile::readRange(int64_t position, int64_t length) const
{
    if (position < 0 || position >= m_size || length <= 0)
        return {};
    // The buffer is sized to the part of the range inside the file, then cut to what readAt
    // delivered, for instance when the file shrank after open.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min(length, m_size - position)));
    bytes.resize(readAt(position, bytes));
    return bytes;
}
