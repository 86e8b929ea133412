#pragma once
// The archive follows the changes of the files it holds, also those a killed run left unfinished.
#include "frame/core/uDicomObject.h"

class MessageSink;
class TLocalDB;

// What the program has done when a change replaced a file (SetChangedFileHandler): an archived image has its
// rows read again from it (TLocalDB::ReadArchivedHeaderAgain). A failure is told to the user and gives false,
// so that the next start tries again.
ChangedFileHandler ArchiveFollowsChanges(TLocalDB& archive, MessageSink& messages);

// At start, before any change of a file runs: the copies that killed runs left beside users' files go, and
// every file whose change may have taken its place without the archive following has its rows read again
// (`archive` may be none). Each record of the journal (CopyJournalFolder) goes once its file is seen to; one
// whose rows could not be read again stays for the next start.
void FinishInterruptedChanges(TLocalDB* archive, MessageSink& messages);
