// What the image window's tools compute without a window: zoomed positions, measured segments and their
// status texts, contrast drags, the Simpson discs, the imaging copy and the histograms.
#include "imageview/engine/ImageTools.h"
#include "imageview/engine/ImagingImage.h"
#include "platform/Numbers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <vector>

namespace {

std::unique_ptr<TiFreehand> contourOf(std::initializer_list<PixelPoint> points)
{
    auto contour = std::make_unique<TiFreehand>();
    for (PixelPoint p : points)
        contour->AddPoint(p.X, p.Y);
    return contour;
}

// The square of the image pixels 24 .. 103 in both directions: its edges run along x and y = 24 and 104, and
// a point on its right or bottom edge lies outside.
std::unique_ptr<TiFreehand> square()
{
    return contourOf({{24, 24}, {104, 24}, {104, 104}, {24, 104}});
}

// One row of red, green, blue pixels.
Picture rgbRow(std::vector<uint8_t> pixels)
{
    Picture p;
    p.width = static_cast<int>(pixels.size() / 3);
    p.height = 1;
    p.rgb = true;
    p.pixels = std::move(pixels);
    return p;
}

} // namespace

TEST(ZoomedPositions, ControlAndImagePixels)
{
    struct Case { int32_t control, zoom, image; };
    for (auto c : std::initializer_list<Case>{{41, 100, 41}, {41, 200, 20}, {-41, 200, -20}, {7, 50, 14}, {3, 0, 300}})
        EXPECT_EQ(ControlToImagePixel(c.control, c.zoom), c.image) << c.control << " at " << c.zoom;
    struct Back { int32_t image, zoom, control; };
    for (auto c : std::initializer_list<Back>{{20, 200, 40}, {5, 50, 2}, {7, 50, 4}, {3, 150, 4}})
        EXPECT_EQ(ImageToControlPixel(c.image, c.zoom), c.control) << c.image << " at " << c.zoom;
    // Rectangles round halves to the even neighbour both ways.
    EXPECT_EQ(ScreenRectToImage(PictureRect{41, 43, 10, -5}, 200), (DrawRect{20, 22, 5, -2}));
    EXPECT_EQ(ImageRectToScreen(DrawRect{5, 7, 1, 0}, 50), (PictureRect{2, 4, 0, 0}));
}

TEST(MeasuredSegment, ExtentsInImagePixelsTimesThePixelSize)
{
    struct Case { int32_t x1, y1, x2, y2, zoom; double wid, ht, hor, ver, length; };
    for (auto c : std::initializer_list<Case>{
             {10, 10, 40, 50, 100, 0.5, 0.5, 15, 20, 25},   // 30 x 40 pixels of half a millimetre
             {20, 20, 80, 100, 200, 0.5, 0.5, 15, 20, 25},  // the same at zoom 200
             {40, 50, 10, 10, 100, 1, 1, 30, 40, 50},       // either direction
             {0, 0, 30, 40, 100, 0.5, 0.25, 15, 10, std::sqrt(325.0)},
             {0, 0, 3, 0, 200, 1, 1, 1, 0, 1}}) {           // 300 div 200: one image pixel
        const SegmentLength s = MeasureSegment(c.x1, c.y1, c.x2, c.y2, c.zoom, c.wid, c.ht);
        EXPECT_DOUBLE_EQ(s.Hor, c.hor) << c.x2 << "," << c.y2 << " at " << c.zoom;
        EXPECT_DOUBLE_EQ(s.Ver, c.ver) << c.x2 << "," << c.y2 << " at " << c.zoom;
        EXPECT_DOUBLE_EQ(s.Length, c.length) << c.x2 << "," << c.y2 << " at " << c.zoom;
    }
}

TEST(MeasuredSegment, StatusTextsHaveFourDigitsAndTwoDecimals)
{
    EXPECT_EQ(MeasuredText("hor: ", 15, "px"), "hor: 15.00 px");
    EXPECT_EQ(MeasuredText("L: ", 123.456), "L: 123.50");
    EXPECT_EQ(MeasuredText("x: ", -2.5), "x: -2.50");
    EXPECT_EQ(MeasuredText("A: ", 0, ""), "A: 0.00");
    EXPECT_EQ(MeasuredText("V: ", 90, kDegreeSign), "V: 90.00°");
}

TEST(MeasuredSegment, ALengthAndAnAreaAreInTheUnitsOfTheirParts)
{
    struct Length { const char *ux, *uy; double hor, ver; const char* unit; };
    for (auto c : std::initializer_list<Length>{{"mm", "mm", 3, 4, "mm"},
                                                {"cm", "cm", 0, 0, "cm"},
                                                {"seconds", "cm/sec", 0, 10, "cm/sec"}, // a vertical line
                                                {"seconds", "cm/sec", 0.4, 0, "seconds"},
                                                {"seconds", "cm/sec", 0.4, 10, ""},     // across two units
                                                {"px", "mm", 3, 4, ""}})
        EXPECT_EQ(SegmentUnit(c.ux, c.uy, c.hor, c.ver), c.unit) << c.ux << " " << c.uy << " " << c.hor << " " << c.ver;
    struct Area { const char *ux, *uy, *unit; };
    for (auto c : std::initializer_list<Area>{{"mm", "mm", "mm²"}, {"px", "px", "px²"}, {"cm", "cm", "cm²"},
                                              {"seconds", "cm/sec", ""}, {"", "", ""}})
        EXPECT_EQ(AreaUnit(c.ux, c.uy), c.unit) << c.ux << " " << c.uy;
}

TEST(ImageTools, ExtentsAreInTheCalibrationsUnitElseInMillimetresOrPixels)
{
    struct Case { const char* unit; double pixelSize; const char* want; };
    for (auto c : std::initializer_list<Case>{{"px", 1.0, "px"}, {"px", 0.5, "mm"}, {"", 0.7, "mm"}, {"cm", 0.01, "cm"},
                                              {"cm/s", 1.0, "cm/s"}})
        EXPECT_EQ(LengthUnit(c.unit, c.pixelSize), c.want) << c.unit << " " << c.pixelSize;
}

TEST(ContrastDrag, StartsFromTheWindowInAngleForm)
{
    // 8 bits: atan(255 / 255) = 45 degrees is 127.8 steps of 0.352059 degrees; atan(2.55) = 68.6 degrees, 194.8.
    EXPECT_EQ(ContrastStart8(127.5, 255), (ContrastAngleCentre{128, 128}));
    EXPECT_EQ(ContrastStart8(100, 100), (ContrastAngleCentre{195, 100}));
    EXPECT_EQ(ContrastStart8(50, 0), (ContrastAngleCentre{45, 50}));
    // 16 bits over a range of 1024: 45 degrees is 512.5 steps of 0.0878 degrees; the centre is its part of 1024.
    EXPECT_EQ(ContrastStart16(512, 1024, 0, 1024), (ContrastAngleCentre{513, 512}));
    EXPECT_EQ(ContrastStart16(40, 0, 0, 100), (ContrastAngleCentre{666, 410}));
    EXPECT_EQ(ContrastStart16(40, 50, 7, 7), (ContrastAngleCentre{0, 512}));
}

TEST(ContrastDrag, RightNarrowsTheWindowDownRaisesItsCentre)
{
    EXPECT_EQ(ContrastMove8({128, 128}, 10, -20), (ContrastAngleCentre{138, 108}));
    EXPECT_EQ(ContrastMove8({128, 128}, 200, -200), (ContrastAngleCentre{255, 0}));
    struct Case { int32_t dx, dy; double width, centre; };
    // width = trunc(1024 / tan(angle × 0.0878°)), centre = round(c / 1024 × 1024).
    for (auto c : std::initializer_list<Case>{{0, 0, 1022, 512},         // tan(45.04°) = 1.0014
                                              {100, 0, 748, 512},        // tan(53.82°) = 1.3674
                                              {1000, 1000, 1, 1024},     // both at their ends: 1024 and 1024
                                              {-1000, -1000, 668232, 0}}) { // angle 1: tan(0.0878°)
        const WindowCentreWidth w = ContrastMove16({513, 512}, c.dx, c.dy, 0, 1024);
        EXPECT_EQ(w.Width, c.width) << c.dx << "," << c.dy;
        EXPECT_EQ(w.Centre, c.centre) << c.dx << "," << c.dy;
    }
}

TEST(ContrastDrag, TheScaleOfA16BitDragHoldsTheWindowItStartsFrom)
{
    struct Case { double centre, width; int32_t low, high; SliderRange scale; };
    for (auto c : std::initializer_list<Case>{
             {-600, 1500, -196, 406, {-1350, 406}},   // a scout's header window below its values
             {50, 500, 65, 243, {-200, 300}},         // centre below, edges beyond both ends
             {1500, 3000, -896, 1167, {-896, 3000}},  // centre above
             {40, 400, -1024, 3000, {-1024, 3000}},   // inside: the frame's values alone
             {40.5, 401, 0, 100, {-160, 241}},        // edges to whole values outward
             {40, 400, 7, 7, {-160, 240}},            // a flat frame
             {40, 0, 0, 100, {0, 100}}}) {            // no width: the centre alone
        EXPECT_EQ(ContrastScaleOf(c.centre, c.width, c.low, c.high), c.scale) << c.centre << " " << c.width;
    }
    EXPECT_EQ(ContrastScaleOf(std::nan(""), 400, 0, 100), (SliderRange{0, 100}));
}

TEST(ContrastDrag, ASmallDragMakesASmallChangeWhereverTheWindowLies)
{
    // 16 bits: the drag's scale from the window shown, a few pixels of drag, and the window they give. Each pixel
    // moves the centre by a 1024th of the scale, and the width, at an angle of 45 to 90 degrees, by at most a
    // 326th of it (d(range / tan a) = range × 0.0878° / sin² a); the start itself is rounded to a step.
    struct Case { double centre, width; int32_t low, high; };
    for (auto c : std::initializer_list<Case>{{-600, 1500, -196, 406}, {50, 500, 65, 243}, {1500, 3000, -896, 1167},
                                              {-300, 5000, 127, 2145}, {40, 400, 7, 7}, {40, 400, -1024, 3000},
                                              {2000, 1, 0, 4095}}) {
        const SliderRange scale = ContrastScaleOf(c.centre, c.width, c.low, c.high);
        const ContrastAngleCentre start = ContrastStart16(c.centre, c.width, scale.min, scale.max);
        const double step = (double(scale.max) - scale.min) / 1024;
        struct Move { int32_t dx, dy; };
        for (Move m : {Move{3, 0}, Move{-3, 0}, Move{0, 3}, Move{0, -3}, Move{0, 0}}) {
            const WindowCentreWidth w = ContrastMove16(start, m.dx, m.dy, scale.min, scale.max);
            SCOPED_TRACE(testing::Message() << "C " << c.centre << " W " << c.width << " over " << c.low << ".."
                                            << c.high << ", moved " << m.dx << "," << m.dy);
            EXPECT_LE(std::abs(w.Centre - c.centre), (std::abs(m.dy) + 1) * step + 0.5);
            EXPECT_LE(std::abs(w.Width - c.width), (std::abs(m.dx) + 1) * 1024 * step / 326 + 1);
            if (m.dx > 0)
                EXPECT_LE(w.Width, c.width) << "right narrows";
            if (m.dy > 0)
                EXPECT_GE(w.Centre, c.centre - 0.5) << "down raises the centre";
        }
    }
    // 8 bits and colour: the centre and the angle are the window's own, on a scale of 0..255 that a drag from
    // beyond it stretches to (as far as the start, as the bars' ranges do).
    EXPECT_EQ(ContrastMove8({100, 300}, 3, 0), (ContrastAngleCentre{103, 300}));
    EXPECT_EQ(ContrastMove8({100, 300}, 0, -3), (ContrastAngleCentre{100, 297}));
    EXPECT_EQ(ContrastMove8({100, 300}, 0, 3), (ContrastAngleCentre{100, 300}));
    EXPECT_EQ(ContrastMove8({100, -40}, 0, 3), (ContrastAngleCentre{100, -37}));
    EXPECT_EQ(ContrastMove8({100, -40}, 0, 300), (ContrastAngleCentre{100, 255}));
    EXPECT_EQ(ContrastMove8({256, 128}, 1, 0), (ContrastAngleCentre{256, 128}));
    EXPECT_EQ(ContrastMove8({256, 128}, -1, 0), (ContrastAngleCentre{255, 128}));
}

TEST(ToolObjects, AnEmptyObjectKeepsTheLookAndLeavesTheOldOneAlone)
{
    TiPolygon polygon;
    polygon.SetLineColor(0xFF);
    polygon.SetSx(0.5);
    polygon.SetZoom(200);
    polygon.AddPoint(10, 10);
    polygon.AddPoint(30, 10);
    const auto empty = EmptyLike(polygon);
    EXPECT_EQ(empty->GetPointCount(), 0);
    EXPECT_EQ(empty->GetLineColor(), 0xFF);
    EXPECT_EQ(empty->GetSx(), 0.5);
    EXPECT_EQ(empty->GetZoom(), 2.0);
    EXPECT_EQ(polygon.GetPointCount(), 3);
}

TEST(SimpsonDiscs, VerticalAxisCutsHorizontalChords)
{
    // The axis runs down the square's middle, 80 pixels: 20 discs 4 pixels apart, at y = 28 .. 104. Each chord
    // enters at x = 24 and leaves at x = 104 (80 pixels, a radius of 20 at 0.5 mm); the last lies on the bottom
    // edge, outside.
    const SimpsonDiscs d = ComputeSimpson({64, 24}, {64, 104}, *square(), 128, 128, 0.5, 0.5, 40);
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(d.Start[i], (PixelPoint{24, 28 + 4 * i})) << i;
        EXPECT_EQ(d.End[i], (PixelPoint{104, 28 + 4 * i})) << i;
        EXPECT_DOUBLE_EQ(d.Radius[i], 20) << i;
    }
    EXPECT_EQ(d.Radius[19], 0);
    // Nineteen discs of radius 20 mm, each 40 / 20 = 2 mm thick.
    EXPECT_DOUBLE_EQ(d.Volume, std::numbers::pi * 19 * 400 * 2);

    // Drawn upwards, the discs go up from the first point.
    const SimpsonDiscs up = ComputeSimpson({64, 104}, {64, 24}, *square(), 128, 128, 0.5, 0.5, 40);
    EXPECT_EQ(up.Start[0], (PixelPoint{24, 100}));
    EXPECT_EQ(up.Radius[19], 20); // y = 24, the top edge, is inside
}

TEST(SimpsonDiscs, HorizontalAxisCutsVerticalChordsInThePixelHeight)
{
    // Chords at x = 28 .. 104 from y = 24 to the first outside point y = 104: 80 pixels of 0.25 mm.
    const SimpsonDiscs d = ComputeSimpson({24, 64}, {104, 64}, *square(), 128, 128, 0.5, 0.25, 40);
    EXPECT_EQ(d.Start[0], (PixelPoint{28, 24}));
    EXPECT_EQ(d.End[0], (PixelPoint{28, 104}));
    EXPECT_DOUBLE_EQ(d.Radius[0], 10);
    EXPECT_EQ(d.Radius[19], 0); // x = 104, the right edge, is outside
}

TEST(SimpsonDiscs, SlantedAxisCutsPerpendicularChordsTowardsItsOtherEnd)
{
    // The square's diagonal from the lower left (24, 104) to (104, 24): 113.1 pixels, steps of 6. The chords
    // are y = x + m_i with m_i = round(80 - sqrt(2) × 6 × (i + 1)): 72 for the first, -5 for the tenth.
    const SimpsonDiscs d = ComputeSimpson({24, 104}, {104, 24}, *square(), 128, 128, 0.5, 0.5, 56.57);
    EXPECT_EQ(d.Start[0], (PixelPoint{24, 96}));
    EXPECT_EQ(d.End[0], (PixelPoint{32, 104}));
    EXPECT_DOUBLE_EQ(d.Radius[0], std::sqrt(4.0 * 4 + 4 * 4) / 2);
    EXPECT_EQ(d.Start[9], (PixelPoint{29, 24}));
    EXPECT_EQ(d.End[9], (PixelPoint{104, 99}));
    EXPECT_DOUBLE_EQ(d.Radius[9], std::sqrt(37.5 * 37.5 * 2) / 2);
    // Six steps of sqrt(2) × 6 reach past the far corner (m = -80) from the 20th disc on: nothing there.
    EXPECT_EQ(d.Radius[19], 0);
    EXPECT_GT(d.Volume, 0);
    // Drawn the other way round, the discs still start at the lower end.
    const SimpsonDiscs reversed = ComputeSimpson({104, 24}, {24, 104}, *square(), 128, 128, 0.5, 0.5, 56.57);
    EXPECT_EQ(reversed.Start, d.Start);
    EXPECT_EQ(reversed.Volume, d.Volume);
}

TEST(SimpsonDiscs, ACircleGivesTheSphere)
{
    // A circle of radius 40 pixels (1 mm each) as 360 rounded points, its vertical diameter as the axis.
    TiFreehand circle;
    for (int a = 0; a < 360; ++a)
        circle.AddPoint(static_cast<int32_t>(std::lround(64 + 40 * std::cos(a * std::numbers::pi / 180))),
                        static_cast<int32_t>(std::lround(64 + 40 * std::sin(a * std::numbers::pi / 180))));
    const double sphere = 4.0 / 3 * std::numbers::pi * 40 * 40 * 40;
    const SimpsonDiscs d = ComputeSimpson({64, 24}, {64, 104}, circle, 128, 128, 1, 1, 80);
    EXPECT_NEAR(d.Volume, sphere, 0.02 * sphere);
}

TEST(SimpsonDiscs, NothingToCutGivesNoVolume)
{
    const SimpsonDiscs none = ComputeSimpson({64, 24}, {64, 104}, TiFreehand(), 128, 128, 1, 1, 80);
    EXPECT_EQ(none.Volume, 0);
    for (int i = 0; i < kSimpsonDiscs; ++i)
        EXPECT_EQ(none.Radius[i], 0) << i;
    // An axis of no length puts every disc on its point.
    const SimpsonDiscs point = ComputeSimpson({64, 64}, {64, 64}, *square(), 128, 128, 1, 1, 0);
    EXPECT_EQ(point.Start[19], (PixelPoint{24, 64}));
    EXPECT_EQ(point.Volume, 0);
}

TEST(ImagingCopy, HistogramsCountEveryChannelAndTheLuminance)
{
    const PictureHistograms h = HistogramsOf(rgbRow({255, 0, 0, 255, 255, 255})); // red, white
    const auto& [red, green, blue, alpha, grey] = h.counts;
    EXPECT_EQ(red[255], 2);
    EXPECT_EQ(green[0], 1);
    EXPECT_EQ(green[255], 1);
    EXPECT_EQ(blue[0], 1);
    EXPECT_EQ(alpha[255], 2);
    EXPECT_EQ(grey[76], 1); // 0.299 × 255 = 76.2
    EXPECT_EQ(grey[255], 1);

    Picture indexed;
    indexed.width = 3;
    indexed.height = 1;
    indexed.pixels = {0, 0, 1};
    indexed.table[1] = 0x808080;
    const PictureHistograms g = HistogramsOf(indexed);
    EXPECT_EQ(g.counts[4][0], 2);
    EXPECT_EQ(g.counts[4][128], 1);
    EXPECT_EQ(g.counts[0][128], 1);
}

TEST(ImagingCopy, TheLuminanceRoundsHalvesToEven)
{
    // Colours whose 0.299 red + 0.587 green + 0.114 blue is a half in double arithmetic, and others about them:
    // each counts where RoundToInt64 of that sum puts it.
    const std::vector<std::array<int, 3>> colours{{0, 0, 250}, {7, 1, 130}, {14, 2, 10}, {21, 1, 181}, {28, 2, 61},
                                                  {35, 1, 232}, {49, 5, 201}, {0, 0, 249}, {7, 1, 131}, {255, 255, 255},
                                                  {1, 2, 3}, {200, 100, 50}, {13, 250, 7}, {128, 128, 128}};
    std::vector<uint8_t> bytes;
    for (const auto& c : colours)
        for (int v : c)
            bytes.push_back(static_cast<uint8_t>(v));
    const PictureHistograms h = HistogramsOf(rgbRow(bytes));
    std::array<int32_t, 256> want{};
    for (const auto& [r, g, b] : colours)
        ++want[static_cast<size_t>(RoundToInt64(0.299 * r + 0.587 * g + 0.114 * b))];
    EXPECT_EQ(h.counts[4], want);
    EXPECT_EQ(HistogramsOf(rgbRow({0, 0, 250})).counts[4][28], 1) << "28.5 goes to 28";
    EXPECT_EQ(HistogramsOf(rgbRow({7, 1, 130})).counts[4][18], 1) << "17.5 goes to 18";
}

TEST(ImagingCopy, SixteenBitGreyKeepsTheLuminanceInItsHighByte)
{
    ImagingImage copy = ImagingFromPicture(rgbRow({255, 0, 0, 0, 0, 255})); // red, blue
    EXPECT_FALSE(copy.isGrey16());
    ConvertToGrey16(copy);
    ASSERT_TRUE(copy.isGrey16());
    EXPECT_EQ(copy.grey16, (std::vector<uint16_t>{76 * 257, 29 * 257})); // 0.114 × 255 = 29.1
    const Picture shown = PictureFromImaging(copy);
    EXPECT_FALSE(shown.rgb);
    EXPECT_EQ(shown.colourAt(0, 0), 0x4C4C4Cu);
    EXPECT_EQ(shown.colourAt(1, 0), 0x1D1D1Du);
}
