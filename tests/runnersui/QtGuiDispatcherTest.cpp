/*
 * Tests that QtGuiDispatcher runs work on the GUI thread, and tests the shutdown path that stops
 * action-thread jobs. The test's own thread acts as the GUI thread: work posted from it runs at
 * once. Work posted from a worker runs only while serveUntil processes events, and the worker
 * blocks until it has.
 */
#include "frame/ui/QtGuiDispatcher.h"

#include "frame/core/uActionThread.h"
#include "tests/common/GuiTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>

TEST(QtGuiDispatcher, RunsWorkOnTheGuiThreadWhileTheWorkerWaits)
{
    QtGuiDispatcher gui;
    const auto guiThread = std::this_thread::get_id();
    bool ranAtOnce = false;
    gui.runOnGuiThread([&] { ranAtOnce = std::this_thread::get_id() == guiThread; });
    EXPECT_TRUE(ranAtOnce);

    std::thread::id ranOn;
    std::atomic<bool> workerSawIt = false, workerDone = false;
    std::thread worker([&] {
        gui.runOnGuiThread([&] { ranOn = std::this_thread::get_id(); });
        workerSawIt = ranOn == guiThread;
        workerDone = true;
    });
    // Without serving events here, the posted work would never run and the worker would stay
    // blocked.
    EXPECT_TRUE(kxtest::serveUntil([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_TRUE(workerSawIt);
}

TEST(StopJobsAtShutDown, StopsRunningJobsAndLetsThemEndOnTheGuiThread)
{
    QtGuiDispatcher gui;
    // Action threads send their log lines and messages through this dispatcher; it is removed
    // again before the test ends.
    SetActionThreadDispatcher(&gui);
    kxtest::TempDir dir;
    kxtest::writeScript(dir.file("long.sh"), "echo ready\nsleep 30\n");
    kxtest::RecordingWindow window;
    window.guiThread = std::this_thread::get_id();
    TLogWin::Instance().SetTarget(window.lines, &window);
    std::shared_ptr<TActionThread> job;
    StartActionThread({{dir.file("long.sh")}, {dir.file("long.sh")}}, job, akStorescp, "done", "aborted");
    // The job must already be running when it is stopped, so the test serves events until the
    // script's "ready" line is logged.
    ASSERT_TRUE(kxtest::serveUntil([&] { return std::count(window.lines->begin(), window.lines->end(), "ready") > 0; }));

    // After the stop, the last two log lines must be the abort text and an empty line, and the
    // last message WM_JOB_FINISHED. Every message must have been delivered on the GUI thread.
    StopJobsAtShutDown();
    const auto& lines = *window.lines;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), (std::vector<std::string>{"aborted", ""}));
    auto received = window.messages();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().msg, WM_JOB_FINISHED);
    EXPECT_TRUE(std::all_of(received.begin(), received.end(), [](const auto& m) { return m.onGuiThread; }));
    SetActionThreadDispatcher(nullptr);
    ReleaseInstance();
}
