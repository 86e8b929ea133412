#pragma once
// The files a DICOMDIR refers to, read from the DICOMDIR itself: what a reader of the medium will find through
// it, whatever the program that made it said.
#include <optional>
#include <string>
#include <vector>

// The Referenced File IDs (0004,1500) of every record of the DICOMDIR at `path`, as paths ('/' between the
// values), in the file's order. None when the file is no DICOMDIR in explicit little endian (the only encoding
// a DICOMDIR has) or is cut short.
std::optional<std::vector<std::string>> DicomdirReferencedFiles(const std::string& path);
