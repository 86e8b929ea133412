// The receiver ends with the program. kx_netwin (the real main window's network window) starts receiving and is
// killed (kill -9) at moments spread over its start and over the time after storescp listens: storescp ends with it every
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

    // How long the program takes here until its receiver listens: the kills are spread over that.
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
        EXPECT_TRUE(within(30s, [&] { return !kxtest::isListening(port); })) << "storescp outlives the program";
    }

    // Half the kills fall anywhere in the start, the other half at moments after storescp listens: the program
    // is killed while it receives, whatever the load on the machine makes of the start's length.
    const auto moments = kxtest::killMoments(listening, 10);
    for (const bool afterListening : {false, true})
        for (const auto moment : moments) {
            SCOPED_TRACE("killed " + std::to_string(moment.count() / 1000) + " ms after " +
                         (afterListening ? "storescp listens" : "the start") + "; it listened after " +
                         std::to_string(listening.count()) + " ms the first time");
            bool wasListening = false;
            kxtest::KillHow how;
            how.atKill = [&] { wasListening = kxtest::isListening(port); };
            if (afterListening)
                how.fromState = [&] { return kxtest::isListening(port); };
            const kxtest::KilledRun run = kxtest::runKilledAfter(receive, moment, how);
            EXPECT_TRUE(run.killed) << run.out;
            if (afterListening) {
                EXPECT_TRUE(wasListening) << "the receiver stops listening by itself";
            }
            EXPECT_TRUE(within(30s, [&] { return !kxtest::isListening(port); })) << "the port stays held";
            EXPECT_TRUE(within(30s, [&] { return kxtest::processesWith(receiver).empty(); })) << "storescp runs on";
        }
}
