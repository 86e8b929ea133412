// The DICOM peers of the tests end with their test program: a test program that dies (a crash, a kill -9)
// while its peers run leaves none of them listening. The test program below runs itself as that test program,
// with only the hidden helper test, and kills it once its peers listen.
#include "tests/net/NetTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr char kHelper[] = "TestPeers.DISABLED_HelperHoldsPeersUntilKilled";

} // namespace

// Run only by the test below: starts a receiver and an archive, tells their folders, and waits to be killed.
TEST(TestPeers, DISABLED_HelperHoldsPeersUntilKilled)
{
    kxtest::bindChildrenToLoopback();
    kxtest::StoreScp receiver;
    kxtest::Archive archive;
    std::cout << "PEERS " << receiver.folder() << " " << archive.folder() << std::endl;
    for (;;)
        ::pause();
}

TEST(TestPeers, EndWithTheirTestProgram)
{
    ChildProcess helper;
    ASSERT_EQ(helper.start({std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
                               std::string("--gtest_filter=") + kHelper},
                  OutputCapture::Merged),
        0);
    std::string out;
    char block[4096];
    size_t line = std::string::npos;
    while ((line = out.find("PEERS ")) == std::string::npos || out.find('\n', line) == std::string::npos) {
        const size_t n = helper.read(block, sizeof block);
        ASSERT_GT(n, 0u) << "the helper ended before its peers listened:\n" << out;
        out.append(block, n);
    }
    std::istringstream words(out.substr(line + 6, out.find('\n', line) - line - 6));
    std::string receiverFolder, archiveFolder;
    words >> receiverFolder >> archiveFolder;
    const std::vector<std::vector<std::string>> peers = {{"storescp", receiverFolder}, {"dcmqrscp", archiveFolder}};
    for (const auto& peer : peers)
        ASSERT_FALSE(kxtest::processesWith(peer).empty()) << peer.front() << " runs:\n" << out;

    // Killed as a crash ends it: the helper alone, nothing told to its children.
    ::kill(helper.pid(), SIGKILL);
    while (helper.read(block, sizeof block)) {
    }
    helper.wait();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (const auto& peer : peers) {
        std::vector<pid_t> left;
        while (!(left = kxtest::processesWith(peer)).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        EXPECT_TRUE(left.empty()) << peer.front() << " still runs a minute after its test program was killed";
        for (pid_t pid : left)
            ::kill(pid, SIGKILL); // the test's own peer, left behind
    }
    // The helper's folders, which it could not remove itself.
    for (const std::string& folder : {receiverFolder, archiveFolder}) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
}
