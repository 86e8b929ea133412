// The arithmetic of the pixel pipeline, with values worked out by hand.
#include "imageview/engine/PixelPipeline.h"
#include "imageview/engine/ZoomCounter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>

// Pairs such as 55/56, 125/126 and 235/236 sit on either side of a change between the ramp's
// segments, so a boundary moved by one level fails.
TEST(ColorScheme, TheColourRampFollowsItsThreeLines)
{
    struct Case { int v; std::array<uint8_t, 3> rgb; };
    for (auto c : std::initializer_list<Case>{{0, {0, 0, 0}},
                                              {55, {9, 0, 220}},
                                              {56, {12, 0, 217}},
                                              {108, {168, 0, 61}},
                                              {125, {219, 34, 10}},
                                              {126, {222, 36, 0}},
                                              {235, {255, 254, 0}},
                                              {236, {255, 255, 10}},
                                              {255, {255, 255, 200}}})
        EXPECT_EQ(ColorSchemeRGB(c.v), c.rgb) << "level " << c.v;
}

TEST(ColorScheme, NegativeSchemesAreReversedAndUnknownOnesGrey)
{
    struct Case { int scheme; int level; uint32_t colour; };
    // colour() returns 0xRRGGBB. Scheme 1 is grey (level 200 gives 0xC8C8C8); a negative scheme
    // reads its palette from the other end, so -1 at 0 is white and -2 at 0 is scheme 2's top
    // colour.
    for (auto c : std::initializer_list<Case>{{1, 0, 0x000000},
                                              {1, 200, 0xC8C8C8},
                                              {-1, 0, 0xFFFFFF},
                                              {-1, 255, 0x000000},
                                              {2, 0, 0x000000},
                                              {2, 255, 0xFFFFC8},
                                              {-2, 0, 0xFFFFC8},
                                              {3, 77, 0x4D4D4D},
                                              {-3, 0, 0xFFFFFF}})
        EXPECT_EQ(ColorSchemePalette(c.scheme).colour(c.level), c.colour) << "scheme " << c.scheme << " level " << c.level;
}

TEST(GreyColourTable, AWindowPicksPaletteEntries)
{
    const DisplayPaletteTables grey = ColorSchemePalette(1);
    // Centre 300, width 100: the window starts at 250 and ends beyond 255.
    const auto t = GreyColourTable(grey, false, true, 300, 100);
    // Level 250 gives Round((250 - 300) * 2.55) + 128 = Round(-127.5) + 128 = -128 + 128 = 0; the
    // half rounds to even.
    for (int u = 0; u <= 250; ++u)
        EXPECT_EQ(t[u], 0u) << u;
    // Round((251 - 300) * 2.55) = Round(-124.95) = -125, plus 128 gives 3; likewise 254 gives
    // Round(-117.3) + 128 = 11. Entry 255 is expected white.
    EXPECT_EQ(t[251], 0x030303u);
    EXPECT_EQ(t[252], 0x060606u);
    EXPECT_EQ(t[253], 0x080808u);
    EXPECT_EQ(t[254], 0x0B0B0Bu);
    EXPECT_EQ(t[255], 0xFFFFFFu);
    // Centre 100, width 20: 90 and below black, 110 and above white, between Round((u - 100) * 12.75) + 128.
    const auto n = GreyColourTable(grey, false, true, 100, 20);
    EXPECT_EQ(n[90], 0u);
    EXPECT_EQ(n[91], 0x0D0D0Du); // Round(-114.75) = -115
    EXPECT_EQ(n[100], 0x808080u);
    EXPECT_EQ(n[109], 0xF3F3F3u); // Round(114.75) = 115
    EXPECT_EQ(n[110], 0xFFFFFFu);
}

TEST(GreyColourTable, WithoutAWindowThePaletteShowsAsItIs)
{
    const DisplayPaletteTables ramp = ColorSchemePalette(2);
    // Three ways of having no window: the window flag false, width 0, and width -1. Each must
    // return the palette's own colours.
    for (auto t : {GreyColourTable(ramp, false, false, 300, 100), GreyColourTable(ramp, false, true, 300, 0),
                   GreyColourTable(ramp, true, true, 300, -1)})
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(t[i], ramp.colour(i)) << i;
}

TEST(GreyColourTable, AFilePaletteHasEveryColourWindowed)
{
    // Centre 127, width 255: factor Round(256 / 255 * 65536) = 65793.
    const auto t = GreyColourTable(ColorSchemePalette(1), true, true, 127, 255);
    EXPECT_EQ(t[0], 0x010101u);   // (-127 * 65793) div 65536 = -127, + 128
    EXPECT_EQ(t[127], 0x808080u);
    EXPECT_EQ(t[200], 0xC9C9C9u); // 73 * 65793 div 65536 = 73, + 128
    EXPECT_EQ(t[255], 0xFFFFFFu); // 128 + 128 clamps
}

TEST(ColourWindow, BytesFollowTheFixedPointSlopeAndSaturate)
{
    struct Case { int v; int64_t centre; int64_t width; int want; };
    // ColourWindowFactor(64) is 4 in 16.16 fixed point. A negative width gives -4, so (10 - 20) *
    // -4 + 128 = 168. The centres at plus or minus 2^62 make the product overflow 64 bits, and the
    // result must clamp to the side of its sign.
    for (auto c : std::initializer_list<Case>{{130, 128, 64, 136},  // factor 262144: 2 * 4 + 128
                                              {100, 128, 64, 16},   // -28 * 4 + 128
                                              {200, 128, 64, 255},  // 416 clamps
                                              {0, 128, 64, 0},
                                              {10, 20, -64, 168},   // a negative width turns the ramp round
                                              {255, -(int64_t(1) << 62), 1, 255}, // the product passes 64 bits
                                              {0, int64_t(1) << 62, 1, 0}})
        EXPECT_EQ(ColourWindowByte(c.v, c.centre, ColourWindowFactor(c.width)), c.want)
            << c.v << " " << c.centre << " " << c.width;
}

TEST(Window16, StoredSamplesMapThroughTheTenBitSlope)
{
    // CT with intercept -1024 at centre 40 and width 400: stored window 864..1264, factor 652.
    const Window16 w{864, 1264, 1064, 652, false};
    struct Case { int64_t s; int want; };
    // For example, 1044 gives (1044 - 864) * 652 >> 10 = 117360 >> 10 = 114; values outside the
    // window clamp to 0 and 255.
    for (auto c : std::initializer_list<Case>{{863, 0}, {864, 0}, {1044, 114}, {1064, 127}, {1264, 254}, {1265, 255}})
        EXPECT_EQ(w.map(c.s), c.want) << c.s;
    // No width: a threshold at the stored centre; too wide: mid grey.
    const Window16 narrow{1064, 1064, 1064, 0, false};
    EXPECT_EQ(narrow.map(1063), 0);
    EXPECT_EQ(narrow.map(1064), 255);
    const Window16 flat{0, 0, 0, 0, true};
    EXPECT_EQ(flat.map(-5000), 128);
}

TEST(Window16, TheTableReadsWordsSignedOrUnsigned)
{
    WindowLut16 lut;
    const Window16 w{0, 40000, 20000, 6, false}; // Trunc(1024 / 40000 * 255) = 6
    BuildWindowLut16(w, false, lut);
    // Signed, word 0x8000 is -32768 and 0xFFFF is -1, both below the window's 0, so both give 0.
    EXPECT_EQ(lut[0x8000], 0);   // -32768
    EXPECT_EQ(lut[0xFFFF], 0);   // -1
    EXPECT_EQ(lut[30000], 175);  // 30000 * 6 >> 10
    BuildWindowLut16(w, true, lut);
    EXPECT_EQ(lut[0x8000], 192); // 32768 * 6 >> 10
    EXPECT_EQ(lut[0xFFFF], 255);
    const std::vector<uint16_t> samples{0, 30000, 0x8000, 0xFFFF, 1, 2, 3};
    std::vector<uint8_t> out(samples.size());
    // The unsigned table from the second build is used; 1, 2 and 3 give 0 because 3 * 6 >> 10 is
    // 0.
    ApplyWindowLut16(lut, samples, out);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 175, 192, 255, 0, 0, 0}));
}

TEST(ResizeBuffer, BilinearValuesInFifteenBitFixedPoint)
{
    // 2 x 2 to 3 x 3: steps of 16384, so the middle pixel weighs all four by 8192.
    const std::vector<uint8_t> source{0, 100, 200, 255};
    const Resampled r = ResizeBuffer(source, 2, 2, 1, 1.5);
    ASSERT_EQ(r.rows, 3);
    ASSERT_EQ(r.cols, 3);
    // The weights are in units of 32768 and the sums are truncated: the centre is (0 + 100 + 200 +
    // 255) * 8192 / 32768 = 138.75, so 138, and halfway between 100 and 255 gives 177.
    EXPECT_EQ(r.pixels, (std::vector<uint8_t>{0, 50, 100, 100, 138, 177, 200, 227, 255}));
}

TEST(ResizeBuffer, SizesRoundAndStayAtLeastOnePixel)
{
    struct Case { int rows, cols; double zoom; int wantRows, wantCols; };
    // 3 * 0.1 and 5 * 0.1 round to 0 and are raised to one pixel.
    for (auto c : std::initializer_list<Case>{{256, 256, 2.0, 512, 512},
                                              {128, 100, 0.5, 64, 50},
                                              {3, 5, 0.1, 1, 1},
                                              {10, 10, 0.25, 2, 2}, // 2.5 rounds to even
                                              {1, 1, 3.0, 3, 3}})
    {
        const std::vector<uint8_t> source(static_cast<size_t>(c.rows) * c.cols * 3, 9);
        const Resampled r = ResizeBuffer(source, c.rows, c.cols, 3, c.zoom);
        EXPECT_EQ(r.rows, c.wantRows) << c.rows << " x " << c.zoom;
        EXPECT_EQ(r.cols, c.wantCols) << c.cols << " x " << c.zoom;
        // A constant picture must stay constant, so the weights of each output pixel sum to
        // exactly one unit.
        EXPECT_EQ(r.pixels, std::vector<uint8_t>(static_cast<size_t>(r.rows) * r.cols * 3, 9));
    }
}

TEST(ResizeBuffer, ColoursAreResampledChannelByChannel)
{
    // One row: red then blue, doubled to four columns with steps of 32768 / 3 = 10922.
    const std::vector<uint8_t> source{255, 0, 0, 0, 0, 255};
    const Resampled r = ResizeBuffer(source, 1, 2, 3, 2.0);
    ASSERT_EQ(r.cols, 4);
    ASSERT_EQ(r.rows, 2);
    // Column i has fx = 10922 i: weights 32768 - fx and fx (the last column falls just short of the last pixel).
    EXPECT_EQ(std::vector<uint8_t>(r.pixels.begin(), r.pixels.begin() + 12),
              (std::vector<uint8_t>{255, 0, 0, 170, 0, 84, 85, 0, 169, 0, 0, 254}));
}

TEST(ZoomCounter, StepsOfTenBetweenTenAndFiveHundred)
{
    ZoomCounter z;
    // Percent starts at 100; each step moves it by 10 and returns true, but at 500 or 10 the limit
    // holds and the call returns false.
    EXPECT_TRUE(z.zoomIn());
    EXPECT_EQ(z.Percent, 110);
    EXPECT_TRUE(z.zoomIn());
    EXPECT_EQ(z.Percent, 120);
    z.Percent = 500;
    EXPECT_FALSE(z.zoomIn());
    EXPECT_EQ(z.Percent, 500);
    z.Percent = 10;
    EXPECT_FALSE(z.zoomOut());
    EXPECT_EQ(z.Percent, 10);
    z.reset();
    EXPECT_EQ(z.Percent, 100);
}
