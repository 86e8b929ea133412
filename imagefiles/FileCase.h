#pragma once
// Files that a header names (the .img beside an Analyze .hdr) were often written on systems whose file names
// ignore case, so the name on disk may differ from the name the format gives in case only.
#include <string>

// `path` itself when such a file exists; otherwise the file of its folder whose name equals its name without
// regard to ASCII case (the first in byte order when several do); empty when there is none.
std::string FindFileAnyCase(const std::string& path);
