// Vertex, line, polygon, freehand and annotation objects: stored points at every zoom, measurements and the
// calls they make on a canvas. Every expected value is worked out by hand from the geometry.
#include "imageview/engine/iAngle.h"
#include "imageview/engine/iAnnotation.h"
#include "imageview/engine/iFreehand.h"
#include "imageview/engine/iLine.h"
#include "imageview/engine/iPolygon.h"
#include "tests/engine/RecordingCanvas.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace {

using XY = std::pair<int32_t, int32_t>;

// Maps a null point to nullopt, so a missing point compares unequal to any expected position.
std::optional<XY> pos(const TiPoint* p)
{
    if (!p)
        return std::nullopt;
    return XY{p->GetX(), p->GetY()};
}

template <class Curve>
void addAll(Curve& curve, std::initializer_list<XY> points)
{
    for (auto [x, y] : points)
        curve.AddPoint(x, y);
}

// Builds a fresh curve at the default zoom with pixel spacing sx by sy. GetArea is read right
// after the points are added, with no Recalc or Draw.
template <class Curve>
double areaOf(const std::vector<XY>& points, double sx, double sy)
{
    Curve curve;
    curve.SetSx(sx);
    curve.SetSy(sy);
    for (auto [x, y] : points)
        curve.AddPoint(x, y);
    return curve.GetArea();
}

// The square runs clockwise on screen because y grows downward.
const std::initializer_list<XY> kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

} // namespace

TEST(DrawingObjects, CanvasPointsAreStoredDividedByTheZoomRoundedHalfToEven)
{
    struct Case { double zoom; int32_t cx, cy; XY stored; };
    // Canvas values are divided by zoom/100 and rounded half to even. At 200 %, (5,7) becomes
    // 2.5,3.5 and then (2,4); (-5,1) becomes -2.5,0.5 and then (-2,0). At 50 % the values double.
    for (auto c : std::initializer_list<Case>{{100, 5, 7, {5, 7}}, {100, -3, 4, {-3, 4}},
                                              {200, 100, 50, {50, 25}}, {200, 5, 7, {2, 4}},
                                              {200, 3, 9, {2, 4}}, {200, -5, 1, {-2, 0}},
                                              {50, 5, 7, {10, 14}}, {50, 3, -1, {6, -2}}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " canvas " << c.cx << "," << c.cy);
        TiPolygon polygon;
        TiFreehand freehand;
        TiAngle angle;
        TiLine line;
        polygon.SetZoom(c.zoom);
        freehand.SetZoom(c.zoom);
        angle.SetZoom(c.zoom);
        line.SetZoom(c.zoom);
        polygon.AddPoint(c.cx, c.cy);
        freehand.AddPoint(c.cx, c.cy);
        angle.AddPoint(c.cx, c.cy);
        EXPECT_EQ(pos(polygon.GetPoint(0)), c.stored);
        EXPECT_EQ(pos(freehand.GetPoint(0)), c.stored);
        EXPECT_EQ(pos(angle.GetPoint(0)), c.stored);

        // The two-point line keeps an added point as it is, but converts a moved one.
        line.AddPoint(c.cx, c.cy);
        // TiLine::AddPoint stores the canvas value unchanged, even at a zoom other than 100.
        EXPECT_EQ(pos(line.GetPoint(0)), XY(c.cx, c.cy));
        line.MovePoint(line.GetPoint(0), c.cx, c.cy);
        EXPECT_EQ(pos(line.GetPoint(0)), c.stored);

        // Moving one pixel away and then back shows that MovePoint applies the same conversion as
        // AddPoint.
        polygon.MovePoint(polygon.GetPoint(0), c.cx + 1, c.cy);
        angle.MovePoint(angle.GetPoint(0), c.cx + 1, c.cy);
        polygon.MovePoint(polygon.GetPoint(0), c.cx, c.cy);
        angle.MovePoint(angle.GetPoint(0), c.cx, c.cy);
        EXPECT_EQ(pos(polygon.GetPoint(0)), c.stored);
        EXPECT_EQ(pos(angle.GetPoint(0)), c.stored);
    }
}

TEST(DrawingObjects, StoredPointsDrawAtTheirZoomedPosition)
{
    struct Case { double zoom; XY stored; XY canvas; };
    // Drawing multiplies by the zoom and rounds half to even. At 50 %, (3,5) becomes 1.5,2.5 and
    // then (2,2); at 150 %, (1,3) becomes 1.5,4.5 and then (2,4).
    for (auto c : std::initializer_list<Case>{{100, {7, -4}, {7, -4}}, {200, {50, 25}, {100, 50}},
                                              {50, {3, 5}, {2, 2}}, {150, {1, 3}, {2, 4}}}) {
        TiLine line; // keeps the stored point exactly as given
        line.AddPoint(c.stored.first, c.stored.second);
        line.SetZoom(c.zoom);
        RecordingCanvas canvas;
        line.Draw(canvas);
        auto [x, y] = c.canvas;
        // Each handle is a 3 by 3 fill centred on the point's canvas position.
        EXPECT_EQ(canvas.only("fill"), std::vector<std::string>{"fill " + std::to_string(x - 1) + " " + std::to_string(y - 1) +
                                                                " " + std::to_string(x + 1) + " " + std::to_string(y + 1)})
            << "zoom " << c.zoom;
    }
}

TEST(DrawingObjects, ClosedCurveAreaIsSignedByTheScreenOrientation)
{
    struct Case { std::vector<XY> points; double sx, sy; double area; };
    const std::vector<XY> clockwise(kSquare);
    const std::vector<XY> counterClockwise{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    // Area scales by sx*sy, so 0.5 by 2 leaves 100 and 0.5 by 0.5 gives 25. One or two points
    // enclose 0. The 4-3 right triangle gives 6. The notched shape is 100 minus a 5 by 5 corner,
    // which is 75.
    for (const auto& c : std::initializer_list<Case>{
             {clockwise, 1, 1, 100}, {counterClockwise, 1, 1, -100}, {clockwise, 0.5, 2, 100},
             {counterClockwise, 0.5, 2, -100}, {clockwise, 0.5, 0.5, 25}, {{{3, 3}}, 1, 1, 0},
             {{{0, 0}, {10, 0}}, 1, 1, 0}, {{{0, 0}, {4, 0}, {0, 3}}, 1, 1, 6},
             {{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 5}, {0, 5}}, 1, 1, 75}}) {
        EXPECT_DOUBLE_EQ(areaOf<TiPolygon>(c.points, c.sx, c.sy), c.area) << c.points.size() << " points, Sx " << c.sx;
        EXPECT_DOUBLE_EQ(areaOf<TiFreehand>(c.points, c.sx, c.sy), c.area) << c.points.size() << " points, Sx " << c.sx;
    }
    // Measured in stored pixels: the same square clicked at 200 % is still 100.
    TiPolygon zoomed;
    // The clicks are stored as a 10 by 10 square, so the area stays 100.
    zoomed.SetZoom(200);
    addAll(zoomed, {{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    EXPECT_DOUBLE_EQ(zoomed.GetArea(), 100);
}

TEST(DrawingObjects, PolygonEntriesCloseOnVertexZeroItself)
{
    TiPolygon polygon;
    EXPECT_EQ(polygon.GetPointCount(), 0);
    EXPECT_EQ(polygon.FirstPoint(), nullptr);
    EXPECT_EQ(polygon.LastPoint(), nullptr);
    polygon.AddPoint(1, 2);
    // The first AddPoint stores the vertex twice: entry 1 is the same object, which closes the
    // cycle. The count is always vertices plus one.
    ASSERT_EQ(polygon.GetPointCount(), 2);
    EXPECT_EQ(polygon.GetPoint(1), polygon.GetPoint(0));
    EXPECT_EQ(polygon.LastPoint(), polygon.GetPoint(0));
    polygon.AddPoint(10, 2);
    polygon.AddPoint(10, 20);
    ASSERT_EQ(polygon.GetPointCount(), 4);
    // Indices outside 0 to count-1 return null.
    EXPECT_EQ(polygon.GetPoint(-1), nullptr);
    EXPECT_EQ(polygon.GetPoint(4), nullptr);
    EXPECT_EQ(pos(polygon.LastPoint()), XY(10, 20));
    EXPECT_DOUBLE_EQ(polygon.GetArea(), 81); // right triangle with legs 9 and 18

    // Vertex 0 and the closing entry are the same object, so moving one moves both. The area is
    // recomputed on the move.
    polygon.MovePoint(polygon.GetPoint(0), 10, -16);
    EXPECT_EQ(pos(polygon.GetPoint(3)), XY(10, -16));
    EXPECT_DOUBLE_EQ(polygon.GetArea(), 0); // all three on x = 10
}

TEST(DrawingObjects, DeletingTheSelectedVertexKeepsThePolygonClosed)
{
    TiPolygon polygon;
    addAll(polygon, {{0, 0}, {10, 0}, {0, 10}});
    // With no vertex selected, deleting leaves the count unchanged.
    polygon.DeleteActivePoint(); // nothing selected
    EXPECT_EQ(polygon.GetPointCount(), 4);

    polygon.SetActivePoint(polygon.GetPoint(0));
    // Deleting vertex 0 shifts the rest down, repoints the closing entry to the new vertex 0,
    // clears the selection and recomputes the area; two vertices enclose 0.
    polygon.DeleteActivePoint();
    ASSERT_EQ(polygon.GetPointCount(), 3);
    EXPECT_EQ(pos(polygon.GetPoint(0)), XY(10, 0));
    EXPECT_EQ(pos(polygon.GetPoint(1)), XY(0, 10));
    EXPECT_EQ(polygon.GetPoint(2), polygon.GetPoint(0));
    EXPECT_EQ(polygon.GetActivePoint(), nullptr);
    EXPECT_DOUBLE_EQ(polygon.GetArea(), 0);

    // Removing the last two vertices also drops the closing entry, so the count ends at 0, not 1.
    for (int i = 0; i < 2; ++i) {
        polygon.SetActivePoint(polygon.GetPoint(0));
        polygon.DeleteActivePoint();
    }
    EXPECT_EQ(polygon.GetPointCount(), 0);
}

TEST(DrawingObjects, InsertingGoesBeforeTheSelectedVertex)
{
    TiPolygon polygon;
    addAll(polygon, {{0, 0}, {10, 0}, {10, 10}});
    // Without a selection, InsertPoint does nothing.
    polygon.InsertPoint(5, 5); // nothing selected
    EXPECT_EQ(polygon.GetPointCount(), 4);

    TiPoint* selected = polygon.GetPoint(2);
    polygon.SetActivePoint(selected);
    RecordingCanvas canvas;
    polygon.Draw(canvas);
    // GetActiveIndex is updated only by Draw: it reads 2 here and 3 after the next Draw, since the
    // selected vertex shifts up by one.
    EXPECT_EQ(polygon.GetActiveIndex(), 2);
    polygon.InsertPoint(12, 5);
    EXPECT_EQ(pos(polygon.GetPoint(2)), XY(12, 5));
    EXPECT_EQ(polygon.GetPoint(3), selected);
    EXPECT_EQ(polygon.GetActivePoint(), selected);
    EXPECT_DOUBLE_EQ(polygon.GetArea(), 50); // not yet recomputed
    polygon.Draw(canvas);
    EXPECT_EQ(polygon.GetActiveIndex(), 3);

    // Before vertex 0 means after the last vertex, in the cycle.
    TiPolygon square;
    // Vertices (0,0), (10,0), (10,10) enclose 50 before the fourth corner is added.
    addAll(square, {{0, 0}, {10, 0}, {10, 10}});
    square.SetActivePoint(square.GetPoint(0));
    // Inserting before vertex 0 puts the new vertex at index 3, and the closing entry moves to 4.
    square.InsertPoint(0, 10);
    ASSERT_EQ(square.GetPointCount(), 5);
    EXPECT_EQ(pos(square.GetPoint(3)), XY(0, 10));
    EXPECT_EQ(square.GetPoint(4), square.GetPoint(0));
    EXPECT_DOUBLE_EQ(square.GetArea(), 50);
    // Recalc picks up the fourth corner, giving the full 10 by 10 area.
    square.Recalc();
    EXPECT_DOUBLE_EQ(square.GetArea(), 100);
}

TEST(DrawingObjects, NearestPointHasNoToleranceAndTiesGoToTheLowerIndex)
{
    TiPolygon empty;
    // There is no tolerance: an empty polygon gives null, a one-point TiLine gives null, and a
    // single polygon vertex is returned however far away it is.
    EXPECT_EQ(empty.NearestPoint(0, 0), nullptr);
    TiLine onePoint;
    onePoint.AddPoint(3, 3);
    EXPECT_EQ(onePoint.NearestPoint(3, 3), nullptr);
    TiPolygon oneVertex;
    oneVertex.AddPoint(3, 3);
    EXPECT_EQ(oneVertex.NearestPoint(100, 100), oneVertex.GetPoint(0));

    TiPolygon square;
    addAll(square, kSquare);
    struct Case { double zoom; int32_t x, y; int index; };
    // (5,5) is equally far from all four corners, and (5,0) from vertices 0 and 1, so both pick 0;
    // (10,5) ties 1 and 2 and picks 1. At 200 %, (20,19) is closest to (10,10) drawn at (20,20),
    // which is index 2.
    for (auto c : std::initializer_list<Case>{{100, 9, 1, 1}, {100, 5, 5, 0}, {100, 5, 0, 0}, {100, 10, 5, 1},
                                              {100, 1000, 1000, 2}, {100, -1, 11, 3}, {200, 20, 19, 2}}) {
        square.SetZoom(c.zoom);
        EXPECT_EQ(square.NearestPoint(c.x, c.y), square.GetPoint(c.index)) << c.x << "," << c.y << " at " << c.zoom;
    }

    TiLine line;
    line.AddPoint(0, 0);
    line.AddPoint(10, 10);
    // (6,6) is about 5.66 from (10,10) and 8.49 from (0,0); (5,5) is a tie and picks point 0.
    EXPECT_EQ(line.NearestPoint(6, 6), line.GetPoint(1));
    EXPECT_EQ(line.NearestPoint(5, 5), line.GetPoint(0));
}

TEST(DrawingObjects, ExtremePointsPreferTheLowerIndex)
{
    TiPolygon polygon;
    // Each extreme is shared by two vertices: minimum y by 0 and 1, maximum y by 2 and 3, minimum
    // x by 1 and 2, maximum x by 0 and 3. The lower index wins each time.
    addAll(polygon, {{5, 0}, {0, 0}, {0, 9}, {5, 9}});
    EXPECT_EQ(polygon.MinYPoint(), polygon.GetPoint(0));
    EXPECT_EQ(polygon.MaxYPoint(), polygon.GetPoint(2));
    EXPECT_EQ(polygon.MinXPoint(), polygon.GetPoint(1));
    EXPECT_EQ(polygon.MaxXPoint(), polygon.GetPoint(0));
    TiFreehand empty;
    EXPECT_EQ(empty.MinYPoint(), nullptr);
    EXPECT_EQ(empty.MaxXPoint(), nullptr);
}

TEST(DrawingObjects, TwoPointLineKeepsItsPointsAsAdded)
{
    TiLine line;
    line.SetZoom(200);
    line.AddPoint(3, 5);
    line.AddPoint(-7, 11);
    // A third point is ignored, and the zoom does not change the points that were added.
    line.AddPoint(100, 100);
    ASSERT_EQ(line.GetPointCount(), 2);
    EXPECT_EQ(line.GetX1(), 3);
    EXPECT_EQ(line.GetY1(), 5);
    EXPECT_EQ(line.GetX2(), -7);
    EXPECT_EQ(line.GetY2(), 11);
    // Pixel spacing defaults to 0 on a new line.
    EXPECT_DOUBLE_EQ(line.GetSx(), 0);
    EXPECT_DOUBLE_EQ(line.GetSy(), 0);
}

TEST(DrawingObjects, CopiesHaveTheirOwnPointsAndNoSelection)
{
    TiPolygon polygon;
    addAll(polygon, {{0, 0}, {10, 0}, {10, 10}});
    polygon.SetLineColor(1);
    polygon.SetSpotColor(2);
    polygon.SetActiveColor(3);
    polygon.SetSx(0.5);
    polygon.SetSy(0.25);
    polygon.SetZoom(150);
    polygon.SetCoordsVisible(true);
    polygon.SetNumbersVisible(true);
    polygon.Recalc();
    polygon.SetActivePoint(polygon.GetPoint(1));
    RecordingCanvas ignored;
    polygon.Draw(ignored);

    TiPolygon copy;
    copy.Assign(polygon);
    // A copy has no selected vertex but keeps the active index that Draw set on the source.
    EXPECT_EQ(copy.GetActivePoint(), nullptr);
    EXPECT_EQ(copy.GetActiveIndex(), 1);
    EXPECT_EQ(copy.GetPointCount(), 4);
    EXPECT_EQ(copy.GetPoint(3), copy.GetPoint(0));
    // The copy has its own point objects, with its own closing entry.
    EXPECT_NE(copy.GetPoint(0), polygon.GetPoint(0));
    // The triangle's area is 50, and 50 times 0.5 times 0.25 gives 6.25.
    EXPECT_DOUBLE_EQ(copy.GetArea(), 6.25); // 50 pixels of 0.5 x 0.25
    EXPECT_EQ(copy.GetLineColor(), 1);
    EXPECT_EQ(copy.GetSpotColor(), 2);
    EXPECT_EQ(copy.GetActiveColor(), 3);
    // SetZoom takes a percentage, but GetZoom returns the factor, so 150 reads back as 1.5.
    EXPECT_DOUBLE_EQ(copy.GetZoom(), 1.5);
    EXPECT_TRUE(copy.GetCoordsVisible());
    EXPECT_TRUE(copy.GetNumbersVisible());

    // Moving a source point leaves the copy's points as they were.
    polygon.MovePoint(polygon.GetPoint(0), 30, 30);
    EXPECT_EQ(pos(copy.GetPoint(0)), XY(0, 0));
    RecordingCanvas canvas;
    copy.Draw(canvas);
    // With no active point, all three vertex handles use the spot colour.
    EXPECT_EQ(canvas.only("brush"), std::vector<std::string>(3, "brush 2")); // every handle in the spot colour

    TiLine line;
    line.AddPoint(1, 1);
    line.AddPoint(5, 5);
    line.SetActivePoint(line.GetPoint(1));
    // The active index is set directly here, since this line is not drawn before it is copied.
    line.SetActiveIndex(1);
    TiLine lineCopy;
    lineCopy.Assign(line);
    EXPECT_EQ(lineCopy.GetActivePoint(), nullptr);
    EXPECT_EQ(lineCopy.GetActiveIndex(), 1);
    EXPECT_EQ(pos(lineCopy.GetPoint(1)), XY(5, 5));
}

TEST(DrawingObjects, ClearForgetsTheSelectedVertexAndKeepsTheMeasurement)
{
    TiPolygon polygon;
    addAll(polygon, {{0, 0}, {10, 0}, {10, 10}});
    polygon.SetActivePoint(polygon.GetPoint(1));
    // Clear removes every point and the selection but keeps the last computed area.
    polygon.Clear();
    EXPECT_EQ(polygon.GetPointCount(), 0);
    EXPECT_EQ(polygon.GetActivePoint(), nullptr);
    EXPECT_DOUBLE_EQ(polygon.GetArea(), 50);
    polygon.DeleteActivePoint(); // nothing left to remove
    // On an empty polygon, both delete and insert do nothing.
    polygon.InsertPoint(1, 1);
    EXPECT_EQ(polygon.GetPointCount(), 0);

    TiFreehand freehand;
    addAll(freehand, kSquare);
    freehand.Clear();
    EXPECT_EQ(freehand.GetPointCount(), 0);
    EXPECT_DOUBLE_EQ(freehand.GetArea(), 100);
}

TEST(DrawingObjects, FreehandInsideCountsTheWindingOfItsEdges)
{
    TiFreehand square;
    addAll(square, kSquare);
    TiFreehand turned; // counter-clockwise
    addAll(turned, {{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    TiFreehand notch;
    addAll(notch, {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 5}, {0, 5}});
    TiFreehand huge; // edge products beyond 64 bits
    // The differences of 4e9 make edge products near 1.6e19, above the signed 64-bit maximum.
    addAll(huge, {{-2000000000, -2000000000}, {2000000000, -2000000000}, {2000000000, 2000000000}, {-2000000000, 2000000000}});
    struct Case { const TiFreehand* curve; int32_t x, y; bool inside; };
    // The left and top edges count as inside and the right and bottom edges do not. The notch's
    // cut-out corner, at (2,7), is outside, and points beyond the huge square's edges are outside.
    for (auto c : std::initializer_list<Case>{{&square, 5, 5, true}, {&square, 15, 5, false}, {&square, 10, 5, false},
                                              {&square, 0, 5, true}, {&square, 5, 0, true}, {&square, 5, 10, false},
                                              {&square, -1, 5, false}, {&turned, 5, 5, true}, {&notch, 7, 7, true},
                                              {&notch, 2, 7, false}, {&huge, 0, 0, true}, {&huge, 2100000000, 0, false},
                                              {&huge, INT32_MIN, 0, false}, {&huge, 0, INT32_MAX, false}})
        EXPECT_EQ(c.curve->Inside(c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST(DrawingObjects, FreehandFarthestAndMidpoints)
{
    TiFreehand square;
    addAll(square, kSquare);
    EXPECT_EQ(pos(square.FarthestPoint(0, 0)), XY(10, 10));
    // When distances tie, the lowest index is returned.
    EXPECT_EQ(square.FarthestPoint(5, 5), square.GetPoint(0)); // all at the same distance: the first

    TiFreehand single;
    single.AddPoint(3, 8);
    // A single added point also gets its closing entry, so the count is 2.
    EXPECT_EQ(single.GetPointCount(), 2);
    EXPECT_DOUBLE_EQ(single.GetArea(), 0);
    // One point encloses nothing, not even itself.
    EXPECT_FALSE(single.Inside(3, 8));
    EXPECT_EQ(single.FarthestPoint(3, 8), single.GetPoint(0));
    EXPECT_EQ(single.MidX(), 3);
    EXPECT_EQ(single.MidY(), 8);

    TiFreehand curve;
    addAll(curve, {{7, 1}, {0, 0}, {2, 9}});
    EXPECT_EQ(curve.MidX(), 4); // 2 + 5 div 2
    EXPECT_EQ(curve.MidY(), 5); // 1 + 8 div 2

    TiFreehand empty;
    EXPECT_EQ(empty.FarthestPoint(0, 0), nullptr);
    // An empty curve returns -1 for both middles.
    EXPECT_EQ(empty.MidX(), -1);
    EXPECT_EQ(empty.MidY(), -1);
}

TEST(DrawingObjects, CanvasCallsOfEachObject)
{
    TiPolygon polygon;
    polygon.SetZoom(200);
    addAll(polygon, {{0, 0}, {20, 0}, {20, 20}}); // stored (0,0) (10,0) (10,10)
    polygon.SetLineColor(1);
    polygon.SetSpotColor(2);
    polygon.SetActiveColor(3);
    // (21,1) at 200 % is nearest vertex 1, drawn at (20,0), which becomes the active point.
    polygon.SetActivePoint(polygon.NearestPoint(21, 1));
    RecordingCanvas canvas;
    polygon.Draw(canvas);
    // Draw fills a handle for each vertex, not for the closing entry, with the active one in
    // colour 3. It then draws each edge as move, pen, line, including the edge from the last
    // vertex back to the first.
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{
                                "brush 2", "fill -1 -1 1 1", "brush 3", "fill 19 -1 21 1", "brush 2", "fill 19 19 21 21",
                                "move 0 0", "pen 1", "line 20 0", "move 20 0", "pen 1", "line 20 20",
                                "move 20 20", "pen 1", "line 0 0"}));
    // Draw set the active index to the selected vertex.
    EXPECT_EQ(polygon.GetActiveIndex(), 1);

    TiLine line;
    line.AddPoint(1, 2);
    line.AddPoint(30, 40);
    // At 50 %, (1,2) becomes 0.5,1 and then (0,1) by half to even; (30,40) becomes (15,20).
    line.SetZoom(50);
    line.SetLineColor(1);
    line.SetSpotColor(2);
    canvas.calls.clear();
    line.Draw(canvas);
    // The line's two handles are followed by its single segment.
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"brush 2", "fill -1 0 1 2", "brush 2", "fill 14 19 16 21",
                                                      "move 0 1", "pen 1", "line 15 20"}));

    TiFreehand freehand;
    addAll(freehand, {{0, 0}, {4, 0}, {0, 3}});
    freehand.SetLineColor(5);
    canvas.calls.clear();
    freehand.Draw(canvas);
    // A freehand curve draws its edges, closing edge included, with no handles.
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"move 0 0", "pen 5", "line 4 0", "move 4 0", "pen 5", "line 0 3",
                                                      "move 0 3", "pen 5", "line 0 0"}));

    TiAnnotation annotation;
    annotation.SetText("Ao");
    annotation.SetFont({.Name = "Arial", .Size = 12, .Color = 0x00FFFF});
    annotation.SetXY(5, 6);
    canvas.calls.clear();
    annotation.Draw(canvas);
    // An annotation clears, sets its font and draws its text at its own XY.
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"clear", "font Arial 12", "text 5 6 Ao"}));
}

TEST(DrawingObjects, AnnotationCopyOutlivesItsSource)
{
    TiAnnotation copy;
    // A new annotation's object index defaults to -1.
    EXPECT_EQ(copy.GetObjectIndex(), -1);
    {
        TiAnnotation source;
        source.SetText("LV");
        source.SetFont({.Name = "Arial", .Size = 10, .Bold = true, .Color = 0x00FFFF});
        source.SetXY(40, 12);
        source.SetObjectIndex(3);
        // The source goes out of scope right after this, so the checks below read only what the
        // copy holds itself.
        copy.Assign(source);
    }
    EXPECT_EQ(copy.GetText(), "LV");
    EXPECT_TRUE(copy.GetFont().Bold);
    EXPECT_EQ(copy.GetFont().Color, 0x00FFFF);
    EXPECT_EQ(copy.GetObjectIndex(), 3);
    RecordingCanvas canvas;
    copy.Draw(canvas);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"clear", "font Arial 10", "text 40 12 LV"}));
}
