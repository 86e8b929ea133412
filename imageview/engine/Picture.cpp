#include "imageview/engine/Picture.h"

#include <algorithm>
#include <cstring>

uint32_t Picture::colourAt(int x, int y) const
{
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                      static_cast<size_t>(bytesPerPixel());
    if (!rgb)
        return table[pixels[at]];
    return uint32_t(pixels[at]) << 16 | uint32_t(pixels[at + 1]) << 8 | pixels[at + 2];
}

void StretchCopy(const Picture& from, PictureRect source, Picture& to, PictureRect target)
{
    if (from.rgb != to.rgb || source.empty() || target.empty())
        return;
    const int64_t sw = source.Right - source.Left, sh = source.Bottom - source.Top;
    const int64_t tw = target.Right - target.Left, th = target.Bottom - target.Top;
    const int bpp = to.bytesPerPixel();
    const int yFirst = std::max(target.Top, 0), yEnd = std::min(target.Bottom, to.height);
    const int xFirst = std::max(target.Left, 0), xEnd = std::min(target.Right, to.width);
    for (int y = yFirst; y < yEnd; ++y) {
        const int64_t sy = source.Top + (y - target.Top) * sh / th;
        if (sy < 0 || sy >= from.height)
            continue;
        for (int x = xFirst; x < xEnd; ++x) {
            const int64_t sx = source.Left + (x - target.Left) * sw / tw;
            if (sx < 0 || sx >= from.width)
                continue;
            std::memcpy(&to.pixels[(static_cast<size_t>(y) * to.width + x) * bpp],
                        &from.pixels[(static_cast<size_t>(sy) * from.width + static_cast<size_t>(sx)) * bpp],
                        static_cast<size_t>(bpp));
        }
    }
}
