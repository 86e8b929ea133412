#pragma once
// Whole files in and out: reading a file at once and writing every byte to a descriptor. What the settings
// file, the log file and the build tool share.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The file's bytes as they are; none when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Writes all of `bytes`, going on after a short or interrupted write; false when the system refuses the rest
// (a full disk).
bool WriteAll(int fd, std::string_view bytes);

// Writes `bytes` as the whole new content of `path`: under a temporary name in the same folder, synced, then
// renamed over the target, so the target is either the complete new file or left as it was, and nothing is
// left behind when writing fails. False with "Cannot create file "PATH". " and the system's reason in `error`.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error);
