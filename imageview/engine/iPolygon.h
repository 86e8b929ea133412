#pragma once
// The closed polygon region of the polygon tool: it measures its signed area, draws its handles and edges,
// and its vertices are picked, moved, inserted and deleted by the image window.
#include "imageview/engine/PointObject.h"

class TiPolygon : public ClosedCurve<PickablePointObject>, public CoordsNumbersFlags {
public:
    TiPolygon() : ClosedCurve(1.0) {}

    // Inserts a vertex given in canvas coordinates before the selected vertex, or after the last vertex when
    // vertex 0 is selected. The selection stays; the area waits for the next add, move or delete.
    void InsertPoint(int32_t x, int32_t y);
    void InsertStoredPoint(int32_t x, int32_t y);
    // Gives the vertex the canvas position (x, y), or the stored position, and recomputes the area.
    void MovePoint(TiPoint* point, int32_t x, int32_t y);
    void MoveStoredPoint(TiPoint* point, int32_t x, int32_t y);
    // Removes the selected vertex (a closing entry follows the new vertex 0), clears the selection and
    // recomputes the area.
    void DeleteActivePoint();

    // Handles (not for the closing entry) and then the edges, at the zoom.
    void Draw(DrawingCanvas& canvas);
    // New vertices with the source's coordinates and every scalar field; no selected vertex.
    void Assign(const TiPolygon& source);
};
