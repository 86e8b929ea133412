// The TIFF stack reader walks the image file directories itself: it needs the raw strip positions to decide
// whether the slices follow one another in the file, which a TIFF library does not tell.
#include "imagefiles/vendor_formats.h"
#include "platform/UiText.h"

#include "imagefiles/FileFields.h"
#include "imagefiles/ReaderSupport.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <vector>

namespace {

constexpr std::string_view kNotContiguous =
    "TIFF Read Error: Image data is not stored contiguously. Solution: convert this image using Voxora's "
    "'Convert TIFF/Zeiss to Analyze...' command [Import menu].";
// Positions of the slices of a stack kept for its frame table.
constexpr size_t kKeptSlices = 6000;

enum TiffTag : uint16_t {
    ImageWidth = 256,
    ImageLength = 257,
    BitsPerSample = 258,
    Compression = 259,
    Photometric = 262,
    StripOffsets = 273,
    SamplesPerPixel = 277,
    StripByteCounts = 279,
    XResolution = 282,
    YResolution = 283,
    PlanarConfiguration = 284,
    ZeissLsmInfo = 34412,
};

// One directory entry: a tag and its values, which lie in the entry when they take fewer than 5 bytes.
struct TiffEntry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    int64_t position = 0; // of the first value
    bool inEntry = false;

    int typeSize() const { return type == 3 ? 2 : type == 4 ? 4 : type == 5 ? 8 : 1; }
    int64_t bytes() const { return int64_t{count} * typeSize(); }
};

// An image directory as the stack sees it.
struct TiffImage {
    DICOMdata data;        // dimensions, samples, voxel size and ImageStart (its first strip)
    TiffEntry offsets;     // the strip offsets, count 0 when absent
    TiffEntry byteCounts;  // the strip byte counts, likewise

    int64_t pixels() const { return int64_t{data.XDim} * data.YDim; }
    bool sameLayout(const DICOMdata& o) const
    {
        const DICOMdata& d = data;
        return d.XDim == o.XDim && d.YDim == o.YDim && d.BitsAllocated == o.BitsAllocated &&
               d.SamplesPerPixel == o.SamplesPerPixel && d.PlanarConfig == o.PlanarConfig;
    }
};

class TiffStackWalk {
public:
    TiffStackWalk(FileFields& fields, MessageSink& messages) : m_f(fields), m_messages(messages) {}

    // Walks the directories from the first; false when the read stops (its message shown).
    bool walk(int64_t firstDirectory, const DICOMdata& defaults);

    int32_t slices() const { return m_slices; }
    const DICOMdata& reference() const { return m_reference.data; }
    bool contiguous() const { return m_contiguous; }
    // The strips of one slice lie apart: no single position can describe the slice.
    bool slicesSplit() const { return m_slicesSplit; }
    bool hasStrips() const { return m_reference.offsets.count > 0; }
    const std::vector<int64_t>& positions() const { return m_positions; }

private:
    bool readDirectory(int64_t offset, TiffImage& image, int64_t& next);
    TiffEntry entryAt(int64_t position);
    // The first value of an entry: integers as they are, a rational as its inverse (the distance between
    // samples, from samples per unit).
    double value(const TiffEntry& e);
    uint32_t element(const TiffEntry& e, int64_t index);
    // False when the strip tables of the file are damaged (see m_stripsLeft).
    bool stack(const TiffImage& image);
    bool followStrips(const TiffImage& image, bool firstOfStack);

    FileFields& m_f;
    MessageSink& m_messages;
    TiffImage m_reference;
    int32_t m_slices = 0;
    std::vector<int64_t> m_positions;
    bool m_contiguous = true;
    bool m_slicesSplit = false;
    int64_t m_expected = 0; // where the next strip of a contiguous stack begins
    // Every strip takes at least 4 bytes of the file in its tables: more strips than that can only come from
    // directories that share their tables, which would make the walk's work grow with their square.
    int64_t m_stripsLeft = m_f.size() / 4;
};

bool TiffStackWalk::walk(int64_t firstDirectory, const DICOMdata& defaults)
{
    std::unordered_set<int64_t> seen; // a chain that comes back to a directory ends there
    for (int64_t offset = firstDirectory; offset > 0 && offset + 18 < m_f.size() && seen.insert(offset).second;) {
        TiffImage image{defaults, {}, {}};
        if (!readDirectory(offset, image, offset))
            return false;
        if (!stack(image)) {
            m_messages.information(UiText(9569, "TIFF Read Error: The strip tables of this file are damaged."));
            return false;
        }
    }
    return true;
}

TiffEntry TiffStackWalk::entryAt(int64_t position)
{
    TiffEntry e;
    e.tag = m_f.word(position);
    e.type = m_f.word(position + 2);
    e.count = m_f.uint32(position + 4);
    e.inEntry = e.bytes() < 5;
    e.position = e.inEntry ? position + 8 : int64_t{m_f.uint32(position + 8)};
    return e;
}

uint32_t TiffStackWalk::element(const TiffEntry& e, int64_t index)
{
    switch (e.type) {
    case 1: return m_f.byte(e.position + index);
    case 3: return m_f.word(e.position + 2 * index);
    case 4: return m_f.uint32(e.position + 4 * index);
    default: return 0;
    }
}

double TiffStackWalk::value(const TiffEntry& e)
{
    if (e.type != 5)
        return element(e, 0);
    const uint32_t numerator = m_f.uint32(e.position), denominator = m_f.uint32(e.position + 4);
    const double v = denominator == 0 ? 1.0 : double(numerator) / denominator;
    return v != 0 ? 1.0 / v : v;
}

bool TiffStackWalk::readDirectory(int64_t offset, TiffImage& image, int64_t& next)
{
    const int64_t entries = m_f.word(offset);
    const int64_t end = offset + 2 + 12 * entries;
    if (entries == 0 || !m_f.contains(offset, end + 4 - offset)) {
        m_messages.information(UiText(9570, "TIFF Read Error: An image directory is empty or runs past the end of the file."));
        return false;
    }
    DICOMdata& d = image.data;
    auto toInt = [](double v) { return static_cast<int32_t>(std::clamp(v, 0.0, double(std::numeric_limits<int32_t>::max()))); };
    for (int64_t at = offset + 2; at < end; at += 12) {
        const TiffEntry e = entryAt(at);
        switch (e.tag) {
        case ImageWidth: d.XDim = toInt(value(e)); break;
        case ImageLength: d.YDim = toInt(value(e)); break;
        // One value per sample of a colour image does not fit in the entry: such images have 8 bits.
        case BitsPerSample: d.BitsAllocated = d.BitsStored = e.bytes() >= 5 ? 8 : toInt(value(e)); break;
        case Compression:
            if (value(e) != 1) {
                m_messages.information("TIFF Read Error: Image data is compressed. Currently only uncompressed data is supported.");
                return false;
            }
            break;
        case Photometric:
            if (value(e) == 0)
                d.Photometric = 1;
            break;
        case StripOffsets:
        case StripByteCounts:
            if (e.count > 0 && !m_f.contains(e.position, e.bytes())) {
                m_messages.information(UiText(9571, "TIFF Read Error: The strip table of an image lies outside the file."));
                return false;
            }
            if (e.tag == StripOffsets) {
                image.offsets = e;
                d.ImageStart = element(e, 0);
            } else {
                image.byteCounts = e;
            }
            break;
        case SamplesPerPixel: d.SamplesPerPixel = toInt(value(e)); break;
        case XResolution: d.XMm = value(e); break;
        case YResolution: d.YMm = value(e); break;
        case PlanarConfiguration: d.PlanarConfig = value(e) != 1 ? 1 : 0; break;
        case ZeissLsmInfo:
            // The LSM information block holds the voxel size in metres.
            if (m_f.word(e.position + 2) == 1024) {
                d.XMm = m_f.float64(e.position + 40) * 1000000;
                d.YMm = m_f.float64(e.position + 48) * 1000000;
                d.ZMm = m_f.float64(e.position + 56) * 1000000;
            }
            break;
        default: break;
        }
    }
    next = m_f.uint32(end);
    return true;
}

// The first directory, and every larger one after it, starts the stack again; directories of the same layout
// add slices; smaller ones (thumbnails) are skipped.
bool TiffStackWalk::stack(const TiffImage& image)
{
    if (m_slices == 0 || image.pixels() > m_reference.pixels()) {
        m_reference = image;
        m_slices = 1;
        m_positions.assign(1, image.data.ImageStart);
        m_contiguous = true;
        m_slicesSplit = false;
        return followStrips(image, true);
    }
    if (image.sameLayout(m_reference.data)) {
        ++m_slices;
        if (m_positions.size() < kKeptSlices)
            m_positions.push_back(image.data.ImageStart);
        return followStrips(image, false);
    }
    return true;
}

bool TiffStackWalk::followStrips(const TiffImage& image, bool firstOfStack)
{
    const TiffEntry& offsets = image.offsets;
    if (offsets.count == 0 || offsets.count != image.byteCounts.count)
        return true;
    m_stripsLeft -= offsets.count;
    if (m_stripsLeft < 0)
        return false;
    if (firstOfStack)
        m_expected = image.data.ImageStart;
    for (int64_t i = 0; i < offsets.count; ++i) {
        const int64_t position = element(offsets, i);
        if (position != m_expected) {
            if (i == 0)
                m_contiguous = false;
            else
                m_slicesSplit = true;
        }
        m_expected = position + element(image.byteCounts, i);
    }
    return true;
}

} // namespace

void ReadTiffStackHeader(DICOMdata& Data, bool AllowSliceTable, bool& HeaderOk, bool& ImageOk, std::string& HeaderText,
                         const std::string& FileName, ReaderTables& tables, MessageSink& messages)
{
    tables.Frames.clear();
    ReaderRun run(Data, HeaderOk, ImageOk, HeaderText, messages);
    if (!run.open(FileName, true))
        return;
    FileFields& f = run.fields();
    if (f.size() <= 27)
        return run.stop({});
    const std::string order = f.bytes(0, 2);
    f.setLittleEndian(order == "II");
    Data.LittleEndian = order == "II" ? 1 : 0;
    Data.SamplesPerPixel = 1;
    Data.PlanarConfig = 0;

    TiffStackWalk walk(f, messages);
    const bool tiff = (order == "II" || order == "MM") && f.word(2) == 42;
    const bool walked = tiff && walk.walk(f.uint32(4), Data);
    if (walk.slices() > 0) {
        Data = walk.reference();
        Data.ZDim = walk.slices();
    }
    HeaderText = StackText("TIFF image", Data);
    if (!walked)
        return run.stop({});
    if (walk.slices() == 0)
        return run.stop(UiText(9572, "TIFF Read Error: The file holds no image."));
    if (!walk.hasStrips())
        return run.stop(UiText(9573, "TIFF Read Error: The image has no strip offsets."));
    if (walk.slicesSplit() || (!walk.contiguous() && !AllowSliceTable))
        return run.stop(kNotContiguous);
    if (!walk.contiguous() && walk.slices() > 1) {
        if (walk.slices() > static_cast<int32_t>(kKeptSlices))
            return run.stop(UiText(9574, "TIFF Read Error: Image data is not stored contiguously and the stack has more than 6000 slices."));
        for (int64_t position : walk.positions())
            tables.Frames.Entries.push_back({position, 0});
    }
    run.finish(false, &tables.Frames);
}
