/*
 * Wires the angle tool into ObjectTool and handles its presses and its drawing on saved pictures.
 * A press restores the drawing, changes the angle's points, sets its colour and draws it again.
 */
#include "imageview/engine/AngleTool.h"

AngleTool::AngleTool(ToolController& tools)
    : ObjectTool(tools, {.code = itAngle, .current = &ToolController::CurrentAngle, .payload = &TDrawObject::Angle,
                         .reading = Reading::Angle, .firstClick = &ToolController::AngleFirst})
{
}

void AngleTool::press(ToolButton button, ToolButtons, bool, const ToolPointer& at)
{
    TiAngle& angle = object();
    host().restoreDrawing();
    if (button == ToolButton::Left) {
        angle.SetZoom(engine().DCMzoomPct);
        angle.AddStoredPoint(at.image.X, at.image.Y);
    } else if (button == ToolButton::Right && angle.GetPointCount() > 0) {
        pickAndMove(angle, at.image);
    }
    angle.SetLineColor(tools().DCMColor);
    drawCurrent(angle);
}

void AngleTool::drawRecord(DrawingCanvas& canvas, const TDrawObject& record, bool offscreen) const
{
    if (record.Angle) {
        // The ShownAt object lives for the whole draw, so both draw calls run with the zoom and
        // colour it was given.
        const ShownAt shown(*record.Angle, zoom(), tools().DCMColor);
        if (offscreen)
            record.Angle->DrawOffscreen(canvas);
        else
            record.Angle->Draw(canvas);
    }
    // endRecord runs even when the record holds no angle.
    endRecord(canvas);
}
