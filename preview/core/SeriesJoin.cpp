/*
 * Lists a folder's series candidates and joins them when they match the loaded file. LoadFiles
 * empties the list and calls LoadFileList. It then reads each candidate's header without messages,
 * checks every file against the first and the first against the loaded header, and orders names
 * and records by instance number. Each record keeps a file's pixel start and recommended window
 * for reading its frame raw.
 */
#include "preview/core/SeriesJoin.h"

#include "imagefiles/HeaderFields.h"
#include "imagefiles/RandomAccessFile.h"
#include "imagefiles/dicom.h"
#include "platform/MessageSink.h"
#include "preview/core/FolderListing.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <numeric>

namespace fs = std::filesystem;

namespace {

// A file this small or smaller is no image of a series.
constexpr int64_t kSmallestCandidate = 1024;

// Any sign of compression counts: a compressed size, or any JPEG, JPEG 2000 or RLE flag.
bool compressed(const DICOMdata& h)
{
    return h.CompressedSize > 0 || h.LosslessJpeg || h.LossyJpeg || h.Jpeg2000 || h.Jpeg2000Lossless || h.RLE;
}

// The layout a series frame is read with: every file of a series must share it.
bool sameLayout(const DICOMdata& a, const DICOMdata& b)
{
    return a.XDim == b.XDim && a.YDim == b.YDim && a.SamplesPerPixel == b.SamplesPerPixel &&
           a.BitsAllocated == b.BitsAllocated && a.BitsStored == b.BitsStored && a.LittleEndian == b.LittleEndian;
}

} // namespace

bool IsSeriesCandidate(const std::string& folder, const std::string& name)
{
    const std::string path = folder + name;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return false;
    const auto size = fs::file_size(path, ec);
    // A file whose size cannot be read is no candidate. The name is compared upper-cased, so
    // "dicomdir" in any case is skipped.
    if (ec || static_cast<int64_t>(size) <= kSmallestCandidate || UpperCase(name) == "DICOMDIR")
        return false;
    if (UpperExtension(name) == ".DCM")
        return true;
    // Without the ".dcm" extension, the four bytes at offset 128 must be "DICM". A file that does
    // not open, or a short read, fails.
    const RandomAccessFile file(path);
    std::array<uint8_t, 4> mark{};
    return file.isOpen() && file.readAt(128, mark) == mark.size() && std::equal(mark.begin(), mark.end(), "DICM");
}

void LoadFileList(SeriesList& list, const DICOMdata& loaded, const std::string& folder)
{
    list.SeriesCandidates = 0;
    // A header without a Patient's Name position lists nothing, and SeriesCandidates is already 0.
    if (loaded.PatientNamePos <= 0)
        return;
    std::error_code ec;
    // An empty folder is read as the current one. An error at opening or stepping ends the listing
    // with what was found so far. Names are later joined to `folder` as it is, so it must be empty
    // or end in a separator.
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsSeriesCandidate(folder, name))
            list.SeriesFiles.push_back(name);
    }
    std::sort(list.SeriesFiles.begin(), list.SeriesFiles.end(),
              [](const std::string& a, const std::string& b) { return LessIgnoringCase(a, b); });
    list.SeriesCandidates = static_cast<int32_t>(list.SeriesFiles.size());
}

void LoadFiles(SeriesList& list, const DICOMdata& loaded, const std::string& folder, const std::string& openedName)
{
    list.clear();
    LoadFileList(list, loaded, folder);
    const size_t n = list.SeriesFiles.size();
    if (n < 2 || n > static_cast<size_t>(kMaxSeriesFiles))
        return;
    if (std::find(list.SeriesFiles.begin(), list.SeriesFiles.end(), openedName) == list.SeriesFiles.end())
        return;

    SilentMessageSink silent;
    std::vector<SeriesRecord> records(n);
    std::vector<int32_t> numbers(n);
    DICOMdata first;
    for (size_t i = 0; i < n; ++i) {
        DICOMdata h;
        ReaderTables tables;
        bool headerOk = false, imageOk = false;
        std::string text, name = folder + list.SeriesFiles[i];
        // Headers are read without decoding, slice tables or palettes, into a silent sink. Any
        // candidate that fails ends the join with SeriesCount 0 and the names still in case-free
        // order.
        ReadMedicalHeader({.DecodeCompressed = false, .AllowSliceTable = false, .ReadPalettes = false}, h, headerOk,
                          imageOk, text, name, tables, silent);
        // Series frames are read raw from their files: each must hold its pixels uncompressed.
        if (!headerOk || !imageOk || compressed(h) || !ImageFitsFile(h, name, silent))
            return;
        // Each later file is compared with the first, and the first with the loaded header after
        // the loop, so all share one layout.
        if (i == 0)
            first = h;
        else if (!sameLayout(h, first))
            return;
        numbers[i] = h.ImageNumber;
        records[i] = {h.ImageStart, h.WindowCenter, h.WindowWidth};
    }
    if (!sameLayout(loaded, first))
        return;
    list.SeriesCount = static_cast<int32_t>(n);

    // Ascending instance numbers; with two equal numbers the name order stays.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::vector<int32_t> sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    // Instance numbers are used only when all differ. With [3, 1, 3], the sorted copy has adjacent
    // equals, so name order stays. With [3, 1, 2], the order becomes indices 1, 2, 0.
    if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end())
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return numbers[a] < numbers[b]; });
    std::vector<std::string> files(n);
    list.SeriesRecords.resize(n);
    // Names and records are permuted together, so SeriesRecords[k] stays beside SeriesFiles[k].
    for (size_t k = 0; k < n; ++k) {
        files[k] = list.SeriesFiles[order[k]];
        list.SeriesRecords[k] = records[order[k]];
    }
    list.SeriesFiles = std::move(files);
}
