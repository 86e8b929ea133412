// 12-bit lossy JPEG through DCMTK's IJG decoder, and the frame-header walk that tells 8-bit from 12-bit streams.
#include "imagefiles/JPEG_IO.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmjpeg/djcparam.h>
#include <dcmtk/dcmjpeg/djdijg12.h>

#include <limits>

namespace {

uint16_t be16(std::span<const uint8_t> data, size_t at)
{
    return static_cast<uint16_t>(data[at] << 8 | data[at + 1]);
}

// Start-of-frame markers: C0-C3, C5-C7, C9-CB, CD-CF (C4 defines Huffman tables, C8 is reserved, CC defines
// arithmetic conditioning).
bool isStartOfFrame(uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

} // namespace

bool ReadJpegFrameHeader(std::span<const uint8_t> jpeg, JpegFrameHeader& header)
{
    header = {};
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return false;
    size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF)
            return false;
        uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // segments without a length
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // the scan or the end came first
            return false;
        const size_t length = be16(jpeg, at + 2);
        if (length < 2 || at + 2 + length > jpeg.size())
            return false;
        if (isStartOfFrame(marker)) {
            if (length < 8)
                return false;
            header.precision = jpeg[at + 4];
            header.height = be16(jpeg, at + 5);
            header.width = be16(jpeg, at + 7);
            header.components = jpeg[at + 9];
            return true;
        }
        at += 2 + length;
    }
    return false;
}

bool DecodeJpeg12ToWords(std::span<const uint8_t> jpeg, int channels, size_t expectedPixels,
                         std::vector<uint16_t>& samples, std::string& error)
{
    samples.clear();
    JpegFrameHeader frame;
    if ((channels != 1 && channels != 3) || !ReadJpegFrameHeader(jpeg, frame)) {
        error = "no JPEG frame header";
        return false;
    }
    if (frame.precision != 12) {
        error = "the JPEG image has " + std::to_string(frame.precision) + "-bit samples, not 12-bit";
        return false;
    }
    if (frame.components != channels) {
        error = "the JPEG image has " + std::to_string(frame.components) + " components; the image has " +
                std::to_string(channels);
        return false;
    }
    const size_t pixels = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    if (pixels != expectedPixels) {
        error = "the JPEG image of " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                " pixels does not match the image";
        return false;
    }
    const size_t count = pixels * static_cast<size_t>(channels);
    if (jpeg.size() > std::numeric_limits<Uint32>::max() || count * 2 > std::numeric_limits<Uint32>::max()) {
        error = "the JPEG image is too large";
        return false;
    }
    // Colour streams are converted as libjpeg itself would guess, like the 8-bit path.
    DJCodecParameter parameters(ECC_lossyYCbCr, EDC_guess, EUC_never, EPC_colorByPixel);
    DJDecompressIJG12Bit decoder(parameters, OFFalse);
    OFCondition result = decoder.init();
    samples.assign(count, 0);
    // The decoder takes its input as writable memory: it gets a copy.
    std::vector<uint8_t> input(jpeg.begin(), jpeg.end());
    if (result.good())
        result = decoder.decode(input.data(), static_cast<Uint32>(input.size()),
                                reinterpret_cast<Uint8*>(samples.data()), static_cast<Uint32>(count * 2), OFFalse);
    if (result.good())
        return true;
    samples.clear();
    error = result == EJ_Suspension ? "the JPEG data ends before the image is complete" : result.text();
    return false;
}
