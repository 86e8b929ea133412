/*
 * Renders a rectangle of a picture at a zoom into opaque 32-bit pixels, without building the whole
 * zoomed picture. RenderZoomed first blacks out every part of the area that lies outside the
 * zoomed picture. It then fills the remaining columns x0..x1 and the rows inside the picture,
 * either by bilinear resampling through per-column and per-row taps or by nearest-pixel
 * stretching. ZoomedArea renders into a packed buffer and converts it into a 3-byte RGB Picture
 * through PictureOfColours.
 */
#include "imageview/engine/ZoomedPicture.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

uint32_t rgbAt(const uint8_t* p)
{
    // Packs three consecutive bytes into 0x00RRGGBB, the first byte being red.
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// Where a column (or row) of the zoomed picture takes its pixels from: the first source pixel, the second (the
// first again at the last one), and the share of the second in 15-bit fixed point.
struct Tap {
    int first = 0;
    int second = 0;
    int fraction = 0;
};

// The taps of the zoomed positions [from, to) of a zoomed length `zoomed` over `length` source pixels.
std::vector<Tap> taps(int from, int to, int length, int zoomed)
{
    // The step maps zoomed 0 to source 0 and zoomed-1 to source length-1. For example, with length
    // 3 and zoomed 5, step = 2*32768/4 = 16384: position 1 is source 0 with fraction 16384 (half),
    // and position 4 is source 2 with fraction 0. A zoomed size of 1 gives step 0, so every
    // position reads source 0.
    const int64_t step = zoomed > 1 ? (int64_t(length - 1) * 32768) / (zoomed - 1) : 0;
    // An empty or reversed range yields no taps.
    std::vector<Tap> t(static_cast<size_t>(std::max(to - from, 0)));
    for (int i = from; i < to; ++i) {
        const int64_t s = int64_t(i) * step;
        Tap& tap = t[static_cast<size_t>(i - from)];
        tap.first = static_cast<int>(std::min<int64_t>(s >> 15, length - 1));
        tap.second = std::min(tap.first + 1, length - 1);
        tap.fraction = static_cast<int>(s & 0x7FFF);
    }
    return t;
}

void resampled(const Picture& p, const ZoomView& view, PictureRect area, int x0, int x1, uint32_t* out, size_t stride)
{
    const std::vector<Tap> columns = taps(x0, x1, p.width, view.size.width);
    // The rows are clipped to the zoomed picture, the same clipping RenderZoomed applies.
    const std::vector<Tap> rows = taps(std::max(area.Top, 0), std::min(area.Bottom, view.size.height), p.height,
                                       view.size.height);
    // If the colours are not interpolated, an indexed picture has its indices blended and the
    // result is then looked up. Otherwise each of the four neighbours is coloured first and its
    // channels are blended.
    const bool indices = !p.rgb && !view.coloursInterpolated;
    const size_t bpp = p.rgb ? 3 : 1;
    const size_t rowBytes = static_cast<size_t>(p.width) * bpp;
    for (size_t j = 0; j < rows.size(); ++j) {
        const Tap& r = rows[j];
        const uint8_t* row0 = p.pixels.data() + static_cast<size_t>(r.first) * rowBytes;
        const uint8_t* row1 = p.pixels.data() + static_cast<size_t>(r.second) * rowBytes;
        const int fy = r.fraction;
        // Tap row j is zoomed row max(area.Top, 0) + j, which is placed relative to area.Top. The
        // columns start at x0 - area.Left.
        uint32_t* target = out + (static_cast<size_t>(std::max(area.Top, 0) - area.Top) + j) * stride + (x0 - area.Left);
        for (const Tap& c : columns) {
            const int fx = c.fraction;
            // The four weights always sum to 32768: w11 and w12 take the fx share of each row, and
            // w01 and w02 take the rest. For example, fx = fy = 16384 gives 8192 each.
            const int w11 = (fx * (32768 - fy)) >> 15, w01 = (32768 - fy) - w11;
            const int w12 = (fx * fy) >> 15, w02 = fy - w12;
            const size_t a = static_cast<size_t>(c.first) * bpp, b = static_cast<size_t>(c.second) * bpp;
            if (indices) {
                // Because the weights sum to 32768, the result after >>15 lies between the
                // smallest and largest of the four indices, and so stays inside the table's 0..255
                // range.
                const int index = (row0[a] * w01 + row0[b] * w11 + row1[a] * w02 + row1[b] * w12) >> 15;
                *target++ = kOpaque | p.table[static_cast<size_t>(index)];
                continue;
            }
            uint32_t q[4];
            if (p.rgb) {
                q[0] = rgbAt(row0 + a), q[1] = rgbAt(row0 + b), q[2] = rgbAt(row1 + a), q[3] = rgbAt(row1 + b);
            } else {
                q[0] = p.table[row0[a]], q[1] = p.table[row0[b]], q[2] = p.table[row1[a]], q[3] = p.table[row1[b]];
            }
            uint32_t colour = kOpaque;
            // Shifts of 16, 8 and 0 blend red, green and blue in turn.
            for (int shift = 16; shift >= 0; shift -= 8) {
                const int v = (int((q[0] >> shift) & 0xFF) * w01 + int((q[1] >> shift) & 0xFF) * w11 +
                               int((q[2] >> shift) & 0xFF) * w02 + int((q[3] >> shift) & 0xFF) * w12) >> 15;
                colour |= uint32_t(v) << shift;
            }
            *target++ = colour;
        }
    }
}

void stretched(const Picture& p, const ZoomView& view, PictureRect area, int x0, int x1, uint32_t* out, size_t stride)
{
    // At the same size the pixels are copied straight across, with the rows clipped to the
    // picture.
    if (view.size.width == p.width && view.size.height == p.height) { // pixel for pixel
        for (int y = std::max(area.Top, 0); y < std::min(area.Bottom, p.height); ++y) {
            uint32_t* target = out + static_cast<size_t>(y - area.Top) * stride + (x0 - area.Left);
            const size_t row = static_cast<size_t>(y) * static_cast<size_t>(p.width);
            if (p.rgb) {
                const uint8_t* source = p.pixels.data() + 3 * (row + static_cast<size_t>(x0));
                for (int x = x0; x < x1; ++x, source += 3)
                    *target++ = kOpaque | rgbAt(source);
            } else {
                const uint8_t* source = p.pixels.data() + row + static_cast<size_t>(x0);
                for (int x = x0; x < x1; ++x)
                    *target++ = kOpaque | p.table[*source++];
            }
        }
        return;
    }
    std::vector<size_t> columns(static_cast<size_t>(x1 - x0));
    for (int x = x0; x < x1; ++x)
        columns[static_cast<size_t>(x - x0)] = static_cast<size_t>(int64_t(x) * p.width / view.size.width);
    const int y0 = std::max(area.Top, 0), y1 = std::min(area.Bottom, view.size.height);
    for (int y = y0; y < y1; ++y) {
        const size_t row = static_cast<size_t>(int64_t(y) * p.height / view.size.height) * static_cast<size_t>(p.width);
        uint32_t* target = out + static_cast<size_t>(y - area.Top) * stride + (x0 - area.Left);
        if (p.rgb) {
            const uint8_t* source = p.pixels.data() + 3 * row;
            for (size_t c : columns)
                *target++ = kOpaque | rgbAt(source + 3 * c);
        } else {
            const uint8_t* source = p.pixels.data() + row;
            for (size_t c : columns)
                *target++ = kOpaque | p.table[source[c]];
        }
    }
}

} // namespace

void RenderZoomed(const Picture& picture, const ZoomView& view, PictureRect area, uint32_t* out, size_t stride)
{
    const int width = area.Right - area.Left, height = area.Bottom - area.Top;
    if (width <= 0 || height <= 0)
        return;
    // The picture is drawn only when its pixels cover its whole declared size and the zoomed size
    // is at least 1x1; otherwise the whole area stays black.
    const bool shown = !picture.empty() && view.size.width >= 1 && view.size.height >= 1 &&
                       picture.pixels.size() >= static_cast<size_t>(picture.width) * picture.height * picture.bytesPerPixel();
    // Black where the area reaches outside the zoomed picture.
    const int x0 = std::max(area.Left, 0), x1 = std::min(area.Right, view.size.width);
    const int y0 = std::max(area.Top, 0), y1 = std::min(area.Bottom, view.size.height);
    for (int y = area.Top; y < area.Bottom; ++y) {
        uint32_t* row = out + static_cast<size_t>(y - area.Top) * stride;
        // A row above or below the zoomed picture, or any row when no column overlaps it, is
        // entirely black.
        if (!shown || y < y0 || y >= y1 || x0 >= x1) {
            std::fill_n(row, width, kOpaque);
            continue;
        }
        // The black margins are to the left of x0 and from x1 to the area's right edge; both
        // counts are zero or more because x0 >= area.Left and x1 <= area.Right.
        std::fill_n(row, x0 - area.Left, kOpaque);
        std::fill_n(row + (x1 - area.Left), area.Right - x1, kOpaque);
    }
    if (!shown || x0 >= x1 || y0 >= y1)
        return;
    if (view.resampled)
        resampled(picture, view, area, x0, x1, out, stride);
    else
        stretched(picture, view, area, x0, x1, out, stride);
}

Picture ZoomedArea(const Picture& picture, const ZoomView& view, PictureRect area)
{
    // A reversed area is clamped to 0x0, which gives an empty picture because RenderZoomed returns
    // at once.
    const int width = std::max(area.Right - area.Left, 0), height = std::max(area.Bottom - area.Top, 0);
    std::vector<uint32_t> colours(static_cast<size_t>(width) * height);
    // The stride equals the width, so the rows are packed.
    RenderZoomed(picture, view, area, colours.data(), static_cast<size_t>(width));
    return PictureOfColours(colours, width, height);
}

Picture PictureOfColours(std::span<const uint32_t> colours, int width, int height)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.rgb = true;
    // The alpha byte is dropped, leaving 3 bytes per colour in R, G, B order.
    p.pixels.resize(colours.size() * 3);
    for (size_t k = 0; k < colours.size(); ++k) {
        p.pixels[3 * k] = static_cast<uint8_t>(colours[k] >> 16);
        p.pixels[3 * k + 1] = static_cast<uint8_t>(colours[k] >> 8);
        p.pixels[3 * k + 2] = static_cast<uint8_t>(colours[k]);
    }
    return p;
}
