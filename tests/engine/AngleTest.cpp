// The three-point angle: its measured value, its handles and legs, and the arc it draws.
#include "imageview/engine/iAngle.h"
#include "tests/engine/RecordingCanvas.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

namespace {

using XY = std::pair<int32_t, int32_t>;

void addAll(TiAngle& angle, std::initializer_list<XY> points)
{
    for (auto [x, y] : points)
        angle.AddPoint(x, y);
}

double measured(std::initializer_list<XY> points, double zoom = 100)
{
    TiAngle angle;
    angle.SetZoom(zoom);
    addAll(angle, points);
    RecordingCanvas canvas;
    angle.Draw(canvas);
    return angle.GetAngle();
}

} // namespace

TEST(Angle, SweepsCounterClockwiseOnTheScreenFromTheSecondLegToTheFirst)
{
    // Points in click order: end of the first leg, vertex, end of the second leg. Y grows downward.
    struct Case { XY a, v, b; double degrees; };
    for (auto c : std::initializer_list<Case>{{{10, 0}, {0, 0}, {0, -10}, 270},  {{0, -10}, {0, 0}, {10, 0}, 90},
                                              {{10, -10}, {0, 0}, {10, 10}, 90}, {{10, 0}, {0, 0}, {20, 0}, 0},
                                              {{10, 0}, {0, 0}, {-10, 0}, 180},  {{60, 40}, {50, 50}, {60, 50}, 45},
                                              {{40, 40}, {50, 50}, {60, 50}, 135}, {{60, 60}, {50, 50}, {60, 50}, 315}}) {
        EXPECT_NEAR(measured({c.a, c.v, c.b}), c.degrees, 1e-9) << c.a.first << "," << c.a.second;
        // The same clicks at 200 % store the same points.
        XY a2{c.a.first * 2, c.a.second * 2}, v2{c.v.first * 2, c.v.second * 2}, b2{c.b.first * 2, c.b.second * 2};
        EXPECT_NEAR(measured({a2, v2, b2}, 200), c.degrees, 1e-9);
    }
}

TEST(Angle, MeasuresOnlyWhenDrawnWithThreePoints)
{
    TiAngle angle;
    addAll(angle, {{0, -10}, {0, 0}, {10, 0}, {50, 50}});
    ASSERT_EQ(angle.GetPointCount(), 3); // a fourth point is ignored
    EXPECT_EQ(angle.GetAngle(), 0);      // adding does not measure
    RecordingCanvas canvas;
    angle.Draw(canvas);
    EXPECT_NEAR(angle.GetAngle(), 90, 1e-9);
    angle.MovePoint(angle.GetPoint(2), -10, 0);
    EXPECT_NEAR(angle.GetAngle(), 90, 1e-9); // moving does not measure either

    // Two points: two handles, one leg, and the previous value stays.
    angle.Clear();
    EXPECT_NEAR(angle.GetAngle(), 90, 1e-9);
    addAll(angle, {{0, 0}, {5, 5}});
    canvas.calls.clear();
    angle.Draw(canvas);
    EXPECT_EQ(canvas.only("fill").size(), 2u);
    EXPECT_EQ(canvas.only("line").size(), 1u);
    EXPECT_TRUE(canvas.only("pixel").empty());
    EXPECT_NEAR(angle.GetAngle(), 90, 1e-9);
}

TEST(Angle, DrawsHandlesLegsAndTheArc)
{
    // Vertex (10, 10), first leg 2 up, second leg 4 right: a quarter turn of radius 1, pixels at t = 0 and 1.
    TiAngle angle;
    addAll(angle, {{10, 8}, {10, 10}, {14, 10}});
    angle.SetLineColor(1);
    angle.SetSpotColor(2);
    angle.SetActiveColor(3);
    RecordingCanvas canvas;
    angle.Draw(canvas);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"brush 2", "fill 9 7 11 9", "brush 2", "fill 9 9 11 11", "brush 2",
                                                      "fill 13 9 15 11", "move 10 8", "pen 1", "line 10 10",
                                                      "move 10 10", "pen 1", "line 14 10", "pixel 11 10 1",
                                                      "pixel 11 9 1"}));
}

TEST(Angle, ArcRadiusIsHalfTheShorterLegAtTheZoom)
{
    // Legs of 40 (up) and 20 (right) stored pixels: radius 10, a quarter turn in steps of 0.1 rad, 16 pixels,
    // each 20 canvas pixels from the vertex at 200 %.
    TiAngle angle;
    angle.SetZoom(200);
    addAll(angle, {{100, 20}, {100, 100}, {140, 100}});
    angle.SetLineColor(7);
    RecordingCanvas canvas;
    angle.Draw(canvas);
    auto pixels = canvas.only("pixel");
    ASSERT_EQ(pixels.size(), 16u);
    EXPECT_EQ(pixels.front(), "pixel 120 100 7");
    EXPECT_EQ(pixels.back(), "pixel 101 80 7"); // t = 1.5: (50.71, 40.03) x 2
    for (const auto& p : pixels) {
        int x = 0, y = 0;
        ASSERT_EQ(std::sscanf(p.c_str(), "pixel %d %d", &x, &y), 2);
        EXPECT_NEAR(std::hypot(x - 100, y - 100), 20, 1.0) << p;
    }
}

TEST(Angle, ZeroLengthLegDrawsNoArcAndMeasuresZero)
{
    for (auto points : {std::initializer_list<XY>{{5, 5}, {5, 5}, {9, 5}}, std::initializer_list<XY>{{9, 5}, {5, 5}, {5, 5}}}) {
        TiAngle angle;
        addAll(angle, points);
        RecordingCanvas canvas;
        angle.Draw(canvas);
        EXPECT_EQ(angle.GetAngle(), 0);
        EXPECT_TRUE(canvas.only("pixel").empty());
        EXPECT_EQ(canvas.only("line").size(), 2u);
    }
}

TEST(Angle, OffscreenRedrawLeavesOutTheLastHandleAndTheArc)
{
    TiAngle angle;
    addAll(angle, {{10, 8}, {10, 10}, {14, 10}});
    angle.SetLineColor(1);
    angle.SetSpotColor(2);
    angle.SetActiveColor(3);
    angle.SetActivePoint(angle.GetPoint(1));
    RecordingCanvas canvas;
    angle.DrawOffscreen(canvas);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"brush 2", "fill 9 7 11 9", "brush 3", "fill 9 9 11 11",
                                                      "move 10 8", "pen 1", "line 10 10", "move 10 10", "pen 1",
                                                      "line 14 10"}));
    EXPECT_EQ(angle.GetActiveIndex(), 1);
    EXPECT_EQ(angle.GetAngle(), 0); // not measured off screen
}

TEST(Angle, CopyKeepsTheValueAndDrawsLikeItsSource)
{
    TiAngle angle;
    addAll(angle, {{60, 40}, {50, 50}, {60, 50}});
    angle.SetLineColor(4);
    angle.SetSx(0.3);
    angle.SetCoordsVisible(true);
    RecordingCanvas drawn;
    angle.Draw(drawn);
    angle.SetActivePoint(angle.GetPoint(0));

    TiAngle copy;
    copy.Assign(angle);
    EXPECT_EQ(copy.GetActivePoint(), nullptr);
    EXPECT_NEAR(copy.GetAngle(), 45, 1e-9);
    EXPECT_DOUBLE_EQ(copy.GetSx(), 0.3);
    EXPECT_TRUE(copy.GetCoordsVisible());
    RecordingCanvas copied;
    copy.Draw(copied);
    EXPECT_EQ(copied.calls, drawn.calls);
}
