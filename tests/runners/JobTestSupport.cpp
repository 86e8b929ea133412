/*
 * Implements the shared job-test helpers. RecordingWindow keeps each message with a copy of its
 * list under a mutex and wakes waiters through a condition variable. TestGuiThread runs queued
 * steps one at a time on its own thread while each sender blocks until its step is done. The file
 * and process helpers make runnable files and scripts, poll /proc for a process's state, and flush
 * the log file before reading it.
 */
#include "tests/runners/JobTestSupport.h"

#include "frame/core/LogFile.h"
#include "tests/common/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <sstream>

namespace kxtest {

intptr_t RecordingWindow::handleMessage(WindowMessage msg, intptr_t wParam, intptr_t lParam)
{
    {
        std::lock_guard lock(m_mutex);
        // The list is copied under the lock, so a test sees the list as it was when this message
        // arrived. notify_all comes after the lock is released.
        m_messages.push_back({msg, wParam, lParam, *lines, std::this_thread::get_id() == guiThread});
    }
    m_changed.notify_all();
    return 0;
}

bool RecordingWindow::waitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& done)
{
    std::unique_lock lock(m_mutex);
    // With a predicate, wait_for returns the predicate's last value, so the result is false only
    // when `done` still fails after 10 seconds.
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return done(m_messages); });
}

bool RecordingWindow::waitForEnd()
{
    return waitFor([](const auto& received) {
        return std::any_of(received.begin(), received.end(),
            [](const ReceivedMessage& m) { return m.msg == WM_JOB_FINISHED; });
    });
}

bool RecordingWindow::waitForLine(const std::string& line)
{
    return waitFor([&](const auto& received) {
        // Only the list copy of the latest message is searched, so the line counts once any
        // message has arrived after it was added.
        return !received.empty() && std::count(received.back().lines.begin(), received.back().lines.end(), line) > 0;
    });
}

std::vector<ReceivedMessage> RecordingWindow::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

TestGuiThread::TestGuiThread() : m_thread([this] { loop(); }) {}

TestGuiThread::~TestGuiThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TestGuiThread::runOnGuiThread(const std::function<void()>& work)
{
    // A step sent from the GUI thread itself runs at once. Queuing it there would leave that
    // thread waiting on its own queue.
    if (std::this_thread::get_id() == m_thread.get_id()) {
        work();
        return;
    }
    std::promise<void> done;
    {
        std::lock_guard lock(m_mutex);
        // The step refers to `work` and `done` by reference; both stay in scope because the sender
        // waits on the future until set_value has run.
        m_queue.push_back([&] {
            work();
            done.set_value();
        });
    }
    m_wake.notify_one();
    done.get_future().wait();
}

void TestGuiThread::loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // After m_quit is set, the loop still runs every queued step and returns only when the
        // queue is empty.
        m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        auto work = std::move(m_queue.front());
        m_queue.pop_front();
        // The lock is released while a step runs, so other senders can queue meanwhile.
        lock.unlock();
        work();
        lock.lock();
    }
}

bool processEnds(pid_t pid, double seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // Field 3 of /proc/PID/stat is the state; the name before it is in parentheses.
        std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        size_t close = stat.rfind(')');
        // The state is two characters after the last ')', since a name may itself contain ')'. In
        // "12 (sleep) S ...", 'S' means keep polling. A file that cannot be read, a zombie 'Z' or
        // a dead 'X' counts as ended.
        if (stat.empty() || close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z'
            || stat[close + 2] == 'X')
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void writeExecutable(const std::string& path, const std::string& content)
{
    writeFile(path, content);
    // owner_all replaces the file's permissions with read, write and run for its owner only.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

void writeScript(const std::string& path, const std::string& body)
{
    writeExecutable(path, "#!/bin/sh\n" + body);
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> lines;
    // getline drops each "\n" and makes no empty line after a final one, while a "\r" stays in its
    // line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> logFileLines(const std::string& path)
{
    // The flush puts every line queued so far on disk before the file is read.
    LogFile::instance().flush();
    return linesOf(readFile(path));
}

} // namespace kxtest
