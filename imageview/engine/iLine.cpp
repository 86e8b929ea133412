/*
 * Stores up to two end points, and reads and draws them through the pickable base class.
 */
#include "imageview/engine/iLine.h"

void TiLine::AddPoint(int32_t x, int32_t y)
{
    // A third or later point is ignored.
    if (Points.count() < 2)
        Points.append(x, y);
}

int32_t TiLine::coordinate(int32_t index, int32_t (TiPoint::*get)() const) const
{
    const TiPoint* p = Points.entry(index);
    return p ? (p->*get)() : 0;
}

void TiLine::Draw(DrawingCanvas& canvas)
{
    drawFigure(canvas, Points.vertexCount());
}

void TiLine::Assign(const TiLine& source)
{
    if (&source != this)
        assignPickable(source);
}
