/*
 * Tests for LogFile's lifecycle on one object: start opens the file for appending and writes a
 * started banner with the program name and version, add and addLines queue lines, flush waits
 * until queued lines are in the file, and stop writes a stopped banner. The first test runs two
 * start/stop cycles on one path and expects six lines from each run, the second checks flush and a
 * failing start, and the third races adders and flushers against two threads that start and stop
 * the log.
 */
#include "frame/core/LogFile.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(LogFile, LinesLandBetweenTheBannersAndAreAppended)
{
    kxtest::TempDir dir;
    std::string path = dir.file("KX_Viewer.log");
    for (int run = 0; run < 2; ++run) {
        LogFile log;
        ASSERT_TRUE(log.start(path, "KX_Viewer", "1.0"));
        log.add("first");
        // The empty strings are expected as empty lines, so each run writes six lines: the started
        // banner, first, an empty line, second, an empty line and the stopped banner.
        log.addLines({"", "second", ""});
        log.stop();
        // A line added after stop must not reach the file, or the count of twelve lines below
        // would be off.
        log.add("dropped after stop");
    }
    std::string text = kxtest::readFile(path);
    std::vector<std::string> lines;
    // The text is split only at newlines, so a last fragment with no newline would not be counted.
    for (size_t a = 0, b; (b = text.find('\n', a)) != std::string::npos; a = b + 1)
        lines.push_back(text.substr(a, b - a));
    ASSERT_EQ(lines.size(), 12u);
    for (int run = 0; run < 2; ++run) {
        EXPECT_TRUE(lines[run * 6].starts_with("KX_Viewer 1.0 started ")) << lines[run * 6];
        EXPECT_EQ(lines[run * 6 + 1], "first");
        EXPECT_EQ(lines[run * 6 + 3], "second");
        EXPECT_TRUE(lines[run * 6 + 5].starts_with("KX_Viewer stopped ")) << lines[run * 6 + 5];
    }
}

TEST(LogFile, FlushWaitsForTheDisk)
{
    kxtest::TempDir dir;
    LogFile log;
    ASSERT_TRUE(log.start(dir.file("x.log"), "P", "1"));
    for (int i = 0; i < 1000; ++i)
        log.add("line " + std::to_string(i));
    log.flush();
    EXPECT_NE(kxtest::readFile(dir.file("x.log")).find("line 999\n"), std::string::npos);
    // start returns false when the folder of the file does not exist.
    EXPECT_FALSE(LogFile().start(dir.file("no/such/folder/x.log"), "P", "1"));
}

// Threads that add and flush while two others start and stop the log over and over: nothing hangs or ends the
// process, and every run that started is closed by its stop banner.
TEST(LogFile, StartStopAndFlushOnSeveralThreadsAtOnce)
{
    kxtest::TempDir dir;
    const std::string path = dir.file("x.log");
    LogFile log;
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&log, &done, t] {
            while (!done) {
                log.add("line from " + std::to_string(t));
                log.flush();
            }
        });
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&log, &path] {
            for (int run = 0; run < 200; ++run) {
                log.start(path, "P", "1");
                log.flush();
                log.stop();
            }
        });
    // Only the start/stop threads at indices 3 and 4 are joined first; the adders keep running
    // until done is set, so add and flush are tried both while the log runs and while it is
    // stopped.
    for (size_t t = 3; t < threads.size(); ++t)
        threads[t].join();
    done = true;
    for (size_t t = 0; t < 3; ++t)
        threads[t].join();
    log.flush();
    EXPECT_FALSE(log.running());
    const std::string text = kxtest::readFile(path);
    size_t started = 0, stopped = 0;
    // Moving one position past each match keeps find from returning the same match again.
    for (size_t at = 0; (at = text.find("P 1 started ", at)) != std::string::npos; ++at)
        ++started;
    for (size_t at = 0; (at = text.find("P stopped ", at)) != std::string::npos; ++at)
        ++stopped;
    EXPECT_GE(started, 1u);
    EXPECT_EQ(started, stopped);
}
