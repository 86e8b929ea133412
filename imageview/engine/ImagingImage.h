#pragma once
// The imaging copy of the picture an image window shows: the working image of the image operations, and the
// five histograms of a picture (red, green, blue, alpha and grey levels).
//
// A copy holds the picture as it came (8-bit indexed or RGB). A copy made 16-bit grey (as the operations of a
// 16-bit image want it) keeps its samples in `grey16` and shows, in `picture`, their high bytes as grey.
#include "imageview/engine/Picture.h"

#include <array>
#include <cstdint>
#include <vector>

struct ImagingImage {
    Picture picture;
    std::vector<uint16_t> grey16; // empty unless the copy is 16-bit grey: width x height samples, rows top first

    bool isGrey16() const { return !grey16.empty(); }
};

// A copy of the picture, and the picture a copy shows.
ImagingImage ImagingFromPicture(const Picture& picture);
Picture PictureFromImaging(const ImagingImage& image);
// Makes the copy 16-bit grey: each pixel's luminance (0.299 red + 0.587 green + 0.114 blue, rounded) times 257,
// so that its high byte is the luminance again.
void ConvertToGrey16(ImagingImage& image);

// Counts of the red, green, blue, alpha (always opaque) and grey (the luminance) levels of a picture.
struct PictureHistograms {
    std::array<std::array<int32_t, 256>, 5> counts{};
};
PictureHistograms HistogramsOf(const Picture& picture);
