/*
 * Implements the image window's tool arithmetic on plain numbers and tool objects: zoom
 * conversions between control and image pixels, segment lengths with their units and status-bar
 * texts, contrast drags in angle-and-centre form, the window of a rectangle, and the Simpson
 * method of discs. A contrast drag is begun once with BeginContrastDrag, which stores its start on
 * the engine and, for 16-bit images, fixes the scale; every MoveContrastDrag then works from that
 * same start with the total offset, not from the previous move. ComputeSimpson feeds each disc's
 * scan line, point by point, to a fresh Chord until that chord ends.
 */
#include "imageview/engine/ImageTools.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace {

// Degrees per step of the contrast drag's slope angle: 8-bit and colour images, 16-bit images.
constexpr double kAngleStep8 = 0.352059;
// 255 steps of kAngleStep8 make about 89.8° and 1024 steps of kAngleStep16 about 89.9°, so each
// scale ends just below a right angle.
constexpr double kAngleStep16 = 0.0878;

// Zero and negative zooms both become 1, so every division by the zoom below is defined.
int32_t zoomOf(int32_t zoomPct)
{
    return std::max(zoomPct, 1);
}

double degrees(double radians)
{
    return radians * 180 / std::numbers::pi;
}

int32_t clampTo(int64_t v, int32_t low, int32_t high)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, low, high));
}

// One disc's chord along a line of points given in scan order: from the first point inside the contour to
// the first point after it outside.
struct Chord {
    explicit Chord(const TiFreehand& c) : contour(c) {}

    const TiFreehand& contour;
    bool found = false;
    bool ended = false;
    PixelPoint start;
    PixelPoint end;

    // False once the chord has ended, so the scan can stop.
    bool take(int32_t x, int32_t y)
    {
        const bool inside = contour.Inside(x, y);
        if (!found) {
            if (inside) {
                found = true;
                start = end = {x, y};
            }
        } else if (inside) {
            end = {x, y};
        } else {
            end = {x, y};
            ended = true;
        }
        return !ended;
    }
};

} // namespace

int32_t ControlToImagePixel(int32_t v, int32_t zoomPct)
{
    // In 64 bits so that v × 100 cannot overflow; the division truncates toward zero: 150 at zoom
    // 200 gives 75, -3 at zoom 200 gives -1.
    return static_cast<int32_t>(int64_t(v) * 100 / zoomOf(zoomPct));
}

int32_t ImageToControlPixel(int32_t v, int32_t zoomPct)
{
    // For example, 10 at zoom 150 gives 15.
    return RoundToInt32(double(v) * zoomOf(zoomPct) / 100);
}

DrawRect ScreenRectToImage(const PictureRect& r, int32_t zoomPct)
{
    const double f = zoomOf(zoomPct) / 100.0;
    // Unlike ControlToImagePixel this rounds: 5 at zoom 300 gives 2 here, but 1 there.
    return {RoundToInt32(r.Left / f), RoundToInt32(r.Top / f), RoundToInt32(r.Right / f), RoundToInt32(r.Bottom / f)};
}

PictureRect ImageRectToScreen(const DrawRect& r, int32_t zoomPct)
{
    return {ImageToControlPixel(r.Left, zoomPct), ImageToControlPixel(r.Top, zoomPct),
            ImageToControlPixel(r.Right, zoomPct), ImageToControlPixel(r.Bottom, zoomPct)};
}

SegmentLength MeasureSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t zoomPct, double mmWid,
                             double mmHt)
{
    const int64_t zoom = zoomOf(zoomPct);
    // The difference is converted, not each end, and in 64 bits so that neither the subtraction
    // nor × 100 overflows: x from 10 to 310 at zoom 200 is 150 image pixels, 75 with a pixel width
    // of 0.5.
    const int64_t dx = std::llabs(int64_t(x2) - x1) * 100 / zoom;
    const int64_t dy = std::llabs(int64_t(y2) - y1) * 100 / zoom;
    SegmentLength s;
    s.Hor = double(dx) * mmWid;
    s.Ver = double(dy) * mmHt;
    s.Length = std::sqrt(s.Hor * s.Hor + s.Ver * s.Ver);
    return s;
}

std::string LengthUnit(std::string_view calibrationUnit, double pixelSize)
{
    // An empty calibration unit or "px" falls back to the header's pixel size.
    if (!calibrationUnit.empty() && calibrationUnit != "px")
        return std::string(calibrationUnit);
    // An exact comparison: only a pixel size of exactly 1.0 gives pixels.
    return pixelSize == 1.0 ? "px" : "mm";
}

std::string SegmentUnit(std::string_view unitX, std::string_view unitY, double hor, double ver)
{
    // This also covers a segment with both parts 0, which takes unitX.
    if (unitX == unitY || ver == 0)
        return std::string(unitX);
    if (hor == 0)
        return std::string(unitY);
    return {};
}

std::string AreaUnit(std::string_view unitX, std::string_view unitY)
{
    // An empty unit gives no unit rather than a bare "²".
    if (unitX != unitY || unitX.empty())
        return {};
    return std::string(unitX) + "²";
}

std::string MeasuredText(std::string_view label, double value, std::string_view unit)
{
    std::string text(label);
    text += FormatMeasuredValue(value);
    // No blank when there is no unit or the unit is the degree sign.
    if (!unit.empty() && unit != kDegreeSign)
        text += ' ';
    text += unit;
    return text;
}

ContrastAngleCentre ContrastStart8(double winCenter, double winWidth)
{
    ContrastAngleCentre c;
    c.Centre = RoundToInt32(winCenter);
    // A width of 255 gives atan(1) = 45°, that is 45 / 0.352059 ≈ 127.8, so angle 128.
    c.Angle = winWidth > 0 ? RoundToInt32(degrees(std::atan(255 / winWidth)) / kAngleStep8) : 45;
    return c;
}

ContrastAngleCentre ContrastStart16(double winCenter, double winWidth, int32_t sliceMin, int32_t sliceMax)
{
    const double range = double(sliceMax) - sliceMin;
    ContrastAngleCentre c;
    // With slices -196 .. 406 (range 602) and centre 105, (105 + 196) / 602 = 0.5 gives 512.
    c.Centre = range > 0 ? RoundToInt32((winCenter - sliceMin) / range * 1024) : 512;
    // A width equal to the range gives 45°, 45 / 0.0878 ≈ 512.5, so 513.
    c.Angle = winWidth > 0 ? RoundToInt32(degrees(std::atan(range / winWidth)) / kAngleStep16) : 666;
    return c;
}

namespace {

// A drag's position on a scale from `low` to `high`, which stretches to the start when that lies beyond it.
int32_t dragged(int32_t start, int32_t by, int32_t low, int32_t high)
{
    // The limits are widened by Holding to take in the start, then start + by (in 64 bits) is
    // clamped into them.
    const SliderRange range = Holding({low, high}, start);
    return clampTo(int64_t(start) + by, range.min, range.max);
}

} // namespace

ContrastAngleCentre ContrastMove8(const ContrastAngleCentre& start, int32_t dx, int32_t dy)
{
    // The horizontal move drives the angle and the vertical move the centre, each on 0 .. 255.
    return {dragged(start.Angle, dx, 0, 255), dragged(start.Centre, dy, 0, 255)};
}

WindowCentreWidth ContrastMove16(const ContrastAngleCentre& start, int32_t dx, int32_t dy, int32_t sliceMin,
                                 int32_t sliceMax)
{
    const double range = double(sliceMax) - sliceMin;
    // The angle's scale starts at 1 rather than 0, keeping the tangent below away from 0 when the
    // drag starts inside the scale.
    const int32_t a = dragged(start.Angle, dx, 1, 1024);
    const int32_t c = dragged(start.Centre, dy, 0, 1024);
    WindowCentreWidth w;
    // The width is the range over the tangent of the angle in degrees, truncated: range 602 at
    // angle 513 (45.04°, tangent ≈ 1.0014) gives 601.
    w.Width = double(TruncToInt64(range / std::tan(a * kAngleStep16 * std::numbers::pi / 180)));
    // Back from the 0 .. 1024 scale: 512 over slices -196 .. 406 gives 0.5 × 602 - 196 = 105.
    w.Centre = RoundHalfEven(c / 1024.0 * range + sliceMin);
    return w;
}

SliderRange ContrastScaleOf(double winCenter, double winWidth, int32_t sliceMin, int32_t sliceMax)
{
    SliderRange s{sliceMin, sliceMax};
    // A width of 0 or below widens the scale to the centre alone.
    const double half = winWidth > 0 ? winWidth / 2 : 0;
    const double low = std::floor(winCenter - half), high = std::ceil(winCenter + half);
    // A centre that is infinite or not a number leaves the slice range as it is.
    if (std::isfinite(low) && std::isfinite(high)) {
        // Each edge is clamped into 32 bits before widening the scale with it.
        s = Holding(s, clampTo(TruncToInt64(low), INT32_MIN, INT32_MAX));
        s = Holding(s, clampTo(TruncToInt64(high), INT32_MIN, INT32_MAX));
    }
    return s;
}

SimpsonDiscs ComputeSimpson(PixelPoint first, PixelPoint second, const TiFreehand& contour, int32_t columns,
                            int32_t rows, double mmWid, double mmHt, double axisLength)
{
    const double dx = std::abs(double(second.X) - first.X);
    const double dy = std::abs(double(second.Y) - first.Y);
    // An axis of 200 pixels gives a step of 10, so disc i lies 10 × (i + 1) away and the last disc
    // lies at the far end.
    const int64_t step = RoundToInt64(std::sqrt(dx * dx + dy * dy) / kSimpsonDiscs);

    SimpsonDiscs discs;
    double squares = 0;
    for (int i = 0; i < kSimpsonDiscs; ++i) {
        const int64_t along = step * (i + 1);
        // A fresh chord per disc, so no state carries over between discs.
        Chord chord(contour);
        // Walks t = 0 .. last along the chord's line until the chord ends.
        auto scan = [&chord](int64_t last, auto pointAt) {
            // t runs up to columns or rows inclusive, one past the image's last index; points
            // outside the image are still passed to Inside.
            for (int64_t t = 0; t <= last; ++t) {
                const PixelPoint p = pointAt(double(t));
                if (!chord.take(p.X, p.Y))
                    break;
            }
        };
        // Vertical and horizontal axes are handled apart because the slope below would divide by
        // zero for them.
        if (first.X == second.X) { // a vertical axis: horizontal chords
            // The disc moves from first towards second along y.
            const int32_t y = clampTo(first.Y + (second.Y < first.Y ? -along : along), INT32_MIN, INT32_MAX);
            scan(columns, [y](double x) { return PixelPoint{int32_t(x), y}; });
        } else if (first.Y == second.Y) { // a horizontal axis: vertical chords
            const int32_t x = clampTo(first.X + (second.X < first.X ? -along : along), INT32_MIN, INT32_MAX);
            scan(rows, [x](double y) { return PixelPoint{x, int32_t(y)}; });
        } else {
            // The chords are the perpendiculars y = k x + m_i. Seen from the end with the larger Y, the other
            // end lies towards smaller intercepts, so each disc lowers the intercept by its distance along
            // the axis times sqrt(k² + 1).
            const bool swap = second.Y > first.Y;
            const PixelPoint a = swap ? second : first;
            const PixelPoint b = swap ? first : second;
            // k is the slope of the perpendicular; both coordinates differ here, so it is finite
            // and not 0.
            const double k = -1 / ((double(b.Y) - a.Y) / (double(b.X) - a.X));
            // m is the intercept of the perpendicular through a.
            const double m = a.Y - a.X * k;
            // The shifted intercept is rounded, halves to the even neighbour.
            const double mi = RoundHalfEven(m - std::sqrt(k * k + 1) * double(along));
            // When dy < dx, |k| > 1, and stepping over y gives one point per row without gaps;
            // otherwise stepping over x does.
            if (dy < dx) // a lying axis: steep chords, scanned over y
                scan(rows, [k, mi](double y) { return PixelPoint{RoundToInt32(y / k - mi / k), int32_t(y)}; });
            else
                scan(columns, [k, mi](double x) { return PixelPoint{int32_t(x), RoundToInt32(k * x + mi)}; });
        }
        // A disc whose line never enters the contour keeps radius 0 and its Start and End stay {0,
        // 0}.
        if (!chord.found)
            continue;
        discs.Start[i] = chord.start;
        discs.End[i] = chord.end;
        // The chord's extents are scaled by the pixel sizes: a 20-pixel horizontal chord at 0.5 mm
        // is 10 mm, radius 5.
        const double w = std::abs(double(chord.end.X) - chord.start.X) * mmWid;
        const double h = std::abs(double(chord.end.Y) - chord.start.Y) * mmHt;
        discs.Radius[i] = std::sqrt(w * w + h * h) / 2;
        squares += discs.Radius[i] * discs.Radius[i];
    }
    // The disc thickness comes from the given axisLength, not from the pixel distance used for the
    // steps.
    discs.Volume = std::numbers::pi * squares * (axisLength / kSimpsonDiscs);
    return discs;
}

// ---- Measurement properties -------------------------------------------------------------------------------

double ToolArea(const ToolObjects& o)
{
    switch (o.tool) {
    case itPolygon: return o.polygon.GetArea();
    case itFreehand: return o.freehand.GetArea();
    default: return 0;
    }
}

namespace {

const TiPoint* curvePoint(const ToolObjects& o, CurvePick pick)
{
    // One generic lambda serves both curve types; the return after the switch covers a pick
    // outside the enumerators.
    auto pickOf = [pick](const auto& curve) -> const TiPoint* {
        switch (pick) {
        case CurvePick::MinY: return curve.MinYPoint();
        case CurvePick::MaxY: return curve.MaxYPoint();
        case CurvePick::MinX: return curve.MinXPoint();
        case CurvePick::MaxX: return curve.MaxXPoint();
        case CurvePick::First: return curve.FirstPoint();
        case CurvePick::Last: return curve.LastPoint();
        }
        return nullptr;
    };
    switch (o.tool) {
    case itPolygon: return pickOf(o.polygon);
    case itFreehand: return pickOf(o.freehand);
    default: return nullptr;
    }
}

} // namespace

int32_t CurveCoordinate(const ToolObjects& o, CurvePick pick, bool y)
{
    const TiPoint* point = curvePoint(o, pick);
    // A missing point, either for another tool or an empty curve, reads as 0.
    return point ? (y ? point->GetY() : point->GetX()) : 0;
}

double CurveEndCoordinate(const ToolObjects& o, CurvePick pick, bool y)
{
    // Other tools give 0 before any point is looked up; only a polygon or freehand curve without
    // the point gives -1.
    if (o.tool != itPolygon && o.tool != itFreehand)
        return 0;
    const TiPoint* point = curvePoint(o, pick);
    return point ? (y ? point->GetY() : point->GetX()) : -1;
}

int32_t LineEndCoordinate(const TiLine& line, int end, bool y)
{
    // For example, a line with one point gives -1 for end 1.
    if (line.GetPointCount() <= end)
        return -1;
    if (end == 0)
        return y ? line.GetY1() : line.GetX1();
    return y ? line.GetY2() : line.GetX2();
}

// ---- Drags ------------------------------------------------------------------------------------------------

ContrastDrag BeginContrastDrag(DisplayEngine& e)
{
    ContrastDrag drag;
    if (e.IsGrey16()) {
        // The scale is fixed first and the start is taken on it, so the start and every later move
        // use the same widened scale.
        drag.Scale = ContrastScaleOf(e.DCMwinCenter, e.DCMwinWidth, e.SliceMin, e.SliceMax);
        drag.Start = ContrastStart16(e.DCMwinCenter, e.DCMwinWidth, drag.Scale.min, drag.Scale.max);
    } else {
        drag.Start = ContrastStart8(e.DCMwinCenter, e.DCMwinWidth);
    }
    e.ContrastAngle = drag.Start.Angle;
    e.ContrastCentre = drag.Start.Centre;
    return drag;
}

void MoveContrastDrag(DisplayEngine& e, const ContrastDrag& drag, int32_t dx, int32_t dy)
{
    if (e.IsGrey16()) {
        // dx and dy are the total offset from the drag's start, since each move is computed from
        // drag.Start.
        const WindowCentreWidth w = ContrastMove16(drag.Start, dx, dy, drag.Scale.min, drag.Scale.max);
        e.Scale16to8bit(w.Centre, w.Width);
    } else {
        const ContrastAngleCentre c = ContrastMove8(drag.Start, dx, dy);
        e.ContrastAngle = c.Angle;
        e.ContrastCentre = c.Centre;
        e.UpdatePalette(true, 0);
    }
}

Segment DragLineEnd(int32_t tool, PictureRect& live, int32_t x, int32_t y, int32_t pinnedX, int32_t pinnedY)
{
    switch (tool) {
    case itLineVer: // the length is the vertical part alone
        // A pinnedX of 0 or below counts as unpinned; the returned segment has no horizontal
        // extent, so only its vertical part is measured.
        live.Left = pinnedX > 0 ? pinnedX : x;
        live.Top = y;
        return {live.Left, live.Bottom, live.Left, live.Top};
    case itLineHor: // the length is the horizontal part alone
        live.Left = x;
        live.Top = pinnedY > 0 ? pinnedY : y;
        // The segment keeps y = live.Top at both ends, so only its horizontal part is measured.
        return {live.Right, live.Top, live.Left, live.Top};
    default:
        live.Left = x;
        live.Top = y;
        return {live.Right, live.Bottom, live.Left, live.Top};
    }
}

RectangleWindow WindowOfRectangle(const DisplayEngine& engine, PictureRect r)
{
    const int cols = engine.BufferCols, rows = engine.BufferRows;
    // An image without columns or rows gives the all-zero window.
    if (cols < 1 || rows < 1)
        return {};
    for (int* v : {&r.Left, &r.Right})
        DisplayEngine::ClampIndex(*v, cols);
    for (int* v : {&r.Top, &r.Bottom})
        DisplayEngine::ClampIndex(*v, rows);
    int32_t lowest = std::numeric_limits<int32_t>::max(), highest = std::numeric_limits<int32_t>::min();
    // Both edges are included, and the corners may come in either order.
    for (int y = std::min(r.Top, r.Bottom); y <= std::max(r.Top, r.Bottom); ++y)
        for (int x = std::min(r.Left, r.Right); x <= std::max(r.Left, r.Right); ++x) {
            const int32_t v = engine.VxlVal(x, y, true);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
    // In 64 bits so that highest - lowest cannot overflow; the width is capped at the 32-bit
    // maximum.
    const int64_t width = int64_t(highest) - lowest;
    RectangleWindow w;
    w.Lowest = lowest;
    w.Highest = highest;
    w.Width = static_cast<int32_t>(std::min<int64_t>(width, std::numeric_limits<int32_t>::max()));
    // Values 10 .. 21 give width 11 and centre 10 + 5 = 15.
    w.Centre = static_cast<int32_t>(lowest + width / 2);
    return w;
}
