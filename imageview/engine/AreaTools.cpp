/*
 * Implements the polygon and freehand area tools on top of ObjectTool. The polygon is edited
 * vertex by vertex on each press. The freehand curve is cleared by a left press and grows on moves
 * while the left button is held. Both measure the controller's Area() as a magnitude, so a vertex
 * order that gives a negative signed area still reads positive.
 */
#include "imageview/engine/AreaTools.h"

#include <cmath>

// ---- The polygon --------------------------------------------------------------------------------------------

PolygonTool::PolygonTool(ToolController& tools)
    : ObjectTool(tools, {.code = itPolygon, .current = &ToolController::CurrentPolygon,
                         .payload = &TDrawObject::Polygon, .reading = Reading::Area,
                         .firstClick = &ToolController::PolygonFirst})
{
}

double PolygonTool::measure() const
{
    return std::abs(tools().Area());
}

void PolygonTool::press(ToolButton button, ToolButtons, bool ctrl, const ToolPointer& at)
{
    TiPolygon& polygon = object();
    const PixelPoint p = at.image;
    host().restoreDrawing();
    if (button == ToolButton::Left) {
        polygon.SetZoom(engine().DCMzoomPct);
        // With Ctrl held, the point is inserted among the existing vertices rather than appended
        // after the last one.
        if (ctrl)
            polygon.InsertStoredPoint(p.X, p.Y);
        else
            polygon.AddStoredPoint(p.X, p.Y);
    } else if (button == ToolButton::Right && polygon.GetPointCount() > 0) {
        pickAndMove(polygon, p);
    }
    drawCurrent(polygon);
}

std::optional<double> PolygonTool::measuredValue() const
{
    if (tools().PolygonFirst)
        return std::nullopt;
    return measure();
}

// ---- The freehand curve -------------------------------------------------------------------------------------

FreehandTool::FreehandTool(ToolController& tools)
    : ObjectTool(tools, {.code = itFreehand, .current = &ToolController::CurrentFreehand,
                         .payload = &TDrawObject::Freehand, .reading = Reading::Area})
{
}

double FreehandTool::measure() const
{
    return std::abs(tools().Area());
}

void FreehandTool::press(ToolButton button, ToolButtons, bool, const ToolPointer&)
{
    // Only the left button starts a curve. Other presses leave the current curve as it is.
    if (button != ToolButton::Left)
        return;
    object().Clear();
    object().SetZoom(engine().DCMzoomPct);
    // The last-pixel mark is reset so that the first move with the button held adds its pixel,
    // unless that pixel is (-1, -1).
    m_last = {-1, -1};
}

void FreehandTool::move(ToolButtons held, const ToolPointer& at)
{
    const PixelPoint p = at.image;
    // A move with the left button up, or still on the last added pixel, adds nothing, so the same
    // pixel is never added twice in a row.
    if (!held.left || p == m_last)
        return;
    host().restoreDrawing();
    object().AddStoredPoint(p.X, p.Y);
    object().SetLineColor(tools().DCMColor);
    drawCurrent(object());
    m_last = p;
    showReading();
}

bool FreehandTool::release(ToolButton button, const ToolPointer& at)
{
    // The drawing is kept before the base release runs. The result is false only for the right
    // button.
    host().keepDrawing();
    MouseTool::release(button, at);
    return button != ToolButton::Right;
}
