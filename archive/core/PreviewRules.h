#pragma once
// The preview basket's rules that need no window: where the thumbnails flow and how tall their panel is, the
// files a folder adds and in what order, the size of a list of files, how a picture is saved, and importing
// one file into the archive.
#include "imageview/engine/Picture.h"

#include <cstdint>
#include <string>
#include <vector>

class MessageSink;
struct TImportResult;

// Every thumbnail is one cell of this size; the cells flow left to right, then top to bottom, with no gap.
inline constexpr int kThumbnailWidth = 180;
inline constexpr int kThumbnailHeight = 160;

// The cells a row of the given width holds: as many whole cells as fit, at least one.
int ThumbnailsPerRow(int width);
// The top-left corner of cell `index` (from 0) in a panel of the given width.
struct CellPosition {
    int x = 0;
    int y = 0;
    bool operator==(const CellPosition&) const = default;
};
CellPosition ThumbnailCell(int index, int width);
// The height the panel needs for `count` thumbnails: one row per ThumbnailsPerRow thumbnails, so one cell
// per thumbnail while the panel is narrower than two cells.
int BasketContentHeight(int width, int count);

// The files of a folder that the basket tries to add, subfolders not searched: their names, sorted by name
// without regard to case.
std::vector<std::string> BasketFolderFiles(const std::string& folder);

// The sum of the files' sizes in bytes (FileSizeOf); a missing file counts 0.
int64_t TotalSizeOf(const std::vector<std::string>& paths);

// Saves a picture by the upper-case extension of the name: ".JPG" and ".JPEG" as JPEG and ".JP2" as JPEG
// 2000 at `quality`, anything else as a 24-bit Windows bitmap under the name as it stands. The file is written
// under a temporary name and renamed into place. An empty picture is reported ("You need to load an image
// before you can save it to disk."), and so is a file that cannot be written; false then.
bool SaveBasketPicture(const Picture& picture, const std::string& name, int quality, MessageSink& messages);

// What importing one file into the archive came to.
enum class ImportOutcome { Imported, AlreadyArchived, Skipped };
// The counts of an import of several files.
struct ImportTally {
    int imported = 0;
    int alreadyArchived = 0;
    int skipped = 0;
    void add(ImportOutcome outcome);
    bool operator==(const ImportTally&) const = default;
};
// What the import of a file of the basket (the duplicate check on) came to by its result: a file not archived
// (one that dcm2xml cannot convert, a picture, a broken file, or whose XML lists no element) is skipped.
ImportOutcome ImportOutcomeOf(const TImportResult& result);
