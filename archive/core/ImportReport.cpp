/*
 * Sums up import results and decides how a receiving session ends. NotArchivedReport names at most
 * 20 files not archived, and EndOfReceiveSession uses it and NotArchivedCount to choose the light,
 * the status text and whether the disc step runs.
 */
#include "archive/core/ImportReport.h"

#include "platform/UiText.h"

#include <algorithm>

size_t NotArchivedCount(const std::vector<TImportResult>& results)
{
    return static_cast<size_t>(std::count_if(results.begin(), results.end(),
        [](const TImportResult& r) { return r.Kind == TImportResult::NotArchived; }));
}

std::string NotArchivedReport(const std::vector<TImportResult>& results)
{
    constexpr size_t kNamed = 20;
    std::string text;
    size_t named = 0, more = 0;
    for (const TImportResult& r : results) {
        if (r.Kind != TImportResult::NotArchived)
            continue;
        // Example: 25 files not archived give 20 reason lines and then "... and 5 more."
        if (named == kNamed) {
            ++more;
            continue;
        }
        text += (text.empty() ? "" : "\n") + r.Reason;
        ++named;
    }
    if (more > 0)
        text += "\n" + UiText(9648, "... and %1 more.", {std::to_string(more)});
    return text;
}

TReceiveEnd EndOfReceiveSession(int receiveResult, bool stoppedByUser, bool failed,
                                const std::vector<TImportResult>& imported)
{
    TReceiveEnd end;
    end.notArchived = NotArchivedReport(imported);
    // Unless the user stopped the receiver and it did not fail, the result becomes -1. A result of
    // 0 sets no light and no status, so the light stays Idle and the status empty.
    end.result = failed || !stoppedByUser ? -1 : receiveResult;
    if (end.result == 1) {
        end.disc = true;
        // A completed receive still goes on a disc when some files were not archived; only its
        // light and status change.
        if (end.notArchived.empty()) {
            end.light = TReceiveEnd::Light::Success;
            end.status = UiText(650, "Receive completed");
        } else {
            end.light = TReceiveEnd::Light::Failure;
            end.status = UiText(9216, "Receive completed, but %1 files were not archived",
                                {std::to_string(NotArchivedCount(imported))});
        }
    } else if (end.result == -1) {
        end.light = TReceiveEnd::Light::Failure;
        end.status = UiText(651, "Receive failed");
        end.receiveFailed = true;
    }
    return end;
}
