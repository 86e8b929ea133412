/*
 * Drives the login box from a list of steps by watching every Show event in the application. A
 * login-mode showing queues an answer for the next event-loop turn. Each answer uses one step,
 * types or clicks, and judges the result from the last warning this sink saw. The sink role and
 * the answering share m_lastWarning, which answer clears just before pressing OK, so only that
 * attempt's message counts.
 */
#include "tests/common/LoginScript.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/about.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

LoginScript::LoginScript(std::vector<LoginStep> steps, MessageSink& inner) : m_steps(std::move(steps)), m_inner(inner)
{
    // Filtering the whole application catches each TAboutBox shown, whenever it was made.
    qApp->installEventFilter(this);
}

LoginScript::~LoginScript() = default;

MessageAnswer LoginScript::show(MessageKind kind, std::string_view text, std::string_view caption)
{
    if (kind == MessageKind::Warning || kind == MessageKind::Error)
        m_lastWarning = kind == MessageKind::Error ? "error" : std::string(text);
    return m_inner.show(kind, text, caption);
}

void LoginScript::tell(const std::string& line)
{
    lines.push_back(line);
    if (report)
        report(line);
}

// Key events that carry their text, one a character: any letter, "À" and "ö" as well as "a" (QTest::keyClicks
// knows only the keys of ASCII).
void LoginScript::typeText(QWidget* box, const QString& text)
{
    for (QChar c : text) {
        // ASCII letters and digits get their Qt key code, which is the upper-case code point.
        // Everything else is Key_unknown, and the character itself travels in the event's text.
        const int key = c.unicode() < 0x80 && c.isLetterOrNumber() ? c.toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
    }
}

bool LoginScript::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show)
        if (auto* box = qobject_cast<TAboutBox*>(watched); box && box->mode == 0) {
            ++showings;
            if (shown)
                shown();
            tell("login");
            QPointer<TAboutBox> guard(box);
            // Deferring to the next loop turn lets the box finish showing and enter its modal loop
            // before it is answered. The guard drops the call if the box is gone by then.
            QTimer::singleShot(0, box, [this, guard] {
                if (guard)
                    answer(guard);
            });
        }
    return false;
}

void LoginScript::answer(TAboutBox* box)
{
    if (!box->isVisible())
        return;
    // Past the last step the script acts as if an Exit step followed.
    const LoginStep step = m_next < m_steps.size() ? m_steps[m_next++] : LoginStep{LoginStep::Exit, {}, {}};
    if (step.kind == LoginStep::Exit) {
        tell("exit");
        QTest::mouseClick(box->LoginOutButton(), Qt::LeftButton);
        return;
    }
    if (step.kind == LoginStep::Escape) {
        tell("escape");
        QTest::keyClick(box, Qt::Key_Escape);
        return;
    }
    box->UserBox()->clear();
    box->PasswordBox()->clear();
    typeText(box->UserBox(), step.user);
    typeText(box->PasswordBox(), step.password);
    m_lastWarning.clear();
    QTest::mouseClick(box->LoginOkButton(), Qt::LeftButton);
    std::string outcome = "admitted";
    // A box that is still visible, or has `left` set, did not admit. The warning captured during
    // the click decides which outcome is told.
    if (box->isVisible() || box->left) {
        outcome = m_lastWarning == ConfFile->LangText(1060)   ? "1060"
                  : m_lastWarning == ConfFile->LangText(1061) ? "1061"
                                                              : "error";
    }
    tell("attempt " + std::to_string(++attempts) + " " + outcome);
    if (box->isVisible()) {
        QPointer<TAboutBox> guard(box);
        QTimer::singleShot(0, box, [this, guard] {
            if (guard)
                answer(guard);
        });
    }
}
