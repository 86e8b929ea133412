#pragma once
// Whole files in and out: reading a file at once, writing every byte to a descriptor, and replacing a file
// only once its new content is complete. What the settings file, the log file, the build tool, the archive
// and the file organizer share. None of them reads, writes or copies a database this process holds open
// (OpenDatabases.h): they fail as for a file without permission.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct stat;

// The file's bytes as they are; none when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& path);

// The permission bits of a new file of the user: 0666 less the process's umask. A file made owner-only first (a
// temporary file) gets them before it is put in place as the user's.
unsigned UserFileMode();

// Writes all of `bytes`, going on after a short or interrupted write; false when the system refuses the rest
// (a full disk).
bool WriteAll(int fd, std::string_view bytes);

// Writes `bytes` as the whole new content of `path`: under a temporary name in the same folder, synced, then
// renamed over the target, so the target is either the complete new file or left as it was, and nothing is
// left behind when writing fails. False with "Cannot create file "PATH". " and the system's reason in `error`.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

// Copies the file `from` to `to`: under a temporary name in the target's folder, synced, then renamed over the
// target, so an existing target is either replaced by the whole copy or left as it was, and nothing is left
// behind when copying fails (a full disk, a source that cannot be read). The copy is a new file of the user
// (0666 less the umask). False with "Cannot copy "FROM" to "TO". " and the system's reason in `error`.
bool CopyFileAtomically(const std::string& from, const std::string& to, std::string& error);
// Opens `from` to be copied: a regular file (not a database this process holds open), its status in `st`. The
// descriptor, or -1 with the system's error code in `code`.
int OpenCopySource(const std::string& from, struct stat& st, int& code);
// Writes every byte that `in` still holds to `out`, going on after interrupted reads; false, errno set, when a
// read or a write fails.
bool CopyAll(int in, int out);

// The first half of CopyFileAtomically: the whole copy, synced, under a temporary name in the target's folder,
// for the caller to rename over `to` (or delete) when it is ready. The temporary name; empty, with nothing left
// behind and the reason in `error` as above, when the copy fails.
std::string CopyFileBeside(const std::string& from, const std::string& to, std::string& error);

// Renames `from` to `to` unless a file (or link) is there already: 0 when done, else the system's error code
// (EEXIST: `to` is taken, and both stay as they were).
int RenameWithoutReplacing(const std::string& from, const std::string& to);

// A temporary name beside `target` that no file has now, for a file (or a link) that another program writes or
// that is made and then renamed over `target`: RemoveStaleTemporaryFiles knows it.
std::string TemporaryNameBeside(const std::string& target);

// Deletes the temporary files that writers and copiers of this program (the functions above) left in `folder`
// when their process ended before it renamed them into place (a kill, a crash): those named for a process that
// no longer runs (files and links; folders are left alone). The temporary files of running processes, this one
// included, stay. Returns how many went.
int RemoveStaleTemporaryFiles(const std::string& folder);
// The name is one such a temporary file carries, or one that a program writing such a file makes of it by adding
// to it; `pid` gets the process it was made for.
bool IsTemporaryFileName(std::string_view name, long* pid = nullptr);
