#pragma once
// The closed freehand curve of the freehand tool: it measures its signed area and answers the point-inside,
// farthest-point and midpoint questions of the Simpson volume and the echocardiographic measurements.
#include "imageview/engine/PointObject.h"

class TiFreehand : public ClosedCurve<PointObject> {
public:
    TiFreehand() : ClosedCurve(1.0) {}

    // Whether the stored point (x, y) lies inside the curve, by the winding number of its edges. A point on
    // an upward or downward edge's line does not count for that edge; fewer than two entries hold nothing.
    bool Inside(int32_t x, int32_t y) const;
    // The first entry farthest from the stored point (x, y), entry 0 when none lies at a positive distance;
    // none when the curve is empty.
    TiPoint* FarthestPoint(int32_t x, int32_t y) const;
    // The integer midpoint between entry 0 and the last point, in X or in Y; -1 when the curve is empty.
    int32_t MidX() const;
    int32_t MidY() const;

    // The edges only, no handles, at the zoom.
    void Draw(DrawingCanvas& canvas) const;
    // New points with the source's coordinates, the area, line colour, pixel sizes and zoom.
    void Assign(const TiFreehand& source);

private:
    int32_t mid(int32_t (TiPoint::*get)() const) const;
};
