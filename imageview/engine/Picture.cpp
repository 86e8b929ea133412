/*
 * Reads one pixel's colour from a Picture, whether it is indexed or RGB.
 */
#include "imageview/engine/Picture.h"

#include <cstddef>

uint32_t Picture::colourAt(int x, int y) const
{
    // Byte offset: in an RGB picture 10 wide, (2,1) is at (1×10+2)×3 = 36.
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                      static_cast<size_t>(bytesPerPixel());
    if (!rgb)
        return table[pixels[at]];
    return uint32_t(pixels[at]) << 16 | uint32_t(pixels[at + 1]) << 8 | pixels[at + 2];
}
