#include "imageview/engine/iAngle.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The legs seen from the vertex V towards A (first leg) and B (second leg), in stored pixels with the
// screen's Y axis turned upward, so that directions count counter-clockwise as seen on the screen.
struct Legs {
    double vx, vy;
    double ax, ay;
    double bx, by;
    double lengthA() const { return std::hypot(ax, ay); }
    double lengthB() const { return std::hypot(bx, by); }
    double directionB() const { return std::atan2(by, bx); }
    // The counter-clockwise sweep from the second leg to the first, in degrees within [0, 360).
    double sweepDegrees() const
    {
        double d = std::fmod((std::atan2(ay, ax) - directionB()) * 180 / std::numbers::pi, 360.0);
        if (d < 0)
            d += 360;
        return d >= 360 ? 0 : d;
    }
};

Legs legsOf(const TiPoint& a, const TiPoint& v, const TiPoint& b)
{
    return {double(v.GetX()), double(v.GetY()),
            double(a.GetX()) - v.GetX(), double(v.GetY()) - a.GetY(),
            double(b.GetX()) - v.GetX(), double(v.GetY()) - b.GetY()};
}

} // namespace

void TiAngle::AddPoint(int32_t x, int32_t y)
{
    AddStoredPoint(toStored(x), toStored(y));
}

void TiAngle::AddStoredPoint(int32_t x, int32_t y)
{
    if (Points.count() < 3)
        Points.append(x, y);
}

void TiAngle::Recalc()
{
    if (Points.count() < 3)
        return;
    Legs legs = legsOf(*Points.entry(0), *Points.entry(1), *Points.entry(2));
    AngleValue = legs.lengthA() > 0 && legs.lengthB() > 0 ? legs.sweepDegrees() : 0;
}

void TiAngle::Draw(DrawingCanvas& canvas)
{
    drawFigure(canvas, Points.vertexCount());
    if (Points.count() == 3) {
        Recalc();
        drawArc(canvas);
    }
}

void TiAngle::drawArc(DrawingCanvas& canvas) const
{
    Legs legs = legsOf(*Points.entry(0), *Points.entry(1), *Points.entry(2));
    double radius = std::min(legs.lengthA(), legs.lengthB()) / 2;
    if (radius <= 0)
        return;
    // One pixel per stored pixel of arc length, counter-clockwise on the screen from the second leg.
    double start = legs.directionB();
    double sweep = AngleValue * std::numbers::pi / 180;
    double step = 1 / radius;
    for (int64_t k = 0; k * step < sweep; ++k) {
        double t = start + k * step;
        canvas.setPixel(RoundToInt32((legs.vx + radius * std::cos(t)) * ZoomFactor),
                        RoundToInt32((legs.vy - radius * std::sin(t)) * ZoomFactor), LineColor);
    }
}

void TiAngle::DrawOffscreen(DrawingCanvas& canvas)
{
    drawFigure(canvas, Points.vertexCount() - 1);
}

void TiAngle::Assign(const TiAngle& source)
{
    if (&source == this)
        return;
    assignPickable(source);
    assignFlags(source);
    AngleValue = source.AngleValue;
}
