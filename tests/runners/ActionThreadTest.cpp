/*
 * Tests action-thread jobs, which run their commands as child processes, show the output as a
 * terminal would, and add each line to the list of the window registered when the job started and
 * to the log file. The fixture routes every GUI step through a TestGuiThread and starts the log
 * file in a temporary folder. Its `start` helper registers the window's list with the TLogWin sink
 * on that thread and then calls StartActionThread. Each test waits for the window's
 * WM_JOB_FINISHED and then WaitForActionThreads before it reads the list. Other tests cover
 * stopping, shutdown, dispatcher failures, bounded lists and the sink's single instance.
 */
#include "platform/UiText.h"
#include "frame/core/uActionThread.h"

#include "frame/core/LogFile.h"
#include "tests/common/TestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

using kxtest::concat;
using kxtest::RecordingWindow;
using Lines = std::vector<std::string>;

namespace {

// These are the done and abort texts every job here starts with. A command that exits with 0 is
// followed by kDone and an empty line, and a stopped job ends with kAbort and an empty line.
const std::string kDone = "Operation completed";
const std::string kAbort = "Operation aborted";

class ActionThreadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A dispatcher must be set before any job starts; StartingWithoutADispatcherIsRefused
        // shows that StartActionThread throws otherwise.
        SetActionThreadDispatcher(&gui);
        ASSERT_TRUE(LogFile::instance().start(dir.file("KX_Viewer.log"), "KX_Viewer", "test"));
    }
    void TearDown() override
    {
        // Jobs are stopped first, so no job is still running when the dispatcher is cleared and
        // the sink is freed. The log file stops last, so it still gets the lines of the stopping
        // jobs.
        StopAllActionThreads();
        SetActionThreadDispatcher(nullptr);
        gui.runOnGuiThread([] { ReleaseInstance(); });
        LogFile::instance().stop();
    }

    // Registers the window's list and the window with the sink and starts a job, on the GUI thread as a
    // window does.
    std::shared_ptr<TActionThread> start(RecordingWindow& window, std::vector<CommandLine> commands, TActionKind kind)
    {
        // handleMessage compares its thread with this id to fill in onGuiThread for each message.
        window.guiThread = gui.id();
        std::shared_ptr<TActionThread> job;
        // runOnGuiThread returns only after the step has run, so `job` is set when it is returned.
        gui.runOnGuiThread([&] {
            TLogWin::Instance().SetTarget(window.lines, &window);
            StartActionThread(std::move(commands), job, kind, kDone, kAbort);
        });
        return job;
    }

    // Runs a job to its end and returns its window's list.
    Lines run(RecordingWindow& window, std::vector<CommandLine> commands, TActionKind kind = akMkisofs)
    {
        start(window, std::move(commands), kind);
        // waitForEnd gives up after 10 seconds. WaitForActionThreads then makes sure the job
        // thread is done before the list is copied.
        EXPECT_TRUE(window.waitForEnd());
        WaitForActionThreads();
        return *window.lines;
    }

    // What a one-command job shows of its program's output: its lines between the echoed command line and the
    // done text with its empty line.
    Lines shownBy(const CommandLine& command)
    {
        RecordingWindow window;
        Lines lines = run(window, {command});
        // A finished command's list is its quoted command, its output lines, kDone and "". For
        // example, cat of "x\n" gives {command, "x", "", kDone, ""}, and this returns {"x", ""}.
        if (lines.size() < 3 || lines.front() != QuoteCommandLine(command) || lines[lines.size() - 2] != kDone
            || lines.back() != "") {
            ADD_FAILURE() << "not a finished command: " << testing::PrintToString(lines);
            return {};
        }
        return Lines(lines.begin() + 1, lines.end() - 2);
    }

    // The job's output is then exactly `content`, byte for byte.
    CommandLine cat(const std::string& name, const std::string& content)
    {
        kxtest::writeFile(dir.file(name), content);
        return {FindProgram("cat"), dir.file(name)};
    }

    // writeScript adds the "#!/bin/sh" line and makes the file runnable, so the command is just
    // its path.
    CommandLine script(const std::string& name, const std::string& body)
    {
        kxtest::writeScript(dir.file(name), body);
        return {dir.file(name)};
    }

    // The lines of the log file after its start banner.
    Lines logLines()
    {
        Lines lines = kxtest::logFileLines(dir.file("KX_Viewer.log"));
        // The first line dropped here is the banner that LogFile::start writes.
        return Lines(lines.begin() + 1, lines.end());
    }

    kxtest::TempDir dir;
    kxtest::TestGuiThread gui;
};

// Hands the steps on to `gui`, but the `failAt`-th step fails with `fail` before it runs.
class FailingOnceGui final : public GuiDispatcher {
public:
    FailingOnceGui(GuiDispatcher& gui, int failAt, std::function<void()> fail)
        : m_gui(gui), m_failAt(failAt), m_fail(std::move(fail))
    {
    }
    void runOnGuiThread(const std::function<void()>& work) override
    {
        // The counter is shared by every caller. With failAt 1 the very first step fails. If
        // `fail` throws, that step's work is never handed on and the exception reaches whoever
        // called runOnGuiThread.
        if (++m_steps == m_failAt)
            m_fail();
        m_gui.runOnGuiThread(work);
    }

private:
    GuiDispatcher& m_gui;
    const int m_failAt;
    const std::function<void()> m_fail;
    // It is atomic because the job thread and the test thread may both send steps.
    std::atomic<int> m_steps{0};
};

} // namespace

TEST_F(ActionThreadTest, ShowsOutputAsATerminalWould)
{
    struct Case {
        std::string output;
        Lines shown;
    };
    // A "\r" followed by more text overwrites the line, but "\r\n" is one break. A backspace
    // removes the character before it only once a character follows, so a trailing "\b" or "\r"
    // changes nothing. In the two-byte case the backspace removes both bytes. NUL bytes are
    // dropped. Output ending in "\n" shows a final empty line, and empty output shows one empty
    // line.
    for (const auto& c : std::initializer_list<Case>{
             {"50%\r60%\r\ndone\r\n", {"60%", "done", ""}},
             {"ab\bc\n", {"ac", ""}},
             {"abc\b\bZ\n", {"aZ", ""}},
             {"\xc3\xa4\bX", {"X"}},
             {"ab\b", {"ab"}},
             {"", {""}},
             {"x\ny\n", {"x", "y", ""}},
             {"a\r\n\r\nb", {"a", "", "b"}},
             {"abc\r", {"abc"}},
             {std::string("a\0b\n", 4), {"ab", ""}},
         }) {
        EXPECT_EQ(shownBy(cat("out", c.output)), c.shown) << testing::PrintToString(c.output);
    }
}

TEST_F(ActionThreadTest, LineBreaksSplitAcrossReadsStayOneBreak)
{
    struct Case {
        std::string body;
        Lines shown;
    };
    // sleep makes each piece arrive in its own read. A "\r" at the end of one read followed by
    // "\n" in the next is still one break. A backspace at the end of a read still applies to what
    // follows. Standard error lines are shown in order among standard output lines.
    for (const auto& c : std::initializer_list<Case>{
             {"printf 'abc\\r'; sleep 0.2; printf '\\ndef\\n'", {"abc", "def", ""}},
             {"printf '10%%\\r'; sleep 0.2; printf '20%%\\r\\n'", {"20%", ""}},
             {"printf 'ab\\b'; sleep 0.2; printf 'c\\n'", {"ac", ""}},
             {"echo out1; echo err1 >&2; sleep 0.1; echo out2", {"out1", "err1", "out2", ""}},
         }) {
        EXPECT_EQ(shownBy(script("split.sh", c.body)), c.shown) << c.body;
    }
}

TEST_F(ActionThreadTest, TellsTheWindowOfEveryLineAndThenOfTheEnd)
{
    RecordingWindow window;
    CommandLine first = cat("first", "a\nb\n"), second = cat("second", "c\n");
    Lines want{QuoteCommandLine(first), "a", "b", "", kDone, "", QuoteCommandLine(second), "c", "", kDone, ""};
    EXPECT_EQ(run(window, {first, second}, akMkisofs), want);

    auto received = window.messages();
    // There is one line message per list line plus the final WM_JOB_FINISHED: 11 lines here, so 12
    // messages.
    ASSERT_EQ(received.size(), want.size() + 1);
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(received[i].msg, WM_MKISOFS_LINE) << i;
        // Each message comes right after its line was added, when every line before it is complete.
        const Lines& seen = received[i].lines;
        ASSERT_EQ(seen.size(), i + 1);
        EXPECT_EQ(Lines(seen.begin(), seen.end() - 1), Lines(want.begin(), want.begin() + i)) << i;
    }
    EXPECT_EQ(received.back().msg, WM_JOB_FINISHED);
    EXPECT_EQ(received.back().lines, want);
    for (const auto& m : received) {
        // lParam carries the job's kind and wParam is 0 in every message, including
        // WM_JOB_FINISHED.
        EXPECT_EQ(m.lParam, akMkisofs);
        EXPECT_EQ(m.wParam, 0);
        EXPECT_TRUE(m.onGuiThread);
    }
}

TEST_F(ActionThreadTest, OnlySomeKindsSendLineMessages)
{
    struct Case {
        TActionKind kind;
        std::optional<WindowMessage> lineMessage;
    };
    for (const auto& c : std::initializer_list<Case>{
             {akDcmodify, {}},
             {akEchoscu, {}},
             {akStorescu, WM_STORESCU_LINE},
             {akStorescp, WM_STORESCP_LINE},
             {akFindscuPatient, WM_FINDSCU_LINE},
             {akFindscuStudy, {}},
             {akFindscuSeries, {}},
             {akFindscuImage, {}},
             {akMovescu, WM_MOVESCU_LINE},
             {akMkisofs, WM_MKISOFS_LINE},
             {akCdrecord, WM_CDRECORD_LINE},
         }) {
        RecordingWindow window;
        Lines lines = run(window, {{FindProgram("true")}}, c.kind);
        // `true` leaves {command, "", kDone, ""}. A kind with a line message therefore expects
        // four line messages and then WM_JOB_FINISHED. Other kinds expect WM_JOB_FINISHED alone,
        // and the value_or fill value is then never used.
        std::vector<WindowMessage> want(c.lineMessage ? lines.size() : 0, c.lineMessage.value_or(WM_JOB_FINISHED));
        want.push_back(WM_JOB_FINISHED);
        std::vector<WindowMessage> got;
        for (const auto& m : window.messages()) {
            got.push_back(m.msg);
            EXPECT_EQ(m.lParam, c.kind);
        }
        EXPECT_EQ(got, want) << "kind " << c.kind;
    }
}

TEST_F(ActionThreadTest, ACommandThatCannotStartShowsTheErrorAndTheJobGoesOn)
{
    RecordingWindow window;
    CommandLine missing{dir.file("no such program"), "-x"}, failing = script("fail.sh", "echo bad\nexit 3\n");
    CommandLine fine{FindProgram("true")};
    std::shared_ptr<TActionThread> job = start(window, {missing, failing, fine}, akDcmodify);
    ASSERT_TRUE(window.waitForEnd());
    WaitForActionThreads();
    std::string shown = QuoteCommandLine(missing);
    // A program that cannot start shows the error block and an empty line but no done text. A
    // nonzero exit shows the failure text with its code. Either way the job goes on to the next
    // command.
    EXPECT_EQ(*window.lines, concat({
                                 {shown, "A Win32 API error has occurred:", "  Code   : 2",
                                     "  Message: No such file or directory", "  Info   : execve()",
                                     "           " + shown, ""},
                                 // only a command that ended well says it is done
                                 {QuoteCommandLine(failing), "bad", "", UiText(9652, "Operation failed (exit code %1)", {"3"}), ""},
                                 {QuoteCommandLine(fine), "", kDone, ""},
                             }));
    // There is one exit code per command, in order, and -1 stands for the command that never
    // started.
    EXPECT_EQ(job->ExitCodes(), (std::vector<int>{-1, 3, 0}));
}

TEST_F(ActionThreadTest, AFinishedJobLeavesItsLinesInTheLogFile)
{
    RecordingWindow window;
    CommandLine command = cat("out", "x\n");
    Lines lines = run(window, {command});
    // The log file gets an empty line before and after the job's lines.
    EXPECT_EQ(logLines(), concat({{""}, lines, {""}}));
}

TEST_F(ActionThreadTest, AFloodingProgramLeavesItsFirstAndLastLinesInTheListAndTheLogFile)
{
    RecordingWindow window;
    const CommandLine flood{FindProgram("seq"), "100000"};
    // A line of a job is kept up to its bound too: its beginning and its end.
    const CommandLine longLine{FindProgram("sh"), "-c", "printf 'begin'; yes . | head -c 1000000 | tr -d '\\n'; echo end"};
    const Lines lines = run(window, {flood, longLine}, akDcmodify);
    // The bound is the first kept lines, one line telling how many were left out, and at most
    // twice the kept last lines.
    ASSERT_LE(lines.size(), kKeptFirstLines + 1 + 2 * kKeptLastLines);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 3), (Lines{QuoteCommandLine(flood), "1", "2"}));
    // The echoed command, 100000 numbers, the empty line after the last one, the done text and its empty line;
    // then the second command's echo, its one line, the empty line after it, the done text and its empty line.
    const size_t written = 1 + 100000 + 1 + 2 + 1 + 1 + 1 + 2;
    // Count() counts every line written, including the ones left out of the list: 100009 here.
    EXPECT_EQ(window.lines->Count(), written);
    // The left-out count is the written lines minus the lines kept, and the kept lines are
    // lines.size() minus the marker line. For example, a 300-line list gives 100009 - 299 = 99710.
    EXPECT_EQ(lines[kKeptFirstLines], LeftOutLinesText(written - lines.size() + 1));
    // The last nine lines are the flood's last line with its end, then the whole second command.
    const Lines end(lines.end() - 9, lines.end());
    EXPECT_EQ(Lines(end.begin(), end.begin() + 6), (Lines{"100000", "", kDone, "", QuoteCommandLine(longLine), end[5]}));
    EXPECT_EQ(Lines(end.begin() + 6, end.end()), (Lines{"", kDone, ""}));
    // The million-dot line is cut to its bound, and its kept beginning and end are marked with
    // "...".
    EXPECT_LE(end[5].size(), kKeptLineBytes);
    EXPECT_TRUE(end[5].starts_with("begin...")) << end[5].substr(0, 20);
    EXPECT_TRUE(end[5].ends_with("...end")) << end[5].substr(end[5].size() - 20);
    // The log file holds the same bounded lines, not all 100000 numbers.
    EXPECT_EQ(logLines(), concat({{""}, lines, {""}}));
}

TEST(TLogWin, AReaderKeepsItsPlaceWhileLinesAreLeftOut)
{
    TLogWin sink;
    auto lines = std::make_shared<LogLines>();
    sink.SetTarget(lines, nullptr);
    // A reader that reads each complete line after every new one, as the network window does.
    size_t read = 0;
    for (size_t n = 0; n < 3 * (kKeptFirstLines + kKeptLastLines); ++n) {
        sink.AddLine("line " + std::to_string(n));
        // Line() takes the absolute line number counted by Count(), not the position in the list,
        // so `read` stays valid while middle lines are dropped. The newest line is skipped because
        // it may still grow.
        for (; read + 1 < lines->Count(); ++read)
            ASSERT_EQ(lines->Line(read), "line " + std::to_string(read));
    }
    EXPECT_LE(lines->size(), kKeptFirstLines + 1 + 2 * kKeptLastLines);
    EXPECT_EQ(lines->Count(), 3 * (kKeptFirstLines + kKeptLastLines));
    // clear() also resets Count, so the next line is number 0 again.
    lines->clear();
    sink.AddLine("again");
    EXPECT_EQ(lines->Count(), 1u);
    EXPECT_EQ(lines->Line(0), "again");
}

TEST_F(ActionThreadTest, StopEndsTheProgramAndEverythingItStartedWithinTwoSeconds)
{
    // The script ignores SIGINT and SIGTERM, and so do its children; one child holds the output open, the other
    // does not.
    RecordingWindow window;
    // The script prints the pids of both children and then its own pid, so the list reads:
    // command, three pids, "ready", "", kAbort, "".
    CommandLine stubborn = script("stubborn.sh",
        "trap '' INT TERM\n"
        "sleep 30 &\necho $!\n"
        "sleep 30 >/dev/null 2>&1 &\necho $!\n"
        "echo $$\necho ready\nsleep 30\n");
    CommandLine never1 = cat("never1", "1\n"), never2 = cat("never2", "2\n");
    std::shared_ptr<TActionThread> job = start(window, {stubborn, never1, never2}, akStorescp);
    ASSERT_TRUE(window.waitForLine("ready"));

    auto stopped = std::chrono::steady_clock::now();
    // Stopping from the GUI thread must end the job even though every signal short of SIGKILL is
    // ignored and one child still holds the output open.
    gui.runOnGuiThread([&] { StopActionThread(job); });
    ASSERT_TRUE(window.waitForEnd());
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(2));
    WaitForActionThreads();

    Lines lines = *window.lines;
    ASSERT_EQ(lines.size(), 8u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], QuoteCommandLine(stubborn));
    EXPECT_EQ(lines[4], "ready");
    EXPECT_EQ(Lines(lines.begin() + 5, lines.end()), (Lines{"", kAbort, ""}));
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(kxtest::processEnds(std::stoi(lines[i]))) << "process " << lines[i] << " still runs";
    // There is one exit code, so never1 and never2 never ran, and the script ended by SIGKILL: 128
    // + 9.
    EXPECT_EQ(job->ExitCodes(), std::vector<int>{128 + SIGKILL});
    EXPECT_EQ(logLines(), concat({{""}, lines, {""}}));
}

TEST_F(ActionThreadTest, EachJobKeepsTheTargetAndWindowItStartedWith)
{
    // A starts, B registers its own list and starts while A runs, then A goes on writing.
    RecordingWindow a, b;
    // A cannot print A2 until B has created "b-ran". A's later lines are therefore written after B
    // registered its own list with the sink.
    CommandLine jobA = script("a.sh", "echo A1\nwhile [ ! -e '" + dir.file("b-ran") + "' ]; do sleep 0.02; done\necho A2\n");
    CommandLine jobB = script("b.sh", "echo B1\n: > '" + dir.file("b-ran") + "'\necho B2\n");
    start(a, {jobA}, akStorescp);
    ASSERT_TRUE(a.waitForLine("A1"));
    start(b, {jobB}, akStorescu);
    ASSERT_TRUE(a.waitForEnd());
    ASSERT_TRUE(b.waitForEnd());
    WaitForActionThreads();

    EXPECT_EQ(*a.lines, (Lines{QuoteCommandLine(jobA), "A1", "A2", "", kDone, ""}));
    EXPECT_EQ(*b.lines, (Lines{QuoteCommandLine(jobB), "B1", "B2", "", kDone, ""}));
    for (const auto& m : a.messages())
        EXPECT_EQ(m.lParam, akStorescp);
    for (const auto& m : b.messages())
        EXPECT_EQ(m.lParam, akStorescu);
}

TEST_F(ActionThreadTest, AForgottenWindowGetsNoMoreMessages)
{
    RecordingWindow window;
    CommandLine command = script("wait.sh", "echo first\nwhile [ ! -e '" + dir.file("go") + "' ]; do sleep 0.02; done\necho second\n");
    start(window, {command}, akMovescu);
    ASSERT_TRUE(window.waitForLine("first"));
    // From here on the window gets no messages, but its list still gets every line.
    gui.runOnGuiThread([&] { ForgetJobWindow(&window); });
    size_t before = window.messages().size();
    kxtest::writeFile(dir.file("go"), "");
    // WaitForActionThreads is used because no WM_JOB_FINISHED will arrive to wait for.
    WaitForActionThreads();
    EXPECT_EQ(window.messages().size(), before);
    EXPECT_EQ(window.lines->back(), "") << "the list still gets the lines";
    EXPECT_EQ(window.lines->at(window.lines->size() - 2), kDone);
}

TEST_F(ActionThreadTest, ShutDownStopsRunningJobsAndWaitsForThem)
{
    RecordingWindow window;
    CommandLine command = script("long.sh", "echo ready\nsleep 30\n");
    start(window, {command, command}, akCdrecord);
    ASSERT_TRUE(window.waitForLine("ready"));
    // StopAllActionThreads returns only after the job has ended, so the list can be read at once.
    // The second command never started, so its echo appears just once.
    StopAllActionThreads();
    Lines lines = *window.lines;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{kAbort, ""}));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), QuoteCommandLine(command)), 1);
    EXPECT_EQ(window.messages().back().msg, WM_JOB_FINISHED);
}

TEST_F(ActionThreadTest, AJobWhoseWorkThrowsEndsAsFailedAndTheProgramGoesOn)
{
    struct Case {
        const char* when;
        int failAt;
        std::function<void()> fail;
        std::string reason;
    };
    CommandLine waiting = script("long.sh", "echo ready\nsleep 30\n"), next{FindProgram("true")};
    // Step 1 fails before the program starts. Step 3 fails while it runs, and a thrown value that
    // is not a std::exception shows as "unknown error".
    for (const auto& c : std::initializer_list<Case>{
             {"before the program starts", 1, [] { throw std::runtime_error("out of memory"); }, "out of memory"},
             // the program still runs: it is stopped, else the job would wait for its 30 seconds
             {"while the program runs", 3, [] { throw 7; }, UiText(9610, "unknown error")},
         }) {
        FailingOnceGui failing(gui, c.failAt, c.fail);
        // `failing` lives only for this iteration, so the dispatcher is pointed back at `gui`
        // before the iteration ends.
        SetActionThreadDispatcher(&failing);
        RecordingWindow window;
        std::shared_ptr<TActionThread> job = start(window, {waiting, next}, akMkisofs);
        ASSERT_TRUE(window.waitForEnd()) << c.when;
        WaitForActionThreads();
        SetActionThreadDispatcher(&gui);
        const Lines lines = *window.lines;
        const Lines end{UiText(9950, "The job stopped: %1", {c.reason}),
            UiText(9652, "Operation failed (exit code %1)", {"-1"}), ""};
        ASSERT_GE(lines.size(), end.size()) << c.when;
        EXPECT_EQ(Lines(lines.end() - 3, lines.end()), end) << c.when;
        EXPECT_TRUE(IsJobFailedLine(lines[lines.size() - 2])) << c.when;
        // A job whose work threw does not go on to its next command, unlike a command that merely
        // fails.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), QuoteCommandLine(next)), 0) << c.when;
        EXPECT_EQ(job->ExitCodes(), std::vector<int>{-1}) << c.when;
        EXPECT_EQ(window.messages().back().msg, WM_JOB_FINISHED) << c.when;
        const Lines log = logLines(); // the failure is kept in the log file too
        EXPECT_NE(std::find(log.begin(), log.end(), end[0]), log.end()) << c.when;
    }
    // The next job runs as ever.
    RecordingWindow window;
    EXPECT_EQ(run(window, {next}), (Lines{QuoteCommandLine(next), "", kDone, ""}));
}

TEST_F(ActionThreadTest, StartingWithoutADispatcherIsRefused)
{
    SetActionThreadDispatcher(nullptr);
    std::shared_ptr<TActionThread> job;
    // The refusal comes before anything is started, so `job` stays empty.
    EXPECT_THROW(StartActionThread({{FindProgram("true")}}, job, akDcmodify, kDone, kAbort), std::logic_error);
    EXPECT_FALSE(job);
}

TEST(TLogWin, AccessInstanceMakesForgetsAndRefuses)
{
    // Request 0 only looks up the sink and creates nothing. Request 1 creates it or returns the
    // same one.
    ASSERT_EQ(AccessInstance(0), nullptr);
    TLogWin* sink = AccessInstance(1);
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(AccessInstance(1), sink);
    EXPECT_EQ(&TLogWin::Instance(), sink);
    ReleaseInstance();
    EXPECT_EQ(AccessInstance(0), nullptr) << "the sink forgets itself when freed";
    try {
        // Any request other than 0 or 1 throws invalid_argument with the message spelled exactly
        // as below.
        AccessInstance(3);
        ADD_FAILURE() << "request 3 was taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Illegal request 3 in AccesInstance!");
    }
}
