/*
 * Lists the entries of a folder that are not folders, sorted by name ignoring ASCII case. It also
 * finds a name in such a list and picks a start folder for the open dialog. Filesystem errors end
 * the listing early with the names read so far instead of throwing.
 */
#include "preview/core/FolderListing.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

bool LessIgnoringCase(std::string_view a, std::string_view b)
{
    const std::string la = lowerAscii(a), lb = lowerAscii(b);
    // Names equal but for case are ordered by their bytes, so the sort stays a strict order and
    // "A" comes before "a".
    return la != lb ? la < lb : a < b;
}

std::vector<std::string> ListFolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        // An entry whose type cannot be read is listed like a file.
        if (it->is_directory(kind))
            continue;
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return LessIgnoringCase(a, b); });
    return names;
}

int IndexOfName(const std::vector<std::string>& list, const std::string& name)
{
    auto at = std::find(list.begin(), list.end(), name);
    // An exact match wins; only without one is the first case-insensitive match taken, so
    // "readme.TXT" finds "README.txt".
    if (at == list.end()) {
        const std::string lower = lowerAscii(name);
        at = std::find_if(list.begin(), list.end(), [&](const std::string& n) { return lowerAscii(n) == lower; });
    }
    return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

std::string OpenDialogStartFolder(const std::string& processFolder, const std::string& viewerFolder)
{
    std::error_code ec;
    // The parent folder is offered only when the process runs from the viewer's own folder. If
    // equivalent fails, it sets ec and gives false, which leads to the process folder.
    if (viewerFolder.empty() || !fs::equivalent(processFolder, viewerFolder, ec))
        return processFolder;
    const fs::path above = fs::absolute(viewerFolder, ec).lexically_normal().parent_path();
    // A viewer folder at the top of the file system has nothing above it.
    return above.empty() || ec ? processFolder : above.string();
}
