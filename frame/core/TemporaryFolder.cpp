/*
 * Decides whether the configured temporary folder belongs to the program, going by a mark file
 * inside it, and only then empties it at start. TemporaryFolderStateOf classifies a path, and
 * ClaimTemporaryFolder makes or marks a folder when that class allows. PrepareTemporaryFolder
 * claims, empties and marks again, in that order.
 */
#include "frame/core/TemporaryFolder.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/FileIo.h"
#include "platform/UiText.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string markOf(const std::string& folder)
{
    return AddTrailingBackslash(folder) + kTemporaryFolderMark;
}

bool writeMark(const std::string& folder, std::string& error)
{
    static constexpr std::string_view text =
        "KX_Viewer keeps its temporary files in this folder and empties it at every start.\n";
    return WriteFileAtomically(markOf(folder), {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, error);
}

bool sameFolder(const std::string& a, const std::string& b)
{
    std::error_code ec;
    // With an error code, a missing or unreadable path compares as not the same instead of
    // throwing.
    return fs::equivalent(a, b, ec);
}

} // namespace

TemporaryFolderState TemporaryFolderStateOf(const std::string& folder)
{
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (status.type() == fs::file_type::not_found)
        return TemporaryFolderState::Absent;
    // A status error other than not found also lands here, as its type is none.
    if (status.type() != fs::file_type::directory)
        return TemporaryFolderState::NotOurs;
    struct stat mark {};
    // lstat does not follow links, so only a regular file with the mark's name counts, not a link
    // to one.
    if (::lstat(markOf(folder).c_str(), &mark) == 0 && S_ISREG(mark.st_mode))
        return TemporaryFolderState::Ours;
    fs::directory_iterator entries(folder, ec);
    // A folder that cannot be listed is treated as holding other entries.
    if (ec)
        return TemporaryFolderState::NotOurs;
    return entries == fs::directory_iterator() ? TemporaryFolderState::Empty : TemporaryFolderState::NotOurs;
}

bool ClaimTemporaryFolder(const std::string& folder, std::string& error)
{
    error.clear();
    switch (TemporaryFolderStateOf(folder)) {
    case TemporaryFolderState::Ours:
        return true;
    case TemporaryFolderState::NotOurs:
        // False with an empty error tells the caller the folder belongs to someone else, not that
        // something failed.
        return false;
    case TemporaryFolderState::Absent: {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        break;
    }
    case TemporaryFolderState::Empty:
        break;
    }
    return writeMark(folder, error);
}

TemporaryFolderStart PrepareTemporaryFolder(const std::string& folder, std::string& error)
{
    error.clear();
    // An empty path, or one IsGuardedFolder names, is left alone before anything on disc is looked
    // at.
    if (folder.empty() || IsGuardedFolder(folder))
        return TemporaryFolderStart::NotOurs;
    std::error_code ec;
    const bool shipped = !AppFolder.empty() && fs::is_directory(folder, ec) && sameFolder(folder, AppFolder + "temp");
    // The shipped "temp" folder is marked even when it already holds files, so the claim below
    // finds it Ours.
    if (shipped && TemporaryFolderStateOf(folder) == TemporaryFolderState::NotOurs && !writeMark(folder, error))
        return TemporaryFolderStart::Failed;
    if (!ClaimTemporaryFolder(folder, error))
        return error.empty() ? TemporaryFolderStart::NotOurs : TemporaryFolderStart::Failed;
    EmptyFolder(folder); // what cannot be deleted stays
    // The mark went with everything else; it comes back at once.
    return writeMark(folder, error) ? TemporaryFolderStart::Emptied : TemporaryFolderStart::Failed;
}

std::string NewTemporaryFile(std::string_view stem, std::string_view extension)
{
    const std::string folder = ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder());
    std::string path = AddTrailingBackslash(folder) + std::string(stem) + "-XXXXXX" + std::string(extension);
    // mkostemps replaces the six X's so that the name is new, and creates that file exclusively.
    // The suffix length keeps the extension in place: stem "head" with ".csv" gives
    // "head-XXXXXX.csv", with 4 characters kept after the X's.
    const int fd = ::mkostemps(path.data(), static_cast<int>(extension.size()), O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(UiText(9592, "Cannot create file \"%1\". %2",
            {folder, std::system_category().message(errno)}));
    ::close(fd);
    return path;
}

std::string CopyJournalFolder()
{
    return AppFolder + "journal";
}
