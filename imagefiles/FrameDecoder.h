#pragma once
// One frame of an image file, read or decoded into the display engine's sample buffers: the decoder is chosen
// from the header's flags and bit depth. The engines and the kx_decode probe call this same function.
#include "imagefiles/ColourPalette.h"
#include "imagefiles/RandomAccessFile.h"
#include "imagefiles/define_types.h"
#include "imagefiles/dicom.h"
#include "platform/MessageSink.h"

#include <cstdint>
#include <string>
#include <vector>

// The engine's sample buffers, owned by the caller. DecodeFrame resizes the one it fills when its size differs
// and leaves the other two alone. Samples of a pixel lie together, rows top first.
struct FramePixels {
    std::vector<uint8_t> Pixels8;   // grey, one byte per pixel
    std::vector<uint16_t> Pixels16; // one word per sample, in the machine's byte order: grey, or R, G, B
    std::vector<uint8_t> PixelsRGB; // R, G, B bytes per pixel
};

// The largest buffer DecodeFrame makes for one frame. A header that promises a larger frame is refused with a
// message before anything is made.
inline constexpr int64_t kMaxFrameBytes = int64_t(1) << 30;

// What DecodeFrame filled.
struct DecodedFrame {
    bool ok = false;
    int samples = 1; // 1 grey, 3 colour
    int bits = 8;    // 8: Pixels8 (grey) or PixelsRGB (colour); 16: Pixels16
    // Not ok, quietly: a colour lossy JPEG frame of another size than the header's left the colour buffer as it
    // was (ReaderSwitches::KeepPictureOnJpegSize), and the frame shown before stands for it.
    bool kept = false;
};

// The reader a display engine is told to use; `{}` lets the file decide.
struct ReadImageOptions {
    bool ForceAnalyze = false; // read the file as Analyze
    bool ForceEcat = false;    // read the file as ECAT
};

// Reads the header of an image file the way the display engines load it: an Analyze pair (FindAnalyzeHeader
// names its header) through ReadAnalyzeHeader, also with ForceAnalyze; with ForceEcat through ReadEcatHeader;
// anything else through ReadMedicalHeader with its defaults (compressed data decoded, every format recognised,
// the palettes read). `FileName` becomes the file whose samples the header describes. HeaderOk and ImageOk mean
// what the readers' results mean: the file can be shown only when both are true.
void ReadImageHeader(std::string& FileName, const ReadImageOptions& options, DICOMdata& Data, bool& HeaderOk,
                     bool& ImageOk, std::string& HeaderText, ReaderTables& tables, MessageSink& messages);

// Uncompressed YBR_FULL_422 data: two pixels in four bytes (Y0 Y1 Cb Cr), as the pixel data's length tells.
// DecodeFrame hands such a frame over as Y, Cb, Cr per pixel.
bool IsStoredYbr422(const DICOMdata& header);

// Reads frame `frame` (1-based; below 1 reads 1) of `file`, whose header and frame table a reader filled:
//  - colour, 8 bits (8 bits allocated with 3 samples) -> PixelsRGB, 3 x XDim x YDim bytes: lossy JPEG, JPEG 2000,
//    lossless JPEG, RLE, or the samples as stored (planar configuration 1 is interleaved);
//  - palette colour shown in red, green and blue (ShownThroughPalette: segmented palettes, 16-bit samples with
//    palette tables) -> PixelsRGB: the stored values decoded as grey below (into Pixels8 or Pixels16, which keep
//    them), then shown through `palette`, or, without one, through the segmented palette of 16-bit entries the
//    header locates;
//  - grey, 8 bits allocated -> Pixels8, XDim x YDim bytes: JPEG 2000, lossy JPEG, lossless JPEG, RLE, or as
//    stored;
//  - 12 bits allocated -> Pixels16, XDim x YDim words unpacked from three bytes per two samples;
//  - 16 bits allocated -> Pixels16, XDim x YDim x SamplesPerPixel words: RLE (the exact stored values),
//    lossless JPEG, JPEG 2000, GE Genesis, lossy JPEG of 12 or 8 bits, or as stored.
// Compressed frames come from the frame table's entry for the frame, else (an empty table) from
// CompressedStart and CompressedSize; a size of 0 means "to the end of the file". A frame beyond a table that
// is not empty has no data and fails. Samples stored big-endian are swapped into the machine's order, and signed
// samples (Pixel Representation 1) come as two's complement bits, also from a JPEG 2000 stream that calls them
// unsigned; nothing else is changed (no rescale, no colour conversion). On failure a message has been shown and
// `ok` is false; the buffer may hold part of the frame. Before a buffer is made the frame must fit
// kMaxFrameBytes, stored samples must lie in the file, and compressed data must be able to hold the frame (a JPEG
// or JPEG 2000 stream of the header's size, an RLE fragment that can fill it): a header that lies about the size
// costs nothing. With switches.KeepPictureOnJpegSize a colour lossy JPEG frame of another size than the header's
// fails silently and leaves the colour buffer untouched.
DecodedFrame DecodeFrame(const DICOMdata& header, const FrameTable& frames, int32_t frame,
                         const RandomAccessFile& file, FramePixels& pixels, MessageSink& messages,
                         const ReaderSwitches& switches = {}, const ColourPalette* palette = nullptr);
