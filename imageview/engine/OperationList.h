#pragma once
// The image operations of one image window: its operation list (FilterList: the TFilterObject records of all
// frames, in the order they were applied) and what applies them to the frame shown, through the engine's
// imaging copy. The image-operation window shows the list and asks for changes here; the archive stores and
// restores the list.
//
// The list and the picture agree: a recorded operation is one the frame shown went through, a frame shown again
// goes through its records again, a removed record is undone by making the frame again from its unprocessed
// picture, and the drawings of a frame follow its turns and reflections (and turn back when those go).
//
// Operations run on a thread of their own (OperationJob). The waiter given by the window shows their progress
// and lets the user cancel one being applied; a replay of recorded operations is not cancelled, so that the
// picture never lacks an operation the list holds.
#include "imageview/engine/DisplayEngine.h"
#include "imageview/engine/ImageOperations.h"
#include "imageview/engine/ToolController.h"
#include "imageview/engine/uFiltersObject.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct OperationStep {
    int32_t Code = 0;
    double Value = 0;
    int32_t Channel = 0;
};

// Steps applied in turn to a copy of an imaging copy, on a thread of its own from construction on. A start gate,
// when given, holds the thread before the first step until it returns.
class OperationJob {
public:
    OperationJob(ImagingImage image, std::vector<OperationStep> steps, std::function<void()> startGate = {});
    // Cancels what still runs and waits for it.
    ~OperationJob();
    OperationJob(const OperationJob&) = delete;
    OperationJob& operator=(const OperationJob&) = delete;

    bool Finished() const { return m_finished.load(); }
    // The share of the steps done, 0 .. 1.
    double Progress() const;
    void Cancel() { m_progress.cancelled = true; }
    bool Cancelled() const { return m_progress.cancelled.load(); }
    // Waits for the thread.
    void Join();

    // Once finished and not cancelled: the image after every step, and each step's result.
    ImagingImage& Result() { return m_image; }
    const std::vector<OperationResult>& Results() const { return m_results; }
    // What a step threw (out of memory), thrown again here.
    void RethrowFailure() const;

private:
    void run();

    ImagingImage m_image;
    std::vector<OperationStep> m_steps;
    std::function<void()> m_startGate;
    std::vector<OperationResult> m_results;
    OperationProgress m_progress;
    std::atomic<size_t> m_step{0};
    std::atomic<bool> m_finished{false};
    std::exception_ptr m_failure;
    std::thread m_thread;
};

// How the caller waits for a job: the windows with a progress bar and a cancel button (only when `cancellable`).
// The default blocks until the job is done.
class OperationWaiter {
public:
    virtual ~OperationWaiter() = default;
    virtual void Wait(OperationJob& job, bool cancellable) { job.Join(); }
};

enum class OperationOutcome {
    Applied,   // the frame shows the operation
    Unchanged, // nothing to do (an unknown code or channel, a value that changes nothing)
    Refused,   // the imaging copy holds no picture the operation can work on; the frame is as it was
    Cancelled, // the user stopped it: the frame is as it was and nothing is recorded
};

class OperationList {
public:
    OperationList(DisplayEngine& engine, ToolController& tools);

    // Who waits for the operations (none: they are waited for without a window).
    void SetWaiter(OperationWaiter* waiter) { m_waiter = waiter; }
    // Holds every job started afterwards at its start, on the job's thread, until `gate` returns (the job's start
    // gate), so that an operation can be made to outlast whatever happens meanwhile. None (the default) lets jobs
    // start at once.
    void SetJobGate(std::function<void()> gate) { m_jobGate = std::move(gate); }

    FilterObjectList Records;

    // ---- The imaging copy of the picture shown -------------------------------------------------------------
    // The picture shown becomes the imaging copy; the imaging copy becomes the picture shown (a 16-bit grey
    // image's copy then turns 16-bit grey); the copy and, with DCMCalculateHistogram, its histograms.
    void PictureToImaging();
    void ImagingToPicture();
    void CalculateHistogram();
    // The frame shown as last built (in the window set now), without operations, and its imaging copy.
    void Reset();

    // ---- Operations ------------------------------------------------------------------------------------------
    // Applies one operation to the frame shown. With `recordAs` it joins the list under that name for that frame,
    // also when the copy refused it (a replay then refuses it again); a cancelled one is not recorded. It stays the
    // frame's when another frame is shown before it ends: the picture then shows that other frame as it is, and
    // the operation comes with its frame's records when its frame is shown. A recorded turn or reflection takes
    // the frame's drawings along.
    OperationOutcome Apply(const OperationStep& step, const std::string* recordAs = nullptr);
    // Records an operation for the frame shown without applying it.
    void Record(const OperationStep& step, const std::string& name);
    // Applies the frame's records again, unrecorded, in list order, to the picture shown (the records a replay
    // knows; others stay listed). The first refusal is given back.
    OperationOutcome Replay(int32_t frame);
    // The frame shown made again: its unprocessed picture and its records.
    void RemakeShownFrame();
    // The picture was just built again from the image (another frame, window or zoom): the frame shown goes
    // through its records again. A mosaic goes through none.
    void PictureRebuilt();
    // Removes a record of the list; its frame, when shown, is made again, and a turn or reflection removed
    // turns the frame's drawings back.
    void Remove(const std::shared_ptr<TFilterObject>& record);
    // Removes every record: the frame shown unprocessed, the drawings of every frame turned back.
    void Clear();

private:
    void record(const OperationStep& step, const std::string& name, int32_t frame);
    // Runs the steps on the frame shown; `turned` tells whether one that turns or reflects the image applied.
    OperationOutcome run(const std::vector<OperationStep>& steps, bool cancellable, bool& turned);
    // The turns and reflections of a frame's records, in list order.
    std::vector<int32_t> turnsOf(int32_t frame) const;
    // The frame's drawings taken from the turns `from` to the turns `to`.
    void turnDrawings(int32_t frame, const std::vector<int32_t>& from, const std::vector<int32_t>& to);

    DisplayEngine& m_engine;
    ToolController& m_tools;
    OperationWaiter* m_waiter = nullptr;
    std::function<void()> m_jobGate;
};
