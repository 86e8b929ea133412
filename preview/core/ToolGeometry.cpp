/*
 * Converts pointer positions to picture pixels and picture pixels to image pixels, and builds the
 * control's freehand curve.
 */
#include "preview/core/ToolGeometry.h"

#include <algorithm>

int32_t PointerToPicture(int32_t v, int32_t pictureSize, int32_t controlSize)
{
    if (controlSize <= 0)
        return v;
    // The product is taken in 64 bits before dividing: 300 × 512 / 256 = 600.
    return static_cast<int32_t>(int64_t(v) * pictureSize / controlSize);
}

int32_t PictureToImage(int32_t v, int32_t zoomPct, bool smooth)
{
    // For example, 300 at 150 percent gives 200.
    return smooth ? static_cast<int32_t>(int64_t(v) * 100 / std::max(zoomPct, 1)) : v;
}

int32_t MeasuringZoom(int32_t zoomPct, bool smooth)
{
    return smooth ? zoomPct : 100;
}

std::unique_ptr<TiFreehand> MakePreviewFreehand()
{
    auto curve = std::make_unique<TiFreehand>();
    curve->SetSx(0.0);
    curve->SetSy(0.0);
    return curve;
}
