#pragma once
// What the job tests share: a window that records its messages, a thread that plays the GUI thread, and
// small helpers for scripts, processes and the log file.
#include "frame/core/uLogWindow.h"
#include "platform/GuiDispatcher.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace kxtest {

struct ReceivedMessage {
    WindowMessage msg;
    intptr_t wParam, lParam;
    std::vector<std::string> lines; // the window's list when the message arrived
    bool onGuiThread;               // handled on the thread the receiver calls its GUI thread
};

// A window with its list of lines. It records every message with a copy of the list at that moment.
class RecordingWindow final : public MessageReceiver {
public:
    RecordingWindow() = default;
    intptr_t handleMessage(WindowMessage msg, intptr_t wParam, intptr_t lParam) override;

    // Waits (10 seconds at most) until `done` holds for the messages so far; false when it never did.
    bool waitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& done);
    bool waitForEnd();                              // until WM_JOB_FINISHED arrived
    bool waitForLine(const std::string& line);      // until a message arrived after `line` was in the list
    std::vector<ReceivedMessage> messages() const;

    const std::shared_ptr<LogLines> lines = std::make_shared<LogLines>();
    std::thread::id guiThread;                      // set by whoever plays the GUI thread

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ReceivedMessage> m_messages;
};

// A thread that runs the steps handed to it one after the other while the sender waits, as the GUI thread does.
class TestGuiThread final : public GuiDispatcher {
public:
    TestGuiThread();
    ~TestGuiThread() override;
    void runOnGuiThread(const std::function<void()>& work) override;
    std::thread::id id() const { return m_thread.get_id(); }

private:
    void loop();
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_quit = false;
    std::thread m_thread;
};

// True once the process is gone or a zombie, waiting at most `seconds` for it.
bool processEnds(pid_t pid, double seconds = 2.0);

// Writes a file that its owner may run, and a /bin/sh script.
void writeExecutable(const std::string& path, const std::string& content);
void writeScript(const std::string& path, const std::string& body);

// The lines of a text, without their line feeds.
std::vector<std::string> linesOf(const std::string& text);
// The lines of the log file at `path`, once every line queued so far is on disk.
std::vector<std::string> logFileLines(const std::string& path);

} // namespace kxtest
