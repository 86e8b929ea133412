/*
 * Grid arithmetic for the thumbnail cells, the sorted listing of a folder, a sum of file sizes,
 * saving a picture with its messages, and the mapping of an import result to a counted outcome.
 */
#include "archive/core/PreviewRules.h"

#include "archive/core/uLocalDB.h"

#include "frame/core/uFunctions.h"
#include "imageview/engine/ImageWindowFiles.h"
#include "platform/MessageSink.h"

#include <algorithm>
#include <cctype>

namespace {

// Names compared letter by letter with ASCII letters folded; other bytes (UTF-8 sequences) as they are.
bool lessIgnoringCase(const std::string& a, const std::string& b)
{
    // The parameters are unsigned char, so std::tolower never gets a negative value from a UTF-8
    // byte.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

} // namespace

int ThumbnailsPerRow(int width)
{
    // Width 500 holds 500/180 = 2 cells; width 100 gives 0, which is raised to 1.
    return std::max(width / kThumbnailWidth, 1);
}

CellPosition ThumbnailCell(int index, int width)
{
    const int perRow = ThumbnailsPerRow(width);
    // Row-major: index 5 at width 500 (2 per row) lands at x = 1*180 = 180, y = 2*160 = 320.
    return {index % perRow * kThumbnailWidth, index / perRow * kThumbnailHeight};
}

int BasketContentHeight(int width, int count)
{
    const int perRow = ThumbnailsPerRow(width);
    // Rounds the row count up, and a negative count acts as 0. Width 500 with 5 thumbnails gives
    // (5+1)/2 = 3 rows, so 480 pixels.
    return (std::max(count, 0) + perRow - 1) / perRow * kThumbnailHeight;
}

std::vector<std::string> BasketFolderFiles(const std::string& folder)
{
    std::vector<std::string> names;
    FindFiles(folder, "*.*", false, "", names);
    // Names that differ only in case keep the order FindFiles gave them.
    std::stable_sort(names.begin(), names.end(), lessIgnoringCase);
    return names;
}

int64_t TotalSizeOf(const std::vector<std::string>& paths)
{
    int64_t total = 0;
    for (const std::string& path : paths)
        total += FileSizeOf(path);
    return total;
}

bool SaveBasketPicture(const Picture& picture, const std::string& name, int quality, MessageSink& messages)
{
    // An empty picture is reported and nothing is written.
    if (picture.empty()) {
        messages.information("You need to load an image before you can save it to disk.");
        return false;
    }
    std::string error;
    const bool saved = WritePictureFile(name, RasterOf(picture), quality, error);
    if (!saved)
        messages.error(error);
    return saved;
}

void ImportTally::add(ImportOutcome outcome)
{
    switch (outcome) {
    case ImportOutcome::Imported:
        ++imported;
        break;
    case ImportOutcome::AlreadyArchived:
        ++alreadyArchived;
        break;
    case ImportOutcome::Skipped:
        ++skipped;
        break;
    }
}

ImportOutcome ImportOutcomeOf(const TImportResult& result)
{
    switch (result.Kind) {
    case TImportResult::Imported: return ImportOutcome::Imported;
    case TImportResult::AlreadyArchived: return ImportOutcome::AlreadyArchived;
    // Every other kind of result counts as skipped.
    default: return ImportOutcome::Skipped;
    }
}
