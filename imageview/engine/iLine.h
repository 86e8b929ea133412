#pragma once
// The two-point line of the two-point line tool. Its points are kept as added (not divided by the zoom);
// moved points are converted from the canvas. The image window measures its length.
#include "imageview/engine/PointObject.h"

class TiLine : public PickablePointObject {
public:
    TiLine() : PickablePointObject(false, 0.0) {}

    // Appends the point with its coordinates unchanged while the line has fewer than two points.
    void AddPoint(int32_t x, int32_t y);

    // End point 0 and end point 1; 0 for an end point the line does not have.
    int32_t GetX1() const { return coordinate(0, &TiPoint::GetX); }
    int32_t GetY1() const { return coordinate(0, &TiPoint::GetY); }
    int32_t GetX2() const { return coordinate(1, &TiPoint::GetX); }
    int32_t GetY2() const { return coordinate(1, &TiPoint::GetY); }

    // Handles of both end points, then the line between them, at the zoom.
    void Draw(DrawingCanvas& canvas);
    // New points with the source's coordinates and every scalar field; no selected point.
    void Assign(const TiLine& source);

private:
    int32_t coordinate(int32_t index, int32_t (TiPoint::*get)() const) const;
};
