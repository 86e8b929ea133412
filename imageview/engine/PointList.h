#pragma once
// The vertices of a drawing object and the geometry its kinds share.
//
// A closed list (polygon, freehand curve) of n >= 1 vertices shows n + 1 entries: the vertices in order and
// then vertex 0 once more as the closing entry. The closing entry is vertex 0 itself, so moving vertex 0 moves
// it too. An open list (line, angle) shows its vertices only. Vertices keep their address while they live, so
// a selected vertex can be held by pointer.
#include "imageview/engine/DrawingCanvas.h"
#include "imageview/engine/iPoint.h"

#include <memory>
#include <vector>

// Canvas coordinate -> stored coordinate at zoom factor z, and back; both round halves to the even neighbour.
int32_t canvasToStored(int32_t canvas, double zoomFactor);
int32_t storedToCanvas(int32_t stored, double zoomFactor);

class PointList {
public:
    explicit PointList(bool closed) : m_closed(closed) {}
    PointList(const PointList&) = delete;
    PointList& operator=(const PointList&) = delete;

    // Entries, the closing entry included.
    int32_t count() const;
    // The entry at index; nullptr outside 0 .. count() - 1.
    TiPoint* entry(int32_t index) const;
    int32_t vertexCount() const { return static_cast<int32_t>(m_vertices.size()); }
    // The index of the vertex among the vertices, -1 when it is not one of them.
    int32_t indexOf(const TiPoint* vertex) const;

    TiPoint* append(int32_t x, int32_t y);
    // Inserts before the vertex at vertexIndex (vertexCount() appends).
    TiPoint* insert(int32_t vertexIndex, int32_t x, int32_t y);
    void remove(const TiPoint* vertex);
    void clear() { m_vertices.clear(); }
    // New vertices with the coordinates of the source's.
    void copyFrom(const PointList& source);
    // Every vertex once (a closed list's closing entry is vertex 0 itself).
    template <class F>
    void forEachVertex(F&& f)
    {
        for (auto& v : m_vertices)
            f(*v);
    }

    // The last vertex (the entry before the closing one); nullptr when empty.
    TiPoint* lastVertex() const;
    // The vertex with the smallest Y, largest Y, smallest X, largest X; the lowest index wins a tie.
    TiPoint* minYPoint() const;
    TiPoint* maxYPoint() const;
    TiPoint* minXPoint() const;
    TiPoint* maxXPoint() const;
    // The vertex nearest to the stored point (px, py) by squared distance, however far; the lowest index
    // wins a tie. None with fewer than two entries.
    TiPoint* nearest(int32_t px, int32_t py) const;
    // The first vertex farthest from the stored point (px, py); vertex 0 when none lies at a positive
    // distance; none when empty.
    TiPoint* farthest(int32_t px, int32_t py) const;
    // Half the sum of the fan cross products from entry 0, X scaled by sx and Y by sy: positive when the
    // vertices run clockwise on the screen. 0 with fewer than three entries.
    double signedArea(double sx, double sy) const;

    // A pen line in `color` from each entry to the next, at canvas positions.
    void drawEdges(DrawingCanvas& canvas, double zoomFactor, ColorValue color) const;
    // A 2 x 2 handle around each of the first `count` vertices, in `activeColor` for `active` (whose index
    // goes to activeIndex) and in `spotColor` for the others.
    void drawHandles(DrawingCanvas& canvas, double zoomFactor, int32_t count, const TiPoint* active,
                     ColorValue spotColor, ColorValue activeColor, int32_t& activeIndex) const;

private:
    template <class Better>
    TiPoint* extreme(Better better) const;

    bool m_closed;
    std::vector<std::unique_ptr<TiPoint>> m_vertices;
};
