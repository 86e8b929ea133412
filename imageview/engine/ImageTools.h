#pragma once
// What the image window's tools compute, without a window: positions and rectangles between the picture
// control (the zoomed picture the mouse moves over) and the image's pixels, the length of a measured segment,
// the numbers of the status bar, the window of a contrast drag, and the Simpson volume with its discs.
//
// A zoom percent below 1 counts as 1, so that no position divides by zero.
#include "imageview/engine/DisplayEngine.h"
#include "imageview/engine/ImageWindowRules.h"
#include "imageview/engine/Picture.h"
#include "imageview/engine/iFreehand.h"
#include "imageview/engine/iLine.h"
#include "imageview/engine/iPolygon.h"
#include "imageview/engine/uDrawingObject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A control pixel as an image pixel: v × 100 div zoom, toward zero.
int32_t ControlToImagePixel(int32_t v, int32_t zoomPct);
// An image pixel as a control pixel: Round(v × zoom / 100).
int32_t ImageToControlPixel(int32_t v, int32_t zoomPct);
// A rectangle of control pixels in image pixels, each coordinate Round(v / (zoom / 100)); and the other way.
DrawRect ScreenRectToImage(const PictureRect& r, int32_t zoomPct);
PictureRect ImageRectToScreen(const DrawRect& r, int32_t zoomPct);

// An empty drawing object with the colours, pixel sizes and zoom of `object`: a tool's fresh object of its
// kind, leaving `object` as it is (it may belong to a drawing record).
template <class Object>
std::shared_ptr<Object> EmptyLike(const Object& object)
{
    auto empty = std::make_shared<Object>();
    empty->Assign(object);
    empty->Clear();
    return empty;
}

// The measurement properties a host reads off its tools' objects: the polygon with tool 6, the freehand curve
// with tool 7, and the two-point line; in the objects' stored coordinates.
struct ToolObjects {
    int32_t tool = 0;
    const TiPolygon& polygon;
    const TiFreehand& freehand;
    const TiLine& line;
};
enum class CurvePick { MinY, MaxY, MinX, MaxX, First, Last };
// The signed area of the curve of the tool; 0 for other tools.
double ToolArea(const ToolObjects& objects);
// X (or Y) of the curve's topmost, bottommost, leftmost or rightmost point: 0 for other tools and while the curve
// has no point. Of its first or last point: -1 while it has no point, 0 for other tools.
int32_t CurveCoordinate(const ToolObjects& objects, CurvePick pick, bool y);
double CurveEndCoordinate(const ToolObjects& objects, CurvePick pick, bool y);
// X (or Y) of end point `end` (0 or 1) of the line; -1 for an end point it does not have yet.
int32_t LineEndCoordinate(const TiLine& line, int end, bool y);

// A measured segment: its horizontal and vertical extents and its length, in the units of the pixel size.
struct SegmentLength {
    double Hor = 0;
    double Ver = 0;
    double Length = 0;
};
// The segment between two pointer positions: each extent taken in image pixels (ControlToImagePixel of the
// difference) and multiplied by the pixel width or height.
SegmentLength MeasureSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t zoomPct, double mmWid,
                             double mmHt);

// A status-bar text: the label, the number with four significant digits and two decimals, and, when one is
// given, a blank and the unit ("hor: 15.00 mm"); the degree sign follows the number at once ("V: 45.00°").
std::string MeasuredText(std::string_view label, double value, std::string_view unit = {});
// The unit of a measured extent: the calibration's unit when it has one other than pixels ("px"); otherwise
// the header's pixel size gives millimetres, or pixels when it is 1.
std::string LengthUnit(std::string_view calibrationUnit, double pixelSize);
// The unit of a length whose horizontal and vertical parts are `hor` unitX and `ver` unitY: theirs when they
// agree, or the one part's unit when the other part is 0; none across two units (a Doppler region's seconds and
// cm/sec).
std::string SegmentUnit(std::string_view unitX, std::string_view unitY, double hor, double ver);
// The unit of an area: the square of the one unit of both directions ("mm²"); none across two units.
std::string AreaUnit(std::string_view unitX, std::string_view unitY);
inline constexpr std::string_view kDegreeSign = "°";

// A contrast drag keeps the window in angle form: the slope's angle in steps and the centre, both on the scale
// of the image's kind (0..255 for 8-bit and colour images, 0..1024 of a range of values for 16-bit ones).
struct ContrastAngleCentre {
    int32_t Angle = 0;
    int32_t Centre = 0;
    bool operator==(const ContrastAngleCentre&) const = default;
};
// Where a drag starts on an 8-bit or colour image (an angle of 45 without a positive width).
ContrastAngleCentre ContrastStart8(double winCenter, double winWidth);
// Where a drag starts on a 16-bit image whose scale spans sliceMin..sliceMax (centre 512 without a range, angle
// 666 without a positive width).
ContrastAngleCentre ContrastStart16(double winCenter, double winWidth, int32_t sliceMin, int32_t sliceMax);
// The drag moved by (dx, dy) from its start: right narrows the window, down raises its centre. The angle and the
// centre keep to their scale's ends, or to where the drag started when that lies beyond them: a small drag makes
// a small change, whatever window the header gave.
ContrastAngleCentre ContrastMove8(const ContrastAngleCentre& start, int32_t dx, int32_t dy);
struct WindowCentreWidth {
    double Centre = 0;
    double Width = 0;
};
WindowCentreWidth ContrastMove16(const ContrastAngleCentre& start, int32_t dx, int32_t dy, int32_t sliceMin,
                                 int32_t sliceMax);

// The values a 16-bit drag's scale spans: the frame's lowest to highest value, widened to take in the window the
// drag starts from, its centre and both its edges. A header's window often lies outside the values (a scout's
// C -600 W 1500 over -196 .. 406); on the frame's values alone the first pixel of a drag would jump to them. The
// bars' ranges hold the window shown the same way (Holding).
SliderRange ContrastScaleOf(double winCenter, double winWidth, int32_t sliceMin, int32_t sliceMax);

// A contrast drag on an engine's image: where it starts (the engine's angle form set from the window shown) with
// its scale, and each move by (dx, dy) from there, applied to the engine and shown.
struct ContrastDrag {
    ContrastAngleCentre Start;
    SliderRange Scale;
};
ContrastDrag BeginContrastDrag(DisplayEngine& engine);
void MoveContrastDrag(DisplayEngine& engine, const ContrastDrag& drag, int32_t dx, int32_t dy);

// The window a rectangle of image pixels gives ("window from a rectangle"): its edges are clamped into the
// image, and the lowest and highest value over it, edges included (colour images by their green channel),
// make the width (highest - lowest) and the centre (lowest + width div 2).
struct RectangleWindow {
    int32_t Lowest = 0;
    int32_t Highest = 0;
    int32_t Width = 0;
    int32_t Centre = 0;
    bool operator==(const RectangleWindow&) const = default;
};
RectangleWindow WindowOfRectangle(const DisplayEngine& engine, PictureRect imageRect);

// The distance (5), vertical (8) and horizontal (9) line tools while dragged. The live rectangle keeps the start
// point in Right and Bottom; the pointer's end goes to Left and Top, a vertical line standing at x = pinnedX and
// a horizontal one at y = pinnedY when those are above 0. The segment to measure is the whole line, its vertical
// part or its horizontal part.
struct Segment {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
Segment DragLineEnd(int32_t tool, PictureRect& live, int32_t x, int32_t y, int32_t pinnedX, int32_t pinnedY);

// The Simpson volume (method of discs): the long axis cut into kSimpsonDiscs discs across a closed contour.
inline constexpr int kSimpsonDiscs = 20;

struct PixelPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const PixelPoint&) const = default;
};

struct SimpsonDiscs {
    std::array<double, kSimpsonDiscs> Radius{}; // in the units of the pixel size
    std::array<PixelPoint, kSimpsonDiscs> Start{}; // where each disc's chord enters the contour, image pixels
    std::array<PixelPoint, kSimpsonDiscs> End{};   // the first point past it outside the contour
    double Volume = 0;                             // in cubic units of the pixel size
};

// The discs of the long axis between `first` and `second` (image pixels) across `contour` (its stored
// points). Disc i lies (i + 1) axis steps from one end towards the other, a step being the axis length over
// the disc count, rounded: from `first` for a vertical or horizontal axis, otherwise from the end lower on the
// screen (the larger Y). Its chord is scanned across the image (columns x rows) perpendicular to the axis,
// from its first point inside the contour to the first point after it outside; a disc whose line misses the
// contour has radius 0, and a chord that runs to the scan's end ends at its last point.
// The volume is pi × the sum of the squared radii × axisLength / the disc count.
SimpsonDiscs ComputeSimpson(PixelPoint first, PixelPoint second, const TiFreehand& contour, int32_t columns,
                            int32_t rows, double mmWid, double mmHt, double axisLength);
