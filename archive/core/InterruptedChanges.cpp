/*
 * Builds the handler that reads an archived file's rows again after a change, and at start applies
 * it to each record the copy journal left.
 */
#include "archive/core/InterruptedChanges.h"

#include "archive/core/uLocalDB.h"
#include "frame/core/TemporaryFolder.h"
#include "platform/BesideCopy.h"
#include "platform/MessageSink.h"
#include "platform/UiText.h"

ChangedFileHandler ArchiveFollowsChanges(TLocalDB& archive, MessageSink& messages)
{
    return [&archive, &messages](const std::string& file) {
        std::string why;
        try {
            why = archive.ReadArchivedHeaderAgain(file);
            if (why.empty())
                return true;
        } catch (const std::exception& e) {
            why = e.what();
        }
        // Both a returned reason and a thrown exception end here, so either one is told to the
        // user and gives false.
        messages.error(UiText(1521, "The archive could not read the changed file %1 again: %2", {file, why}));
        return false;
    };
}

void FinishInterruptedChanges(TLocalDB* archive, MessageSink& messages)
{
    for (const InterruptedCopy& interrupted : InterruptedCopies(CopyJournalFolder())) {
        // The leftover copy is removed whatever the archive then reports.
        RemoveInterruptedCopy(interrupted);
        if (!archive || ArchiveFollowsChanges(*archive, messages)(interrupted.target))
            RemoveInterruptedRecord(interrupted);
    }
}
