#pragma once
// What the point-based drawing objects (line, polygon, freehand curve, angle) have in common: their vertices
// in stored coordinates, the zoom factor that maps them to the canvas, the line colour and the physical size
// of one pixel. PickablePointObject adds the vertex the user picks and drags; ClosedCurve the closing entry
// and the signed area.
#include "imageview/engine/DrawingCanvas.h"
#include "imageview/engine/PointList.h"

#include <utility>

class PointObject {
public:
    PointObject(const PointObject&) = delete;
    PointObject& operator=(const PointObject&) = delete;
    virtual ~PointObject() = default;

    // The zoom factor becomes percent / 100.
    void SetZoom(double percent) { ZoomFactor = percent / 100; }
    double GetZoom() const { return ZoomFactor; }
    // The factor itself, as GetZoom gives it.
    void SetZoomFactor(double factor) { ZoomFactor = factor; }

    // Entries, a closed curve's closing entry included.
    int32_t GetPointCount() const { return Points.count(); }
    // The entry at index; nullptr outside 0 .. GetPointCount() - 1.
    TiPoint* GetPoint(int32_t index) const { return Points.entry(index); }

    ColorValue GetLineColor() const { return LineColor; }
    void SetLineColor(ColorValue value) { LineColor = value; }
    double GetSx() const { return Sx; }
    void SetSx(double value) { Sx = value; }
    double GetSy() const { return Sy; }
    void SetSy(double value) { Sy = value; }

    // Removes every point; the measured value stays until the next measurement.
    virtual void Clear() { Points.clear(); }

    // Every vertex in stored coordinates, once each (the closing entry is vertex 0): the image turned or
    // reflected under the drawing takes its points along.
    template <class F>
    void ForEachVertex(F&& f)
    {
        Points.forEachVertex(f);
    }
    // The physical sizes of a pixel change places (the image turned a quarter).
    void SwapPixelSizes() { std::swap(Sx, Sy); }

protected:
    PointObject(bool closed, double pixelSize) : Points(closed), Sx(pixelSize), Sy(pixelSize) {}
    // The points, line colour, pixel sizes and zoom of the source.
    void assignPoints(const PointObject& source);
    int32_t toStored(int32_t canvas) const { return canvasToStored(canvas, ZoomFactor); }
    // A pen line in LineColor from each entry to the next, at the zoom.
    void drawEdges(DrawingCanvas& canvas) const { Points.drawEdges(canvas, ZoomFactor, LineColor); }

    PointList Points;
    ColorValue LineColor = 0;
    double Sx;
    double Sy;
    double ZoomFactor = 1.0;
};

class PickablePointObject : public PointObject {
public:
    TiPoint* GetActivePoint() const { return ActivePoint; }
    void SetActivePoint(TiPoint* value) { ActivePoint = value; }
    int32_t GetActiveIndex() const { return ActiveIndex; }
    void SetActiveIndex(int32_t value) { ActiveIndex = value; }
    ColorValue GetSpotColor() const { return SpotColor; }
    void SetSpotColor(ColorValue value) { SpotColor = value; }
    ColorValue GetActiveColor() const { return ActiveColor; }
    void SetActiveColor(ColorValue value) { ActiveColor = value; }

    // The vertex nearest to the canvas position, however far it lies; none with fewer than two entries.
    TiPoint* NearestPoint(int32_t x, int32_t y) const;
    // Gives the vertex the canvas position (x, y); nothing for none.
    void MovePoint(TiPoint* point, int32_t x, int32_t y);
    // The same with a position in stored coordinates (image pixels), as the tool controller works.
    TiPoint* NearestStoredPoint(int32_t x, int32_t y) const { return Points.nearest(x, y); }
    void MoveStoredPoint(TiPoint* point, int32_t x, int32_t y);

    // Also forgets the selected vertex, which goes with the points.
    void Clear() override;

protected:
    using PointObject::PointObject;
    // AssignPoints plus the selection's index and colours; the copy has no selected vertex of its own.
    void assignPickable(const PickablePointObject& source);
    // Handles of the first `count` vertices (the selected one in ActiveColor, which sets ActiveIndex), then
    // the edges.
    void drawFigure(DrawingCanvas& canvas, int32_t count);

    TiPoint* ActivePoint = nullptr;
    int32_t ActiveIndex = 0;
    ColorValue SpotColor = 0;
    ColorValue ActiveColor = 0;
};

// The two display flags that polygons and angles carry, copy and archive; no drawing reads them.
class CoordsNumbersFlags {
public:
    bool GetCoordsVisible() const { return CoordsVisible; }
    void SetCoordsVisible(bool value) { CoordsVisible = value; }
    bool GetNumbersVisible() const { return NumbersVisible; }
    void SetNumbersVisible(bool value) { NumbersVisible = value; }

protected:
    void assignFlags(const CoordsNumbersFlags& source) { *this = source; }

private:
    bool CoordsVisible = false;
    bool NumbersVisible = false;
};

// A closed curve over a point object: a curve of n >= 1 vertices has n + 1 entries, the last being vertex 0.
template <class Base>
class ClosedCurve : public Base {
public:
    // Appends a vertex given in canvas coordinates and recomputes the area.
    void AddPoint(int32_t x, int32_t y) { AddStoredPoint(this->toStored(x), this->toStored(y)); }
    // Appends a vertex given in stored coordinates (image pixels) and recomputes the area.
    void AddStoredPoint(int32_t x, int32_t y)
    {
        this->Points.append(x, y);
        Recalc();
    }
    // The signed area in physical units (Sx, Sy): positive when the vertices run clockwise on the screen.
    void Recalc() { Area = this->Points.signedArea(this->Sx, this->Sy); }
    double GetArea() const { return Area; }

    TiPoint* FirstPoint() const { return this->Points.entry(0); }
    // The last vertex before the closing entry (vertex 0 of a one-vertex curve); none when empty.
    TiPoint* LastPoint() const { return this->Points.lastVertex(); }
    TiPoint* MinYPoint() const { return this->Points.minYPoint(); }
    TiPoint* MaxYPoint() const { return this->Points.maxYPoint(); }
    TiPoint* MinXPoint() const { return this->Points.minXPoint(); }
    TiPoint* MaxXPoint() const { return this->Points.maxXPoint(); }

protected:
    explicit ClosedCurve(double pixelSize) : Base(true, pixelSize) {}
    void assignCurveArea(const ClosedCurve& source) { Area = source.Area; }

    double Area = 0;
};
