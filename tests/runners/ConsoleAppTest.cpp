/*
 * Tests RunConsoleApp, which runs a program by name with its arguments, waits for it and returns
 * its exit code. Its output lines are appended to a list passed by pointer, after what the list
 * already held, and an optional line event also gets each line with the process id. The cases
 * cover cutting output into lines, exit codes from exits and signals, name checks and start
 * failures thrown as EConsoleAppError, standard output written to a file while standard error goes
 * to the list, and the bounds on a flooding program.
 */
#include "frame/core/ConsoleApp.h"

#include "tests/common/TestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

using kxtest::TempDir;
using Lines = std::vector<std::string>;

TEST(RunConsoleApp, CutsTheOutputIntoLines)
{
    TempDir folder;
    const std::string x256(256, 'x'), y44(44, 'y');
    struct Case {
        std::string output;
        Lines list;   // after the entry that was there before
        Lines events; // what the line event saw
    };
    // The list and the events differ only for "\r": the list keeps "20%", while the event also saw
    // the overwritten "10%". A 300-byte line is cut after 256 bytes, and a 256-byte line ending in
    // "\n" adds no extra piece. NUL bytes are dropped.
    for (const auto& c : std::initializer_list<Case>{
             {"abc\r\ndef\r\n", {"abc", "def", ""}, {"abc", "def", ""}},
             {"10%\r20%\r\n", {"20%", ""}, {"10%", "20%", ""}},
             {"abc\ndef\n", {"abc", "def", ""}, {"abc", "def", ""}},
             {"", {""}, {""}},
             {"last", {"last"}, {"last"}},
             {"done\r", {"done"}, {"done"}},
             {x256 + y44 + "\r", {x256, y44}, {x256, y44}},
             {x256 + "\n", {x256, ""}, {x256, ""}},
             {std::string("a\0b\n", 4), {"ab", ""}, {"ab", ""}},
         }) {
        kxtest::writeFile(folder.file("out"), c.output);
        // "before" shows that output is appended and never replaces what the list held.
        Lines list{"before"}, events;
        pid_t seen = 0;
        uint32_t code = RunConsoleApp("cat", {folder.file("out")}, &list, [&](pid_t process, const std::string& line) {
            seen = process;
            events.push_back(line);
        });
        Lines want{"before"};
        want.insert(want.end(), c.list.begin(), c.list.end());
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(list, want) << testing::PrintToString(c.output);
        EXPECT_EQ(events, c.events) << testing::PrintToString(c.output);
        EXPECT_GT(seen, 0);
    }
}

TEST(RunConsoleApp, ReturnsTheExitCodeAndPassesArgumentsUntouched)
{
    EXPECT_EQ(RunConsoleApp("sh", {"-c", "exit 7"}, nullptr), 7u);
    // A program killed by a signal returns 128 plus its number: 143 for SIGTERM.
    EXPECT_EQ(RunConsoleApp("sh", {"-c", "kill -TERM $$"}, nullptr), 128u + SIGTERM);
    Lines list;
    // The ".exe" name still finds printf. Each argument arrives as one untouched argument: no
    // splitting at the space, no expansion of $HOME, and no option parsing of "-n" by anything but
    // printf. The output has no final newline, so there is just one line.
    EXPECT_EQ(RunConsoleApp("printf.exe", {"%s|", "a b", "\"q\"", "$HOME;x", "-n"}, &list), 0u);
    EXPECT_EQ(list, Lines{"a b|\"q\"|$HOME;x|-n|"});
}

TEST(RunConsoleApp, FailsBeforeStartingWithTheTextOfTheFailure)
{
    TempDir folder;
    kxtest::writeExecutable(folder.file("garbage"), "\x01\x02 not a program");
    kxtest::writeScript(folder.file("tool.txt"), "echo ran\n");
    kxtest::writeScript(folder.file("tool.bat"), "echo ran\n");
    struct Case {
        std::string name, message;
    };
    // .txt and .bat names are refused even when the file exists and can run. A missing name gets
    // the same message with or without ".exe". A runnable file that is not a program reports
    // ENOEXEC's text.
    for (const auto& c : std::initializer_list<Case>{
             {folder.file("tool.txt"), folder.file("tool.txt") + " has invalid file extension"},
             {"notes.txt", "notes.txt has invalid file extension"},
             {folder.file("tool.bat"), folder.file("tool.bat") + " has invalid file extension"},
             {"kx-no-such-program", "Could not find file kx-no-such-program"},
             {"kx-no-such-program.exe", "Could not find file kx-no-such-program.exe"},
             {folder.file("garbage"), std::strerror(ENOEXEC)},
         }) {
        Lines list{"before"};
        try {
            RunConsoleApp(c.name, {}, &list);
            ADD_FAILURE() << c.name << " ran";
        } catch (const EConsoleAppError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // Every failure here is thrown before anything reaches the list.
        EXPECT_EQ(list, Lines{"before"}) << c.name;
    }
}

TEST(RunConsoleApp, WritesStandardOutputIntoAFileAndReadsTheErrorLines)
{
    TempDir folder;
    const std::string file = folder.file("out.txt");
    kxtest::writeFile(file, "an older and longer text\n");
    Lines list;
    // The output file gets standard output byte for byte, with its NUL and "\r\n". The file's
    // older, longer text is replaced, not kept past the new end. Standard error alone is cut into
    // the list. '%300s' pads the "x" with 299 spaces.
    uint32_t code = RunConsoleApp("sh", {"-c", "printf 'a\\0b\\r\\n%300s|\\n' x; echo oops >&2; exit 3"}, &list, {}, file);
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(kxtest::readFile(file), std::string("a\0b\r\n", 5) + std::string(299, ' ') + "x|\n");
    EXPECT_EQ(list, (Lines{"oops", ""}));

    list = {"before"};
    try {
        // A file that cannot be opened throws before the program runs, and the list stays as it
        // was.
        RunConsoleApp("sh", {"-c", "exit 0"}, &list, {}, folder.file("no/such/folder/out.txt"));
        ADD_FAILURE() << "ran without its output file";
    } catch (const EConsoleAppError& e) {
        EXPECT_EQ(std::string(e.what()), "Could not write " + folder.file("no/such/folder/out.txt") +
                                             ": No such file or directory");
    }
    EXPECT_EQ(list, Lines{"before"});
}

TEST(RunConsoleApp, AFloodingProgramLeavesItsFirstAndLastLinesAndCanBeStopped)
{
    // Every line reaches the line event; the list keeps the first ones, a line that tells how many were left
    // out, and the last ones.
    Lines list{"before"};
    size_t heard = 0;
    EXPECT_EQ(RunConsoleApp("seq", {"100000"}, &list, [&](pid_t, const std::string&) { ++heard; }), 0u);
    // seq prints 100000 lines ending in "\n", and the empty line after the last one makes 100001
    // events.
    EXPECT_EQ(heard, 100001u);
    ASSERT_LE(list.size(), 1 + kKeptFirstLines + 1 + 2 * kKeptLastLines);
    ASSERT_GE(list.size(), 1 + kKeptFirstLines + 1 + kKeptLastLines);
    EXPECT_EQ(list[0], "before");
    EXPECT_EQ(list[1], "1");
    EXPECT_EQ(list[kKeptFirstLines], std::to_string(kKeptFirstLines));
    // The list is "before", the first kept lines, one marker and the kept last lines, so the kept
    // last lines are size - 2 - kKeptFirstLines.
    const size_t kept = list.size() - 2 - kKeptFirstLines;
    EXPECT_EQ(list[kKeptFirstLines + 1], LeftOutLinesText(100001 - kKeptFirstLines - kept));
    EXPECT_EQ(list[list.size() - 2], "100000");
    EXPECT_EQ(list.back(), "");

    // A program that never ends its flood is stopped when the caller allows fewer lines.
    list.clear();
    // The last argument, 5000, is how many lines the caller allows. `yes` passes it and the call
    // returns kOutputFlood instead of an exit code.
    EXPECT_EQ(RunConsoleApp("yes", {}, &list, {}, {}, 5000), kOutputFlood);
    EXPECT_EQ(list.front(), "y");
    EXPECT_LE(list.size(), kKeptFirstLines + 1 + 2 * kKeptLastLines);

    // Its output file, cut, is gone.
    TempDir folder;
    // Here the flood comes on standard error, yet the output file is still removed.
    EXPECT_EQ(RunConsoleApp("sh", {"-c", "echo data; yes >&2"}, &list, {}, folder.file("out.txt"), 5000), kOutputFlood);
    EXPECT_FALSE(std::filesystem::exists(folder.file("out.txt")));
}
