#include "imageview/engine/ImagingImage.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// The luminance of a colour, 0.299 red + 0.587 green + 0.114 blue rounded half to even, as the sum of those
// doubles rounds (a histogram takes it for every pixel of every frame shown). In thousandths the sum is a whole
// number: away from a half its rounding is that number's, and only at a half do the doubles decide.
class Luminance {
public:
    Luminance()
    {
        for (int v = 0; v < 256; ++v) {
            m_red[v] = 0.299 * v;
            m_green[v] = 0.587 * v;
            m_blue[v] = 0.114 * v;
        }
    }
    uint8_t operator()(uint32_t colour) const
    {
        const uint32_t r = colour >> 16 & 0xFF, g = colour >> 8 & 0xFF, b = colour & 0xFF;
        const uint32_t thousandths = 299 * r + 587 * g + 114 * b, whole = thousandths / 1000, rest = thousandths % 1000;
        if (rest != 500)
            return static_cast<uint8_t>(whole + (rest > 500 ? 1 : 0));
        const double v = m_red[r] + m_green[g] + m_blue[b];
        int64_t i = static_cast<int64_t>(v); // v is not negative: its whole part
        const double fraction = v - static_cast<double>(i);
        if (fraction > 0.5 || (fraction == 0.5 && (i & 1) != 0))
            ++i;
        return static_cast<uint8_t>(std::min<int64_t>(i, 255));
    }

private:
    std::array<double, 256> m_red, m_green, m_blue;
};

const Luminance luminance;

} // namespace

ImagingImage ImagingFromPicture(const Picture& picture)
{
    return {picture, {}};
}

Picture PictureFromImaging(const ImagingImage& image)
{
    return image.picture;
}

void ConvertToGrey16(ImagingImage& image)
{
    if (image.isGrey16() || image.picture.empty())
        return;
    const Picture& from = image.picture;
    Picture grey;
    grey.width = from.width;
    grey.height = from.height;
    for (uint32_t v = 0; v < 256; ++v)
        grey.table[v] = v << 16 | v << 8 | v;
    grey.pixels.resize(static_cast<size_t>(from.width) * static_cast<size_t>(from.height));
    image.grey16.resize(grey.pixels.size());
    size_t i = 0;
    for (int y = 0; y < from.height; ++y)
        for (int x = 0; x < from.width; ++x, ++i) {
            grey.pixels[i] = luminance(from.colourAt(x, y));
            image.grey16[i] = static_cast<uint16_t>(grey.pixels[i] * 257);
        }
    image.picture = std::move(grey);
}

PictureHistograms HistogramsOf(const Picture& picture)
{
    PictureHistograms h;
    auto& [red, green, blue, alpha, grey] = h.counts;
    auto count = [&](uint32_t colour, int32_t times) {
        red[colour >> 16 & 0xFF] += times;
        green[colour >> 8 & 0xFF] += times;
        blue[colour & 0xFF] += times;
        alpha[255] += times;
        grey[luminance(colour)] += times;
    };
    if (picture.rgb) {
        const std::vector<uint8_t>& p = picture.pixels;
        int32_t pixels = 0;
        for (size_t i = 0; i + 2 < p.size(); i += 3, ++pixels) {
            ++red[p[i]];
            ++green[p[i + 1]];
            ++blue[p[i + 2]];
            ++grey[luminance(uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2])];
        }
        alpha[255] += pixels;
    } else {
        std::array<int32_t, 256> indices{};
        for (uint8_t v : picture.pixels)
            ++indices[v];
        for (int i = 0; i < 256; ++i)
            if (indices[i] != 0)
                count(picture.table[i], indices[i]);
    }
    return h;
}
