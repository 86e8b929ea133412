/*
 * The mask drag and its records. A left press puts the start in MaskRect's Right and Bottom. Each
 * move writes the pointer into Left and Top and redraws the live shape on the restored surface. A
 * record copies the four values out of MaskRect, and taking a record copies them back.
 */
#include "imageview/engine/MaskTool.h"

void MaskTool::press(ToolButton button, ToolButtons held, bool, const ToolPointer& at)
{
    // The drag becomes active for either button, but only a left press sets a new start. A right
    // drag therefore moves Left and Top against the Right and Bottom MaskRect already holds.
    drag().active = true;
    if (button != ToolButton::Left)
        return;
    tools().MaskRect = {-666, 0, at.image.X, at.image.Y}; // the start point in Right and Bottom
    tools().MouseMove(held, at);
}

void MaskTool::move(ToolButtons, const ToolPointer& at)
{
    PictureRect& mask = tools().MaskRect;
    mask.Left = at.image.X;
    mask.Top = at.image.Y;
    host().restoreDrawing();
    drawLive(itShape, mask);
}

bool MaskTool::fillRecord(TDrawObject& record)
{
    const PictureRect& mask = tools().MaskRect;
    record.Shape = {mask.Left, mask.Top, mask.Right, mask.Bottom};
    return false;
}

bool MaskTool::takeRecord(const TDrawObject& record)
{
    tools().MaskRect = {record.Shape.Left, record.Shape.Top, record.Shape.Right, record.Shape.Bottom};
    return false;
}

void MaskTool::drawRecord(DrawingCanvas& canvas, const TDrawObject& record, bool) const
{
    drawShapeRecord(canvas, record, tools().DCMColor);
}

void MaskTool::turnRecord(TDrawObject& record, const DrawRect& d, const ImageTurn& turn) const
{
    // The corners turn as edges, since the right and bottom are exclusive: with width 100, a
    // mirror sends edge 100 to 0.
    const PixelPoint a = turn({d.Left, d.Top}, true), b = turn({d.Right, d.Bottom}, true);
    record.Shape = {a.X, a.Y, b.X, b.Y};
}
