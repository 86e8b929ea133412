#pragma once
// The temporary folder (the INI key TemporaryFolder): a folder the program makes, or finds empty, and marks as its
// own with the file ".KX_Viewer-temp". The start empties only a folder so marked, so nothing the program did not
// put there is ever deleted; a folder that holds other files is never taken.
#include <string>
#include <string_view>

inline constexpr const char* kTemporaryFolderMark = ".KX_Viewer-temp";

enum class TemporaryFolderState {
    Absent,  // nothing of that name yet
    Empty,   // an empty folder, not yet marked
    Ours,    // a folder holding the mark
    NotOurs, // a folder holding other entries but no mark, or something that is no folder
};
TemporaryFolderState TemporaryFolderStateOf(const std::string& folder);

// Makes the folder (with its parents) when it is absent and marks it, or marks an empty one; a folder that is
// the program's already stays as it is. True when the folder is the program's afterwards; false otherwise, with
// the system's reason in `error` (empty when the folder holds other entries).
bool ClaimTemporaryFolder(const std::string& folder, std::string& error);

// What the start did with the temporary folder.
enum class TemporaryFolderStart {
    Emptied, // the program's folder (made or marked when it had to be), emptied of what the last runs left
             // (what cannot be deleted stays)
    NotOurs, // a folder holding entries the program did not make, or one EmptyFolder refuses: left as it is
    Failed,  // the folder could not be made or marked: `error` says why
};
// At start: claims the folder (ClaimTemporaryFolder) and empties it, the mark staying. The folder "temp" of the
// program folder, the shipped one, is the program's even before it carries the mark. Never empties a folder that
// EmptyFolder refuses.
TemporaryFolderStart PrepareTemporaryFolder(const std::string& folder, std::string& error);

// A new empty file of the temporary folder (made absolute) that no other run and no other reader takes: the
// folder + `stem` + "-" + six random characters + `extension` (with its dot). What a header read or an export
// writes there goes under a name of its own, so two of them at once, in one program or in two on one program
// folder, never read each other's output. Throws std::runtime_error, naming the folder and the system's reason,
// when no file can be made there.
std::string NewTemporaryFile(std::string_view stem, std::string_view extension);

// The journal of the copies that changes of users' files make beside them (platform/BesideCopy.h): the folder
// "journal" of the program folder. The start reads it (the copies of killed runs go) and does not empty it
// with the temporary folder.
std::string CopyJournalFolder();
