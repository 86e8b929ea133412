/*
 * Edits polygon vertices: canvas coordinates are converted to stored ones before the
 * stored-coordinate variants do the work, and the area is recomputed after each move or delete.
 */
#include "imageview/engine/iPolygon.h"

void TiPolygon::InsertPoint(int32_t x, int32_t y)
{
    InsertStoredPoint(toStored(x), toStored(y));
}

void TiPolygon::InsertStoredPoint(int32_t x, int32_t y)
{
    // Found by identity rather than by ActiveIndex, which is only as fresh as the last drawing.
    int32_t selected = Points.indexOf(ActivePoint);
    if (selected < 0)
        return;
    // Selecting vertex 0 appends after the last vertex: with four vertices the new one goes to
    // index 4.
    Points.insert(selected == 0 ? Points.vertexCount() : selected, x, y);
}

void TiPolygon::MovePoint(TiPoint* point, int32_t x, int32_t y)
{
    MoveStoredPoint(point, toStored(x), toStored(y));
}

void TiPolygon::MoveStoredPoint(TiPoint* point, int32_t x, int32_t y)
{
    PickablePointObject::MoveStoredPoint(point, x, y);
    Recalc();
}

void TiPolygon::DeleteActivePoint()
{
    if (!ActivePoint)
        return;
    Points.remove(ActivePoint);
    // The removed entry can no longer be the selection.
    ActivePoint = nullptr;
    Recalc();
}

void TiPolygon::Draw(DrawingCanvas& canvas)
{
    drawFigure(canvas, Points.vertexCount());
}

void TiPolygon::Assign(const TiPolygon& source)
{
    if (&source == this)
        return;
    assignPickable(source);
    assignCurveArea(source);
    assignFlags(source);
}
