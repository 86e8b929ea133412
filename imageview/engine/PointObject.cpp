/*
 * Picking, moving and copying for point objects. Canvas positions are divided by the zoom factor
 * into stored image coordinates before the point list is searched or changed. The copy helpers
 * take over points and settings but not the selected vertex.
 */
#include "imageview/engine/PointObject.h"

void PointObject::assignPoints(const PointObject& source)
{
    Points.copyFrom(source.Points);
    LineColor = source.LineColor;
    Sx = source.Sx;
    Sy = source.Sy;
    ZoomFactor = source.ZoomFactor;
}

TiPoint* PickablePointObject::NearestPoint(int32_t x, int32_t y) const
{
    return Points.nearest(toStored(x), toStored(y));
}

void PickablePointObject::MovePoint(TiPoint* point, int32_t x, int32_t y)
{
    MoveStoredPoint(point, toStored(x), toStored(y));
}

void PickablePointObject::MoveStoredPoint(TiPoint* point, int32_t x, int32_t y)
{
    // A null point is ignored, so the result of NearestPoint can be passed straight in.
    if (point)
        point->SetXY(x, y);
}

void PickablePointObject::Clear()
{
    PointObject::Clear();
    ActivePoint = nullptr;
}

void PickablePointObject::assignPickable(const PickablePointObject& source)
{
    assignPoints(source);
    // copyFrom makes new vertices, and the source's ActivePoint points into the source's list.
    ActivePoint = nullptr;
    ActiveIndex = source.ActiveIndex;
    SpotColor = source.SpotColor;
    ActiveColor = source.ActiveColor;
}

void PickablePointObject::drawFigure(DrawingCanvas& canvas, int32_t count)
{
    // Handles are drawn first, so the edges are painted over them.
    Points.drawHandles(canvas, ZoomFactor, count, ActivePoint, SpotColor, ActiveColor, ActiveIndex);
    drawEdges(canvas);
}
