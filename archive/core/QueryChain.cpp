/*
 * Turns the result tree into the next queries and moves, and turns dcmdump output into the text of
 * each response. Search, NextLevel and Retrieve start jobs through the starter. The caller reports
 * each end to Finished or MoveFinished. Finished reads and deletes the response files, adds nodes
 * under the current node of the level above, and starts the follow-ups. m_pending counts queries
 * started and not yet finished, and automatic descent after study and series answers waits for it
 * to reach zero. m_move indexes the move list that a retrieve walks in order.
 */
#include "archive/core/QueryChain.h"

#include "frame/core/ConsoleApp.h"
#include "frame/core/LogFile.h"
#include "frame/core/uFunctions.h"
#include "platform/FileIo.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A response is a small identifier; a dump larger than this is not read.
constexpr uintmax_t kMaxResponseDump = 16u << 20;
// Files dumped by one dcmdump run.
constexpr size_t kDumpBatch = 200;

const char* prefixOf(TQueryLevel level)
{
    switch (level) {
    case TQueryLevel::Patient: return "qpatient";
    case TQueryLevel::Study: return "qstudy";
    case TQueryLevel::Series: return "qseries";
    case TQueryLevel::Image: return "qimages";
    }
    return "";
}

TActionKind kindOf(TQueryLevel level)
{
    switch (level) {
    case TQueryLevel::Patient: return akFindscuPatient;
    case TQueryLevel::Study: return akFindscuStudy;
    case TQueryLevel::Series: return akFindscuSeries;
    case TQueryLevel::Image: return akFindscuImage;
    }
    return akFindscuPatient;
}

// Runs dcmdump with the arguments, its output into `text`; the text, or none when it failed or is too large.
std::optional<std::string> dump(const std::vector<std::string>& arguments, const std::string& text)
{
    std::optional<std::string> content;
    try {
        std::vector<std::string> errors;
        // Only a run that returns 0 is read; the output file is removed afterwards in every case,
        // also after an exception.
        if (RunConsoleApp("dcmdump", arguments, &errors, {}, text) == 0) {
            std::error_code ec;
            uintmax_t size = fs::file_size(text, ec);
            // The limit here is per batch: 16 MiB for each of 200 files.
            if (!ec && size <= kMaxResponseDump * kDumpBatch)
                content = ReadWholeFile(text);
        }
    } catch (const std::exception& e) {
        LogFile::instance().add(std::string("dcmdump: ") + e.what());
    }
    std::error_code ec;
    fs::remove(text, ec);
    return content;
}

// Cuts the output of "dcmdump +F" over `count` files at its "# dcmdump (n/count): FILE" lines.
std::optional<std::vector<std::string>> splitDumps(const std::string& text, size_t count)
{
    std::vector<std::string> dumps(count);
    size_t n = 0;
    std::string header = "# dcmdump (1/" + std::to_string(count) + "): ";
    // Output that does not begin with the first header leaves n at 0, so the batch is refused.
    size_t at = text.starts_with(header) ? 0 : std::string::npos;
    while (at != std::string::npos) {
        size_t body = text.find('\n', at);
        if (body == std::string::npos)
            break;
        ++n;
        header = "\n# dcmdump (" + std::to_string(n + 1) + "/" + std::to_string(count) + "): ";
        size_t next = text.find(header, body);
        // Each part runs from after its header line to the newline before the next header: for
        // count 2 and "# dcmdump (1/2): a\nX\n# dcmdump (2/2): b\nY\n" the parts are "X\n" and
        // "Y\n".
        dumps[n - 1] = text.substr(body + 1, next == std::string::npos ? std::string::npos : next - body);
        at = next == std::string::npos ? next : next + 1;
    }
    // A missing header, as when the run stopped early, refuses the whole batch, so it is dumped
    // file by file.
    if (n != count)
        return std::nullopt;
    return dumps;
}

} // namespace

std::vector<std::string> DumpResponseFiles(const std::vector<std::string>& files)
{
    std::vector<std::string> dumps;
    // Batches of at most 200 files; an empty list runs nothing, so front() is never taken on an
    // empty batch.
    for (size_t from = 0; from < files.size(); from += kDumpBatch) {
        std::vector<std::string> batch(files.begin() + static_cast<std::ptrdiff_t>(from),
            files.begin() + static_cast<std::ptrdiff_t>(std::min(files.size(), from + kDumpBatch)));
        const std::string text = fs::path(batch.front()).replace_extension(".txt").string();
        std::vector<std::string> arguments{"+U8", "+L", "+F"};
        arguments.insert(arguments.end(), batch.begin(), batch.end());
        std::optional<std::vector<std::string>> split;
        if (std::optional<std::string> all = dump(arguments, text))
            split = splitDumps(*all, batch.size());
        if (split) {
            dumps.insert(dumps.end(), split->begin(), split->end());
            continue;
        }
        // One by one, in the file's own characters when they do not convert.
        for (const std::string& file : batch) {
            const std::string one = fs::path(file).replace_extension(".txt").string();
            std::optional<std::string> d = dump({"+U8", "+L", file}, one);
            if (!d)
                d = dump({"+L", file}, one);
            // A single dump above 16 MiB counts as unreadable.
            if (d && d->size() > kMaxResponseDump)
                d.reset();
            if (!d)
                LogFile::instance().add("The response " + file + " could not be read");
            // An empty text keeps the slot, so the result lines up index for index with the files,
            // which Finished relies on.
            dumps.push_back(d.value_or(std::string()));
        }
    }
    return dumps;
}

std::string TChainJob::Detail() const
{
    if (Kind != akMovescu)
        return Prefix;
    // A move shows its lowest given identifier: the SOP UID, then the series, then the study, else
    // the patient ID.
    for (const std::string* uid : {&SopUid, &SeriesUid, &StudyUid})
        if (!uid->empty())
            return *uid;
    return PatientId;
}

TQueryChain::TQueryChain(Starter start, QueryText text, TResponseDumper dump)
    : m_start(std::move(start)), m_text(std::move(text)), m_dump(std::move(dump))
{
}

bool TQueryChain::CanQueryBelow(const TQueryNode& node)
{
    // A patient without an ID can still be queried by its name; an image node, or a node of no
    // level, never can.
    if (const auto* p = node.patient())
        return !p->patientId.empty() || !node.matchName.empty();
    if (const auto* s = node.study())
        return !s->studyInstanceUid.empty();
    if (const auto* s = node.series())
        return !s->seriesInstanceUid.empty();
    return false;
}

// ---- Queries ----------------------------------------------------------------------------------------------

void TQueryChain::Search(const std::vector<TQuery>& rows, bool autoMode)
{
    m_tree.Clear();
    // The tree, current nodes, moves and failure are reset, but m_pending is left as it is, so
    // queries already running still count.
    PatientNode = StudyNode = SeriesNode = nullptr;
    m_moves.clear();
    m_moving = false;
    m_autoMode = autoMode;
    m_failed = false;
    m_keys.clear();
    for (const TQuery& row : rows)
        if (!row.Value.empty())
            m_keys.push_back(row);
    if (PatientQueryWanted(rows))
        StartQuery(TQueryLevel::Patient, nullptr);
}

TQueryNode* TQueryChain::NextToQuery(TQueryLevel level, const TQueryNode* after) const
{
    TQueryNode* node = m_tree.NextTicked(level, after, true);
    // Ticked nodes lacking what the query below needs are passed over without being marked.
    while (node && !CanQueryBelow(*node))
        node = m_tree.NextTicked(level, node, true);
    return node;
}

void TQueryChain::NextLevel()
{
    m_failed = false;
    Descend();
}

void TQueryChain::Descend()
{
    // Each level is tried on its own, top down; the current node of a level is set only when its
    // query actually started.
    if (TQueryNode* patient = NextToQuery(TQueryLevel::Patient, nullptr);
        patient && StartQuery(TQueryLevel::Study, patient))
        PatientNode = patient;
    if (TQueryNode* study = NextToQuery(TQueryLevel::Study, nullptr); study && StartQuery(TQueryLevel::Series, study))
        StudyNode = study;
    if (TQueryNode* series = NextToQuery(TQueryLevel::Series, nullptr);
        series && StartQuery(TQueryLevel::Image, series))
        SeriesNode = series;
}

// The query whose responses are nodes of `level`, for the node above (none for patients).
bool TQueryChain::StartQuery(TQueryLevel level, TQueryNode* node)
{
    TChainJob job;
    job.Kind = kindOf(level);
    job.Prefix = prefixOf(level);
    job.Node = node;
    if (node) {
        // The node is marked before the start is tried, so a start that fails also marks it.
        node->queried = true;
        if (const TQueryNode* p = node->ancestor(TQueryLevel::Patient)) {
            job.PatientId = p->patient()->patientId;
            job.PatientName = p->matchName;
        }
        if (const TQueryNode* s = node->ancestor(TQueryLevel::Study))
            job.StudyUid = s->study()->studyInstanceUid;
        if (const TQueryNode* s = node->ancestor(TQueryLevel::Series))
            job.SeriesUid = s->series()->seriesInstanceUid;
    }
    if (!m_start(job)) {
        m_failed = true;
        return false;
    }
    // Only a started query is counted, matching the single decrement in Finished.
    ++m_pending;
    return true;
}

// The current node of `level` moves on to the next ticked one not yet queried, whose query then starts.
void TQueryChain::FollowUp(TQueryNode*& current, TQueryLevel level)
{
    current = NextToQuery(level, current);
    if (current)
        StartQuery(static_cast<TQueryLevel>(static_cast<int>(level) + 1), current);
}

std::vector<TQueryNode*> TQueryChain::Finished(TActionKind kind, const std::vector<std::string>& files, bool failed)
{
    // Clamped so that an end which was never counted does not drive the count below zero.
    m_pending = std::max(0, m_pending - 1);
    m_failed = m_failed || failed;
    // Any kind other than the three lower queries is read as a patient answer.
    TQueryLevel level = kind == akFindscuStudy ? TQueryLevel::Study
        : kind == akFindscuSeries               ? TQueryLevel::Series
        : kind == akFindscuImage                ? TQueryLevel::Image
                                                : TQueryLevel::Patient;
    // Responses go under the current node of the level above; patient responses have no parent.
    TQueryNode* parent = level == TQueryLevel::Study ? PatientNode
        : level == TQueryLevel::Series               ? StudyNode
        : level == TQueryLevel::Image                ? SeriesNode
                                                     : nullptr;
    // Each response becomes a node; its files go.
    std::vector<TQueryNode*> added;
    std::vector<std::string> dumps = files.empty() ? std::vector<std::string>{} : m_dump(files);
    bool read = false;
    for (size_t i = 0; i < files.size(); ++i) {
        std::error_code ec;
        // Every response file is removed, whether it was read or not.
        fs::remove(files[i], ec);
        if (i >= dumps.size() || dumps[i].empty())
            continue;
        read = true;
        if (TQueryNode* node = m_tree.Add(level, ParseDumpText(dumps[i]), parent, m_autoMode, m_text))
            added.push_back(node);
    }
    switch (level) {
    case TQueryLevel::Patient:
        // Patients lead on downward only when at least one response could be read.
        if (read && m_autoMode)
            Descend();
        break;
    case TQueryLevel::Study:
        FollowUp(PatientNode, TQueryLevel::Patient);
        // FollowUp's query raises m_pending, so Descend runs only when no follow-up started and
        // nothing else is pending.
        if (m_autoMode && m_pending == 0)
            Descend();
        break;
    case TQueryLevel::Series:
        FollowUp(StudyNode, TQueryLevel::Study);
        if (m_autoMode && m_pending == 0)
            Descend();
        break;
    case TQueryLevel::Image:
        FollowUp(SeriesNode, TQueryLevel::Series);
        break;
    }
    return added;
}

// ---- Retrieve -----------------------------------------------------------------------------------------------

namespace {

// A node whose query below was issued and whose every child is ticked (a series) or whole (a study).
bool whole(const TQueryNode& node)
{
    // A node never queried below, or one with no children, is not whole, so it is moved part by
    // part.
    if (!node.queried || node.children.empty())
        return false;
    return std::all_of(node.children.begin(), node.children.end(), [](const auto& child) {
        // Images must be ticked; series and studies must themselves be whole.
        return child->level() == TQueryLevel::Image ? child->ticked : whole(*child);
    });
}

TChainJob moveOf(const TQueryNode& node)
{
    TChainJob job;
    job.Kind = akMovescu;
    job.Node = const_cast<TQueryNode*>(&node);
    if (const TQueryNode* p = node.ancestor(TQueryLevel::Patient))
        job.PatientId = p->patient()->patientId;
    if (const TQueryNode* s = node.ancestor(TQueryLevel::Study))
        job.StudyUid = s->study()->studyInstanceUid;
    if (const TQueryNode* s = node.ancestor(TQueryLevel::Series))
        job.SeriesUid = s->series()->seriesInstanceUid;
    if (const TImagesAttribute* i = node.image())
        job.SopUid = i->sopInstanceUid;
    return job;
}

void addMoves(const TQueryNode& node, std::vector<TChainJob>& moves)
{
    switch (node.level()) {
    case TQueryLevel::Image:
        if (node.ticked)
            moves.push_back(moveOf(node));
        return;
    case TQueryLevel::Study:
    case TQueryLevel::Series:
        // A whole study or series becomes one move and its children are not visited; otherwise, as
        // for a patient, the children are. A study with one whole series and one series holding an
        // unticked image yields one series move plus one move per ticked image.
        if (whole(node)) {
            moves.push_back(moveOf(node));
            return;
        }
        break;
    case TQueryLevel::Patient:
        break;
    }
    for (const auto& child : node.children)
        addMoves(*child, moves);
}

} // namespace

std::vector<TChainJob> TQueryChain::RetrieveMoves(const TQueryTree& tree)
{
    std::vector<TChainJob> moves;
    for (const auto& patient : tree.Patients())
        addMoves(*patient, moves);
    return moves;
}

bool TQueryChain::Retrieve()
{
    m_moves = RetrieveMoves(m_tree);
    m_move = 0;
    m_failed = false;
    if (m_moves.empty())
        return false;
    m_moving = true;
    return StartMoves();
}

// Starts the current move, or the next one that starts; false when none is left.
bool TQueryChain::StartMoves()
{
    for (; m_move < m_moves.size(); ++m_move) {
        // A job that will not start marks the chain failed and the next one is tried; true at the
        // first that starts.
        if (m_start(m_moves[m_move]))
            return true;
        m_failed = true;
    }
    m_moving = false;
    return false;
}

bool TQueryChain::MoveFinished(bool failed)
{
    // An end that arrives when no retrieve runs reports the retrieve as over.
    if (!m_moving)
        return true;
    if (failed) {
        m_failed = true;
        m_moving = false;
        return true;
    }
    // After a success the index moves on; true comes back when no further move started.
    ++m_move;
    return !StartMoves();
}
