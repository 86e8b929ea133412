/*
 * Draws the shape a line tool or the mask shows, in one call on a DrawingCanvas. A local helper
 * strokes each segment in its own colour, and the kind chooses the segments. At the end the pen
 * goes back to `pen` and the brush is cleared, so later drawing starts from that state.
 */
#include "imageview/engine/ToolShapes.h"

#include "imageview/engine/uDrawingObject.h"

#include <algorithm>

namespace {

constexpr ColorValue kTickColor = 0x00FFFF; // yellow
constexpr ColorValue kAxisColor = 0x808080; // grey
constexpr double kMaskCornerRadius = 4.5;   // the rounded mask's corners are 9 x 9 ellipses

} // namespace

void DrawToolShape(DrawingCanvas& canvas, int kind, const PictureRect& r, ColorValue pen, ColorValue mask, int shape)
{
    // The pen colour is set before each segment, because the tick segments switch it away from
    // `pen`.
    auto line = [&canvas](int x1, int y1, int x2, int y2, ColorValue colour) {
        canvas.setPenColor(colour);
        canvas.moveTo(x1, y1);
        canvas.lineTo(x2, y2);
    };
    switch (kind) {
    case itLine:
        line(r.Right, r.Bottom, r.Left, r.Top, pen);
        break;
    case itLineVer:
        line(r.Left, r.Bottom, r.Left, r.Top, pen);
        line(r.Left - 2, r.Bottom, r.Left + 3, r.Bottom, kTickColor);
        line(r.Left - 2, r.Top, r.Left + 3, r.Top, kTickColor);
        break;
    case itLineHor:
        line(r.Right, r.Top, r.Left, r.Top, pen);
        line(r.Right, r.Top - 2, r.Right, r.Top + 3, kTickColor);
        line(r.Left, r.Top - 2, r.Left, r.Top + 3, kTickColor);
        break;
    case itLineVerAxis:
    case itLineHorAxis:
        canvas.dottedLine(r.Left, r.Bottom, r.Right, r.Top, kAxisColor);
        break;
    case itShape: {
        // The corners are ordered so the fill works whichever way the drag ran; for example, Left
        // 30 and Right 10 become 10..30.
        const int left = std::min(r.Left, r.Right), right = std::max(r.Left, r.Right);
        const int top = std::min(r.Top, r.Bottom), bottom = std::max(r.Top, r.Bottom);
        canvas.setBrushColor(mask);
        // Shape 2, and any value other than 1 or 3, falls through to the plain rectangle.
        if (shape == 1)
            canvas.fillEllipse(left, top, right, bottom);
        else if (shape == 3)
            canvas.fillRoundRect(left, top, right, bottom, kMaskCornerRadius);
        else
            canvas.fillRect(left, top, right, bottom);
        break;
    }
    }
    // A kind not listed draws nothing, but it still reaches this reset.
    canvas.setPenColor(pen);
    canvas.setBrushClear();
}
