#pragma once
// JPEG images in memory decoded through libjpeg (Debian's libjpeg62-turbo: 8-bit samples).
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
