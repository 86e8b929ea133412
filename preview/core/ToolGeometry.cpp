#include "preview/core/ToolGeometry.h"

#include <algorithm>
#include <limits>

int32_t PointerToPicture(int32_t v, int32_t pictureSize, int32_t controlSize)
{
    if (controlSize <= 0)
        return v;
    return static_cast<int32_t>(int64_t(v) * pictureSize / controlSize);
}

int32_t PictureToImage(int32_t v, int32_t zoomPct, bool smooth)
{
    return smooth ? static_cast<int32_t>(int64_t(v) * 100 / std::max(zoomPct, 1)) : v;
}

int32_t MeasuringZoom(int32_t zoomPct, bool smooth)
{
    return smooth ? zoomPct : 100;
}

RectangleWindow WindowOfRectangle(const DisplayEngine& engine, PictureRect r)
{
    const int cols = engine.BufferCols, rows = engine.BufferRows;
    if (cols < 1 || rows < 1)
        return {};
    for (int* v : {&r.Left, &r.Right})
        DisplayEngine::ClampIndex(*v, cols);
    for (int* v : {&r.Top, &r.Bottom})
        DisplayEngine::ClampIndex(*v, rows);
    int32_t lowest = std::numeric_limits<int32_t>::max(), highest = std::numeric_limits<int32_t>::min();
    for (int y = std::min(r.Top, r.Bottom); y <= std::max(r.Top, r.Bottom); ++y)
        for (int x = std::min(r.Left, r.Right); x <= std::max(r.Left, r.Right); ++x) {
            const int32_t v = engine.VxlVal(x, y, true);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
    const int64_t width = int64_t(highest) - lowest;
    RectangleWindow w;
    w.Lowest = lowest;
    w.Highest = highest;
    w.Width = static_cast<int32_t>(std::min<int64_t>(width, std::numeric_limits<int32_t>::max()));
    w.Centre = static_cast<int32_t>(lowest + width / 2);
    return w;
}

std::unique_ptr<TiFreehand> MakePreviewFreehand()
{
    auto curve = std::make_unique<TiFreehand>();
    curve->SetSx(0.0);
    curve->SetSy(0.0);
    return curve;
}
