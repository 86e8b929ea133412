#pragma once
// Answers the login box as a user would, each time it shows in login mode: types the next step's user name and
// password into the boxes and presses OK (again while the box stays open), presses Exit or Escape, and when no
// step is left presses Exit. It is also the main window's message sink: it forwards every message to `inner`
// and tells, through `report`, what each showing and attempt gave: "login", "attempt N admitted|1060|1061|error",
// "exit", "escape". Passwords are never reported.
#include "platform/MessageSink.h"

#include <QObject>

class QWidget;
#include <QString>

#include <functional>
#include <string>
#include <vector>

class TAboutBox;

struct LoginStep {
    enum Kind { Pair, Exit, Escape } kind = Pair;
    QString user, password;
};

class LoginScript final : public QObject, public MessageSink {
public:
    LoginScript(std::vector<LoginStep> steps, MessageSink& inner);
    ~LoginScript() override;

    MessageAnswer show(MessageKind kind, std::string_view text, std::string_view caption = {}) override;

    std::function<void(const std::string&)> report;
    // Called as the box shows in login mode, before the first answer.
    std::function<void()> shown;
    int showings = 0;
    int attempts = 0;
    std::vector<std::string> lines; // everything reported, in order

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Types the text into the box as a user would, whatever letters it holds.
    static void typeText(QWidget* box, const QString& text);

private:
    void answer(TAboutBox* box);
    void tell(const std::string& line);

    std::vector<LoginStep> m_steps;
    size_t m_next = 0;
    MessageSink& m_inner;
    std::string m_lastWarning;
};
