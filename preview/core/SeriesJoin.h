#pragma once
// KX_Preview joins the single-frame DICOM files of the loaded file's folder into one series, so that they
// step like the frames of one file. A folder's series candidates are its files of more than 1024 bytes, other
// than DICOMDIR, that end in ".dcm" or carry "DICM" at byte 128. They join when each one's header and image
// read, none is compressed and each holds all its pixels (its frames are read raw), all share columns, rows,
// samples, bits and byte order, and the opened file is one of them; the series is then ordered by instance
// number when no two are equal.
//
// Listing and joining show no message: a candidate that cannot be read simply does not match.
#include "imagefiles/define_types.h"

#include <cstdint>
#include <string>
#include <vector>

// More candidates than this and no series is joined.
inline constexpr int32_t kMaxSeriesFiles = 5120;

// One joined file: where its pixels begin and its header's recommended window.
struct SeriesRecord {
    int64_t ImageStart = 0;
    int32_t WindowCenter = 0;
    int32_t WindowWidth = 0;
    bool operator==(const SeriesRecord&) const = default;
};

struct SeriesList {
    // Names (without folder) of the candidates, sorted without regard to case; after a join, in series order.
    std::vector<std::string> SeriesFiles;
    // Names listed; 0 when no listing was made.
    int32_t SeriesCandidates = 0;
    // Files joined into the series; 0 when none is joined.
    int32_t SeriesCount = 0;
    // Series file i + 1's record, beside SeriesFiles[i] (filled by a join).
    std::vector<SeriesRecord> SeriesRecords;

    void clear() { *this = {}; }
};

// Whether the file `name` of `folder` (with a trailing '/') is a series candidate.
bool IsSeriesCandidate(const std::string& folder, const std::string& name);

// Adds the candidates of `folder` to list.SeriesFiles (without emptying it), sorts it and counts it into
// SeriesCandidates. Nothing is listed, and SeriesCandidates is 0, when the loaded header `loaded` holds no
// position of Patient's Name.
void LoadFileList(SeriesList& list, const DICOMdata& loaded, const std::string& folder);

// Empties the list, lists the candidates and joins them when 2 to kMaxSeriesFiles match `loaded` and
// `openedName` (the loaded file's name without folder) is one of them: SeriesCount becomes their number, and
// the files and their records go in series order (ascending instance number; name order when two are equal).
void LoadFiles(SeriesList& list, const DICOMdata& loaded, const std::string& folder, const std::string& openedName);
