#pragma once
// JPEG images in memory: 8-bit samples through libjpeg (Debian's libjpeg62-turbo), 12-bit samples through the
// 12-bit IJG decoder of Debian's DCMTK library.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A decoded picture: `channels` (1 grey, 3 R G B) bytes per pixel, rows top first, no padding.
struct JpegBitmap {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;
};

// Decodes `jpeg` into `bitmap`. `channels` 0 keeps the image's own (1 or 3), 1 or 3 converts to grey or RGB.
// `scale` 0 decodes at full size, 1 at one half, 2 at one quarter, 3 at one eighth (sizes rounded up).
// `expectedPixels` above 0 is the width x height the caller needs; a picture of another size is refused before
// it is decoded. False, with the reason in `error`, when the data is not an 8-bit JPEG of 1 or 3 components,
// is broken or ends early; a bad stream never ends the process.
bool DecodeJpegToBitmap(JpegBitmap& bitmap, std::span<const uint8_t> jpeg, int channels, int scale,
                        size_t expectedPixels, std::string& error);

// What the frame header (the first SOFn marker segment) of a JPEG stream says.
struct JpegFrameHeader {
    int precision = 0; // bits per sample: 8 or 12 for lossy JPEG
    int width = 0;
    int height = 0;
    int components = 0;
};

// Walks the marker segments of `jpeg` up to its frame header. False when the data is not a JPEG stream or ends,
// or reaches its scan, before a frame header.
bool ReadJpegFrameHeader(std::span<const uint8_t> jpeg, JpegFrameHeader& header);

// Decodes a 12-bit lossy JPEG stream (extended process) into `samples`: `channels` (1 grey, 3 R G B) 16-bit
// samples per pixel, rows top first. The stream must have exactly `channels` components and `expectedPixels`
// pixels; anything else is refused before it is decoded. False, with the reason in `error`, when the stream is
// not 12-bit, is broken or ends early.
bool DecodeJpeg12ToWords(std::span<const uint8_t> jpeg, int channels, size_t expectedPixels,
                         std::vector<uint16_t>& samples, std::string& error);
