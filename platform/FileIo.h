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

// Who made a temporary file, as its name says: ".kx-HOST-COMPUTER-BOOT-PROCESSES-PID-N.tmp". Folders that several
// computers reach (a network folder for the ISO images, the images folder or a DICOMDIR's folder) hold the
// temporary files of all of them, and a process number means something only on its own computer, in its own
// boot and its own table of processes.
struct TemporaryFileOwner {
    std::string Host;      // the host name, its characters other than letters, digits and '_' as '_'
    std::string Computer;  // eight hexadecimal digits of the machine id and the host name; empty for a name of the
                           // earlier form ".kx-PID-N.tmp", which says no computer
    std::string Boot;      // eight hexadecimal digits of the boot id
    std::string Processes; // the table of processes (the PID namespace), by its number
    long Pid = 0;
    bool operator==(const TemporaryFileOwner&) const = default;
};
// This process as its temporary files name it.
TemporaryFileOwner ThisProcessOwner();
// The name of the `count`-th temporary file of `owner`.
std::string TemporaryFileName(const TemporaryFileOwner& owner, unsigned count);
// Who the temporary file of this name is of; none for a name no temporary file carries. A name that a program
// writing such a file makes of it by adding to it counts too.
std::optional<TemporaryFileOwner> TemporaryFileOwnerOf(std::string_view name);
bool IsTemporaryFileName(std::string_view name);

// Deletes the temporary files that writers and copiers of this program (the functions above) left in `folder`
// when their process ended before it renamed them into place (a kill, a crash): those of this computer made in an
// earlier boot, or in this one by a process of this table of processes that no longer runs (files and links;
// folders are left alone). The temporary files of running processes, this one included, stay; so do those of
// another computer, of another table of processes of this one (a container) and of names that say no computer:
// their process may be writing them now. Returns how many went.
int RemoveStaleTemporaryFiles(const std::string& folder);
