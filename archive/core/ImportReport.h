#pragma once
// What the windows that import files into the archive (the main window, the preview basket, the network window)
// tell the user of the files that were not archived, and what a receiving session of the network window comes to
// when its receiver ends.
#include "archive/core/uLocalDB.h"

#include <string>
#include <vector>

// The files of an import that were not archived, one line each with its reason (the first 20, then how many
// more); empty when every file was archived or was there already.
std::string NotArchivedReport(const std::vector<TImportResult>& results);
// How many of the results are files not archived.
size_t NotArchivedCount(const std::vector<TImportResult>& results);

// The end of a receiving session: its result, how the receive lights and status end, what the user is told, and
// whether the received files go on a disc.
struct TReceiveEnd {
    enum class Light { Idle, Success, Failure };
    int result = 0;           // the session's result: 1 files came, -1 it failed, 0 nothing came
    Light light = Light::Idle;
    std::string status;       // the status text: 650 received, 651 failed, or 9216 received but N files not
                              // archived; empty: unchanged
    bool receiveFailed = false; // the receiver's failure is told (NetFailureMessage)
    std::string notArchived;  // NotArchivedReport of the session's import; empty: nothing to tell
    bool disc = false;        // the disc step after receiving runs
};
// `receiveResult` is the window's: 1 a file came, -1 an association failed, 0 nothing came. The session failed
// too when the receiver ended by itself (not stopped by the user) or with a failure (`failed`). A session whose
// files were not all archived (`imported`, the results of their import) is no plain success: its light shows
// failure and its status says how many, though its files, whole in the receive folder, still go on a disc.
TReceiveEnd EndOfReceiveSession(int receiveResult, bool stoppedByUser, bool failed,
                                const std::vector<TImportResult>& imported);
