#pragma once
// One receiving session of the network window, from the receiver's start to its end: the files that came, the
// first failure of an association, and what the session comes to when the receiver ends (the import of its
// files as set, what the user is told, whether a disc is made of them).
#include "archive/core/ImportReport.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class ReceiveSession {
public:
    // The settings a session's end follows, read when it ends.
    struct Settings {
        bool archive = false; // the received files are imported into the archive
        bool disc = false;    // a disc is made of them after a session that succeeded
    };
    // The import of files into the archive, with what became of each.
    using Import = std::function<std::vector<TImportResult>(const std::vector<std::string>& files)>;

    // A new session: nothing came, nothing failed, the receiver runs.
    void Start();
    // The user stops the receiver: the session may end as a success.
    void Stop() { m_stopping = true; }
    // An association was aborted or failed (a sender killed, a broken connection): the whole session fails, as
    // what came before may be only part of what was sent; the files that came whole are kept all the same. The
    // first reason is kept. True for the session's first such failure, which the user is told of at once.
    bool AssociationFailed(const std::string& reason);
    // The files the receiver has taken so far, in order (`taken`): those not seen before are added to the session
    // and returned.
    std::vector<std::string> TakeFiles(const std::vector<std::string>& taken);

    // The receiver has ended, by itself or stopped, with a failure (`failed`, why: `reason`) or not: the files
    // are imported as set, and the end says how lights and status end, what the user is told and whether the
    // files go on a disc (only after a success, and only when the settings ask for one).
    TReceiveEnd End(bool failed, const std::string& reason, const Settings& settings, const Import& import);
    // The window closes while the receiver runs: the session stops, and its files are imported as set.
    void Close(const Settings& settings, const Import& import);

    // The files of the session that lie in `folder` (those in its subfolders too), named relative to it, for the
    // disc after receiving; none when the settings ask for no disc.
    std::optional<std::vector<std::string>> DiscNames(const std::string& folder, const Settings& settings) const;

    // 1 a file came, -1 the session failed, 0 nothing came.
    int Result() const { return m_result; }
    const std::vector<std::string>& Files() const { return m_files; }
    // Why the session failed; empty while it has not.
    const std::string& FailureReason() const { return m_failure; }

private:
    int m_result = 0;
    std::vector<std::string> m_files;
    bool m_stopping = false;
    std::string m_failure;
};
