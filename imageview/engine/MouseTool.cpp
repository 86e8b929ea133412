/*
 * The image turn mapping and the behaviour shared by the mouse tools. ImageTurn maps a point for
 * each turn or reflection code, with pixels and edges on different bounds. MouseTool ends a drag
 * on release and lets the controller keep the drawing when the traits ask for it. Its helpers draw
 * records and manage a growing drawing's records. LiveRectTool moves the engine's LiveRect to and
 * from a line kind's record.
 */
#include "imageview/engine/MouseTool.h"

#include "imageview/engine/ToolShapes.h"
#include "imageview/engine/uFiltersObject.h"

// ---- Turns --------------------------------------------------------------------------------------------------

bool ImageTurn::Turns(int32_t code)
{
    // Every code from foClock90 to foMirror counts as a turn, so these codes are read as one
    // contiguous range.
    return code >= foClock90 && code <= foMirror;
}

bool ImageTurn::quarter() const
{
    return code == foClock90 || code == foClockwise270 || code == foClock270 || code == foClockwise90;
}

PixelPoint ImageTurn::operator()(PixelPoint p, bool edge) const
{
    // Pixels map within 0..size-1 and edges within 0..size: a mirror of width 100 sends pixel 0 to
    // 99 but edge 0 to 100.
    const int32_t w = edge ? width : width - 1, h = edge ? height : height - 1;
    switch (code) {
    case foClock90: // a quarter clockwise
    // A clockwise quarter sends (x, y) to (h - y, x): in a 100 x 50 image, pixel (0, 0) goes to
    // (49, 0).
    case foClockwise270: return {h - p.Y, p.X};
    case foClock270: // a quarter counter-clockwise
    case foClockwise90: return {p.Y, w - p.X};
    case foClock180:
    case foClockwise180: return {w - p.X, h - p.Y};
    case foFlip: return {p.X, h - p.Y};
    case foMirror: return {w - p.X, p.Y};
    default: return p;
    }
}

// ---- What every tool does unless it says otherwise ------------------------------------------------------------

bool MouseTool::release(ToolButton, const ToolPointer&)
{
    drag().active = false;
    if (m_traits.keepsOnRelease)
        host().keepDrawing();
    return true;
}

void MouseTool::drawRecord(DrawingCanvas& canvas, const TDrawObject&, bool) const
{
    endRecord(canvas);
}

// ---- Helpers of the tools -------------------------------------------------------------------------------------

void MouseTool::grow(bool& first) const
{
    // The first record of a growing drawing only clears the flag; each later record first drops
    // the group the previous click recorded.
    if (first)
        first = false;
    else
        m_controller.dropGrowingGroup();
}

void MouseTool::drawShapeRecord(DrawingCanvas& canvas, const TDrawObject& record, ColorValue pen) const
{
    // The record's rectangle is converted from image pixels to the screen at the surface's zoom,
    // and the shape colour comes from DCMshapeColor.
    DrawToolShape(canvas, record.Kind, ImageRectToScreen(*record.KindRect(), zoom()), pen, tools().DCMshapeColor, 2);
}

void MouseTool::endRecord(DrawingCanvas& canvas) const
{
    canvas.setPenColor(tools().DCMColor);
    canvas.setBrushClear();
}

// ---- The line kinds -------------------------------------------------------------------------------------------

bool LiveRectTool::fillRecord(TDrawObject& record)
{
    const PictureRect& live = engine().LiveRect;
    *record.KindRect() = {live.Left, live.Top, live.Right, live.Bottom};
    // The measured length is stored with the rectangle, so a record keeps the reading it was drawn
    // with.
    record.Value = tools().LineMM();
    return false;
}

bool LiveRectTool::takeRecord(const TDrawObject& record)
{
    const DrawRect& rect = *record.KindRect();
    engine().LiveRect = {rect.Left, rect.Top, rect.Right, rect.Bottom};
    // Only a distance line, drawn, belongs to the surface the tool restarts from.
    return record.Kind == itLine;
}

void LiveRectTool::drawRecord(DrawingCanvas& canvas, const TDrawObject& record, bool) const
{
    drawShapeRecord(canvas, record, record.Kind == itLine ? record.Color : tools().DCMColor);
}
