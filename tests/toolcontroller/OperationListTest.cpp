// An image window's operation list without a window: operations run on a thread of their own and can be
// cancelled while a replay cannot; a recorded turn or reflection takes the frame's drawings along, and
// removing it (or emptying the list) turns them back while the frame is made again from the rest.
#include "imageview/engine/OperationList.h"
#include "tests/toolcontroller/ToolControllerSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace tooltest;

namespace {

// Waits as a window does, and asks to cancel every operation that may be cancelled.
struct CancellingWaiter final : OperationWaiter {
    void Wait(OperationJob& job, bool cancellable) override
    {
        asked.push_back(cancellable);
        if (cancellable)
            job.Cancel();
        job.Join();
    }
    std::vector<bool> asked;
};

struct Operations : ToolBench {
    Operations() { list.PictureToImaging(); }
    OperationList list{engine, tools};
    const std::string name = "an operation";
};

std::vector<PixelPoint> lineOf(const TDrawObject& r)
{
    return {{r.Line.Left, r.Line.Top}, {r.Line.Right, r.Line.Bottom}};
}

} // namespace

TEST(OperationList, ACancelledOperationLeavesThePictureAndTheListAsTheyWere)
{
    Operations o;
    CancellingWaiter waiter;
    o.list.SetWaiter(&waiter);
    const std::vector<uint8_t> before = o.engine.picture().pixels;
    EXPECT_EQ(o.list.Apply({foMedian5x5, 0, 0}, &o.name), OperationOutcome::Cancelled);
    EXPECT_TRUE(o.list.Records.empty());
    EXPECT_EQ(o.engine.picture().pixels, before);
    EXPECT_EQ(o.engine.ImagingCopy.picture.pixels, before);
    EXPECT_EQ(waiter.asked, std::vector<bool>{true});

    // Recorded without the waiter, then replayed with it: a replay runs to its end.
    o.list.SetWaiter(nullptr);
    ASSERT_EQ(o.list.Apply({foInvertColor, 0, 0}, &o.name), OperationOutcome::Applied);
    o.list.SetWaiter(&waiter);
    o.list.Reset();
    EXPECT_EQ(o.engine.picture().pixels, before);
    EXPECT_EQ(o.list.Replay(1), OperationOutcome::Applied);
    EXPECT_NE(o.engine.picture().pixels, before);
    EXPECT_EQ(waiter.asked, (std::vector<bool>{true, false}));
}

TEST(OperationList, AJobReportsItsProgressAndItsResults)
{
    Operations o;
    OperationJob job(o.engine.ImagingCopy, {{foGaussianBlur, 0, 0}, {foMirror, 0, 0}, {99, 0, 0}});
    job.Join();
    EXPECT_TRUE(job.Finished());
    EXPECT_FALSE(job.Cancelled());
    EXPECT_DOUBLE_EQ(job.Progress(), 1.0);
    EXPECT_EQ(job.Results(), (std::vector<OperationResult>{OperationResult::Applied, OperationResult::Applied,
                                                           OperationResult::Unchanged}));
}

TEST(OperationList, ItsJobGateHoldsItsOwnJobsAlone)
{
    // A waiter that sees the job held at its start, then opens the gate.
    struct GateWaiter final : OperationWaiter {
        std::atomic<bool> open{false};
        bool heldAtStart = false;
        void Wait(OperationJob& job, bool) override
        {
            heldAtStart = !job.Finished() && job.Progress() == 0;
            open = true;
            job.Join();
        }
    };
    Operations held, free;
    GateWaiter waiter;
    held.list.SetWaiter(&waiter);
    // A minute at most, so that a waiter that never opens fails the test instead of hanging it.
    held.list.SetJobGate([&waiter] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!waiter.open && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (!waiter.open)
            ADD_FAILURE() << "the waiter never opened the gate";
    });
    EXPECT_EQ(free.list.Apply({foInvertColor, 0, 0}), OperationOutcome::Applied) << "another list's jobs start at once";
    EXPECT_EQ(held.list.Apply({foInvertColor, 0, 0}), OperationOutcome::Applied);
    EXPECT_TRUE(waiter.heldAtStart);
    EXPECT_EQ(held.engine.picture().pixels, free.engine.picture().pixels);
}

TEST(OperationList, ARecordedTurnTakesTheDrawingsAlongAndRemovingItTurnsThemBack)
{
    Operations o; // 256 x 240
    o.tools.SelectLineTool();
    o.stroke({{10, 20}, {50, 20}});
    const std::vector<PixelPoint> drawn = lineOf(*o.tools.DrawList[0]);
    ASSERT_EQ(drawn, (std::vector<PixelPoint>{{50, 20}, {10, 20}}));

    ASSERT_EQ(o.list.Apply({foMirror, 0, 0}, &o.name), OperationOutcome::Applied);
    EXPECT_EQ(lineOf(*o.tools.DrawList[0]), (std::vector<PixelPoint>{{205, 20}, {245, 20}}));
    ASSERT_EQ(o.list.Apply({foClock90, 0, 0}, &o.name), OperationOutcome::Applied);
    EXPECT_EQ(o.engine.picture().width, 240);
    EXPECT_EQ(o.engine.picture().height, 256);
    EXPECT_EQ(lineOf(*o.tools.DrawList[0]), (std::vector<PixelPoint>{{219, 205}, {219, 245}}));
    // A turn applied without recording (a replay, a preview) leaves the drawings where they are.
    ASSERT_EQ(o.list.Apply({foFlip, 0, 0}), OperationOutcome::Applied);
    EXPECT_EQ(lineOf(*o.tools.DrawList[0]), (std::vector<PixelPoint>{{219, 205}, {219, 245}}));

    // Without the mirror the line is only turned a quarter, and the frame shows only that turn.
    o.list.Remove(o.list.Records[0]);
    ASSERT_EQ(o.list.Records.size(), 1u);
    EXPECT_EQ(lineOf(*o.tools.DrawList[0]), (std::vector<PixelPoint>{{219, 50}, {219, 10}}));
    EXPECT_EQ(o.engine.picture().width, 240);
    // Emptied: back where it was drawn, on the frame as it came.
    o.list.Clear();
    EXPECT_EQ(lineOf(*o.tools.DrawList[0]), drawn);
    EXPECT_EQ(o.engine.picture().width, 256);
    EXPECT_TRUE(o.list.Records.empty());
}
