// The receiver ends with the program. kx_netwin (the real main window's network window) starts receiving and is
// killed (kill -9) at moments spread from its start to well after storescp listens: storescp ends with it every
// time, and the port is free for the next receiver. A receiver that finds its port held names the holder.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/UiText.h"
#include "tests/common/ProgramSupport.h"
#include "tests/net/NetTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

template <class Done>
bool within(std::chrono::milliseconds time, Done done)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

} // namespace

TEST(ReceiverKill, StorescpEndsWithTheProgramWhateverTheMomentItIsKilled)
{
    kxtest::bindChildrenToLoopback();
    kxtest::ScratchProgram program;
    const int port = kxtest::freePort();
    ConfFile->SetStorescpPortNumber(std::to_string(port));
    const std::vector<std::string> receive = {kxtest::binDir() + "/kx_netwin", program.pf.path(), "receive", "60"};
    // storescp is the one that receives into this program folder.
    const std::vector<std::string> receiver = {"storescp", program.pf.path()};

    // How long the program takes here until its receiver listens: the kills are spread over twice that.
    std::chrono::milliseconds listening{0};
    {
        ChildProcess probe;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(probe.start(CommandLine(receive), OutputCapture::Merged), 0);
        ASSERT_TRUE(kxtest::waitUntilListening(port));
        listening = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        ::killpg(probe.pid(), SIGKILL);
        probe.requestStop();
        char block[4096];
        while (probe.read(block, sizeof block)) {
        }
        probe.wait();
        EXPECT_TRUE(within(5s, [&] { return !kxtest::isListening(port); })) << "storescp outlives the program";
    }

    int heard = 0; // runs killed while the receiver listened
    for (const auto moment : kxtest::killMoments(listening * 2, 20)) {
        SCOPED_TRACE("killed after " + std::to_string(moment.count() / 1000) + " ms; it listens after " +
                     std::to_string(listening.count()) + " ms");
        bool wasListening = false;
        const kxtest::KilledRun run =
            kxtest::runKilledAfter(receive, moment, {.atKill = [&] { wasListening = kxtest::isListening(port); }});
        EXPECT_TRUE(run.killed) << run.out;
        heard += wasListening;
        EXPECT_TRUE(within(5s, [&] { return !kxtest::isListening(port); })) << "the port stays held";
        EXPECT_TRUE(within(5s, [&] { return kxtest::processesWith(receiver).empty(); })) << "storescp runs on";
    }
    EXPECT_GE(heard, 5) << "enough kills come while the receiver listens";
}
