/*
 * Builds the 8-bit colour tables a display uses from a palette and a window centre and width, maps
 * 16-bit samples to bytes through a 65536-entry table, and resizes byte buffers by bilinear
 * interpolation in 15-bit fixed point. Fixed-point arithmetic is used throughout: window factors
 * in 16.16 and resampling weights in units of 1/32768.
 */
#include "imageview/engine/PixelPipeline.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <limits>

namespace {

uint8_t clampByte(int64_t v)
{
    return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

} // namespace

std::array<uint8_t, 3> ColorSchemeRGB(int v)
{
    // For v = 100: red is 48×3 = 144, green clamps from −16 to 0, and blue is 385−300 = 85.
    int blue;
    if (v < 56)
        blue = 4 * v;
    else if (v <= 125)
        blue = 385 - 3 * v;
    else if (v <= 235)
        blue = 0;
    else
        blue = (v - 235) * 10;
    return {clampByte((v - 52) * 3), clampByte((v - 108) * 2), clampByte(blue)};
}

DisplayPaletteTables ColorSchemePalette(int scheme)
{
    DisplayPaletteTables p;
    for (int i = 0; i < 256; ++i) {
        // Only schemes 2 and −2 use the colour ramp; every other scheme is grey.
        const auto c = scheme == 2 || scheme == -2 ? ColorSchemeRGB(i)
                                                   : std::array<uint8_t, 3>{uint8_t(i), uint8_t(i), uint8_t(i)};
        p.Red[i] = c[0];
        p.Green[i] = c[1];
        p.Blue[i] = c[2];
    }
    // A negative scheme reverses the tables, so index 0 takes the colour index 255 had.
    if (scheme < 0) {
        std::reverse(p.Red.begin(), p.Red.end());
        std::reverse(p.Green.begin(), p.Green.end());
        std::reverse(p.Blue.begin(), p.Blue.end());
    }
    return p;
}

int64_t ColourWindowFactor(int64_t width)
{
    // This is 256/width in 16.16 fixed point: a width of 512 gives 32768, which stands for 0.5.
    return RoundToInt64(256.0 / static_cast<double>(width) * 65536.0);
}

uint8_t ColourWindowByte(int v, int64_t centre, int64_t factor)
{
    int64_t difference = 0, product = 0;
    // On overflow the byte saturates according to the sign of the product, either to 0 or to 255.
    if (__builtin_sub_overflow(static_cast<int64_t>(v), centre, &difference) ||
        __builtin_mul_overflow(difference, factor, &product))
        return (difference < 0) != (factor < 0) ? 0 : 255;
    // For v = 200, centre 128 and factor 32768: 72×32768/65536 = 36, plus 128 gives 164; the
    // division truncates toward zero.
    return clampByte(product / 65536 + 128);
}

std::array<uint32_t, 256> GreyColourTable(const DisplayPaletteTables& palette, bool filePalette, bool applyWindow,
                                          double centre, double width)
{
    std::array<uint32_t, 256> table;
    // With a file palette, the window is applied to the palette's own channel values.
    if (filePalette && width > 0) {
        const int64_t c = RoundToInt64(centre);
        const int64_t factor = ColourWindowFactor(RoundToInt64(width));
        for (int i = 0; i < 256; ++i)
            table[i] = uint32_t(ColourWindowByte(palette.Red[i], c, factor)) << 16 |
                       uint32_t(ColourWindowByte(palette.Green[i], c, factor)) << 8 |
                       ColourWindowByte(palette.Blue[i], c, factor);
    } else if (!filePalette && applyWindow && width > 0) {
        // m and t are the lower and upper edges: centre 128 and width 64 give m = 96 and t = 160,
        // and u = 100 maps to round((100−128)×255/64) + 128 = 16.
        int64_t m = RoundToInt64(centre - width / 2);
        int64_t t = RoundToInt64(static_cast<double>(m) + width);
        // An edge that falls outside 0..255 is replaced by the full range's end.
        if (m < 0 || m > 255)
            m = 0;
        if (t < 0 || t > 255)
            t = 255;
        for (int u = 0; u < 256; ++u) {
            if (u <= m)
                table[u] = palette.colour(0);
            else if (u >= t)
                table[u] = palette.colour(255);
            else
                table[u] = palette.colour(clampByte(RoundToInt64((u - centre) * 255 / width) + 128));
        }
    } else {
        // Without a window, the palette is used as it is.
        for (int i = 0; i < 256; ++i)
            table[i] = palette.colour(i);
    }
    return table;
}

void BuildWindowLut16(const Window16& window, bool unsignedSamples, WindowLut16& lut)
{
    for (int raw = 0; raw < 65536; ++raw)
        lut[raw] = window.map(unsignedSamples ? raw : static_cast<int16_t>(static_cast<uint16_t>(raw)));
}

void ApplyWindowLut16(const WindowLut16& lut, std::span<const uint16_t> samples, std::span<uint8_t> out)
{
    const uint16_t* in = samples.data();
    uint8_t* to = out.data();
    // The shorter span decides how many bytes are written; any extra output is left untouched.
    const size_t n = std::min(samples.size(), out.size());
    size_t i = 0;
    // Four at a time: the look-ups are independent, so the loads overlap.
    for (; i + 4 <= n; i += 4) {
        const uint8_t a = lut[in[i]], b = lut[in[i + 1]], c = lut[in[i + 2]], d = lut[in[i + 3]];
        to[i] = a;
        to[i + 1] = b;
        to[i + 2] = c;
        to[i + 3] = d;
    }
    for (; i < n; ++i)
        to[i] = lut[in[i]];
}

Resampled ResizeBuffer(std::span<const uint8_t> source, int rows, int cols, int channels, double zoom)
{
    Resampled r;
    // The output is at least 1×1, whatever the zoom.
    r.rows = std::max(1, RoundToInt32(rows * zoom));
    r.cols = std::max(1, RoundToInt32(cols * zoom));
    // Empty or too-short input gives a zero-filled output of the output size.
    if (rows < 1 || cols < 1 || source.size() < static_cast<size_t>(rows) * cols * channels) {
        r.pixels.assign(static_cast<size_t>(r.rows) * r.cols * channels, 0);
        return r;
    }
    r.pixels.resize(static_cast<size_t>(r.rows) * r.cols * channels);
    // Steps are in units of 1/32768 so the first and last output columns land on the first and
    // last source columns: 4 source columns scaled to 7 give dx = 3×32768/6 = 16384, half a pixel.
    const int64_t dx = r.cols > 1 ? (int64_t(cols - 1) * 32768) / (r.cols - 1) : 0;
    const int64_t dy = r.rows > 1 ? (int64_t(rows - 1) * 32768) / (r.rows - 1) : 0;
    // Source column and fraction of each output column, worked out once.
    std::vector<int> x0s(static_cast<size_t>(r.cols)), fxs(static_cast<size_t>(r.cols));
    for (int i = 0; i < r.cols; ++i) {
        const int64_t sx = i * dx;
        // The min keeps the last column inside the row.
        x0s[i] = static_cast<int>(std::min<int64_t>(sx >> 15, cols - 1));
        fxs[i] = static_cast<int>(sx & 0x7FFF);
    }
    uint8_t* out = r.pixels.data();
    const size_t stride = static_cast<size_t>(cols) * channels;
    for (int j = 0; j < r.rows; ++j) {
        const int64_t sy = j * dy;
        const int y0 = static_cast<int>(std::min<int64_t>(sy >> 15, rows - 1));
        // The bottom row pairs with itself.
        const int y1 = std::min(y0 + 1, rows - 1);
        const int fy = static_cast<int>(sy & 0x7FFF);
        const uint8_t* row0 = source.data() + y0 * stride;
        const uint8_t* row1 = source.data() + y1 * stride;
        for (int i = 0; i < r.cols; ++i) {
            const int fx = fxs[i];
            // The four weights add up to (32768−fy) + fy = 32768, so the shift by 15 below divides
            // their weighted sum back to a byte.
            const int w11 = (fx * (32768 - fy)) >> 15, w01 = (32768 - fy) - w11;
            const int w12 = (fx * fy) >> 15, w02 = fy - w12;
            const size_t a = static_cast<size_t>(x0s[i]) * channels;
            const size_t b = static_cast<size_t>(std::min(x0s[i] + 1, cols - 1)) * channels;
            for (int c = 0; c < channels; ++c)
                *out++ = static_cast<uint8_t>(
                    (row0[a + c] * w01 + row0[b + c] * w11 + row1[a + c] * w02 + row1[b + c] * w12) >> 15);
        }
    }
    return r;
}
