#pragma once
// A picture of red, green, blue bytes, rows top first, no padding: what the movie writers take, and the two
// ways they fit a picture into a movie frame.
#include <cstdint>
#include <span>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width x height x 3

    bool empty() const { return width <= 0 || height <= 0; }
};

// The picture scaled to width x height, each target pixel taking the source pixel under its centre.
RgbImage StretchRgb(int width, int height, std::span<const uint8_t> rgb, int toWidth, int toHeight);
// A black width x height picture with the source at its top-left corner (cut where it is larger).
RgbImage PlaceRgbTopLeft(int width, int height, std::span<const uint8_t> rgb, int toWidth, int toHeight);
