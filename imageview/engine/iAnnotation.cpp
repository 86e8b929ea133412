/*
 * Draws the annotation's text without a background at its stored corner, scaled to the canvas.
 */
#include "imageview/engine/iAnnotation.h"

void TiAnnotation::Draw(DrawingCanvas& canvas) const
{
    canvas.setBrushClear();
    canvas.setFont(Font);
    canvas.textOut(storedToCanvas(X, ZoomFactor), storedToCanvas(Y, ZoomFactor), Text);
}
