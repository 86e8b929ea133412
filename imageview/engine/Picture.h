#pragma once
// The picture a display engine shows: 8-bit indices with their 256 colours, or red, green, blue bytes.
// The windows wrap it in a QImage, kx_render writes it as PNG.
#include <array>
#include <cstdint>
#include <vector>

struct PictureSize {
    int width = 0;
    int height = 0;
    bool operator==(const PictureSize&) const = default;
};

// A rectangle of picture pixels, right and bottom exclusive.
struct PictureRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool empty() const { return Right <= Left || Bottom <= Top; }
    bool operator==(const PictureRect&) const = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    bool rgb = false;                  // false: one index per pixel into `table`
    std::vector<uint8_t> pixels;       // rows top first, no padding; R, G, B per pixel when rgb
    std::array<uint32_t, 256> table{}; // 0x00RRGGBB, for indexed pictures

    bool empty() const { return width <= 0 || height <= 0; }
    int bytesPerPixel() const { return rgb ? 3 : 1; }
    // The colour of a pixel as 0x00RRGGBB.
    uint32_t colourAt(int x, int y) const;
};
