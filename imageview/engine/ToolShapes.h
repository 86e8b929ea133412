#pragma once
// The shapes of the line tools and of the mask, as the tools draw them while dragging and as their drawing
// records show them.
#include "imageview/engine/DrawingCanvas.h"
#include "imageview/engine/Picture.h"

// The shape of a line tool's kind or of the mask, in canvas pixels:
//   5 the distance line from (Right, Bottom) to (Left, Top) in `pen`;
//   8 the vertical line at Left from Bottom to Top, 9 the horizontal line at Top from Right to Left, each in
//     `pen` with yellow ticks across both ends;
//   11, 12 the M-mode axes, dotted grey from (Left, Bottom) to (Right, Top);
//   13 the mask, filled in `mask`: an ellipse (shape 1), a rectangle (2) or a rounded rectangle (3) with 9 x 9
//      corners, between the two corners whichever way round they were given.
// The pen is back in `pen` and the brush clear afterwards.
void DrawToolShape(DrawingCanvas& canvas, int kind, const PictureRect& r, ColorValue pen, ColorValue mask, int shape);
