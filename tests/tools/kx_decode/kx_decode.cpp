// kx_decode FILE FRAME OUT
// Reads the header of FILE as the image window does (ReadImageHeader: an Analyze pair too), decodes frame FRAME
// (1-based; 0 for every frame, one after the other) as the decoders hand it to the display engine (a palette
// image shown in colour through its palette, as the engine shows it), and writes its samples to OUT:
// little-endian, 16-bit for data above 8 bits, 8-bit otherwise, R, G, B together for colour. Prints "width height samples
// bits" on standard output; messages go to standard error as "MESSAGE: text".
// Exit status: 0 decoded, 1 the frame did not decode, 2 the file could not be read as an image or bad usage.
#include "imagefiles/FrameDecoder.h"
#include "imagefiles/dicom.h"
#include "platform/MessageSink.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Appends the frame's samples to `out`, little-endian.
bool writeFrame(std::FILE* out, const FramePixels& pixels, const DecodedFrame& frame)
{
    if (frame.bits == 16) {
        const std::vector<uint16_t>& words = pixels.Pixels16;
        if constexpr (std::endian::native == std::endian::little)
            return std::fwrite(words.data(), 2, words.size(), out) == words.size();
        std::vector<uint8_t> bytes;
        for (uint16_t w : words)
            bytes.insert(bytes.end(), {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)});
        return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    }
    const std::vector<uint8_t>& bytes = frame.samples == 3 ? pixels.PixelsRGB : pixels.Pixels8;
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    int frame = -1;
    if (argc == 4) {
        std::string_view text = argv[2];
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frame);
        if (error != std::errc{} || end != text.data() + text.size())
            frame = -1;
    }
    if (frame < 0) {
        std::fprintf(stderr, "usage: kx_decode FILE FRAME OUT   (FRAME from 1, or 0 for every frame)\n");
        return 2;
    }
    StderrMessageSink messages;
    DICOMdata header;
    ReaderTables tables;
    bool headerOk = false, imageOk = false;
    std::string text, fileName = argv[1];
    ReadImageHeader(fileName, {}, header, headerOk, imageOk, text, tables, messages);
    RandomAccessFile file;
    if (!headerOk || !imageOk || header.XDim < 1 || header.YDim < 1 || !file.open(fileName)) {
        messages.information("Error reading image.");
        return 2;
    }
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out) {
        messages.information(std::string("Unable to write ") + argv[3]);
        return 2;
    }
    const ColourPalette palette = MakeColourPalette(header, tables.Palettes, file, messages);
    FramePixels pixels;
    DecodedFrame decoded;
    const int first = frame == 0 ? 1 : frame, last = frame == 0 ? std::max(header.ZDim, 1) : frame;
    bool ok = true;
    for (int k = first; ok && k <= last; ++k) {
        decoded = DecodeFrame(header, tables.Frames, k, file, pixels, messages, {}, &palette);
        ok = decoded.ok && writeFrame(out, pixels, decoded);
    }
    ok = std::fclose(out) == 0 && ok;
    if (!ok)
        return 1;
    std::printf("%d %d %d %d\n", header.XDim, header.YDim, decoded.samples, decoded.bits);
    return 0;
}
