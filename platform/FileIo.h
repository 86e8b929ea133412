#pragma once
// Whole files in and out: reading a file at once and writing every byte to a descriptor. What the settings
// file, the log file and the build tool share.
#include <optional>
#include <string>
#include <string_view>

// The file's bytes as they are; none when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Writes all of `bytes`, going on after a short or interrupted write; false when the system refuses the rest
// (a full disk).
bool WriteAll(int fd, std::string_view bytes);
