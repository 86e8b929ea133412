/*
 * Handles the dragged line tools and the clicked two-point line. LineTools keeps its drag in the
 * engine's LiveRect, with the start in Right and Bottom. Each move restores the surface, lets
 * DragLineEnd set the segment, measures it and redraws. turnRecord maps a record's ends through an
 * ImageTurn. TwoPointLineTool builds a TiLine through its ObjectTool base, adding points with the
 * left button and dragging a picked point with the right. It measures only once both points exist.
 */
#include "imageview/engine/LineTools.h"

// ---- Distance, vertical and horizontal lines ------------------------------------------------------------------

void LineTools::press(ToolButton, ToolButtons held, bool, const ToolPointer& at)
{
    drag().active = true;
    engine().LiveRect = {-666, 0, at.image.X, at.image.Y}; // the start point in Right and Bottom
    // The press is handed straight to the controller's MouseMove with the same pointer.
    tools().MouseMove(held, at);
}

void LineTools::move(ToolButtons, const ToolPointer& at)
{
    ToolController& c = tools();
    PictureRect& live = engine().LiveRect;
    host().restoreDrawing();
    // An M-mode axis position above 0 is converted from canvas to image coordinates and pins the
    // line; 0 means no pin on that axis.
    const int32_t pinnedX = c.DCMyAxis > 0 ? canvasToImage(c.DCMyAxis) : 0;
    const int32_t pinnedY = c.DCMxAxis > 0 ? canvasToImage(c.DCMxAxis) : 0;
    const Segment s = DragLineEnd(c.Tool(), live, at.image.X, at.image.Y, pinnedX, pinnedY);
    measureSegment({s.x1, s.y1}, {s.x2, s.y2});
    drawLive(c.Tool(), live);
    showReading(Reading::Length, c.LineMM());
}

void LineTools::turnRecord(TDrawObject& record, const DrawRect& d, const ImageTurn& turn) const
{
    const auto at = [&turn](int32_t x, int32_t y) { return turn({x, y}); };
    if (record.Kind == itLine) {
        // For a distance line, (Left, Top) is where the drag ended and (Right, Bottom) where it
        // started, so the record's Line is written end first.
        const PixelPoint end = at(d.Left, d.Top), start = at(d.Right, d.Bottom);
        record.Line = {end.X, end.Y, start.X, start.Y};
        return;
    }
    // The two ends it draws: (Left, Bottom) to (Left, Top), or (Right, Top) to (Left, Top).
    const bool vertical = record.Kind == itLineVer;
    const PixelPoint a = vertical ? at(d.Left, d.Bottom) : at(d.Right, d.Top), b = at(d.Left, d.Top);
    // A quarter turn swaps the kinds: the comparison is true for a vertical line without a quarter
    // turn and for a horizontal line with one.
    record.Kind = vertical != turn.quarter() ? itLineVer : itLineHor;
    // A vertical record draws from (a.X, a.Y) to (a.X, b.Y), and a horizontal one from (a.X, a.Y)
    // to (b.X, a.Y). The turned point b supplies only the coordinate along the line.
    if (record.Kind == itLineVer)
        record.LineVer = {a.X, b.Y, a.X, a.Y};
    else
        record.LineHor = {b.X, a.Y, a.X, a.Y};
}

// ---- The two-point line -------------------------------------------------------------------------------------

TwoPointLineTool::TwoPointLineTool(ToolController& tools)
    : ObjectTool(tools, {.code = itLine2, .current = &ToolController::CurrentLine, .payload = &TDrawObject::Line2,
                         .reading = Reading::Length})
{
}

void TwoPointLineTool::press(ToolButton button, ToolButtons, bool, const ToolPointer& at)
{
    TiLine& line = object();
    if (button == ToolButton::Left) {
        line.SetZoom(engine().DCMzoomPct);
        line.AddPoint(at.image.X, at.image.Y);
    } else if (button == ToolButton::Right && line.GetPointCount() > 0) {
        pickAndMove(line, at.image);
    } else {
        return;
    }
    line.SetLineColor(tools().DCMColor);
    // The first click only draws the single point; the length is measured once the second point
    // exists.
    if (line.GetPointCount() == 2)
        measureCurrentLine();
    drawCurrent(line);
}

void TwoPointLineTool::move(ToolButtons held, const ToolPointer& at)
{
    TiLine& line = object();
    // Only a held right button with at least one point moves anything.
    if (!dragPicked(line, held, at.image))
        return;
    line.SetZoom(engine().DCMzoomPct);
    line.SetLineColor(tools().DCMColor);
    measureCurrentLine();
    drawCurrent(line);
    showReading();
}

std::optional<double> TwoPointLineTool::measuredValue() const
{
    if (object().GetPointCount() != 2)
        return std::nullopt;
    return measure();
}

// The sight cursor comes back, the text tool's may be showing.
bool TwoPointLineTool::takeRecord(const TDrawObject& record)
{
    // False: a highlighted two-point line is not part of the surface the tool starts again from.
    ObjectTool::takeRecord(record);
    host().setToolCursor(ToolCursor::Sight);
    return false;
}
