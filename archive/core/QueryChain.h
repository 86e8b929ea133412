#pragma once
// The network window's query and retrieve chain without a window: which query runs next, what its responses
// make of the result tree, and which moves a retrieve runs.
//
// The chain asks for each query and move through its starter (the window starts them with its services) and
// hears of each end through Finished and MoveFinished, with the response files of the query: it reads them into
// nodes, deletes them and answers with the follow-up queries. In automatic mode every node is ticked and the
// chain goes down level by level by itself.
//
// A node is marked when the query of the level below it is issued, and the next level and the follow-up queries
// pick only ticked nodes not yet marked: no query runs twice, also for a node whose query returned nothing. At
// most one query of each level runs at a time, so the responses of a level go under the current node of the
// level above.
//
// A retrieve moves what is ticked at the highest level that holds nothing else: a study whose series all came
// whole, else a series whose images are all ticked, else each ticked image by itself.
#include "archive/core/NetQueryTree.h"
#include "frame/core/uActionThread.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// One query or move the chain wants started.
struct TChainJob {
    TActionKind Kind = akFindscuPatient; // akFindscuPatient ... akFindscuImage, or akMovescu
    std::string Prefix;                  // the query's response prefix ("qpatient" ...); empty for a move
    TQueryNode* Node = nullptr;          // the node queried below, or moved; none for the patient query
    // The identifiers of the query or move; the lowest UID given is the level of a move.
    std::string PatientId, PatientName, StudyUid, SeriesUid, SopUid;
    // What the job is shown as: the prefix of a query, the UID of what a move takes.
    std::string Detail() const;
};

// The dump text of each response file (in the order given), empty for one that could not be dumped.
using TResponseDumper = std::function<std::vector<std::string>(const std::vector<std::string>& files)>;
// dcmdump over the files, in one run (its values in UTF-8, converted from each file's own character set); a
// file that the shared run cannot take is dumped alone.
std::vector<std::string> DumpResponseFiles(const std::vector<std::string>& files);

class TQueryChain {
public:
    // Starts a job; false when it could not be started (the chain then counts it as failed).
    using Starter = std::function<bool(const TChainJob&)>;

    TQueryChain(Starter start, QueryText text, TResponseDumper dump = DumpResponseFiles);

    // ---- The commands -----------------------------------------------------------------------------------
    // A new search over the filter rows (the filled ones are the query keys): the tree empties, and the patient
    // query starts when the rows ask for it (PatientQueryWanted). In automatic mode every node comes ticked
    // and the chain goes down to the images by itself.
    void Search(const std::vector<TQuery>& rows, bool autoMode);
    // At each level the first ticked node not yet queried that can be queried gets the query of the level below.
    void NextLevel();
    // The ticked images, moved as whole studies, series or single images; false when nothing is ticked.
    bool Retrieve();

    // ---- What the jobs came to ----------------------------------------------------------------------------
    // A query of `kind` ended: its response files are read into nodes and deleted, then the follow-up queries
    // start. The nodes added, in order.
    std::vector<TQueryNode*> Finished(TActionKind kind, const std::vector<std::string>& files, bool failed);
    // The running move ended; the next one starts. A failed move ends the retrieve: the next would most likely
    // fail the same way. True when the retrieve has ended.
    bool MoveFinished(bool failed);

    // ---- State ----------------------------------------------------------------------------------------------
    // The filled rows of the last search.
    const std::vector<TQuery>& Keys() const { return m_keys; }
    bool AutoMode() const { return m_autoMode; }
    void SetAutoMode(bool on) { m_autoMode = on; }
    // Queries started and not finished, and whether a retrieve runs.
    int Pending() const { return m_pending; }
    bool Retrieving() const { return m_moving; }
    bool Busy() const { return m_pending > 0 || m_moving; }
    // A query or move since the last command failed.
    bool Failed() const { return m_failed; }
    TQueryTree& Tree() { return m_tree; }
    const TQueryTree& Tree() const { return m_tree; }
    // The current node of each level: new nodes of the level below go under it.
    TQueryNode* PatientNode = nullptr;
    TQueryNode* StudyNode = nullptr;
    TQueryNode* SeriesNode = nullptr;
    // Whether the node carries what the query of the level below needs: a patient its ID or else its name, a
    // study or series its UID.
    static bool CanQueryBelow(const TQueryNode& node);
    // The moves that take the ticked images of the tree.
    static std::vector<TChainJob> RetrieveMoves(const TQueryTree& tree);

private:
    void Descend();
    bool StartQuery(TQueryLevel level, TQueryNode* node);
    TQueryNode* NextToQuery(TQueryLevel level, const TQueryNode* after) const;
    void FollowUp(TQueryNode*& current, TQueryLevel level);
    bool StartMoves();

    Starter m_start;
    QueryText m_text;
    TResponseDumper m_dump;
    TQueryTree m_tree;
    std::vector<TQuery> m_keys;
    bool m_autoMode = false;
    int m_pending = 0;
    bool m_failed = false;
    std::vector<TChainJob> m_moves;
    size_t m_move = 0;
    bool m_moving = false;
};
