/*
 * Tests the layer that runs other programs: how a command line is quoted so a shell reads back its
 * arguments, how FindProgram searches a program folder and then PATH, and how ChildProcess starts,
 * reads, waits on and stops a program. A ChildProcess is used in order: start with an output
 * capture mode, read until read returns zero, then wait for the status. A wait with a timeout
 * returns an empty result while the program still runs. Tests that change process-wide state
 * (environment, current folder, signal disposition and mask) put it back at their end.
 */
#include "platform/ProcessRunner.h"

#include "tests/common/TestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>

using kxtest::TempDir;

TEST(QuoteCommandLine, AShellReadsBackEveryArgumentAsItWas)
{
    // The arguments cover a space, a single quote, an empty word, shell metacharacters, a glob, an
    // option-like word and a newline. printf puts each one in brackets, so a lost, split or
    // expanded argument shows in the output.
    CommandLine command{"printf", "[%s]", "plain", "a b", "it's", "", "$HOME;rm `id`", "*", "-n", "x\ny"};
    auto r = kxtest::run({"sh", "-c", QuoteCommandLine(command)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "[plain][a b][it's][][$HOME;rm `id`][*][-n][x\ny]");
    // Words made only of plain characters stay bare, while the word with parentheses and the path
    // with a space are single-quoted.
    EXPECT_EQ(QuoteCommandLine({"/usr/bin/dcmodify", "-m", "(0010,0010)=Doe^John", "/tmp/a b.dcm"}),
        "/usr/bin/dcmodify -m '(0010,0010)=Doe^John' '/tmp/a b.dcm'");
}

TEST(ChildProcess, TheCommandsEnvironmentReplacesTheCallersVariables)
{
    setenv("KX_TEST_KEPT", "kept", 1);
    setenv("KX_TEST_SET", "caller's", 1);
    CommandLine command{FindProgram("sh"), "-c", "printf '%s|%s|%s' \"$KX_TEST_KEPT\" \"$KX_TEST_SET\" \"$KX_TEST_NEW\""};
    // An entry splits at its first '=', so "KX_TEST_NEW==" gives the value "=". KX_TEST_KEPT is
    // not listed, yet it still reaches the program, while KX_TEST_SET takes the command's value
    // over the caller's.
    command.Environment = {"KX_TEST_SET=a b'c", "KX_TEST_NEW=="};
    ChildProcess child;
    ASSERT_EQ(child.start(command, OutputCapture::Stdout), 0);
    std::string out;
    char block[256];
    // read returns 0 once the program's output ends, which ends the loop; wait then collects the
    // exit status.
    while (size_t n = child.read(block, sizeof block))
        out.append(block, n);
    child.wait();
    EXPECT_EQ(out, "kept|a b'c|=");
    // The logged form runs the same way in a shell.
    EXPECT_TRUE(QuoteCommandLine(command).starts_with("KX_TEST_SET='a b'\\''c' KX_TEST_NEW== /")) << QuoteCommandLine(command);
    auto r = kxtest::run({"sh", "-c", QuoteCommandLine(command)});
    EXPECT_EQ(r.out, "kept|a b'c|=");
    // The two variables set above are removed so that later tests see the environment as before.
    unsetenv("KX_TEST_KEPT");
    unsetenv("KX_TEST_SET");
}

TEST(FindProgram, LooksInTheProgramFolderFirstThenOnPath)
{
    TempDir folder;
    kxtest::writeScript(folder.file("printf"), "echo ours\n");
    kxtest::writeFile(folder.file("notexec"), "not a program\n");
    // An empty folder leaves only the PATH search, so this is the answer expected for the third
    // case.
    std::string onPath = FindProgram("printf", "");
    ASSERT_FALSE(onPath.empty());

    struct Case {
        std::string name, folder, want;
    };
    // A ".EXE" suffix is dropped, so the folder's script is still found. A file without execute
    // permission and an unknown name both give an empty result. A full path is returned as given.
    // A name that is only ".exe" finds nothing.
    for (const auto& c : std::initializer_list<Case>{
             {"printf", folder.path(), folder.file("printf")},
             {"printf.EXE", folder.path(), folder.file("printf")},
             {"printf", "", onPath},
             {"notexec", folder.path(), ""},
             {"kx-no-such-program", folder.path(), ""},
             {folder.file("printf"), "", folder.file("printf")},
             {".exe", folder.path(), ""},
         })
        EXPECT_EQ(FindProgram(c.name, c.folder), c.want) << c.name << " in " << c.folder;
}

TEST(FindProgram, NeverLooksInTheCurrentFolder)
{
    TempDir folder;
    kxtest::writeScript(folder.file("kx-here-only"), "exit 0\n");
    std::string oldPath = std::getenv("PATH");
    std::string oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    // An empty PATH entry and "." both name the current folder, yet the bare name must still not
    // be found there. A name written with "./" resolves to its full path.
    setenv("PATH", (":.:" + oldPath).c_str(), 1);
    EXPECT_EQ(FindProgram("kx-here-only", ""), "");
    EXPECT_EQ(FindProgram("./kx-here-only", ""), folder.file("kx-here-only"));
    setenv("PATH", oldPath.c_str(), 1);
    std::filesystem::current_path(oldCwd);
}

TEST(ChildProcess, KeepsStreamsExitCodeAndOwnProcessGroup)
{
    // Field 5 of /proc/PID/stat is the process group.
    auto r = kxtest::run({"sh", "-c", "read x; echo \"in=$x\"; cut -d' ' -f5 /proc/$$/stat; echo $$; echo oops >&2; exit 4"});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.err, "oops\n");
    // The output lines are "in=", the process group, then the shell's own PID. The group line and
    // the PID line are equal only when the shell leads its own group.
    size_t first = r.out.find('\n'), second = r.out.find('\n', first + 1);
    ASSERT_NE(second, std::string::npos) << r.out;
    // Reading from /dev/null meets end of file at once, so x stays empty.
    EXPECT_EQ(r.out.substr(0, first), "in=") << "standard input is /dev/null";
    std::string group = r.out.substr(first + 1, second - first - 1);
    EXPECT_EQ(group + "\n", r.out.substr(second + 1)) << "the program leads a process group of its own";
}

TEST(ChildProcess, MergedOutputKeepsTheOrderOfWriting)
{
    ChildProcess child;
    // Merged sends standard output and standard error into one stream, so the four lines come back
    // in the order they were written.
    ASSERT_EQ(child.start({FindProgram("sh"), "-c", "echo 1; echo 2 >&2; echo 3; echo 4 >&2"}, OutputCapture::Merged), 0);
    std::string out;
    char buf[64];
    while (size_t n = child.read(buf, sizeof buf))
        out.append(buf, n);
    EXPECT_EQ(out, "1\n2\n3\n4\n");
    auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}

TEST(ChildProcess, StartFailureNamesTheCall)
{
    TempDir folder;
    kxtest::writeExecutable(folder.file("garbage"), "\x01\x02 not a program");
    struct Case {
        std::string path;
        int error;
    };
    // The second file is executable but holds no program format, which gives ENOEXEC. In all three
    // cases start returns the error number and failedCall names execve.
    for (const auto& c : std::initializer_list<Case>{{folder.file("missing"), ENOENT}, {folder.file("garbage"), ENOEXEC}, {"", ENOENT}}) {
        ChildProcess child;
        EXPECT_EQ(child.start({c.path}, OutputCapture::Merged), c.error) << c.path;
        EXPECT_STREQ(child.failedCall(), "execve");
    }
}

TEST(ChildProcess, WaitWithTimeoutLeavesARunningProgramRunning)
{
    ChildProcess child;
    ASSERT_EQ(child.start({FindProgram("sleep"), "30"}, OutputCapture::Stdout), 0);
    // The 50 ms wait ends before sleep does, so it returns an empty result and leaves the program
    // running.
    EXPECT_FALSE(child.wait(std::chrono::milliseconds(50)));
    child.requestStop();
    auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->exited);
    // exited is false, so code holds the signal that ended the program; the first signal
    // requestStop sends is SIGINT.
    EXPECT_EQ(status->code, SIGINT);
}

TEST(ChildProcess, StopEscalatesUntilTheProgramEnds)
{
    // A signal we ignore or block ourselves must not stay ignored or blocked in the program.
    auto oldInt = std::signal(SIGINT, SIG_IGN);
    // SIGINT is both ignored and blocked in this thread; the first case checks that the child
    // still ends by SIGINT.
    sigset_t interrupt, oldMask;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &interrupt, &oldMask), 0);
    struct Case {
        std::string trap;
        int endedBy;
    };
    // Each case traps one more signal, so requestStop must go on from SIGINT to SIGTERM to
    // SIGKILL; endedBy is the signal expected to end the program.
    for (const auto& c : std::initializer_list<Case>{{"", SIGINT}, {"trap '' INT", SIGTERM}, {"trap '' INT TERM", SIGKILL}}) {
        ChildProcess child;
        ASSERT_EQ(child.start({FindProgram("sh"), "-c", c.trap + "\necho ready\nwhile :; do sleep 0.05; done"},
                      OutputCapture::Merged),
            0);
        char buf[16];
        // "ready\n" is 6 bytes, and waiting for it makes sure the trap is set before the stop is
        // requested.
        ASSERT_EQ(child.read(buf, sizeof buf), 6u);
        child.requestStop();
        while (child.read(buf, sizeof buf)) {
        }
        auto status = child.wait();
        ASSERT_TRUE(status);
        EXPECT_FALSE(status->exited) << c.trap;
        EXPECT_EQ(status->code, c.endedBy) << c.trap;
    }
    // The old signal mask and SIGINT disposition are put back in the reverse order of their
    // change.
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    std::signal(SIGINT, oldInt);
}

TEST(ChildProcess, AProgramEndsWithTheThreadThatStartedIt)
{
    // pid stays -1 if start fails inside the thread, and the ASSERT_GT below then catches it.
    pid_t pid = -1;
    std::thread([&] {
        ChildProcess child; // left running: reaped in the background once it ends
        ASSERT_EQ(child.start({FindProgram("sleep"), "600"}, OutputCapture::Stdout), 0);
        // The PID is copied out before the ChildProcess is destroyed at the end of the lambda.
        pid = child.pid();
    }).join();
    ASSERT_GT(pid, 0);
    // Gone (or a zombie not yet reaped) once its thread has ended.
    const bool ended = kxtest::processEnds(pid, 60);
    EXPECT_TRUE(ended) << "sleep (process " << pid << ") still runs a minute after the thread that started it ended";
    if (!ended)
        ::kill(pid, SIGKILL); // not reaped yet, so still the test's own child
}
