// Rendered pictures against renderings by dcmj2pnm and djpeg of the same files.
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

using enginetest::Engine;
using enginetest::file;
using enginetest::inverted;
using enginetest::maxDifference;
using enginetest::readPnm;
using enginetest::rgbOf;

namespace {

struct RenderCase {
    const char* name;      // file of the engine group, or a path
    const char* reference; // PGM or PPM of the engine group
    int tolerance;         // largest difference of a colour byte
};

enginetest::RgbImage render(const std::string& path, bool window = false, double centre = 0, double width = 0)
{
    Engine e;
    EXPECT_TRUE(e.engine.LoadData(path)) << path;
    EXPECT_TRUE(e.messages.texts().empty()) << path << ": " << (e.messages.texts().empty() ? "" : e.messages.texts()[0]);
    if (window) {
        e.engine.DCMwinCenter = centre;
        e.engine.SetWinWidth(width);
    }
    return rgbOf(e.engine.picture());
}

} // namespace

TEST(EngineRender, TheCtAtWindow40And400MatchesDcmj2pnmInEveryEncoding)
{
    const auto reference = readPnm(file("ct_40_400.pgm"));
    for (const char* name : {"ct.dcm", "ct_be.dcm", "ct_rle.dcm", "ct_jpeg_lossless.dcm", "ct_j2k.dcm"})
        EXPECT_LE(maxDifference(render(file(name), true, 40, 400), reference), 1) << name;
    // MONOCHROME1: the same window, shown inverted.
    EXPECT_LE(maxDifference(render(file("ct_mono1.dcm"), true, 40, 400), inverted(reference)), 1);
}

TEST(EngineRender, OnePictureInEveryColourModelAndEncodingLooksTheSame)
{
    // The 8-bit grey picture spans 0..255, so its own window changes no level by more than one.
    const auto reference = readPnm(file("g8.pgm"));
    for (const char* name : {"g8.dcm", "g8_mono1.dcm", "g8_palette.dcm", "g8_rgb.dcm", "g8_rgb_planar.dcm",
                             "g8_ybr_full.dcm", "g8_ybr_full_422.dcm", "g8_rgb_rle.dcm", "g8_rgb_jpeg_lossless.dcm",
                             "g8_rgb_j2k.dcm", "g8_rle.dcm", "g8_jpeg_lossless.dcm", "g8_j2k.dcm", "picture8.bmp"})
        EXPECT_LE(maxDifference(render(file(name)), reference), 1) << name;
}

TEST(EngineRender, ColourImagesMatchTheirReferences)
{
    for (auto c : std::initializer_list<RenderCase>{
             {"colour_rgb.dcm", "rgb.ppm", 0},
             {"colour_rgb_planar.dcm", "rgb.ppm", 0},
             {"colour_rgb_rle.dcm", "rgb.ppm", 0},
             {"colour_rgb_jpeg_lossless.dcm", "rgb.ppm", 0},
             {"colour_rgb_j2k.dcm", "rgb.ppm", 0},
             {"colour_ybr_full.dcm", "rgb.ppm", 1},       // 8-bit YBR rounds both ways
             {"colour_ybr_full_422.dcm", "rgb.ppm", 1},
             {"colour_ybr_full.dcm", "colour_ybr_full.ppm", 2}, // dcmj2pnm rounds YBR its own way
             {"sc_ybr_full_422.dcm", "sc_ybr_full_422.ppm", 1},
             {"colour_jpeg_baseline.dcm", "colour_jpeg_baseline.ppm", 0},
             {"g8_jpeg_baseline.dcm", "g8_jpeg_baseline.pgm", 1},
             {"palette_hotiron16.dcm", "palette_hotiron16.ppm", 1}, // the ramp's own window moves no colour by more
             {"picture.jpg", "picture_jpg.ppm", 0},
             {"picture.jpeg", "picture_jpg.ppm", 0},
             {"picture24.bmp", "rgb.ppm", 0},
             {"picture32.bmp", "rgb.ppm", 0}})
        EXPECT_LE(maxDifference(render(file(c.name)), readPnm(file(c.reference))), c.tolerance)
            << c.name << " against " << c.reference;
}

TEST(EngineRender, PaletteImagesShowTheColoursTheirFilesHold)
{
    // The references are pydicom's apply_color_lut of the same files. A palette over 8-bit samples becomes the
    // display palette, whose colours the ramp's own window moves by one at most; the other palettes colour the
    // samples as they are.
    for (auto c : std::initializer_list<RenderCase>{
             {"palette_hotiron8.dcm", "palette_hotiron8.ppm", 1}, // entries of 8 bits, one to a byte
             {"palette_hotiron8_be.dcm", "palette_hotiron8.ppm", 1},
             {"palette_spring8.dcm", "palette_spring8.ppm", 0},   // segments of 8-bit entries
             {"palette16_4096.dcm", "palette16_4096.ppm", 0},     // 4096 entries from the stored value 100
             {"palette16_segments.dcm", "palette16_segments.ppm", 0},
             {"palette16_segments_rle.dcm", "palette16_segments.ppm", 0}})
        EXPECT_LE(maxDifference(render(file(c.name)), readPnm(file(c.reference))), c.tolerance)
            << c.name << " against " << c.reference;
}

TEST(EngineRender, SixteenBitColourShowsItsHighBytes)
{
    kxtest::TempDir dir;
    const std::string source = kxtest::fixture("decoders/src_rgb16.dcm");
    ASSERT_EQ(kxtest::run({"dcmj2pnm", source, dir.file("rgb16.ppm")}).exitCode, 0);
    EXPECT_EQ(maxDifference(render(source), readPnm(dir.file("rgb16.ppm"))), 0);
}

TEST(EngineRender, UnsignedSamplesAbove32767KeepTheirValues)
{
    Engine e;
    ASSERT_TRUE(e.engine.LoadData(file("u16_big.dcm")));
    EXPECT_TRUE(e.engine.UnsignedSamples);
    EXPECT_EQ(e.engine.VxlVal(7, 7, false), 63000);
    EXPECT_EQ(e.engine.VxlVal(0, 4, false), 32000);
    EXPECT_EQ(e.engine.SliceMax, 63000);
    // Window 0..64000: the 10-bit slope Trunc(1024 / 64000 * 255) is 4, so sample s shows (s * 4) >> 10.
    e.engine.DCMwinCenter = 32000;
    e.engine.SetWinWidth(64000);
    const Picture& p = e.engine.picture();
    EXPECT_EQ(p.colourAt(7, 7), 0x010101u * 246);
    EXPECT_EQ(p.colourAt(0, 4), 0x010101u * 125);
    EXPECT_EQ(p.colourAt(0, 0), 0u);
    // dcmj2pnm slopes exactly: the truncated slope costs at most 63000 * (255 / 64000 - 4 / 1024) < 5 levels.
    EXPECT_LE(maxDifference(rgbOf(p), readPnm(file("u16_big_32000_64000.pgm"))), 5);
}

TEST(EngineRender, TheWindowWorksInStoredUnits)
{
    Engine e;
    ASSERT_TRUE(e.engine.LoadData(file("ct.dcm")));
    e.engine.DCMwinCenter = 40;
    e.engine.SetWinWidth(400);
    EXPECT_EQ(e.engine.WindowLow, 864);
    EXPECT_EQ(e.engine.WindowHigh, 1264);
    // A window of width 1 is a threshold at the stored centre 1064, that is at the real value 40.
    e.engine.SetWinWidth(1);
    const Picture& p = e.engine.picture();
    for (int y = 0; y < 128; y += 3)
        for (int x = 0; x < 128; x += 3)
            ASSERT_EQ(p.colourAt(x, y), e.engine.VxlVal(x, y, false) >= 40 ? 0xFFFFFFu : 0u) << x << "," << y;
    // Too wide for the 10-bit slope: mid grey.
    e.engine.SetWinWidth(600000);
    EXPECT_EQ(e.engine.picture().colourAt(64, 64), 0x808080u);
}

TEST(EngineRender, TheRescaleTurnsRealValuesIntoStoredOnes)
{
    Engine e;
    e.engine.Header.Slope = 2;
    e.engine.Header.Intercept = -1024;
    e.engine.RescaleInit();
    EXPECT_TRUE(e.engine.IntRescale);
    EXPECT_EQ(e.engine.RescaleToBuffer(0), 512);
    EXPECT_EQ(e.engine.RescaleFromBuffer(512), 0);
    e.engine.Header.Slope = 0.5f;
    e.engine.Header.Intercept = 0.5f;
    e.engine.RescaleInit();
    EXPECT_FALSE(e.engine.IntRescale);
    EXPECT_EQ(e.engine.RescaleFromBuffer(4), 2); // 2.5, halves to even
    EXPECT_EQ(e.engine.RescaleFromBuffer(6), 4); // 3.5
    EXPECT_EQ(e.engine.RescaleToBuffer(3), 5);
}

TEST(EngineRender, SixteenBitValuesAreTheRescaledSamples)
{
    // The first samples of CT_small are 0x00af, 0x00b4, 0x00a6 (dcmdump); the intercept is -1024.
    Engine e;
    ASSERT_TRUE(e.engine.LoadData(file("ct.dcm")));
    EXPECT_EQ(e.engine.VxlVal(0, 0, false), 175 - 1024);
    EXPECT_EQ(e.engine.VxlVal(1, 0, false), 180 - 1024);
    EXPECT_EQ(e.engine.VxlVal(2, 0, false), 166 - 1024);
    EXPECT_EQ(e.engine.VxlVal(-1, 0, false), 0);
    EXPECT_EQ(e.engine.VxlVal(0, 128, false), 0);
}
