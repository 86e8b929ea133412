/*
 * Answers the freehand curve's geometric questions from its inherited entry list, and hands
 * drawing and copying to the base class's edge, point and area helpers.
 */
#include "imageview/engine/iFreehand.h"

#include <algorithm>

bool TiFreehand::Inside(int32_t x, int32_t y) const
{
    int32_t n = Points.count();
    int winding = 0;
    // Only consecutive entries form edges; there is no edge from the last entry back to entry 0.
    // Example: a=(0,0), b=(0,10) and point (-5,5) give side 50, an upward crossing that adds one.
    for (int32_t i = 0; i + 1 < n; ++i) {
        const TiPoint& a = *Points.entry(i);
        const TiPoint& b = *Points.entry(i + 1);
        // Products of 32-bit differences need more than 64 bits at the extremes of the range.
        __int128 side = __int128(int64_t(b.GetX()) - a.GetX()) * (int64_t(y) - a.GetY()) -
                        __int128(int64_t(x) - a.GetX()) * (int64_t(b.GetY()) - a.GetY());
        if (a.GetY() <= y) {
            if (b.GetY() > y && side > 0)
                ++winding;
        } else if (b.GetY() <= y && side < 0) {
            --winding;
        }
    }
    return winding != 0;
}

TiPoint* TiFreehand::FarthestPoint(int32_t x, int32_t y) const
{
    return Points.farthest(x, y);
}

int32_t TiFreehand::mid(int32_t (TiPoint::*get)() const) const
{
    const TiPoint* first = FirstPoint();
    if (!first)
        return -1;
    int64_t a = (first->*get)();
    int64_t b = (LastPoint()->*get)();
    // Half the distance is added to the smaller end in 64 bits, so no sum overflows: ends 10 and 3
    // give 3 + 7/2 = 6.
    return static_cast<int32_t>(std::min(a, b) + (b > a ? b - a : a - b) / 2);
}

int32_t TiFreehand::MidX() const
{
    return mid(&TiPoint::GetX);
}

int32_t TiFreehand::MidY() const
{
    return mid(&TiPoint::GetY);
}

void TiFreehand::Draw(DrawingCanvas& canvas) const
{
    drawEdges(canvas);
}

void TiFreehand::Assign(const TiFreehand& source)
{
    if (&source == this)
        return;
    assignPoints(source);
    assignCurveArea(source);
}
