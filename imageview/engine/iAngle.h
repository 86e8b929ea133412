#pragma once
// The three-point angle of the angle tool: end of the first leg, vertex, end of the second leg, in the order
// clicked. Drawing it on the image window measures the counter-clockwise sweep (as seen on the screen) from
// the second leg to the first and draws that arc.
#include "imageview/engine/PointObject.h"

class TiAngle : public PickablePointObject, public CoordsNumbersFlags {
public:
    TiAngle() : PickablePointObject(false, 1.0) {}

    // Appends a point given in canvas coordinates; ignored when three points are present.
    void AddPoint(int32_t x, int32_t y);
    // The same with a point in stored coordinates (image pixels).
    void AddStoredPoint(int32_t x, int32_t y);
    // The angle in degrees, [0, 360), as the last measurement left it.
    double GetAngle() const { return AngleValue; }
    // Measures the angle when three points are present (in stored pixels; Sx and Sy do not apply). A leg of
    // zero length has no direction: the angle is then 0.
    void Recalc();

    // Handles and legs, and with three points the measurement and its arc: the image window's drawing.
    void Draw(DrawingCanvas& canvas);
    // The redraw of a stored angle: handles of all points but the last, legs, no arc, no measurement.
    void DrawOffscreen(DrawingCanvas& canvas);
    // New points with the source's coordinates and every scalar field; no selected point.
    void Assign(const TiAngle& source);

private:
    void drawArc(DrawingCanvas& canvas) const;

    double AngleValue = 0;
};
