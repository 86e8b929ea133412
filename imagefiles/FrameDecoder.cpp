#include "imagefiles/FrameDecoder.h"
#include "platform/UiText.h"

#include "imagefiles/JPEG_IO.h"
#include "imagefiles/analyze.h"
#include "imagefiles/decompress.h"
#include "imagefiles/dicom_research.h"
#include "imagefiles/lsjpeg.h"

#include <algorithm>
#include <bit>
#include <new>
#include <span>
#include <string>

namespace {

// The compressed data of a frame: its frame-table entry, else the fragment the reader chose for the image. An
// unknown size (fragments of 1024 bytes or less are not in the table) reaches to the end of the file: every
// decoder stops at the end of its own data.
FrameEntry fragmentOf(const DICOMdata& header, const FrameTable& frames, int32_t frame, const RandomAccessFile& file)
{
    FrameEntry entry = frame <= frames.FrameCount() ? frames.Entries[static_cast<size_t>(frame - 1)]
                                                     : FrameEntry{header.CompressedStart, header.CompressedSize};
    if (entry.Size <= 0)
        entry.Size = file.size() - entry.Position;
    return entry;
}

// Whether the file holds `bytes` of samples stored as they are from `position`; a file that ends before them gets
// the engine's message.
bool storedInFile(const RandomAccessFile& file, int64_t position, int64_t bytes, int32_t frame, MessageSink& messages)
{
    if (position >= 0 && bytes <= file.size() - position)
        return true;
    messages.information("This file does not have enough data for the image size:\n" + file.path() +
                         "\nImage start: " + std::to_string(position) + "\nImage size: " + std::to_string(bytes) +
                         "\nSlice: " + std::to_string(frame) + "\nFile size: " + std::to_string(file.size()));
    return false;
}

// Reads samples stored as they are.
bool readStored(const RandomAccessFile& file, int64_t position, std::span<uint8_t> out, int32_t frame,
                MessageSink& messages)
{
    return storedInFile(file, position, static_cast<int64_t>(out.size()), frame, messages) &&
           file.readAt(position, out) == out.size();
}

// The bytes of the buffer a frame of `pixels` pixels is decoded into.
int64_t frameBufferBytes(const DICOMdata& h, int64_t pixels)
{
    if (h.RedSegmentPos != 0 || (h.BitsAllocated == 8 && h.SamplesPerPixel == 3))
        return 3 * pixels;
    if (h.BitsAllocated == 8)
        return pixels;
    return 2 * pixels * (h.SamplesPerPixel == 3 ? 3 : 1);
}

std::string sizeText(int64_t width, int64_t height)
{
    return UiText(9309, "%1 x %2 pixels", {std::to_string(width), std::to_string(height)});
}

// Whether the data of a compressed frame can be the frame the header promises, told before its buffer is made:
// a header that claims more than its data holds would otherwise have gigabytes filled for nothing. JPEG and
// JPEG 2000 streams say their size; RLE says none, but a PackBits pair of bytes gives at most 128, so a fragment
// holds at most 64 times its size. With `quietOtherSize` a colour lossy JPEG of another size fails silently.
enum class Holds { Yes, No, QuietlyNot };
Holds dataHoldsFrame(const DICOMdata& h, const FrameEntry& f, const RandomAccessFile& file, int64_t bufferBytes,
                     bool quietOtherSize, MessageSink& messages)
{
    const int64_t pixels = int64_t(h.XDim) * h.YDim;
    if (h.RLE) {
        // RLE palette indices are two bytes for each pixel of the colour buffer.
        const int64_t decoded = h.RedSegmentPos != 0 ? 2 * pixels : bufferBytes;
        if (decoded / 64 <= f.Size)
            return Holds::Yes;
        messages.information(UiText(9304, "RLE decoding error: the data ends before the frame is complete."));
        return Holds::No;
    }
    const bool jpeg2000 = h.Jpeg2000 || h.Jpeg2000Lossless;
    if (!jpeg2000 && !h.LossyJpeg && !h.LosslessJpeg)
        return Holds::Yes; // GE Genesis data takes at least a byte a sample, from a file that holds it
    // The headers of the streams lie in their first bytes.
    const std::vector<uint8_t> head = file.readRange(f.Position, std::min<int64_t>(f.Size, 65536));
    int64_t width = 0, height = 0;
    if (jpeg2000) {
        int w = 0, h2 = 0;
        if (!ReadJpeg2000Size(head, w, h2)) {
            messages.information(UiText(9305, "JPEG 2000 decoding error: the data holds no image header."));
            return Holds::No;
        }
        width = w;
        height = h2;
    } else {
        JpegFrameHeader jpeg;
        if (!ReadJpegFrameHeader(head, jpeg)) {
            messages.information(UiText(9306, "JPEG decoding error: the data holds no frame header."));
            return Holds::No;
        }
        width = jpeg.width;
        height = jpeg.height;
    }
    if (width * height == pixels)
        return Holds::Yes;
    const bool colour = h.RedSegmentPos != 0 || (h.BitsAllocated == 8 && h.SamplesPerPixel == 3);
    if (quietOtherSize && h.LossyJpeg && colour)
        return Holds::QuietlyNot;
    messages.information(UiText(9307, "%1 decoding error: the frame's data holds %2 where the header says %3.\n%4",
                                {jpeg2000 ? "JPEG 2000" : "JPEG", sizeText(width, height), sizeText(h.XDim, h.YDim),
                                 file.path()}));
    return Holds::No;
}

template <typename T>
std::span<uint8_t> bytesOf(std::vector<T>& samples)
{
    return {reinterpret_cast<uint8_t*>(samples.data()), samples.size() * sizeof(T)};
}

// Planar configuration 1 (all red samples, then all green, then all blue) to R, G, B per pixel.
template <typename T>
void interleavePlanes(std::vector<T>& samples)
{
    const size_t pixels = samples.size() / 3;
    std::vector<T> planes(samples);
    for (size_t k = 0; k < pixels; ++k)
        for (size_t c = 0; c < 3; ++c)
            samples[3 * k + c] = planes[c * pixels + k];
}

// Y0 Y1 Cb Cr for every two pixels, read into the first two thirds of `ybr`, to Y Cb Cr per pixel.
void spreadYbr422(std::vector<uint8_t>& ybr)
{
    for (size_t pair = ybr.size() / 6; pair-- > 0;) {
        const uint8_t y0 = ybr[4 * pair], y1 = ybr[4 * pair + 1], cb = ybr[4 * pair + 2], cr = ybr[4 * pair + 3];
        uint8_t* out = &ybr[6 * pair];
        out[0] = y0;
        out[1] = cb;
        out[2] = cr;
        out[3] = y1;
        out[4] = cb;
        out[5] = cr;
    }
}

void swapBytes(std::vector<uint16_t>& samples)
{
    for (uint16_t& s : samples)
        s = static_cast<uint16_t>(s << 8 | s >> 8);
}

// Two 12-bit samples from every three bytes b0 b1 b2.
void unpackTwelveBits(std::span<const uint8_t> packed, std::vector<uint16_t>& samples, bool littleEndian)
{
    for (size_t i = 0; i < samples.size(); i += 2) {
        const size_t at = i / 2 * 3;
        const unsigned b0 = packed[at], b1 = packed[at + 1], b2 = at + 2 < packed.size() ? packed[at + 2] : 0;
        unsigned s0, s1;
        if (littleEndian) {
            s0 = (b1 & 0x0F) << 8 | b0;
            s1 = (b1 >> 4) + b2 * 16;
        } else {
            s0 = b0 * 16 + (b1 & 0x0F);
            s1 = (b1 & 0xF0) + (b2 >> 4) + (b2 & 0x0F) * 256;
        }
        samples[i] = static_cast<uint16_t>(s0);
        if (i + 1 < samples.size())
            samples[i + 1] = static_cast<uint16_t>(s1);
    }
}

} // namespace

void ReadImageHeader(std::string& FileName, const ReadImageOptions& options, DICOMdata& Data, bool& HeaderOk,
                     bool& ImageOk, std::string& HeaderText, ReaderTables& tables, MessageSink& messages)
{
    bool forceAnalyze = options.ForceAnalyze;
    if (std::string hdr = FindAnalyzeHeader(FileName); !hdr.empty()) {
        FileName = hdr;
        forceAnalyze = true;
    }
    if (forceAnalyze)
        ReadAnalyzeHeader(HeaderOk, ImageOk, HeaderText, FileName, Data, messages);
    else if (options.ForceEcat)
        ReadEcatHeader(Data, {.BuildHeaderText = true}, HeaderOk, ImageOk, HeaderText, FileName, tables, messages);
    else
        ReadMedicalHeader({}, Data, HeaderOk, ImageOk, HeaderText, FileName, tables, messages);
}

bool IsStoredYbr422(const DICOMdata& h)
{
    const int64_t pixels = int64_t(h.XDim) * h.YDim * std::max(h.ZDim, 1);
    return h.SamplesPerPixel == 3 && h.BitsAllocated == 8 && (h.Photometric == 2 || h.Photometric == 4) &&
           h.CompressedSize <= 0 && !h.RLE && h.XDim % 2 == 0 && h.ImageBytes == 2 * pixels;
}

namespace {

DecodedFrame decodeFrame(const DICOMdata& header, const FrameTable& frames, int32_t frame,
                         const RandomAccessFile& file, FramePixels& pixels, MessageSink& messages,
                         const ReaderSwitches& switches, const ColourPalette* palette);

// A palette colour frame: its stored values decoded as a grey frame of the same data, then shown through the
// palette in red, green and blue.
DecodedFrame decodeThroughPalette(const DICOMdata& header, const FrameTable& frames, int32_t frame,
                                  const RandomAccessFile& file, FramePixels& pixels, MessageSink& messages,
                                  const ReaderSwitches& switches, const ColourPalette* palette)
{
    ColourPalette own;
    if (!palette || palette->empty()) { // the segmented palette the header locates, of 16-bit entries
        own = MakeColourPalette(header, {}, file, messages);
        if (own.empty()) {
            messages.information(UiText(9360, "The image's palette holds no colours.\n%1", {file.path()}));
            return {.ok = false, .samples = 3};
        }
        palette = &own;
    }
    DICOMdata grey = header;
    grey.RedSegmentPos = grey.GreenSegmentPos = grey.BlueSegmentPos = 0;
    grey.RedSegmentSize = grey.GreenSegmentSize = grey.BlueSegmentSize = 0;
    const DecodedFrame stored = decodeFrame(grey, frames, frame, file, pixels, messages, switches, nullptr);
    if (!stored.ok || stored.samples != 1)
        return {.ok = false, .samples = 3};
    const size_t count = static_cast<size_t>(header.XDim) * static_cast<size_t>(header.YDim);
    pixels.PixelsRGB.resize(3 * count);
    if (stored.bits == 8)
        ApplyColourPalette(*palette, pixels.Pixels8, pixels.PixelsRGB);
    else
        ApplyColourPalette(*palette, pixels.Pixels16, header.PixelRepresentation == 1, pixels.PixelsRGB);
    return {.ok = true, .samples = 3, .bits = 8};
}

DecodedFrame decodeFrame(const DICOMdata& header, const FrameTable& frames, int32_t frame,
                         const RandomAccessFile& file, FramePixels& pixels, MessageSink& messages,
                         const ReaderSwitches& switches, const ColourPalette* palette)
{
    const DICOMdata& h = header;
    if (h.ElscintCompressed) {
        messages.information("Unable to decode Elscint compressed images. You may want to convert these images with Voxora.");
        return {};
    }
    if (h.SamplesPerPixel == 1 && (h.RedSegmentPos != 0 || (palette && ShownThroughPalette(h, *palette))))
        return decodeThroughPalette(h, frames, frame, file, pixels, messages, switches, palette);
    frame = std::max(frame, 1);
    if (h.XDim < 1 || h.YDim < 1 || frame > std::max(h.ZDim, 1)) {
        messages.information(UiText(9554, "The image has no frame %1.", {std::to_string(frame)}));
        return {};
    }
    const size_t count = static_cast<size_t>(h.XDim) * static_cast<size_t>(h.YDim);
    const int samples = h.SamplesPerPixel;
    const int64_t frameBytes = (static_cast<int64_t>(count) * h.BitsAllocated + 7) / 8;
    const int64_t position = h.ImageStart + (frame - 1) * frameBytes * samples;
    // Slices of a stack that do not follow one another are found through the frame table.
    const int64_t stored = frame <= frames.FrameCount() ? frames.Entries[static_cast<size_t>(frame - 1)].Position
                                                         : position;
    const bool jpeg2000 = h.Jpeg2000 || h.Jpeg2000Lossless;
    // Frames of compressed data come one per fragment: a frame beyond the fragments the file holds (a file cut
    // short, a header that claims more) has no data.
    const bool compressed = h.RLE || h.LossyJpeg || h.LosslessJpeg || jpeg2000;
    if (compressed && frames.FrameCount() > 0 && frame > frames.FrameCount()) {
        messages.information(UiText(9553, "The file has no data for frame %1: it holds %2 of %3 frames.\n%4",
            {std::to_string(frame), std::to_string(frames.FrameCount()), std::to_string(std::max(h.ZDim, 1)),
             file.path()}));
        return {};
    }
    // Nothing is made for a frame larger than the program can hold, nor for one its data cannot fill.
    const int64_t bufferBytes = frameBufferBytes(h, static_cast<int64_t>(count));
    if (bufferBytes > kMaxFrameBytes) {
        messages.information(UiText(9303, "The image is too large to show: a frame of %1 takes %2 MB, more than the %3 MB "
                                             "this program holds for one.\n%4",
                                     {sizeText(h.XDim, h.YDim), std::to_string(bufferBytes >> 20),
                                      std::to_string(kMaxFrameBytes >> 20), file.path()}));
        return {};
    }
    const FrameEntry f = fragmentOf(h, frames, frame, file);
    if (compressed) {
        const Holds holds = dataHoldsFrame(h, f, file, bufferBytes, switches.KeepPictureOnJpegSize, messages);
        if (holds != Holds::Yes)
            return {.ok = false, .samples = 3, .bits = 8, .kept = holds == Holds::QuietlyNot};
    }
    if (!compressed && !h.GenesisCompressed && h.RedSegmentPos == 0 &&
        (h.BitsAllocated == 8 || h.BitsAllocated == 12 || h.BitsAllocated == 16)) {
        const bool ybr = h.BitsAllocated == 8 && samples == 3 && IsStoredYbr422(h);
        const int64_t at = ybr && frame > frames.FrameCount() ? h.ImageStart + (frame - 1) * 2 * frameBytes : stored;
        const int64_t bytes = ybr ? 2 * static_cast<int64_t>(count)
                                  : frameBytes * (samples == 3 && h.BitsAllocated != 12 ? 3 : 1);
        if (!storedInFile(file, at, bytes, frame, messages))
            return {};
    }
    const bool swap = (h.LittleEndian == 1) != (std::endian::native == std::endian::little);

    if (h.RedSegmentPos != 0 || (h.BitsAllocated == 8 && samples == 3)) {
        std::vector<uint8_t>& rgb = pixels.PixelsRGB;
        rgb.resize(3 * count);
        bool ok;
        if (h.LossyJpeg) {
            ok = DecodeJpegFrameRgb(file, rgb, f.Position, f.Size, messages, switches.KeepPictureOnJpegSize);
        } else if (jpeg2000) {
            ok = DecodeImagingFrame(file, rgb, f.Position, f.Size, messages);
        } else if (h.LosslessJpeg) {
            ok = DecodeLosslessJpeg(file, {}, rgb, f.Position, f.Size, messages);
        } else if (h.RLE) {
            ok = DecodeRle8(file, rgb, 3, f.Position, f.Size, messages);
        } else if (IsStoredYbr422(h)) {
            const int64_t at = frame <= frames.FrameCount() ? stored : h.ImageStart + (frame - 1) * 2 * frameBytes;
            ok = readStored(file, at, std::span(rgb).first(2 * count), frame, messages);
            if (ok)
                spreadYbr422(rgb);
        } else {
            ok = readStored(file, stored, rgb, frame, messages);
            if (ok && h.PlanarConfig == 1)
                interleavePlanes(rgb);
        }
        return {ok, 3, 8};
    }

    if (h.BitsAllocated == 8) {
        std::vector<uint8_t>& grey = pixels.Pixels8;
        grey.resize(count);
        bool ok;
        if (jpeg2000)
            ok = DecodeJpeg2000Gray(file, grey, f.Position, f.Size, messages, h.PixelRepresentation == 1);
        else if (h.LossyJpeg)
            ok = DecodeJpegFrameGray(file, grey, f.Position, f.Size, messages);
        else if (h.LosslessJpeg)
            ok = DecodeLosslessJpeg(file, {}, grey, f.Position, f.Size, messages);
        else if (h.RLE)
            ok = DecodeRle8(file, grey, 1, f.Position, f.Size, messages);
        else
            ok = readStored(file, stored, grey, frame, messages);
        return {ok, 1, 8};
    }

    if (h.BitsAllocated == 12) {
        std::vector<uint8_t> packed(static_cast<size_t>(frameBytes));
        bool ok = readStored(file, stored, packed, frame, messages);
        pixels.Pixels16.resize(count);
        if (ok) {
            unpackTwelveBits(packed, pixels.Pixels16, h.LittleEndian == 1);
            if (swap)
                swapBytes(pixels.Pixels16);
        }
        return {ok, 1, 16};
    }

    if (h.BitsAllocated == 16) {
        // Other sample counts than 3 read as grey, from the first samples of the frame.
        const int samples16 = samples == 3 ? 3 : 1;
        std::vector<uint16_t>& words = pixels.Pixels16;
        words.resize(count * static_cast<size_t>(samples16));
        bool ok;
        if (h.RLE) {
            ok = DecodeRle16(file, words, samples16, f.Position, f.Size, messages);
        } else if (h.LosslessJpeg) {
            ok = DecodeLosslessJpeg(file, words, {}, f.Position, f.Size, messages);
        } else if (jpeg2000) {
            ok = DecodeImagingFrame(file, words, samples16, f.Position, f.Size, messages, h.PixelRepresentation == 1);
        } else if (h.GenesisCompressed) {
            ok = DecodeGenesisPixels(file, words, position, h.XDim, h.YDim, h.GenesisTablePos, messages);
        } else if (h.LossyJpeg) {
            ok = DecodeJpegFrame16(file, words, samples16, f.Position, f.Size, messages);
        } else {
            ok = readStored(file, stored, bytesOf(words), frame, messages);
            if (ok && swap)
                swapBytes(words);
            if (ok && samples16 == 3 && h.PlanarConfig == 1)
                interleavePlanes(words);
        }
        return {ok, samples16, 16};
    }

    messages.information(UiText(9556, "Unable to show images of %1 bits per sample.", {std::to_string(h.BitsAllocated)}));
    return {};
}

} // namespace

DecodedFrame DecodeFrame(const DICOMdata& header, const FrameTable& frames, int32_t frame,
                         const RandomAccessFile& file, FramePixels& pixels, MessageSink& messages,
                         const ReaderSwitches& switches, const ColourPalette* palette)
{
    try {
        return decodeFrame(header, frames, frame, file, pixels, messages, switches, palette);
    } catch (const std::bad_alloc&) {
        messages.information(UiText(9308, "There is not enough memory to show frame %1 of this image.\n%2",
                                     {std::to_string(std::max(frame, 1)), file.path()}));
        return {};
    }
}
