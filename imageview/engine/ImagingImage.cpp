#include "imageview/engine/ImagingImage.h"

#include "platform/Numbers.h"

#include <algorithm>

namespace {

uint8_t luminance(uint32_t colour)
{
    const int r = colour >> 16 & 0xFF, g = colour >> 8 & 0xFF, b = colour & 0xFF;
    return static_cast<uint8_t>(std::clamp<int64_t>(RoundToInt64(0.299 * r + 0.587 * g + 0.114 * b), 0, 255));
}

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
        for (size_t i = 0; i + 2 < p.size(); i += 3)
            count(uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2], 1);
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
