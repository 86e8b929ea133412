#pragma once
// The program's log file: one file beside the executable, named after it with ".log", opened with a start
// banner and closed with a stop banner. Lines carry no level; the file is appended to and never rotated.
// Lines are handed to a writer thread, so adding a line never waits for the disk.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class LogFile {
public:
    static LogFile& instance();

    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens `path` for appending and queues the start banner. A second start while running does nothing.
    // Returns false when the file cannot be opened (the program then runs without a log file).
    bool start(const std::string& path, std::string_view program, std::string_view version);
    // Queues the stop banner, writes everything queued and closes the file.
    void stop();
    bool running() const;
    const std::string& path() const { return m_path; }

    // Queue lines; they are dropped while the log is not running.
    void add(std::string_view line);
    void addLines(const std::vector<std::string>& lines);
    // Waits until every line queued so far is on disk (or the log has stopped). Safe on any thread, also while
    // another thread starts or stops the log.
    void flush();

private:
    void writerLoop();

    std::string m_path;
    std::string m_program;
    // Start and stop one after the other: the writer thread object is touched only under this lock.
    std::mutex m_lifecycle;
    // The queue and the flags, shared with the writer and with add() and flush() on any thread.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake, m_drained;
    std::deque<std::string> m_queue;
    bool m_running = false, m_stopping = false, m_writing = false, m_writerAlive = false;
    int m_fd = -1;
    std::thread m_writer;
};

// The local date and time now, in a strftime() format.
std::string LocalTimeText(const char* format);
