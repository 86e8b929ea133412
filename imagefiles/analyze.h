#pragma once
// Analyze 7.5: a 348-byte header file (.hdr) beside the image file (.img) that holds the samples.
#include "imagefiles/define_types.h"
#include "platform/MessageSink.h"

#include <string>

// Reads the header `FileName` into `Data` and replaces `FileName` by the name of its image file: the same
// folder and name with the extension ".img", found whatever its case on disk. The byte order of the header
// (the size 348 in its first four bytes) is that of the samples too. Returns true and sets HeaderOk when the
// header was read; ImageOk stays false when the image cannot be shown (more than 16 bits, no image file, an
// image file too short for the header's dimensions). A missing header file gives false quietly; the other
// failures show a message.
bool ReadAnalyzeHeader(bool& HeaderOk, bool& ImageOk, std::string& HeaderText, std::string& FileName, DICOMdata& Data,
                       MessageSink& messages);

// How the image engines recognise an Analyze pair before any other reader: a file named with the extension
// ".hdr" or ".img" (any case) whose ".hdr" companion (found whatever its case) is exactly 348 bytes long.
// Returns that header's name, or an empty text.
std::string FindAnalyzeHeader(const std::string& FileName);
