// The login at start and after idle time, the idle count and the about box.
#include "frame/core/LogFile.h"
#include "frame/core/SystemValues.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "frame/ui/QtGuiDispatcher.h"
#include "frame/ui/about.h"
#include "imageview/qt/ConnectGuarded.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

namespace {

constexpr int kIdleTickMs = 60'000;

// User activity anywhere in the program restarts the idle count.
class ActivityFilter final : public QObject {
public:
    explicit ActivityFilter(TMainForm& form) : m_form(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
            if (watched->isWidgetType())
                m_form.ResetIdleTimeout();
            break;
        case QEvent::WindowActivate:
            if (watched == &m_form)
                m_form.ResetIdleTimeout();
            break;
        default:
            break;
        }
        return false;
    }

private:
    TMainForm& m_form;
};

// The INI value Timeout as a number of minutes; a text that is no number switches the timeout off.
int timeoutMinutes() noexcept
{
    try {
        int32_t minutes = 0;
        return ConfFile && TryParseInt32(TrimText(ConfFile->GetTimeout()), minutes) ? minutes : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace

// Step 10 of the start-up: restart the idle count, make the box and run the login when it is switched on.
// False when the user left the box: nothing more of the start-up runs.
bool TMainForm::LoginAtStart()
{
    m_timerTimeout = new QTimer(this);
    m_timerTimeout->setObjectName("TimerTimeout");
    m_timerTimeout->setInterval(kIdleTickMs);
    connectGuarded(m_timerTimeout, &QTimer::timeout, this, {9952, "Idle time-out"}, &TMainForm::TimerTimeoutTimer);
    m_activityFilter = std::make_unique<ActivityFilter>(*this);
    qApp->installEventFilter(m_activityFilter.get());
    ResetIdleTimeout();
    // The box tells its warnings through this window's sink when one was given (tests, probes); otherwise
    // through message boxes of its own, which stay above it.
    m_aboutBox = new TAboutBox(this, m_messages == m_ownMessages.get() ? nullptr : m_messages);

    bool on = false;
    try {
        on = LoginSwitchedOn();
    } catch (const std::exception& e) { // the login cannot be checked: nobody comes in
        Messages().error(e.what());
        EndFromLogin(false);
        return false;
    }
    if (!on) {
        IdleMinutes = 0;
        return true;
    }
    m_aboutBox->mode = 0;
    if (!RunLoginBox()) {
        EndFromLogin(false);
        return false;
    }
    try {
        LogSession(false);
    } catch (const std::exception& e) {
        Messages().error(e.what());
    }
    return true;
}

bool TMainForm::RunLoginBox()
{
    m_loginShowing = true;
    m_aboutBox->exec();
    m_loginShowing = false;
    return !m_aboutBox->left;
}

void TMainForm::ResetIdleTimeout()
{
    if (m_loginShowing)
        return;
    IdleMinutes = 0;
    if (!m_timerTimeout)
        return;
    if (timeoutMinutes() > 0) {
        if (!m_timerTimeout->isActive())
            m_timerTimeout->start();
    } else {
        m_timerTimeout->stop();
    }
}

void TMainForm::TimerTimeoutTimer()
{
    if (m_loginShowing || AppClosing || m_loginLeft)
        return;
    ++IdleMinutes;
    const int timeout = timeoutMinutes();
    if (timeout >= IdleMinutes)
        return;
    m_timerTimeout->stop();
    if (timeout <= 0) // switched off while the timer ran: no login
        return;
    if (m_aboutShowing) { // the about box goes first; the login follows when it has closed
        m_loginAfterAbout = true;
        m_aboutBox->done(QDialog::Accepted);
        return;
    }
    TimeoutLogin();
}

void TMainForm::TimeoutLogin()
{
    m_aboutBox->attempts = 3;
    bool on = false;
    try {
        on = LoginSwitchedOn();
    } catch (const std::exception& e) {
        Messages().error(e.what());
        EndFromLogin(true);
        return;
    }
    if (!on)
        return;
    m_aboutBox->mode = 0;
    if (!RunLoginBox())
        EndFromLogin(true);
}

void TMainForm::EndSession()
{
    if (m_timerTimeout)
        m_timerTimeout->stop();
    try {
        LogSession(true);
    } catch (const std::exception& e) {
        Messages().error(e.what());
    }
}

void TMainForm::EndFromLogin(bool closeSession)
{
    m_loginLeft = true;
    if (closeSession)
        EndSession();
    else if (m_timerTimeout)
        m_timerTimeout->stop();
    StopJobsAtShutDown();
    LogFile::instance().stop();
    // Within the message loop the program ends now; at start the program block sees LoginLeft().
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void TMainForm::HelpAbout1Execute()
{
    if (!m_aboutBox)
        return;
    m_aboutBox->mode = 1;
    m_aboutShowing = true;
    m_aboutBox->exec();
    m_aboutShowing = false;
    if (m_loginAfterAbout) {
        m_loginAfterAbout = false;
        TimeoutLogin();
    }
}
