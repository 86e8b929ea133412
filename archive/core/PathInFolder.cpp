/*
 * Both sides are made absolute and resolved with weakly_canonical before they are compared; an
 * empty argument or any filesystem error gives false.
 */
#include "archive/core/PathInFolder.h"

#include "frame/core/uFunctions.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

bool PathLiesInFolder(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty())
        return false;
    std::error_code ec;
    fs::path base = fs::weakly_canonical(fs::absolute(WithoutTrailingSlashes(folder), ec), ec);
    if (ec)
        return false;
    fs::path target = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec)
        return false;
    // Compares whole components, so /a/bc does not lie in /a/b; true when every component of the
    // folder matches.
    return std::mismatch(base.begin(), base.end(), target.begin(), target.end()).first == base.end();
}

bool ReceivedFileInFolder(const std::string& path, const std::string& folder)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec) && PathLiesInFolder(path, folder);
}
