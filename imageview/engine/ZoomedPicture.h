#pragma once
// A picture as an image control shows it at a zoom, made a part at a time: the part in view of a picture zoomed
// far costs what the view costs, and no zoomed copy of the whole picture is ever made.
//
// Resampled, the picture's pixels are interpolated bilinearly in 15-bit fixed point to the zoomed size (a source
// of cols x rows pixels becomes Round(cols x zoom) x Round(rows x zoom), ResizeBuffer's arithmetic, pixel for
// pixel); otherwise each pixel of the zoomed size shows the picture's pixel under it (a bitmap stretch). An
// indexed picture has its indices interpolated and then coloured, unless its colours come from a palette of the
// file: then the colours are interpolated.
#include "imageview/engine/Picture.h"

#include <cstddef>
#include <cstdint>
#include <span>

struct ZoomView {
    PictureSize size;           // the picture at the zoom
    bool resampled = false;     // bilinear; else the picture's pixel under each one
    bool coloursInterpolated = false;
};

// Renders the part `area` of `picture` shown in `view` into `out`, area.width x area.height pixels of 0xFFRRGGBB
// whose rows lie `stride` pixels apart; what lies outside the zoomed picture is black.
void RenderZoomed(const Picture& picture, const ZoomView& view, PictureRect area, uint32_t* out, size_t stride);
// The same as an RGB picture of the area's size.
Picture ZoomedArea(const Picture& picture, const ZoomView& view, PictureRect area);
// An RGB picture of width x height pixels of 0x..RRGGBB, rows top first.
Picture PictureOfColours(std::span<const uint32_t> colours, int width, int height);
