#pragma once
// Whether a path that outside input names (a DICOMDIR's file ID, a network program's output line) stays inside
// the folder it belongs to, once links and ".." are resolved.
#include <string>

// True when `path`, its links followed, is `folder` (its links followed too) or lies below it. The parts of the
// path that do not exist yet are taken as written, after the parts that do.
bool PathLiesInFolder(const std::string& path, const std::string& folder);

// True for an existing regular file, its links followed, that lies inside the folder.
bool ReceivedFileInFolder(const std::string& path, const std::string& folder);
