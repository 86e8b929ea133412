// The kx_render probe writes what an engine holds.
#include "tests/engine/EngineTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <map>


// Runs kx_render with window 40,400 and --info, then loads the same file into an in-process engine
// with the same window. The printed fields and every PNG pixel are then checked against what that
// engine holds.
TEST(KxRender, InfoAndPictureAreTheEngines)
{
    kxtest::TempDir dir;
    const std::string png = dir.file("ct.png");
    const auto r = kxtest::run({kxtest::binDir() + "/kx_render", enginetest::file("ct.dcm"), png, "--window", "40,400",
                                "--info"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    enginetest::Engine e;
    ASSERT_TRUE(e.engine.LoadData(enginetest::file("ct.dcm")));
    e.engine.DCMwinCenter = 40;
    e.engine.SetWinWidth(400);
    auto f = kxtest::nameValues(r.out);
    EXPECT_EQ(f["Rows"], "128");
    EXPECT_EQ(f["Cols"], "128");
    EXPECT_EQ(f["Slices"], "1");
    EXPECT_EQ(f["WindowCenter"], "40");
    EXPECT_EQ(f["WindowWidth"], "400");
    EXPECT_EQ(f["Slope"], "1");
    EXPECT_EQ(f["Intercept"], "-1024");
    EXPECT_EQ(f["Min"], std::to_string(e.engine.SliceMin));
    EXPECT_EQ(f["Max"], std::to_string(e.engine.SliceMax));

    QImage image(QString::fromStdString(png));
    ASSERT_EQ(image.width(), 128);
    const Picture& p = e.engine.picture();
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            ASSERT_EQ(image.pixel(x, y) & 0xFFFFFFu, p.colourAt(x, y)) << x << "," << y;
}

TEST(KxRender, WithoutSmoothingThePictureIsStretchedToTheZoom)
{
    kxtest::TempDir dir;
    const std::string png = dir.file("mosaic.png");
    const auto r = kxtest::run({kxtest::binDir() + "/kx_render", enginetest::file("g8.dcm"), png, "--zoom", "200",
                                "--smooth", "0", "--scheme", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QImage image(QString::fromStdString(png));
    // Zoom 200 doubles each side, so the source is 128 x 128; without smoothing each source pixel
    // becomes a 2 x 2 block.
    EXPECT_EQ(image.width(), 256);
    EXPECT_EQ(image.height(), 256);
    // Scheme 2 shows the brightest level 255 as (255, 255, 200); the picture's second pixel is 255.
    EXPECT_EQ(image.pixel(2, 0) & 0xFFFFFFu, 0xFFFFC8u);
}

TEST(KxRender, AFileThatCannotBeShownGivesNoPicture)
{
    const auto r = kxtest::run({kxtest::binDir() + "/kx_render", enginetest::file("rle_5121_frames.dcm"), "/dev/null"});
    // The probe exits with 1 and repeats the engine's message on stderr.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("MESSAGE: Error reading image.\n\nThis ECAT file has too many slices (5121)."), std::string::npos)
        << r.err;
}
