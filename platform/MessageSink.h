#pragma once
// How code below the windows talks to the user: a message box in KX_Viewer, a recorder in tests,
// standard error in the command-line probes.
#include <string>
#include <string_view>

enum class MessageKind { Information, Warning, Error, Question };
enum class MessageAnswer { Ok, Cancel };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows one message and waits for the answer. Questions offer OK and Cancel; the others only OK.
    virtual MessageAnswer show(MessageKind kind, std::string_view text, std::string_view caption = {}) = 0;

    void information(std::string_view text, std::string_view caption = {}) { show(MessageKind::Information, text, caption); }
    void warning(std::string_view text, std::string_view caption = {}) { show(MessageKind::Warning, text, caption); }
    void error(std::string_view text, std::string_view caption = {}) { show(MessageKind::Error, text, caption); }
    bool confirm(std::string_view text, std::string_view caption = {}) {
        return show(MessageKind::Question, text, caption) == MessageAnswer::Ok;
    }
};

// Writes "MESSAGE: text" lines to standard error and answers every question with `answer`.
class StderrMessageSink final : public MessageSink {
public:
    explicit StderrMessageSink(MessageAnswer answer = MessageAnswer::Ok) : m_answer(answer) {}
    MessageAnswer show(MessageKind kind, std::string_view text, std::string_view caption = {}) override;

private:
    MessageAnswer m_answer;
};

// Swallows every message; questions get `answer`. For quiet tries and background work.
class SilentMessageSink final : public MessageSink {
public:
    explicit SilentMessageSink(MessageAnswer answer = MessageAnswer::Cancel) : m_answer(answer) {}
    MessageAnswer show(MessageKind, std::string_view, std::string_view = {}) override { return m_answer; }

private:
    MessageAnswer m_answer;
};
