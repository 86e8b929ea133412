/*
 * Fits an RGB picture into a frame of another size, either by nearest-pixel scaling or by copying
 * it into the top-left corner of a black picture. Both build the whole output buffer first and
 * fill it row by row.
 */
#include "platform/RgbImage.h"

#include <algorithm>
#include <cstring>

RgbImage StretchRgb(int width, int height, std::span<const uint8_t> rgb, int toWidth, int toHeight)
{
    RgbImage out{toWidth, toHeight, std::vector<uint8_t>(static_cast<size_t>(toWidth) * toHeight * 3)};
    // With an empty source or target nothing is read, and the zeroed buffer comes back as it is.
    if (width <= 0 || height <= 0 || toWidth <= 0 || toHeight <= 0)
        return out;
    std::vector<int> column(static_cast<size_t>(toWidth));
    for (int x = 0; x < toWidth; ++x)
        column[x] = static_cast<int>((2 * static_cast<int64_t>(x) + 1) * width / (2 * static_cast<int64_t>(toWidth)));
    uint8_t* target = out.pixels.data();
    for (int y = 0; y < toHeight; ++y) {
        const auto sy = static_cast<int>((2 * static_cast<int64_t>(y) + 1) * height / (2 * static_cast<int64_t>(toHeight)));
        const uint8_t* row = rgb.data() + static_cast<size_t>(sy) * width * 3;
        for (int x = 0; x < toWidth; ++x, target += 3)
            std::memcpy(target, row + static_cast<size_t>(column[x]) * 3, 3);
    }
    return out;
}

RgbImage PlaceRgbTopLeft(int width, int height, std::span<const uint8_t> rgb, int toWidth, int toHeight)
{
    RgbImage out{toWidth, toHeight, std::vector<uint8_t>(static_cast<size_t>(toWidth) * toHeight * 3, 0)};
    const int w = std::min(width, toWidth);
    const int h = std::min(height, toHeight);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.pixels.data() + static_cast<size_t>(y) * toWidth * 3,
                    rgb.data() + static_cast<size_t>(y) * width * 3, static_cast<size_t>(std::max(w, 0)) * 3);
    return out;
}
