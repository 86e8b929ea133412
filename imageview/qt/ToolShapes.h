#pragma once
// The shapes of the line tools and of the mask, as the image window and KX_Preview's control draw them.
#include "imageview/engine/DrawingCanvas.h"
#include "imageview/engine/Picture.h"

class QPainter;

// The shape of a line tool's kind or of the mask, in the pixels of the painted picture:
//   5 the distance line from (Right, Bottom) to (Left, Top) in the pen's colour;
//   8 the vertical line at Left from Bottom to Top, 9 the horizontal line at Top from Right to Left, each in
//     `pen` with yellow ticks across both ends;
//   11, 12 the M-mode axes, dotted grey from (Left, Bottom) to (Right, Top);
//   13 the mask, filled in `mask`: an ellipse (shape 1), a rectangle (2) or a rounded rectangle (3).
// The pen is back in `pen`, solid, and the brush clear afterwards.
void DrawToolShape(QPainter& painter, int kind, const PictureRect& r, ColorValue pen, ColorValue mask, int shape);
