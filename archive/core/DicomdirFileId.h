#pragma once
// File IDs of a DICOMDIR as paths. A Referenced File ID is up to eight values separated by '\'; as a path
// the values are joined by '/'. A path read from a DICOMDIR is outside input: only a relative path whose
// every part is a name (not empty, not "." or "..") can stay inside the folder it is relative to.
// Header only: the DICOMDIR reader program uses it too.
#include <string>
#include <string_view>

// The values of a Referenced File ID (as one text with its '\' separators), each without its padding blanks,
// joined by '/'.
inline std::string FileIdPath(std::string_view fileId)
{
    std::string path;
    size_t start = 0;
    while (true) {
        size_t end = fileId.find('\\', start);
        std::string_view part = fileId.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ')
            part.remove_suffix(1);
        if (start > 0)
            path += '/';
        path += part;
        if (end == std::string_view::npos)
            return path;
        start = end + 1;
    }
}

// True for a relative path of names: not empty, not beginning with '/', no empty, "." or ".." part, no NUL.
inline bool IsSafeRelativePath(std::string_view path)
{
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (true) {
        size_t end = path.find('/', start);
        std::string_view part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}
