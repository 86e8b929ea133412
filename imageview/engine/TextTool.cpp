/*
 * Mouse handling for the text tool. A press inside the current annotation's box selects it and,
 * with the left button, starts a drag that remembers the grab offset in image pixels; a press
 * elsewhere opens text editing at the pointer. Moves reposition the annotation and redraw, and a
 * release writes the final position back into the draw-list record.
 */
#include "imageview/engine/TextTool.h"

bool TextTool::onText(PixelPoint canvas) const
{
    const TiAnnotation& text = *tools().CurrentAnnotation;
    const PixelPoint corner = toCanvas({text.GetX(), text.GetY()});
    const PictureSize box = host().textExtent(text.GetFont(), text.GetText());
    // The hit box is inclusive on every edge, in canvas pixels: its corner comes from the stored
    // position and its size from the host's measure of the text in its font.
    return canvas.X >= corner.X && canvas.X <= corner.X + box.width && canvas.Y >= corner.Y &&
           canvas.Y <= corner.Y + box.height;
}

void TextTool::press(ToolButton button, ToolButtons, bool, const ToolPointer& at)
{
    ToolController& c = tools();
    if (onText(at.canvas)) {
        c.CurrentAnnotation->SetObjectIndex(c.SelectedDraw);
        if (button == ToolButton::Left) {
            drag().active = true;
            // With the text at (100, 50) and a press at image (110, 58), the grab is (10, 8). A
            // move to (120, 60) then places the text at (110, 52), so it does not jump under the
            // pointer.
            m_grab = {at.image.X - c.CurrentAnnotation->GetX(), at.image.Y - c.CurrentAnnotation->GetY()};
        }
        return;
    }
    host().keepDrawing();
    host().editTextAt(at.pointer);
}

void TextTool::move(ToolButtons, const ToolPointer& at)
{
    ToolController& c = tools();
    host().setToolCursor(onText(at.canvas) ? ToolCursor::TextDrag : ToolCursor::Text);
    if (!drag().active)
        return;
    c.CurrentAnnotation->SetXY(at.image.X - m_grab.X, at.image.Y - m_grab.Y);
    // With a single object on the slice, highlighting redraws it without restoring the saved
    // surface.
    if (c.CountDrawObjectsOfFrame(engine().DCMslice) == 1) {
        c.HighlightDrawObject(c.SelectedDraw);
        return;
    }
    // From the surface as it was before the text went on it, so that the text does not smear along its way.
    host().restoreDrawing();
    drawCurrent(*c.CurrentAnnotation);
}

bool TextTool::release(ToolButton, const ToolPointer&)
{
    ToolController& c = tools();
    if (drag().active) {
        host().setToolCursor(ToolCursor::Text);
        const int32_t index = c.CurrentAnnotation->GetObjectIndex();
        // The index is checked against the list and the record must have an annotation, so an
        // index that no longer fits writes nothing.
        if (index >= 0 && index < c.GetDrawObjectCount() && c.DrawList[index]->Annotation)
            c.DrawList[index]->Annotation->SetXY(c.CurrentAnnotation->GetX(), c.CurrentAnnotation->GetY());
    }
    drag().active = false;
    return false;
}

bool TextTool::fillRecord(TDrawObject& record)
{
    // The index is the object count at the time of filling, one past the last existing record.
    tools().CurrentAnnotation->SetObjectIndex(tools().GetDrawObjectCount());
    record.Annotation = CopyOf(tools().CurrentAnnotation);
    return false;
}

bool TextTool::takeRecord(const TDrawObject& record)
{
    if (record.Annotation)
        tools().CurrentAnnotation = record.Annotation;
    host().setToolCursor(ToolCursor::Text);
    return false;
}

void TextTool::drawRecord(DrawingCanvas& canvas, const TDrawObject& record, bool) const
{
    if (record.Annotation) {
        const TextShownAt shown(*record.Annotation, zoom());
        record.Annotation->Draw(canvas);
    }
    endRecord(canvas);
}
