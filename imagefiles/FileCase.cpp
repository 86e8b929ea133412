/*
 * Finds an existing regular file for a path, first as written and then by scanning its folder for
 * a name that matches without regard to case. Filesystem errors end the search rather than throw.
 */
#include "imagefiles/FileCase.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    // Only A to Z fold, by adding 32, so every other byte must match exactly.
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

std::string FindFileAnyCase(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_regular_file(path, ec))
        return path;
    const fs::path wanted(path);
    const std::string name = wanted.filename().string();
    if (name.empty())
        return {};
    const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
    std::string best;
    // An unreadable folder sets ec, so the loop ends with no match.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        std::error_code typeError;
        // The smallest name wins whatever the directory order, so "A.IMG" comes before "a.img".
        if (sameIgnoringCase(candidate, name) && it->is_regular_file(typeError) && (best.empty() || candidate < best))
            best = candidate;
    }
    if (best.empty())
        return {};
    // Keep the folder as the caller wrote it.
    return wanted.has_parent_path() ? (wanted.parent_path() / best).string() : best;
}
