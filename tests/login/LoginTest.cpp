// The login at start and after idle time, the session log and the about box, on the real main window over a
// scratch program folder with its real KX_Viewer.s3db.
#include "frame/core/LogFile.h"
#include "frame/core/SqliteDb.h"
#include "frame/core/SystemValues.h"
#include "frame/core/uActionThread.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "frame/ui/QtGuiDispatcher.h"
#include "frame/ui/about.h"
#include "imageview/ui/uDicomImage.h"
#include "tests/common/GuiTestSupport.h"
#include "tests/common/LoginScript.h"
#include "tests/mainwindow/MainWindowTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;
using kxtest::readFile;
using kxtest::writeFile;
using Lines = std::vector<std::string>;

namespace {

// Matches the user and password that LoginProgram writes, so this step is admitted.
const LoginStep kRight{LoginStep::Pair, "admin", "Password1"};
LoginStep pair(const char* user, const char* password)
{
    return {LoginStep::Pair, user, password};
}

// One tbl_log row. The tests treat a 19-character time as written and an empty close time as a
// session still open.
struct LogRow {
    int64_t id;
    std::string open, close;
};

// A program folder whose login is on for admin / Password1, with a leftover in its temp folder (the start-up
// empties it only when it runs to its end).
struct LoginProgram : MainProgram {
    // Writes loginOn as 1 or 0 to fld01, and the accepted user and password to fld02 and fld03.
    // The timeout goes in as text. SessionLogId and IdleMinutes are reset so nothing from an
    // earlier test carries over.
    explicit LoginProgram(bool loginOn = true, const char* timeout = "0")
    {
        WriteSystemValue(SystemColumn::fld01, loginOn ? "1" : "0");
        WriteSystemValue(SystemColumn::fld02, "admin");
        WriteSystemValue(SystemColumn::fld03, "Password1");
        ConfFile->SetTimeout(timeout);
        // startUpRanToItsEnd reads the absence of this file.
        writeFile(pf.file("temp/leftover.txt"), "x");
        SessionLogId = 0;
        IdleMinutes = 0;
    }
    // Starts a main window while `script` answers the login box.
    std::unique_ptr<TMainForm> startWith(std::vector<LoginStep> steps)
    {
        // The script is kept as a member because the form is given only a raw pointer to it. The
        // login runs inside the form's constructor, so the script's lines and showings are final
        // once this returns.
        script = std::make_unique<LoginScript>(std::move(steps), messages);
        auto form = std::make_unique<TMainForm>(nullptr, script.get());
        // A stub that reports success stands in for opening links.
        form->SetUrlOpener([](const QUrl&) { return true; });
        return form;
    }
    std::vector<LogRow> logRows() const
    {
        // A new connection on each call sees whatever the program has committed by then.
        SqliteDb db(pf.file("KX_Viewer.s3db"));
        // Ordered by id, so front is the oldest row and back is the newest.
        auto q = db.prepare("SELECT id, opentime, closetime FROM tbl_log ORDER BY id");
        std::vector<LogRow> rows;
        while (q.step())
            rows.push_back({q.int64At(0), q.textAt(1), q.textAt(2)});
        return rows;
    }
    bool startUpRanToItsEnd() const { return !fs::exists(pf.file("temp/leftover.txt")); }
    std::string logText() const
    {
        // Flushed first so buffered lines are in the file when it is read.
        LogFile::instance().flush();
        return readFile(pf.file("KX_Viewer.log"));
    }

    std::unique_ptr<LoginScript> script;
};

// Keeps only the outcome lines: "attempt N" followed by admitted or a text id, plus exit and
// escape.
Lines attempts(const LoginScript& script)
{
    Lines out;
    for (const std::string& l : script.lines)
        if (l.starts_with("attempt ") || l == "exit" || l == "escape")
            out.push_back(l);
    return out;
}

} // namespace

// Each case runs on a fresh program folder through one start-up.
TEST(LoginAtStart, EachWayThroughTheBox)
{
    struct Case {
        const char* what;
        std::vector<LoginStep> steps;
        bool admitted;
        Lines seen;
    };
    // The cases pin down these rules. The user name is trimmed but the password is not. An empty
    // or all-blank password still counts as an attempt and is answered with 1060 instead of 1061.
    // Three failures end the box even when a right pair remains. When the steps run out, the
    // script exits.
    const std::vector<Case> cases = {
        {"right at the first try", {kRight}, true, {"attempt 1 admitted"}},
        {"two wrong, then right", {pair("admin", "password1"), pair("root", "Password1"), kRight}, true,
         {"attempt 1 1061", "attempt 2 1061", "attempt 3 admitted"}},
        {"three wrong", {pair("admin", "x"), pair("admin", "y"), pair("admin", "z"), kRight}, false,
         {"attempt 1 1061", "attempt 2 1061", "attempt 3 1061"}},
        {"Exit", {{LoginStep::Exit, {}, {}}}, false, {"exit"}},
        {"Escape", {{LoginStep::Escape, {}, {}}}, false, {"escape"}},
        {"blanks around the user name", {pair("  admin \t", "Password1")}, true, {"attempt 1 admitted"}},
        {"a blank after the password", {pair("admin", "Password1 ")}, false, {"attempt 1 1061", "exit"}},
        {"an empty password is an attempt", {pair("admin", ""), pair("admin", "  "), kRight}, true,
         {"attempt 1 1060", "attempt 2 1060", "attempt 3 admitted"}},
        {"an empty password as the last attempt", {pair("admin", "x"), pair("admin", "x"), pair("admin", "")},
         false, {"attempt 1 1061", "attempt 2 1061", "attempt 3 1060"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoginProgram program;
        auto form = program.startWith(c.steps);
        // One box per start, however many attempts it takes.
        EXPECT_EQ(program.script->showings, 1);
        EXPECT_EQ(attempts(*program.script), c.seen);
        EXPECT_EQ(form->LoginLeft(), !c.admitted);
        // A refused login stops the start-up before the temp folder is emptied.
        EXPECT_EQ(program.startUpRanToItsEnd(), c.admitted);
        auto rows = program.logRows();
        if (!c.admitted) {
            EXPECT_TRUE(rows.empty());
            // Even after a refused login, the log file records the stop.
            EXPECT_NE(program.logText().find("KX_Viewer stopped"), std::string::npos) << "the log file is closed";
            continue;
        }
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].id, SessionLogId);
        // A written open time is 19 characters long, the same length as the times inserted in the
        // next test.
        EXPECT_EQ(rows[0].open.size(), 19u) << rows[0].open;
        EXPECT_EQ(rows[0].close, "") << "open until the shut-down";
        // The typed user and password are cleared once the user is admitted.
        EXPECT_TRUE(form->AboutBox()->UserBox()->text().isEmpty());
        EXPECT_TRUE(form->AboutBox()->PasswordBox()->text().isEmpty());
        // Closing the shown window runs the shut-down, which writes the close time.
        form->show();
        form->close();
        rows = program.logRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].close.size(), 19u) << "closed at the shut-down";
        // The password never reaches the log file.
        EXPECT_EQ(program.logText().find("Password1"), std::string::npos);
    }
}

// With the login off, no row is added at start, yet the shut-down trims the table. Trace: 1001
// rows sit at ids lowest to lowest+1000. After close, 1000 remain and the first is lowest+1, so
// only the oldest row goes.
TEST(LoginAtStart, WithTheLoginOffNoRowIsWrittenButTheLogIsKeptAtAThousandRows)
{
    LoginProgram program(false);
    {
        SqliteDb db(program.pf.file("KX_Viewer.s3db"));
        SqliteTransaction t(db);
        auto insert = db.prepare("INSERT INTO tbl_log (opentime, closetime) VALUES ('2025-01-01 08:00:00', '')");
        // One prepared statement is run and reset for each of the 1001 rows, all inside one
        // transaction.
        for (int i = 0; i < 1001; ++i) {
            insert.run();
            insert.reset();
        }
        t.commit();
    }
    const int64_t lowest = program.logRows().front().id;
    auto form = program.startWith({});
    EXPECT_EQ(program.script->showings, 0);
    EXPECT_FALSE(form->LoginLeft());
    EXPECT_TRUE(program.startUpRanToItsEnd());
    EXPECT_EQ(program.logRows().size(), 1001u);
    form->show();
    form->close();
    auto rows = program.logRows();
    ASSERT_EQ(rows.size(), 1000u);
    EXPECT_EQ(rows.front().id, lowest + 1);
    // When no session was opened, the shut-down writes no close time into any kept row.
    EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](const LogRow& r) { return r.close.empty(); }))
        << "no row was open";
}

// Either spoiling keeps the box from ever showing. The form is left, the start-up stops early and
// the last message is an error.
TEST(LoginAtStart, LoginValuesThatCannotBeReadEndTheProgram)
{
    struct Case { const char* what; std::function<void(LoginProgram&)> spoil; };
    for (const Case& c : std::initializer_list<Case>{
             {"no database", [](LoginProgram& p) { fs::remove(p.pf.file("KX_Viewer.s3db")); }},
             {"no pass phrase", [](LoginProgram&) { ConfFile->SetLoginPassPhrase(""); }}}) {
        SCOPED_TRACE(c.what);
        LoginProgram program;
        c.spoil(program);
        auto form = program.startWith({kRight});
        EXPECT_TRUE(form->LoginLeft());
        EXPECT_EQ(program.script->showings, 0);
        EXPECT_FALSE(program.startUpRanToItsEnd());
        ASSERT_FALSE(program.messages.messages.empty());
        EXPECT_EQ(program.messages.messages.back().kind, MessageKind::Error);
    }
}

// The database goes away after the box is up, so each OK with the right pair fails. Three such
// failures use up the attempts.
TEST(LoginAtStart, ADatabaseErrorAtOkIsAFailedAttempt)
{
    LoginProgram program;
    auto box = std::make_unique<TAboutBox>(nullptr, &program.messages);
    box->mode = 0;
    box->show();
    fs::remove(program.pf.file("KX_Viewer.s3db"));
    box->UserBox()->setText("admin");
    box->PasswordBox()->setText("Password1");
    for (int i = 0; i < 3; ++i)
        box->LoginOkButton()->click();
    // One message per click, the first of them an error.
    EXPECT_EQ(program.messages.messages.size(), 3u);
    EXPECT_EQ(program.messages.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(box->left);
    EXPECT_FALSE(box->isVisible());
}

// The program's own boxes (no sink given to the main window): what the login box tells opens over it, not over
// the main window behind it.
TEST(LoginAtStart, TheLoginBoxsMessagesOpenOverIt)
{
    // No sink is given, so real QMessageBox windows open. The timer plays the user every 10 ms.
    LoginProgram program;
    std::vector<QWidget*> parents;
    std::vector<QString> told;
    bool wrongTyped = false;
    QTimer answer; // a user at the screen: a wrong password, then reads the box, then leaves
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // Whichever modal window is on top decides the step. A message box is read and accepted;
        // the login box gets the wrong pair once and then Exit.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            parents.push_back(box->parentWidget());
            told.push_back(box->text());
            box->accept();
        } else if (auto* login = qobject_cast<TAboutBox*>(modal); login && login->isVisible()) {
            if (!wrongTyped) {
                wrongTyped = true;
                login->UserBox()->setText("admin");
                login->PasswordBox()->setText("wrong");
                // Clicked from the event loop: the box it opens is answered at a later tick of this timer.
                QMetaObject::invokeMethod(login->LoginOkButton(), &QPushButton::click, Qt::QueuedConnection);
            } else {
                login->LoginOutButton()->click();
            }
        }
    });
    answer.start(10);
    // The constructor holds the login box modally. The timer's ticks run inside that loop, so by
    // the time construction returns the user has left.
    TMainForm form;
    answer.stop();
    EXPECT_TRUE(form.LoginLeft());
    // Exactly one message was shown, the wrong-password text.
    ASSERT_EQ(told, std::vector<QString>{QString::fromStdString(ConfFile->LangText(1061))});
    // Its parent is the login box, not the main window behind it.
    EXPECT_EQ(parents[0], form.AboutBox());
}

TEST(AboutBox, LooksAsDrawnAndShowsItsAboutPanelFromHelpAbout)
{
    LoginProgram program(false);
    auto form = program.startWith({});
    TAboutBox* box = form->AboutBox();
    ASSERT_NE(box, nullptr);
    // The box is frameless, stays on top and is 560 by 320.
    EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(box->size(), QSize(560, 320));
    EXPECT_EQ(box->PasswordBox()->echoMode(), QLineEdit::Password);
    QStyleOptionFrame option;
    option.initFrom(box->PasswordBox());
    // Asks the style which character masks the password.
    EXPECT_EQ(box->PasswordBox()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option,
                                                     box->PasswordBox()),
              '*');
    EXPECT_EQ(box->LoginOkButton()->text().toStdString(), ConfFile->LangText(1066));
    EXPECT_EQ(box->LoginOutButton()->text().toStdString(), ConfFile->LangText(1067));
    // Every text the box uses must exist in the language file.
    for (int id : {1055, 1060, 1061, 1065, 1066, 1067})
        EXPECT_FALSE(ConfFile->LangText(id).empty()) << id;
    EXPECT_TRUE(box->VersionText().contains("KX_Viewer"));

    bool aboutShown = false, loginHidden = false;
    // Help About opens the box modally, so these checks are queued to run inside its loop and end
    // it with the OK click.
    QTimer::singleShot(0, box, [&] {
        aboutShown = box->isVisible() && box->AboutPanel()->isVisible();
        loginHidden = !box->LoginPanel()->isVisible();
        QTest::mouseClick(box->AboutOkButton(), Qt::LeftButton);
    });
    form->Action("HelpAbout1")->trigger();
    EXPECT_TRUE(aboutShown);
    EXPECT_TRUE(loginHidden);
    // After OK the box is hidden and the program carries on.
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(form->LoginLeft());
}

// Timeout of 1 minute: each tick is 60000 ms, and the box returns only when the idle count goes
// above the timeout. Trace: the first tick counts 1, which is not above 1; the second tick counts
// 2 and shows the box.
TEST(IdleTimeout, WithTimeoutOneTheBoxReturnsAtTheSecondTickAndActivityRestartsTheCount)
{
    LoginProgram program(true, "1");
    auto form = program.startWith({kRight, kRight});
    form->show();
    QTimer* timer = form->TimerTimeout();
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 60000);

    // Calling the slot directly stands for one minute's tick.
    form->TimerTimeoutTimer();
    EXPECT_EQ(program.script->showings, 1) << "one tick: not yet";
    // Even a Shift press counts as activity.
    QTest::keyClick(form.get(), Qt::Key_Shift);
    EXPECT_EQ(IdleMinutes, 0) << "a key press restarts the count";
    form->TimerTimeoutTimer();
    EXPECT_EQ(program.script->showings, 1);
    form->TimerTimeoutTimer();
    // Two ticks after the key press, the second box opens and is answered with the right pair.
    EXPECT_EQ(program.script->showings, 2) << "the second tick since the key press";
    EXPECT_EQ(attempts(*program.script), (Lines{"attempt 1 admitted", "attempt 2 admitted"}));
    EXPECT_FALSE(form->LoginLeft());

    // A real click in an image window starts the count again.
    ASSERT_EQ(form->OpenImageFile(kxtest::fixture("dicom/ct_explicit_le.dcm")), 0);
    TDicomImage* image = form->ActiveImage();
    ASSERT_NE(image, nullptr);
    // Set above zero so the click's restart is visible.
    IdleMinutes = 5;
    QTest::mouseClick(image, Qt::LeftButton, {}, image->rect().center());
    EXPECT_EQ(IdleMinutes, 0);
    EXPECT_TRUE(timer->isActive());
    form->TimerTimeoutTimer();
    // The click left the count at 0, so one tick gives 1.
    EXPECT_EQ(IdleMinutes, 1);
    // A double click restarts the count as well.
    QTest::mouseDClick(image, Qt::LeftButton, {}, image->rect().center());
    EXPECT_EQ(IdleMinutes, 0);
    form->close();
}

TEST(IdleTimeout, NothingRestartsTheCountOrTicksWhileTheLoginBoxIsShown)
{
    LoginProgram program(true, "1");
    auto form = program.startWith({kRight, kRight});
    form->show();
    // These start values differ from what the checks expect, so a lambda that never ran fails
    // them.
    int idleInside = -1, showingsInside = 0;
    bool timerInside = true;
    // Runs when the box shows. The single-shot fires inside the box's modal loop before the script
    // answers, and tries a tick, an activity message and a key press.
    program.script->shown = [&] {
        QTimer::singleShot(0, form.get(), [&] { // before the script's answer
            form->TimerTimeoutTimer();
            SendMessageToMain(WM_USER_ACTIVITY);
            QTest::keyClick(form.get(), Qt::Key_Shift);
            idleInside = IdleMinutes;
            timerInside = form->TimerTimeout()->isActive();
            showingsInside = program.script->showings;
        });
    };
    IdleMinutes = 1;
    // The count goes from 1 to 2, above the timeout of 1, so the box opens.
    form->TimerTimeoutTimer(); // 2 minutes > 1
    EXPECT_EQ(program.script->showings, 2);
    EXPECT_EQ(showingsInside, 2) << "no second box";
    // Neither the tick nor the activity changed the count while the box was up.
    EXPECT_EQ(idleInside, 2);
    // The timer is stopped while the box is shown.
    EXPECT_FALSE(timerInside);
    EXPECT_EQ(IdleMinutes, 2) << "typing in the box is no activity either";
    EXPECT_EQ(attempts(*program.script), (Lines{"attempt 1 admitted", "attempt 2 admitted"}));
    form->close();
}

TEST(IdleTimeout, TimeoutZeroNeverRunsTheTimer)
{
    // Timeout 0: the timer stays off whatever the activity.
    LoginProgram program(true, "0");
    auto form = program.startWith({kRight});
    form->show();
    EXPECT_FALSE(form->TimerTimeout()->isActive());
    QTest::keyClick(form.get(), Qt::Key_A);
    QTest::mouseClick(form.get(), Qt::LeftButton);
    SendMessageToMain(WM_USER_ACTIVITY);
    EXPECT_FALSE(form->TimerTimeout()->isActive());
    // The timeout is read again at each restart, so a new value takes effect at the next activity.
    ConfFile->SetTimeout("2");
    SendMessageToMain(WM_USER_ACTIVITY);
    EXPECT_TRUE(form->TimerTimeout()->isActive()) << "read at every restart";
    // Switched off while the timer runs: the next tick stops it and asks for nothing.
    ConfFile->SetTimeout("0");
    // The tick stops the timer and no box appears.
    form->TimerTimeoutTimer();
    EXPECT_FALSE(form->TimerTimeout()->isActive());
    EXPECT_EQ(program.script->showings, 1);
    form->close();
}

// After a timeout, Exit closes the session row, stops the running job and stops the log file. It
// leaves without the shut-down steps or a saved docking layout.
TEST(IdleTimeout, ExitAfterATimeoutClosesTheSessionStopsTheJobsAndEndsWithoutTheShutDown)
{
    LoginProgram program(true, "1");
    QtGuiDispatcher gui;
    // Sets the dispatcher the job reports through; it is set back to null at the end.
    SetActionThreadDispatcher(&gui);
    kxtest::RecordingWindow window;
    window.guiThread = std::this_thread::get_id();
    {
        auto form = program.startWith({kRight, pair("admin", "wrong")});
        form->show();
        // Removed first, so its absence after close shows that nothing was saved.
        fs::remove(TMainForm::DockingLayoutFile());
        ASSERT_EQ(program.logRows().size(), 1u);

        kxtest::TempDir dir;
        // The script prints ready and then sleeps, so the job is still running when the timeout
        // comes.
        kxtest::writeScript(dir.file("long.sh"), "echo ready\nexec sleep 30\n");
        TLogWin::Instance().SetTarget(window.lines, &window);
        std::shared_ptr<TActionThread> job;
        StartActionThread({{dir.file("long.sh")}}, job, akStorescp, "done", "aborted");
        // Waits until the job has printed ready, so it has started.
        ASSERT_TRUE(kxtest::serveUntil([&] { return std::count(window.lines->begin(), window.lines->end(), "ready") > 0; }));

        form->TimerTimeoutTimer();
        // The first tick counts 1 and the second counts 2, which opens the box.
        form->TimerTimeoutTimer(); // the box: a wrong password, then no more steps: Exit
        EXPECT_EQ(attempts(*program.script), (Lines{"attempt 1 admitted", "attempt 2 1061", "exit"}));
        EXPECT_TRUE(form->LoginLeft());
        auto rows = program.logRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].close.size(), 19u) << "the session row is closed";
        EXPECT_TRUE(job->StopRequested());
        const Lines& lines = *window.lines;
        EXPECT_NE(std::find(lines.begin(), lines.end(), "aborted"), lines.end());
        // The log file is no longer running.
        EXPECT_FALSE(LogFile::instance().running());
        EXPECT_FALSE(AppClosing) << "the shut-down steps did not run";
        // Closing the form afterwards still runs no shut-down.
        form->close();
        EXPECT_FALSE(fs::exists(TMainForm::DockingLayoutFile())) << "no docking layout saved";
        EXPECT_FALSE(AppClosing);
        const std::string log = readFile(program.pf.file("KX_Viewer.log"));
        // None of these strings may appear in the log.
        for (const char* secret : {"Password1", "wrong", "8ffXYHWDe02g"})
            EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
    // Reset only after the form has gone out of scope.
    SetActionThreadDispatcher(nullptr);
    ReleaseInstance();
}

// The timeout comes while the about box is up.
TEST(IdleTimeout, TheTimeRunningOutOverTheAboutBoxClosesItAndAsksForTheLogin)
{
    LoginProgram program(true, "1");
    auto form = program.startWith({kRight, kRight});
    form->show();
    bool aboutWasUp = false;
    // Queued because triggering Help About blocks in the about box's modal loop. The two ticks
    // inside that loop run out the timeout.
    QTimer::singleShot(0, form.get(), [&] {
        aboutWasUp = form->AboutBox()->isVisible() && form->AboutBox()->mode == 1;
        form->TimerTimeoutTimer();
        form->TimerTimeoutTimer();
    });
    form->Action("HelpAbout1")->trigger();
    EXPECT_TRUE(aboutWasUp);
    // The about box was closed, and the login was shown a second time and answered.
    EXPECT_EQ(program.script->showings, 2);
    EXPECT_FALSE(form->LoginLeft());
    EXPECT_FALSE(form->AboutBox()->isVisible());
    form->close();
}

// With the login off, the second tick stops the timer and shows no box. The next activity starts
// the timer again with the count at 0.
TEST(IdleTimeout, WithTheLoginOffTheTimerStopsAtTheTimeoutUntilTheNextActivity)
{
    LoginProgram program(false, "1");
    auto form = program.startWith({});
    form->show();
    form->TimerTimeoutTimer();
    EXPECT_TRUE(form->TimerTimeout()->isActive());
    form->TimerTimeoutTimer();
    EXPECT_FALSE(form->TimerTimeout()->isActive());
    EXPECT_EQ(program.script->showings, 0);
    SendMessageToMain(WM_USER_ACTIVITY);
    EXPECT_TRUE(form->TimerTimeout()->isActive());
    EXPECT_EQ(IdleMinutes, 0);
    form->close();
}

// The probe drives the real program as a process; what it prints is what the tests and a person see.
TEST(LoginProbe, RunsTheRealWindowThroughTheLogin)
{
    // The probe runs as a separate process over the same folder, so log rows add up across the
    // cases below.
    LoginProgram program(true, "1");
    const std::string probe = kxtest::binDir() + "/kx_login";
    auto lines = [](const std::string& out) {
        Lines l;
        // Splits on newlines; any text after the last newline is dropped.
        for (size_t a = 0, b; (b = out.find('\n', a)) != std::string::npos; a = b + 1)
            l.push_back(out.substr(a, b - a));
        return l;
    };
    auto encrypted = kxtest::run({probe, program.pf.path(), "encrypt", "admin"});
    EXPECT_EQ(encrypted.exitCode, 0) << encrypted.err;
    // The encrypt command's output for admin is compared to a fixed string.
    EXPECT_EQ(encrypted.out, "wDQIX2M=\n");

    // rows is the total table size after the case, counted over all runs so far.
    struct Case { Lines args; Lines want; size_t rows; };
    // Row-count trace: run one admits once, giving 1. Run two admits twice across a timeout yet
    // adds one row, giving 2. Run three adds one, giving 3. Run four admits nobody, so it stays 3.
    // In run three, the key at tick 1 restarts the count, so the timeout comes at tick 3 instead
    // of 2.
    for (const Case& c : std::initializer_list<Case>{
             {{"admin", "wrong", "admin", "Password1"},
              {"login", "attempt 1 1061", "attempt 2 admitted", "RESULT closed"}, 1},
             {{"--tick-ms", "50", "--ticks", "3", "admin", "Password1", "admin", "Password1"},
              {"login", "attempt 1 admitted", "timeout at tick 2", "login", "attempt 2 admitted", "RESULT closed"}, 2},
             {{"--tick-ms", "50", "--ticks", "6", "--key-at", "1", "admin", "Password1"},
              {"login", "attempt 1 admitted", "timeout at tick 3", "login", "exit", "RESULT left"}, 3},
             {{}, {"login", "exit", "RESULT left"}, 3}}) {
        auto r = kxtest::run(kxtest::concat({{probe, program.pf.path(), "run"}, c.args}));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(lines(r.out), c.want) << r.err;
        // The password shows in neither output stream.
        EXPECT_EQ(r.out.find("Password1"), std::string::npos);
        EXPECT_EQ(r.err.find("Password1"), std::string::npos);
        auto rows = program.logRows();
        ASSERT_EQ(rows.size(), c.rows);
        // The newest session row is closed after each run.
        EXPECT_EQ(rows.back().close.size(), 19u) << "every session row is closed";
    }
    EXPECT_EQ(readFile(program.pf.file("KX_Viewer.log")).find("Password1"), std::string::npos);
}

// Italian names and passwords: letters outside ASCII are typed as they stand.
TEST(LoginProbe, TypesNamesAndPasswordsWithLettersOutsideAscii)
{
    // Attempt 1 lacks the accent in the name and attempt 2 lacks one in the password, so both fail
    // with 1061. Only the exact third pair is admitted.
    LoginProgram program(true, "0");
    WriteSystemValue(SystemColumn::fld02, "Dott.ssa D'Àngelo");
    WriteSystemValue(SystemColumn::fld03, "Pässwörd");
    const std::string probe = kxtest::binDir() + "/kx_login";
    auto r = kxtest::run({probe, program.pf.path(), "run", "Dott.ssa D'Angelo", "Pässwörd", "Dott.ssa D'Àngelo",
                          "Passwörd", "Dott.ssa D'Àngelo", "Pässwörd"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "login\nattempt 1 1061\nattempt 2 1061\nattempt 3 admitted\nRESULT closed\n") << r.err;
    // The non-ASCII password is not printed.
    EXPECT_EQ(r.out.find("Pässwörd"), std::string::npos);
}
