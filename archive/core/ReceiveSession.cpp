/*
 * Tracks one receive session. Start resets every field, and TakeFiles grows m_files from the
 * receiver's growing list. AssociationFailed marks a failure, and End hands the final result to
 * EndOfReceiveSession. m_result goes from 0 to 1 on a new file and to -1 on failure. End and Close
 * pass m_files to the import callback when archiving is set.
 */
#include "archive/core/ReceiveSession.h"

#include "frame/core/uFunctions.h"

void ReceiveSession::Start()
{
    *this = {};
}

bool ReceiveSession::AssociationFailed(const std::string& reason)
{
    // False when a failure was already recorded, so only the first one is reported.
    const bool first = m_result != -1;
    m_result = -1;
    if (m_failure.empty())
        m_failure = reason;
    return first;
}

std::vector<std::string> ReceiveSession::TakeFiles(const std::vector<std::string>& taken)
{
    std::vector<std::string> added;
    // `taken` is cumulative: with 2 files known and 5 taken, entries 2 to 4 are added.
    for (size_t i = m_files.size(); i < taken.size(); ++i) {
        if (m_result == 0)
            m_result = 1;
        m_files.push_back(taken[i]);
        added.push_back(taken[i]);
    }
    return added;
}

TReceiveEnd ReceiveSession::End(bool failed, const std::string& reason, const Settings& settings,
                                const Import& import)
{
    std::vector<TImportResult> imported;
    if (settings.archive)
        imported = import(m_files);
    TReceiveEnd end = EndOfReceiveSession(m_result, m_stopping, failed, imported);
    end.disc = end.disc && settings.disc;
    m_result = end.result;
    if (m_failure.empty())
        m_failure = reason;
    return end;
}

void ReceiveSession::Close(const Settings& settings, const Import& import)
{
    m_stopping = true;
    if (settings.archive)
        import(m_files);
}

std::optional<std::vector<std::string>> ReceiveSession::DiscNames(const std::string& folder,
                                                                  const Settings& settings) const
{
    if (!settings.disc)
        return std::nullopt;
    const std::string base = AddTrailingBackslash(folder);
    std::vector<std::string> names;
    for (const std::string& path : m_files)
        if (path.starts_with(base))
            names.push_back(path.substr(base.size()));
    return names;
}
