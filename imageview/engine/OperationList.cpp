/*
 * Runs image operations on the shown frame on a worker thread and keeps the record list, the
 * picture and the frame's drawings in step with each other. OperationJob takes its own copy of an
 * imaging copy and the steps, and runs them on a thread from construction on, collecting one
 * result per step that ran and any exception. OperationList::run starts a job, lets the waiter
 * wait, joins, rethrows, and moves the job's image into the engine only when a step applied and
 * the same frame is still shown. Apply and Remove pass a frame's turns before and after the change
 * to turnDrawings, and a removal remakes the frame from its clean picture and replays what is
 * left.
 */
#include "imageview/engine/OperationList.h"

#include <algorithm>
#include <utility>

namespace {

bool turnsTheImage(int32_t code)
{
    // This is a range test on the enumeration's numeric order, so any code placed between
    // foClock90 and foMirror counts as a turn for the drawings too.
    return code >= foClock90 && code <= foMirror;
}

bool quarterTurn(int32_t code)
{
    // Only these four codes swap width and height, and turnDrawings tracks the image size by this
    // test.
    return code == foClock90 || code == foClock270 || code == foClockwise90 || code == foClockwise270;
}

// The turn that undoes `code`.
int32_t undoing(int32_t code)
{
    // For example, foClock90 followed by foClock270 brings the drawings back to where they
    // started.
    switch (code) {
    case foClock90: return foClock270;
    case foClock270: return foClock90;
    case foClockwise90: return foClockwise270;
    case foClockwise270: return foClockwise90;
    default: return code; // half turns and reflections undo themselves
    }
}

} // namespace

// ---- The job --------------------------------------------------------------------------------------------------

OperationJob::OperationJob(ImagingImage image, std::vector<OperationStep> steps, std::function<void()> startGate)
    : m_image(std::move(image)), m_steps(std::move(steps)), m_startGate(std::move(startGate))
{
    // The thread starts in the body, after every member is constructed, because run() reads them
    // through `this` at once.
    m_thread = std::thread([this] { run(); });
}

OperationJob::~OperationJob()
{
    // Cancel only stops the loop before its next step, so the join is still needed: the thread
    // must not outlive the members it uses.
    Cancel();
    Join();
}

void OperationJob::run()
{
    // Nothing may escape the thread function, or std::terminate would be called; RethrowFailure
    // hands the exception to the caller's thread.
    try {
        if (m_startGate)
            m_startGate();
        for (size_t i = 0; i < m_steps.size() && !Cancelled(); ++i) {
            // Done is reset before the index moves, so Progress can read a value that lags for a
            // moment but never one that jumps ahead.
            m_progress.done = 0;
            m_step = i;
            const OperationStep& s = m_steps[i];
            // Results gets one entry per step that ran, so after a cancel it is shorter than
            // m_steps.
            m_results.push_back(ApplyImageOperation(m_image, s.Code, s.Value, s.Channel, &m_progress));
        }
    } catch (...) {
        m_failure = std::current_exception();
    }
    // Set last, so a reader that sees Finished also sees the results and any failure.
    m_finished = true;
}

double OperationJob::Progress() const
{
    if (m_steps.empty() || Finished())
        return 1;
    // With 4 steps, index 1 and done at 0.5, this gives (1 + 0.5) / 4 = 0.375.
    return std::clamp((double(m_step.load()) + m_progress.done.load()) / double(m_steps.size()), 0.0, 1.0);
}

void OperationJob::Join()
{
    // The joinable check makes the destructor's second Join do nothing after run() has already
    // joined.
    if (m_thread.joinable())
        m_thread.join();
}

void OperationJob::RethrowFailure() const
{
    if (m_failure)
        std::rethrow_exception(m_failure);
}

// ---- The list -------------------------------------------------------------------------------------------------

OperationList::OperationList(DisplayEngine& engine, ToolController& tools) : m_engine(engine), m_tools(tools) {}

void OperationList::PictureToImaging()
{
    m_engine.ImagingCopy = ImagingFromPicture(m_engine.picture());
}

void OperationList::ImagingToPicture()
{
    m_engine.SetPicture(PictureFromImaging(m_engine.ImagingCopy));
    // The picture is set first, and then the copy is converted to 16-bit grey for such an engine.
    if (m_engine.IsGrey16())
        ConvertToGrey16(m_engine.ImagingCopy);
}

void OperationList::CalculateHistogram()
{
    // The copy is refreshed from the picture first, so the histograms describe what is shown.
    PictureToImaging();
    if (m_engine.DCMCalculateHistogram)
        m_engine.Histograms = HistogramsOf(m_engine.ImagingCopy.picture);
}

void OperationList::Reset()
{
    if (m_engine.CleanPicture)
        m_engine.SetPicture(*m_engine.CleanPicture);
    PictureToImaging();
}

OperationOutcome OperationList::run(const std::vector<OperationStep>& steps, bool cancellable, bool& turned)
{
    turned = false;
    if (steps.empty())
        return OperationOutcome::Unchanged;
    // The frame is taken before waiting, so that afterwards run can tell whether the player showed
    // another frame meanwhile.
    const int32_t frame = m_engine.DCMslice;
    // The job receives a copy of ImagingCopy, because the parameter is taken by value; the
    // engine's copy stays as it was until the result is moved in.
    OperationJob job(m_engine.ImagingCopy, steps, m_jobGate);
    if (m_waiter)
        m_waiter->Wait(job, cancellable);
    job.Join();
    // A failure is thrown before the cancel check, so it is reported even for a job that was also
    // cancelled.
    job.RethrowFailure();
    if (job.Cancelled())
        return OperationOutcome::Cancelled;
    // A frame shown meanwhile (the player went on) is left as it is: it goes through its records when shown.
    const bool sameFrame = m_engine.DCMslice == frame;
    bool applied = false, refused = false, histogram = false;
    // Results can be shorter than steps; index i pairs each result with the step that produced it.
    for (size_t i = 0; i < job.Results().size(); ++i) {
        const OperationResult r = job.Results()[i];
        applied = applied || r == OperationResult::Applied;
        refused = refused || r == OperationResult::Refused;
        if (r == OperationResult::Applied) {
            turned = turned || turnsTheImage(steps[i].Code);
            // Every code at or above foStretchHisto that applied calls for new histograms.
            histogram = histogram || steps[i].Code >= foStretchHisto;
        }
    }
    if (applied && sameFrame) {
        // Moving out of the job is possible because the job is destroyed when run returns.
        m_engine.ImagingCopy = std::move(job.Result());
        ImagingToPicture();
        if (histogram)
            CalculateHistogram();
    }
    // Refused outranks Applied: one step applied and one refused gives Refused.
    return refused ? OperationOutcome::Refused : applied ? OperationOutcome::Applied : OperationOutcome::Unchanged;
}

OperationOutcome OperationList::Apply(const OperationStep& step, const std::string* recordAs)
{
    const int32_t frame = m_engine.DCMslice;
    // The turns are read before the record is added, because they are the starting point for
    // turnDrawings.
    const std::vector<int32_t> turnsBefore = turnsOf(frame);
    bool turned = false;
    const OperationOutcome outcome = run({step}, true, turned);
    if (outcome == OperationOutcome::Cancelled || !recordAs)
        return outcome;
    // The record goes under the frame that was shown when Apply began, even if another frame is
    // shown now; a refused or unchanged step is recorded too.
    record(step, *recordAs, frame);
    if (turned) {
        // The new record is last in the list, so this equals turnsOf(frame) after the record.
        std::vector<int32_t> turnsAfter = turnsBefore;
        turnsAfter.push_back(step.Code);
        turnDrawings(frame, turnsBefore, turnsAfter);
        m_tools.RedrawDrawingLayer();
    }
    return outcome;
}

void OperationList::Record(const OperationStep& step, const std::string& name)
{
    record(step, name, m_engine.DCMslice);
}

void OperationList::record(const OperationStep& step, const std::string& name, int32_t frame)
{
    auto record = std::make_shared<TFilterObject>();
    record->Code = step.Code;
    record->Frame = frame;
    record->Text = name;
    // Value is narrowed from double to float in the record.
    record->Value = static_cast<float>(step.Value);
    record->Channel = step.Channel;
    Records.push_back(record);
}

OperationOutcome OperationList::Replay(int32_t frame)
{
    std::vector<OperationStep> steps;
    for (const auto& record : FilterObjectsOfFrame(Records, frame))
        if (IsReplayable(*record))
            steps.push_back({record->Code, record->Value, record->Channel});
    bool turned = false;
    // Not cancellable, so the picture never ends up without an operation the list still holds.
    const OperationOutcome outcome = run(steps, false, turned);
    if (turned)
        m_tools.RedrawDrawingLayer();
    return outcome;
}

void OperationList::RemakeShownFrame()
{
    Reset();
    // Unchanged also covers a frame with no records left, where run returns at once, so the
    // drawings are redrawn here instead.
    if (Replay(m_engine.DCMslice) == OperationOutcome::Unchanged)
        m_tools.RedrawDrawingLayer(); // the picture may have lost a turn its drawings have lost too
}

void OperationList::PictureRebuilt()
{
    // A mosaic, or a frame with no records, keeps the rebuilt picture as it is.
    if (!m_engine.MosaicShown() && !FilterObjectsOfFrame(Records, m_engine.DCMslice).empty())
        Replay(m_engine.DCMslice);
}

void OperationList::Remove(const std::shared_ptr<TFilterObject>& record)
{
    const auto at = std::find(Records.begin(), Records.end(), record);
    // A null record, or one not in the list, is ignored.
    if (!record || at == Records.end())
        return;
    const int32_t frame = record->Frame;
    // The turns are taken before the erase so they can be compared with the turns after it.
    const std::vector<int32_t> before = turnsOf(frame);
    Records.erase(at);
    turnDrawings(frame, before, turnsOf(frame));
    if (frame == m_engine.DCMslice)
        RemakeShownFrame();
}

void OperationList::Clear()
{
    // Distinct frames in order of first appearance; a null record or a repeated frame is skipped.
    std::vector<int32_t> frames;
    for (const auto& record : Records)
        if (record && std::find(frames.begin(), frames.end(), record->Frame) == frames.end())
            frames.push_back(record->Frame);
    for (int32_t frame : frames)
        turnDrawings(frame, turnsOf(frame), {});
    Records.clear();
    Reset();
    m_tools.RedrawDrawingLayer();
}

std::vector<int32_t> OperationList::turnsOf(int32_t frame) const
{
    std::vector<int32_t> turns;
    for (const auto& record : FilterObjectsOfFrame(Records, frame))
        if (IsReplayable(*record) && turnsTheImage(record->Code))
            turns.push_back(record->Code);
    return turns;
}

// Undone from the last turn back to the image as it is, then done again up to `to`; each turn knows the size
// of the image it turned, which a quarter turn swaps.
void OperationList::turnDrawings(int32_t frame, const std::vector<int32_t>& from, const std::vector<int32_t>& to)
{
    if (from == to)
        return;
    // The header size is the image without turns; the loop below carries it forward to the size
    // after all of `from`.
    int32_t width = m_engine.Header.XDim, height = m_engine.Header.YDim;
    // For example, 512×256 with from = {foClock90} ends as 256×512; undoing that with foClock270
    // uses 256×512 and swaps back to 512×256.
    for (int32_t code : from)
        if (quarterTurn(code))
            std::swap(width, height);
    for (auto it = from.rbegin(); it != from.rend(); ++it) {
        // Each undo is given the size of the image it turns back.
        m_tools.TransformDrawings(frame, undoing(*it), width, height);
        if (quarterTurn(*it))
            std::swap(width, height);
    }
    for (int32_t code : to) {
        m_tools.TransformDrawings(frame, code, width, height);
        if (quarterTurn(code))
            std::swap(width, height);
    }
}
