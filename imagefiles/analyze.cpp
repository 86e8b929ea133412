/*
 * Reads the fixed-size Analyze header and finds its image file. ReadAnalyzeHeader resets the
 * record and checks the file's size on disk. It then reads the size field at offset 0 to choose
 * the byte order, and reads the dimensions, voxel sizes, scale, bits and data offset at fixed
 * offsets through FileFields. Finally it points FileName at the matching .img file and checks that
 * the image fits in it. FindAnalyzeHeader applies the same size test to recognise a pair before
 * any reader runs.
 */
#include "imagefiles/analyze.h"

#include "imagefiles/FileFields.h"
#include "imagefiles/HeaderFields.h"
#include "platform/Numbers.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

// Every Analyze header has this size, and it is also stored in the header's first four bytes.
constexpr int64_t kHeaderSize = 348;

} // namespace

bool ReadAnalyzeHeader(bool& HeaderOk, bool& ImageOk, std::string& HeaderText, std::string& FileName, DICOMdata& Data,
                       MessageSink& messages)
{
    namespace fs = std::filesystem;
    HeaderOk = false;
    ImageOk = false;
    HeaderText.clear();
    // Nothing of the file read before may remain: a decoder flag or a text of another format would
    // misdescribe this one.
    ResetDicomData(Data);
    Data.PlanarConfig = 1;
    Data.Photometric = 2;
    // Little-endian is the first guess; the size field below may switch it.
    Data.LittleEndian = 1;

    std::error_code ec;
    // A missing file returns false without a message, unlike every later failure.
    if (!fs::exists(fs::status(FileName, ec)))
        return false;
    const std::uintmax_t size = fs::file_size(FileName, ec);
    if (ec) {
        messages.information("Potential error in reading Analyze header." + std::to_string(ec.value()));
        return false;
    }
    // Any size other than 348 bytes is refused before the file is opened.
    if (size != kHeaderSize) {
        messages.information("This header file is the wrong size to be in Analyze format. Required: " +
                             std::to_string(kHeaderSize) + "  Selected:" + std::to_string(size));
        return false;
    }
    WindowedFile file;
    if (!file.open(FileName)) {
        messages.information("Potential error in reading Analyze header." + std::to_string(errno));
        return false;
    }
    // The header's own size tells its byte order.
    FileFields f(file, true);
    // The first field must read 348 in one byte order or the other; for example, bytes 5C 01 00 00
    // read as 348 little-endian.
    if (f.uint32(0) != kHeaderSize) {
        f.setLittleEndian(false);
        if (f.uint32(0) != kHeaderSize) {
            messages.information("This software can not read this header file.The header file is not in Analyze format.");
            return false;
        }
        Data.LittleEndian = 0;
    }

    Data.XDim = f.int16(42);
    Data.YDim = f.int16(44);
    Data.ZDim = f.int16(46);
    Data.XMm = f.float32(80);
    Data.YMm = f.float32(84);
    Data.ZMm = f.float32(88);
    // A scale factor of 0 (or none at all) means the samples are the values.
    const float slope = f.float32(112);
    // A slope that is not finite, is negative or is below 0.0001 becomes 1.
    Data.Slope = std::isfinite(slope) && slope >= 0.0001f ? slope : 1.0f;
    const int32_t bits = f.int16(72);
    Data.BitsAllocated = Data.BitsStored = bits;
    // The data offset is stored as a float and rounded to a whole byte position.
    Data.ImageStart = RoundToInt64(f.float32(108));
    HeaderOk = true;
    ImageOk = true;

    HeaderText = "Analyze format";
    AddTextLine(HeaderText, "XYZ dim:" + DimsText(Data));
    AddTextLine(HeaderText, "XYZ mm:" + MmText(Data));
    AddTextLine(HeaderText, "Bits per pixel: " + std::to_string(bits));
    // HeaderOk stays true here, so the header text is still given even though the image is
    // refused.
    if (bits > 16) {
        messages.information("This software can only read 8/16-bit Analyze images.");
        ImageOk = false;
    }

    const std::string imageName = WithoutExtension(FileName) + ".img";
    const std::string found = FindFileAnyCase(imageName);
    // When no file of any case matches, the lower-case .img name is kept, so the fit check still
    // gets the expected name.
    FileName = found.empty() ? imageName : found;
    if (ImageOk)
        ImageOk = ImageFitsFile(Data, FileName, messages);
    return true;
}

std::string FindAnalyzeHeader(const std::string& FileName)
{
    const std::string extension = UpperExtension(FileName);
    if (extension != ".HDR" && extension != ".IMG")
        return {};
    const std::string header = FindFileAnyCase(WithoutExtension(FileName) + ".hdr");
    std::error_code ec;
    // The error code is checked as well, so a failed size query is never taken for a header.
    if (header.empty() || std::filesystem::file_size(header, ec) != kHeaderSize || ec)
        return {};
    return header;
}
