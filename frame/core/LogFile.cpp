/*
 * Runs one log file per LogFile object through a writer thread. start() opens the file and
 * launches writerLoop(). add() and addLines() queue lines under m_mutex and wake the writer, which
 * writes everything queued as one chunk. stop() queues the closing banner, joins the writer and
 * closes the file. flush() waits on m_drained, which the writer signals after each chunk and when
 * it exits.
 */
#include "frame/core/LogFile.h"

#include "platform/FileIo.h"

#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {
// "2026-12-14 14:42:34": the local date and time of the banners.
constexpr const char* kBannerTime = "%Y-%m-%d %H:%M:%S";
} // namespace

LogFile& LogFile::instance()
{
    // A function-local static, built on the first call; its destructor at exit runs stop(), so a
    // log left running still gets its stop banner.
    static LogFile log;
    return log;
}

LogFile::~LogFile()
{
    stop();
}

std::string LocalTimeText(const char* format)
{
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    char buf[64];
    return std::string(buf, std::strftime(buf, sizeof buf, format, &tm));
}

bool LogFile::start(const std::string& path, std::string_view program, std::string_view version)
{
    // The lifecycle lock is taken first and m_mutex second, the same order as in stop(), so the
    // two never deadlock against each other.
    std::lock_guard life(m_lifecycle);
    std::lock_guard lock(m_mutex);
    if (m_running)
        return true;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_path = path;
    m_program = std::string(program);
    m_running = true;
    m_stopping = false;
    m_writerAlive = true;
    m_queue.push_back(m_program + " " + std::string(version) + " started " + LocalTimeText(kBannerTime));
    // The writer starts while m_mutex is still held, so it cannot take the queue before start()
    // returns.
    m_writer = std::thread(&LogFile::writerLoop, this);
    m_wake.notify_one();
    return true;
}

void LogFile::stop()
{
    std::lock_guard life(m_lifecycle);
    {
        std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
        m_queue.push_back(m_program + " stopped " + LocalTimeText(kBannerTime));
        m_stopping = true;
        m_running = false;
    }
    m_wake.notify_one();
    // The join happens outside m_mutex because the writer needs that lock to drain the queue, the
    // stop banner included.
    if (m_writer.joinable())
        m_writer.join();
    std::lock_guard lock(m_mutex);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool LogFile::running() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

void LogFile::add(std::string_view line)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
        m_queue.emplace_back(line);
    }
    m_wake.notify_one();
}

void LogFile::addLines(const std::vector<std::string>& lines)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
        m_queue.insert(m_queue.end(), lines.begin(), lines.end());
    }
    m_wake.notify_one();
}

void LogFile::flush()
{
    std::unique_lock lock(m_mutex);
    m_drained.wait(lock, [this] { return (m_queue.empty() && !m_writing) || !m_writerAlive; });
}

void LogFile::writerLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
        if (m_queue.empty() && m_stopping)
            break;
        std::string chunk;
        while (!m_queue.empty()) {
            chunk += m_queue.front();
            chunk += '\n';
            m_queue.pop_front();
        }
        m_writing = true;
        int fd = m_fd;
        // The lock is released for the write; the fd stays open because stop() closes it only
        // after the join.
        lock.unlock();
        WriteAll(fd, chunk); // a full disk loses the lines rather than stopping the program
        lock.lock();
        m_writing = false;
        m_drained.notify_all();
    }
    m_writerAlive = false;
    m_drained.notify_all();
}
