/*
 * Draws the M-mode axis that follows the pointer across the whole image, and turns a recorded axis
 * along with the image.
 */
#include "imageview/engine/EchoAxisTool.h"

void EchoAxisTool::move(ToolButtons, const ToolPointer& at)
{
    ToolController& c = tools();
    const DisplayEngine& e = engine();
    PictureRect& live = engine().LiveRect;
    host().restoreDrawing();
    live = c.Tool() == itLineVerAxis ? PictureRect{at.image.X, 0, at.image.X, e.Header.YDim}
                                     : PictureRect{0, at.image.Y, e.Header.XDim, at.image.Y};
    drawLive(c.Tool(), live);
    showReading(Reading::Length, c.LineMM());
}

void EchoAxisTool::turnRecord(TDrawObject& record, const DrawRect& d, const ImageTurn& turn) const
{
    // The rectangle is rebuilt from the turned bottom-left and top-right corners, so left and
    // bottom come from one point and right and top from the other.
    const PixelPoint a = turn({d.Left, d.Bottom}), b = turn({d.Right, d.Top});
    if (turn.quarter())
        record.Kind = record.Kind == itLineVerAxis ? itLineHorAxis : itLineVerAxis;
    *record.KindRect() = {a.X, b.Y, b.X, a.Y};
}
