#pragma once
// The program-wide globals of KX_Viewer and the general helpers every part of it uses.
// The globals are touched on the GUI thread only. The helpers keep no state and show no messages: they answer
// through their results (0, -1, false, an empty text, a shorter count).
// Paths use '/'; folder texts end in '/'; sizes are 64-bit.
#include "platform/Numbers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class TConfFile;
class SqliteDb;

// ---- Globals -------------------------------------------------------------------------------------------------
extern std::string AppFolder;              // the folder of the executable, ending in '/'
extern TConfFile* ConfFile;                // the one settings object, made by the program start
extern bool AppClosing;                    // set when the main window begins to close
extern int32_t IdleMinutes;                // minutes since the last user activity
extern int32_t SessionLogId;               // this run's row in tbl_log; 0 while none is open
extern int32_t OpenImageCount;             // open image windows
extern std::string ActiveSopInstanceUid;   // (0008,0018) of the active image
extern std::string DicomdirPath;           // the DICOMDIR a WM_OPEN_DICOMDIR / WM_DICOMDIR_CLOSED is about
extern std::string DicomdirBaseFolder;     // the folder the paths inside that DICOMDIR are relative to
extern std::string PreviewOpenPath;        // the image that WM_OPEN_IMAGE_PATH opens
extern std::string EditorOpenPath;         // the file that WM_OPEN_IN_EDITOR opens in a header editor
extern bool GraphicFiltersOpen;            // the image-operation window exists
extern std::string LastActiveImageCaption; // caption (file path) of the image window that was active last

// ---- File names ----------------------------------------------------------------------------------------------
// Extensions are the part of the file name from its last dot on, compared without case.
std::string LowerExtension(std::string_view path); // lower-cased; empty when the name has no dot
bool IsVideoFile(std::string_view path); // .avi .mpeg .mpg .swf
bool IsImageFile(std::string_view path); // .jpg .jpeg .bmp .jp2 .j2f
bool IsJpegFile(std::string_view path);  // .jpg .jpeg
// The file name without its folder and without its extension.
std::string FileNameNoExt(std::string_view path);
// Appends '/' to a non-empty path that does not end with it; an empty path stays empty.
std::string AddTrailingBackslash(std::string path);
// Drops the trailing '/'s of a path; "/" stays.
std::string WithoutTrailingSlashes(std::string path);

// ---- Texts and numbers ---------------------------------------------------------------------------------------
// Without the blanks and control characters (bytes up to the space) at its ends.
std::string_view TrimText(std::string_view text);
// The first item of the text read as a '/'-delimited list (SetDelimitedList); empty when there is none.
std::string FirstSlashItem(std::string_view text);
// Replaces `list` by the items of `text`: items end at the delimiter or at blanks and control characters;
// an item in double quotes is kept whole ("" inside stands for one quote).
void SetDelimitedList(char delimiter, std::string_view text, std::vector<std::string>& list);
// The pieces between the occurrences of `separator`: an empty text gives one empty item, a trailing separator
// an empty last item. An empty separator gives the whole text as the one item.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);
// True when the text is a '.'-decimal floating-point number.
bool IsFloat(std::string_view text);
// "%.2f" with '.'.
std::string FormatFloat2(double x);
// The first n characters of text and prefix are equal (case counts); a shorter text or prefix ends there.
bool StartsWithText(std::string_view text, std::string_view prefix, size_t n);
std::string BoolToFlag(bool value);      // "1" / "0"
bool FlagToBool(std::string_view value); // only "1" is true
// 1-based position of the last occurrence of part in text; 0 when there is none or part is empty or longer.
int LastPos(std::string_view part, std::string_view text);
// Group and element of a tag text "gggg,eeee": characters 1-4 and 6-9 (shorter when the text is).
std::string TagGroup(std::string_view tag);
std::string TagElement(std::string_view tag);
// Every '^' becomes a blank and the text is trimmed; without `keep` its first and last characters (the
// brackets around a bracketed value) go too.
std::string CleanDicomText(std::string_view text, bool keep);

// A small formatted scanner: %d (integer), %f (floating point) and %s (word) conversions, blanks in the format
// skipped, any other format character skips the text up to and past that character. Each conversion fills the
// next target, whose type must match it. Returns the number of values stored; throws ConversionError for a run
// of number characters that is not a number.
using ScanTarget = std::variant<int32_t*, double*, std::string*>;
int ScanText(std::string_view text, std::string_view format, const std::vector<ScanTarget>& targets);

// ---- Files and folders ---------------------------------------------------------------------------------------
// Size of the directory entry the path names (its last part may hold the wildcards * and ?; the first match in
// name order counts). Links are not followed; a folder counts 0; 0 when nothing matches.
int64_t FileSizeOf(const std::string& path);
// Adds the sizes of every entry below the folder to `total`, going into subfolders but never through a link.
void FolderSizeOf(const std::string& folder, int64_t& total);
// Bytes free for the user on the file system holding the path (or its nearest existing parent);
// -1 for a relative or empty path and when the system cannot tell.
int64_t GetDiskFreeOfPath(const std::string& path);
// Appends, in name order, the names of the folder's entries that are not folders (links included).
void ListFolderFiles(const std::string& folder, std::vector<std::string>& list);
// An entry below a folder that is no folder, named by its path below the folder; or what a walk could not reach
// there, with why: a folder it could not open or read to its end (named with a trailing '/'; the folder walked
// itself is "") or an entry it could not look at (gone meanwhile).
struct FoundFile {
    std::string name;
    std::string unreachable; // empty for an entry found
    bool plain = false;      // a plain file: no link, pipe, device or socket
    bool operator==(const FoundFile&) const = default;
};
// The folders a walk goes into below the folder walked: links to folders never.
struct FolderWalk {
    bool subfolders = true;     // else only the folder's own entries
    bool hiddenFolders = false; // folders whose names begin with '.' too
};
// The entries below `folder` that are neither folders nor links to folders, each folder's before those of its
// subfolders and each in name order, and in their places what cannot be reached. Each folder is opened from the
// one above it, so that folders deeper than the longest path the system takes are walked too; nothing but
// folders is opened, never a pipe or a device.
std::vector<FoundFile> FilesBelow(const std::string& folder, FolderWalk walk = {});
// Appends the files of `folder` matching `mask` (wildcards * and ?, case ignored; "*.*" is every file), in
// name order. With `recursive` each name carries its path below `base` ("sub/dir/name") and the subfolders
// (not hidden, not links) are searched too, files before subfolders (FilesBelow). Returns the number appended.
int FindFiles(const std::string& folder, const std::string& mask, bool recursive, const std::string& base,
              std::vector<std::string>& list);
// Deletes everything inside the folder, which stays. Links are deleted, never followed; a file without write
// permission is not deleted and stops the walk. Refuses (false, nothing deleted) "/", the home folder, the
// program folder, the archive's images folder and every folder holding one of them. An empty text does
// nothing and gives true; so does a folder that does not exist. False at the first entry that cannot go.
bool EmptyFolder(const std::string& folder);
// True for the folders EmptyFolder refuses.
bool IsGuardedFolder(const std::string& folder);
// Makes the folder and its missing parents; a relative path is taken from the current folder. A failure is
// not reported.
void ForceFolder(const std::string& path);

// ---- Processes and the archive -------------------------------------------------------------------------------
// A top-level window of the process. Linux gives console programs no window, so there is never one: 0.
using WindowHandle = uintptr_t;
WindowHandle FindProcessWindow(int64_t processId);
// The archive's images folder for its stored folder text (localdb-images-folder): an absolute text as it is, a
// relative one inside AppFolder; ending in '/'.
std::string ImagesFolderPath(const std::string& folderText);
// "SELECT last_insert_rowid() AS last_id FROM " + table on that connection: the first row's last_id, 0 when
// the table has no row. `table` must be a plain table name; anything else throws SqliteError.
int32_t GetLastInsertId(SqliteDb& db, std::string_view table);
