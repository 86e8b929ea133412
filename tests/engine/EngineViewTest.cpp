// Zoom, best fit, the magnifier, pixel values, mosaics, their labels and the mosaic double click, with values
// worked out by hand.
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/RecordingCanvas.h"

#include <gtest/gtest.h>

using enginetest::Engine;
using enginetest::file;
using enginetest::readPnm;

TEST(EngineView, BestFitTakesTheWholePercentThatFitsBetweenTenAndFiveHundred)
{
    struct Case { PictureSize client; int zoom; };
    // With a 512 × 512 buffer the smaller client side decides, truncated to a whole percent: 300 /
    // 512 is 58.6 %, so 58. The 40 × 40 client would give 7.8 %, which is raised to 10, and 5000
    // would give 976 %, which is capped at 500.
    for (auto c : std::initializer_list<Case>{{{300, 700}, 58}, {{40, 40}, 10}, {{700, 300}, 58}, {{512, 512}, 100},
                                              {{5000, 5000}, 500}, {{1024, 2000}, 200}}) {
        Engine e;
        e.engine.BufferRows = e.engine.BufferCols = 512;
        e.engine.DCMbestFitZoom = true;
        e.host.client = c.client;
        e.engine.DetermineZoom();
        EXPECT_EQ(e.engine.DCMzoomPct, c.zoom) << c.client.width << " x " << c.client.height;
    }
    // Without best fit, DetermineZoom leaves the zoom at 100 even when the client is far smaller
    // than the buffer.
    Engine off;
    off.engine.BufferRows = off.engine.BufferCols = 512;
    off.host.client = {40, 40};
    off.engine.DetermineZoom();
    EXPECT_EQ(off.engine.DCMzoomPct, 100) << "best fit is off";
}

namespace {

// The picture shown at `zoom`, made whole at once: the picture's samples resampled, then coloured.
Picture resampledWhole(const Engine& e, int zoom)
{
    const Picture& p = e.engine.picture();
    // Resamples the picture's stored samples at the zoom factor and keeps its colour mode and
    // table, so the result goes through the same colouring as the engine's own picture.
    const Resampled r = ResizeBuffer(p.pixels, p.height, p.width, p.bytesPerPixel(), zoom / 100.0);
    Picture whole;
    whole.width = r.cols;
    whole.height = r.rows;
    whole.rgb = p.rgb;
    whole.table = p.table;
    whole.pixels = r.pixels;
    return whole;
}

} // namespace

TEST(EngineView, SmoothingResamplesThePictureOtherwiseTheControlStretches)
{
    struct Case { int zoom; bool smooth; PictureSize picture; PictureSize control; };
    // The smoothed picture and its control take the zoomed size as ZoomedPictureSize reports it:
    // 12.8 becomes 13 and 473.6 becomes 474. Without smoothing the picture keeps 128 and only the
    // control is scaled, with 12.8 becoming 12 and 1.28 becoming 1.
    for (auto c : std::initializer_list<Case>{{200, true, {256, 256}, {256, 256}},
                                              {200, false, {128, 128}, {256, 256}},
                                              {10, true, {13, 13}, {13, 13}},
                                              {10, false, {128, 128}, {12, 12}},
                                              {1, false, {128, 128}, {1, 1}},
                                              {370, true, {474, 474}, {474, 474}}}) {
        Engine e;
        ASSERT_TRUE(e.engine.LoadData(file("g8.dcm")));
        e.engine.SetSmoothOn(c.smooth);
        e.engine.Zoom(c.zoom);
        // The picture stays at the image's size; the control shows it at the zoom.
        EXPECT_EQ(e.engine.picture().width, 128) << c.zoom << " " << c.smooth;
        EXPECT_EQ(e.engine.ZoomedPictureSize(), c.picture) << c.zoom << " " << c.smooth;
        EXPECT_EQ(e.host.shownAt, c.control) << c.zoom << " " << c.smooth;
        EXPECT_EQ(e.engine.ControlSize(), c.control) << c.zoom << " " << c.smooth;
        // What the control shows, pixel for pixel: resampled as the whole picture was, or the picture's pixel
        // under each of the control's; any part of it as in the whole.
        const Picture whole = c.smooth ? resampledWhole(e, c.zoom) : e.engine.picture();
        const Picture shown = e.engine.ShownArea({0, 0, c.control.width, c.control.height});
        // The part reaches the control's right edge and about a quarter of its height, so it
        // checks that ShownArea of an offset rectangle matches the same pixels of the full view.
        const PictureRect part{c.control.width / 3, c.control.height / 4, c.control.width, c.control.height / 2 + 1};
        const Picture partShown = e.engine.ShownArea(part);
        for (int y = 0; y < c.control.height; ++y)
            for (int x = 0; x < c.control.width; ++x) {
                const uint32_t want = c.smooth ? whole.colourAt(x, y)
                                               : whole.colourAt(x * 128 / c.control.width, y * 128 / c.control.height);
                ASSERT_EQ(shown.colourAt(x, y), want) << c.zoom << " " << c.smooth << " at " << x << "," << y;
                if (x >= part.Left && x < part.Right && y >= part.Top && y < part.Bottom) {
                    ASSERT_EQ(partShown.colourAt(x - part.Left, y - part.Top), want) << "part at " << x << "," << y;
                }
            }
    }
}

// A bitmap has no samples to resample, so zoom 150 only resizes the control to 150 × 150 while the
// picture stays 100 wide.
TEST(EngineView, ZoomingAPlainPictureSizesOnlyTheControl)
{
    Engine e;
    ASSERT_TRUE(e.engine.LoadData(file("picture24.bmp")));
    EXPECT_EQ(e.host.shownAt, (PictureSize{100, 100}));
    e.engine.Zoom(150);
    EXPECT_EQ(e.host.shownAt, (PictureSize{150, 150}));
    EXPECT_EQ(e.engine.picture().width, 100);
}

TEST(EngineView, ZoomedColourAndPaletteImagesAreResampledInColour)
{
    for (const char* name : {"colour_rgb.dcm", "g8_palette.dcm"}) {
        Engine e;
        ASSERT_TRUE(e.engine.LoadData(file(name)));
        e.engine.Zoom(300);
        const PictureSize control = e.engine.ControlSize();
        ASSERT_EQ(control.width, 3 * e.engine.Header.XDim) << name;
        // The colours of the picture are resampled, not a palette's indices.
        const Picture& p = e.engine.picture();
        std::vector<uint8_t> colours;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint32_t c = p.colourAt(x, y);
                colours.insert(colours.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
            }
        // Resamples the unpacked colours with three channels at factor 3. Equal bytes show that
        // palette images are coloured before resampling.
        const Resampled r = ResizeBuffer(colours, p.height, p.width, 3, 3.0);
        const Picture shown = e.engine.ShownArea({0, 0, control.width, control.height});
        ASSERT_EQ(shown.pixels.size(), r.pixels.size()) << name;
        EXPECT_TRUE(shown.pixels == r.pixels) << name;
    }
}

TEST(EngineView, TheMagnifierDoublesASquareOfTheCleanPicture)
{
    Engine e;
    ASSERT_TRUE(e.engine.LoadData(file("g8.dcm")));
    e.engine.SetSmoothOn(false);
    e.engine.Zoom(200);
    e.engine.KeepCleanCopies(true);
    const Picture clean = *e.engine.CleanPicture;
    // Control 256 x 256 over a 128 x 128 picture: pointer (100, 60) is picture (50, 30); half side 5000 div 200.
    e.engine.ShowMagnifier(100, 60);
    EXPECT_EQ(e.engine.MagnifierRect, (PictureRect{0, -20, 100, 80}));
    // The square shows over the picture, which the control stretches: picture pixel (x, y) is control (2x, 2y).
    const Picture shown = e.engine.ShownArea({0, 0, 256, 256});
    struct Case { int x, y, sx, sy; };
    // Each case follows ((x − 50) / 2 + 50, (y − 30) / 2 + 30) with integer division: (99, 79)
    // gives (24 + 50, 24 + 30) = (74, 54).
    for (auto c : std::initializer_list<Case>{{60, 40, 55, 35}, {0, 0, 25, 15}, {99, 79, 74, 54}, {50, 30, 50, 30}})
        EXPECT_EQ(shown.colourAt(2 * c.x, 2 * c.y), clean.colourAt(c.sx, c.sy)) << c.x << "," << c.y;
    // Picture (100, 40) is just outside, since the rectangle's right edge of 100 is exclusive.
    EXPECT_EQ(shown.colourAt(200, 80), clean.colourAt(100, 40)) << "outside the square";
    EXPECT_TRUE(e.engine.picture().pixels == clean.pixels) << "the picture itself is untouched";
    // Moving on takes the old square away.
    e.engine.ShowMagnifier(250, 250);
    // The pointer now sits at picture (125, 125), so control (120, 80), or picture (60, 40), was
    // inside the old square and must show the clean picture again.
    EXPECT_EQ(e.engine.ShownArea({120, 80, 121, 81}).colourAt(0, 0), clean.colourAt(60, 40));
    e.engine.EndMagnifier();
    EXPECT_TRUE(e.engine.MagnifierRect.empty());
    // Once the magnifier ends, the whole view equals the clean copy zoomed, with no trace of the
    // square.
    EXPECT_TRUE(e.engine.ShownArea({0, 0, 256, 256}).pixels == ZoomedArea(clean, e.engine.View(), {0, 0, 256, 256}).pixels);

    Engine smooth;
    ASSERT_TRUE(smooth.engine.LoadData(file("g8.dcm")));
    smooth.engine.Zoom(200);
    smooth.engine.KeepCleanCopies(true);
    smooth.engine.ShowMagnifier(128, 128);
    // With smoothing the coordinates are those of the 256 × 256 resampled picture, and the square
    // spans 100 on either side of the pointer at 128.
    EXPECT_EQ(smooth.engine.MagnifierRect, (PictureRect{28, 28, 228, 228})) << "half side 50 with smoothing";
    // The square doubles the resampled picture around the pointer: control (128 + 2d) shows (128 + d).
    const Picture zoomed = ZoomedArea(*smooth.engine.CleanPicture, smooth.engine.View(), {0, 0, 256, 256});
    const Picture magnified = smooth.engine.ShownArea({0, 0, 256, 256});
    for (int d : {-50, -17, 0, 33, 49})
        EXPECT_EQ(magnified.colourAt(128 + 2 * d, 128 + 2 * d), zoomed.colourAt(128 + d, 128 + d)) << d;
    EXPECT_EQ(magnified.colourAt(20, 20), zoomed.colourAt(20, 20)) << "outside the square";
}

TEST(EngineView, ColourValuesAreRedGreenBlueOrGreenAlone)
{
    const auto reference = readPnm(file("rgb.ppm"));
    Engine e;
    ASSERT_TRUE(e.engine.LoadData(file("colour_rgb.dcm")));
    // VxlVal packs colour as red × 65536 + green × 256 + blue, so (255, 128, 128) is 16711680 +
    // 32768 + 128 = 16744576. Passing true gives green alone.
    EXPECT_EQ(e.engine.VxlVal(5, 0, false), 255 * 65536);         // red band
    EXPECT_EQ(e.engine.VxlVal(5, 10, false), 16744576);            // (255, 128, 128)
    EXPECT_EQ(e.engine.VxlVal(5, 10, true), 128);
    for (int y = 0; y < 100; y += 7) {
        // Row y, column 3 of the 100-wide reference, three bytes per pixel.
        const uint8_t* px = &reference.rgb[static_cast<size_t>(y * 100 + 3) * 3];
        EXPECT_EQ(e.engine.VxlVal(3, y, false), px[0] * 65536 + px[1] * 256 + px[2]) << y;
        EXPECT_EQ(e.engine.VxlVal(3, y, true), px[1]) << y;
    }
    // Row 100 is past the last row, and VxlVal gives 0 there.
    EXPECT_EQ(e.engine.VxlVal(0, 100, false), 0);
}

TEST(EngineView, ClampIndexKeepsAnIndexInside)
{
    struct Case { int v, n, want; };
    // Values are pulled into 0..n − 1: −5 becomes 0, and 10 with n of 10 becomes 9.
    for (auto c : std::initializer_list<Case>{{-5, 10, 0}, {0, 10, 0}, {9, 10, 9}, {10, 10, 9}, {300, 128, 127}}) {
        int v = c.v;
        DisplayEngine::ClampIndex(v, c.n);
        EXPECT_EQ(v, c.want) << c.v << " " << c.n;
    }
}

namespace {

// The mosaic tile k (from 0) of a mf file of 4 x 3 slices: its top-left buffer position.
int tileLeft(int k, int cols) { return (k % cols) * 6 + 2; }
// A tile steps by the slice width 4 plus a gap of 2, and by the slice height 3 plus 2, after a
// border of 2. Tile 3 of two columns starts at ((3 % 2) × 6 + 2, (3 / 2) × 5 + 2) = (8, 7).
int tileTop(int k, int cols) { return (k / cols) * 5 + 2; }

} // namespace

TEST(EngineView, AMosaicShowsEvenlySpreadSlicesFramedByTheFirstOnesBrightest)
{
    // Frame k of mf8 holds 10 k (mf16: 1000 k) and, in its first pixel, k.
    for (auto [name, scale] : {std::pair{"mf8.dcm", 10}, std::pair{"mf16.dcm", 1000}}) {
        Engine e;
        ASSERT_TRUE(e.engine.LoadData(file(name)));
        e.engine.DCMmosaicRows = 3;
        e.engine.DCMmosaicCols = 2;
        e.engine.DCMmosaicFirstSlice = 1;
        e.engine.DCMmosaicLastSlice = 10;
        e.engine.Redisplay();
        EXPECT_EQ(e.engine.BufferCols, 2 * 6 + 2) << name;
        EXPECT_EQ(e.engine.BufferRows, 3 * 5 + 2) << name;
        EXPECT_EQ(e.engine.picture().width, 14) << name;
        // Pixel (0, 0) is border, and it holds the value 10 × 1 or 1000 × 1, the brightest of
        // slice 1.
        EXPECT_EQ(e.engine.VxlVal(0, 0, false), scale) << name << ": the border";
        // 1 + 1.8 k for k from 0 to 5 is 1, 2.8, 4.6, 6.4, 8.2 and 10, which are shown as slices
        // 1, 3, 5, 6, 8 and 10.
        const int slices[] = {1, 3, 5, 6, 8, 10}; // step 9 / 5 = 1.8
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(e.engine.VxlVal(tileLeft(k, 2), tileTop(k, 2), false), slices[k]) << name << " tile " << k;
            // Inside a tile, pixel (3, 2) holds the slice's scaled value, while its first pixel
            // holds the slice number.
            EXPECT_EQ(e.engine.VxlVal(tileLeft(k, 2) + 3, tileTop(k, 2) + 2, false), scale * slices[k])
                << name << " tile " << k;
        }
        // The statistics are those of the last tile.
        EXPECT_EQ(e.engine.SliceMin, 10) << name;
        EXPECT_EQ(e.engine.SliceMax, scale * 10) << name;
    }
}

TEST(EngineView, AMosaicOfASingleSliceOrOfColourShowsTheImageAlone)
{
    // One grey slice or a colour image ignores the 2 × 2 mosaic: the buffer keeps the image width,
    // the caption is just the file and there are no labels.
    for (const char* name : {"g8.dcm", "colour_rgb.dcm"}) {
        Engine e;
        ASSERT_TRUE(e.engine.LoadData(file(name)));
        e.host.captions.clear();
        e.engine.DCMmosaicRows = 2;
        e.engine.DCMmosaicCols = 2;
        e.engine.Redisplay();
        EXPECT_EQ(e.engine.BufferCols, e.engine.Header.XDim) << name;
        EXPECT_EQ(e.engine.picture().width, e.engine.Header.XDim) << name;
        EXPECT_EQ(e.host.captions, std::vector<std::string>{file(name)}) << name;
        EXPECT_TRUE(e.engine.Overlay().texts.empty()) << name;
    }
}

TEST(EngineView, MosaicTilesAreLabelledWithTheirSliceAndTheSliceCount)
{
    Engine e;
    ASSERT_TRUE(e.engine.LoadData(file("mf8.dcm")));
    e.engine.DCMmosaicRows = 2;
    e.engine.DCMmosaicCols = 3;
    e.engine.DCMmosaicFirstSlice = 1;
    e.engine.DCMmosaicLastSlice = 6;
    e.engine.DCMoverlayColor = 1;
    e.engine.Redisplay();
    OverlayLabels o = e.engine.Overlay();
    EXPECT_EQ(o.font.Name, "MS Sans Serif");
    EXPECT_EQ(o.font.Size, 8);
    // Overlay colour 1 gives a black font; colour 0, set below, gives white.
    EXPECT_EQ(o.font.Color, 0);
    ASSERT_EQ(o.texts.size(), 6u);
    struct Label { int x, y; const char* text; };
    // Each label sits 4 past its tile's top-left corner: tile 4 starts at (2, 7), so its label is
    // at (6, 11). The text is the slice and the file's slice count of 10.
    const Label want[] = {{6, 6, "1:10"}, {12, 6, "2:10"}, {18, 6, "3:10"},
                          {6, 11, "4:10"}, {12, 11, "5:10"}, {18, 11, "6:10"}};
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(o.texts[k].x, want[k].x) << k;
        EXPECT_EQ(o.texts[k].y, want[k].y) << k;
        EXPECT_EQ(o.texts[k].text, want[k].text) << k;
    }
    RecordingCanvas canvas;
    e.engine.OverlayData(canvas);
    // OverlayData clears first, sets the font once and then draws the labels in tile order.
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"clear", "font MS Sans Serif 8", "text 6 6 1:10", "text 12 6 2:10",
                                                      "text 18 6 3:10", "text 6 11 4:10", "text 12 11 5:10",
                                                      "text 18 11 6:10"}));
    // Smoothed at 300 percent the tiles are 18 x 15 picture pixels apart; white text.
    e.engine.DCMoverlayColor = 0;
    e.engine.Zoom(300);
    o = e.engine.Overlay();
    ASSERT_EQ(o.texts.size(), 6u);
    // Tile 5 is in column 2 and row 1, so its label is at 2 × 18 + 6 and 1 × 15 + 6, with the
    // steps scaled by 3 and the first label's offset of 6 kept.
    EXPECT_EQ(o.texts[5].x, 2 * 18 + 6);
    EXPECT_EQ(o.texts[5].y, 15 + 6);
    EXPECT_EQ(o.font.Color, 0xFFFFFF);
    // With the overlay off there are no labels, and OverlayData makes no call at all, not even
    // clear.
    e.engine.DCMoverlayOn = false;
    EXPECT_TRUE(e.engine.Overlay().texts.empty());
    RecordingCanvas none;
    e.engine.OverlayData(none);
    EXPECT_TRUE(none.calls.empty());
}

TEST(EngineView, DoubleClickShowsOneTileAndThenTheMosaicAgain)
{
    Engine e;
    ASSERT_TRUE(e.engine.LoadData(file("mf8.dcm")));
    e.engine.DCMmosaicRows = 1;
    e.engine.DCMmosaicCols = 3;
    e.engine.DCMmosaicFirstSlice = 1;
    e.engine.DCMmosaicLastSlice = 3;
    e.engine.Redisplay();
    // Three tiles of step 6 plus the border of 2 make the buffer 3 × 6 + 2 = 20 wide.
    ASSERT_EQ(e.engine.BufferCols, 20);
    // x = 13 is one pixel past two tile steps of 6, and the engine takes it as the third tile,
    // slice 3.
    e.engine.ImageDblClick(2 * 6 + 1, 2); // the third tile
    EXPECT_EQ(e.engine.DCMslice, 3);
    // The single slice shows alone at its own width of 4, and its pixel (1, 0) holds 10 × 3. The
    // mosaic columns drop to 1 until the next double click.
    EXPECT_EQ(e.engine.BufferCols, 4);
    EXPECT_EQ(e.engine.VxlVal(1, 0, false), 30);
    EXPECT_EQ(e.engine.DCMmosaicCols, 1);
    e.engine.ImageDblClick(1, 1);
    EXPECT_EQ(e.engine.DCMmosaicCols, 3);
    EXPECT_EQ(e.engine.BufferCols, 20);
    // Tile 1 is slice 2, and its second pixel in the first row holds 10 × 2.
    EXPECT_EQ(e.engine.VxlVal(tileLeft(1, 3) + 1, tileTop(1, 3), false), 20);

    // A tile past the last slice does nothing: slices 9 and 10 over three tiles.
    e.engine.DCMmosaicFirstSlice = 9;
    e.engine.DCMmosaicLastSlice = 10;
    e.engine.Redisplay();
    e.engine.ImageDblClick(2 * 6 + 1, 2);
    EXPECT_EQ(e.engine.DCMmosaicCols, 3);
    EXPECT_EQ(e.engine.BufferCols, 20);
}

TEST(EngineView, NewSlicesAndWindowsReachTheHost)
{
    Engine e;
    ASSERT_TRUE(e.engine.LoadData(file("mf16.dcm")));
    EXPECT_EQ(e.engine.DCMslice, 1);
    EXPECT_EQ(e.host.captions, std::vector<std::string>{file("mf16.dcm")});
    const int before = e.host.changes;
    // Showing slice 4 counts as one change for the host. Repeating the same slice and window adds
    // none, and a new window centre adds one more.
    e.engine.DisplayImage(false, 4, e.engine.DCMwinWidth, e.engine.DCMwinCenter);
    EXPECT_EQ(e.engine.DCMslice, 4);
    EXPECT_EQ(e.engine.VxlVal(1, 1, false), 4000);
    EXPECT_EQ(e.host.changes, before + 1);
    e.engine.DisplayImage(false, 4, e.engine.DCMwinWidth, e.engine.DCMwinCenter);
    EXPECT_EQ(e.host.changes, before + 1) << "nothing changed";
    e.engine.SetWinCenter(2000);
    EXPECT_EQ(e.host.changes, before + 2);
    EXPECT_EQ(e.engine.DCMwinCenter, 2000);
}

namespace {

// Single-frame files joined into a series, as KX_Preview joins them.
class SeriesHost final : public EngineHost {
public:
    PictureSize clientSize() const override { return {800, 600}; }
    void pictureChanged(const Picture&, PictureSize) override {}
    int seriesCount() const override { return static_cast<int>(files.size()); }
    // Frames are numbered from 1. files.at throws for a number outside the list.
    SeriesFrame seriesFrame(int b) const override { return files.at(static_cast<size_t>(b - 1)); }
    std::vector<SeriesFrame> files;
};

SeriesFrame seriesFrameOf(const std::string& path)
{
    DICOMdata h;
    ReaderTables tables;
    bool headerOk = false, imageOk = false;
    std::string text, name = path;
    kxtest::RecordingMessageSink messages;
    // Reads only the header, without decoding, slice table or palettes, to get the offset of the
    // pixel data and the window width for the frame.
    ReadMedicalHeader({.DecodeCompressed = false, .AllowSliceTable = false, .ReadPalettes = false}, h, headerOk,
                      imageOk, text, name, tables, messages);
    EXPECT_TRUE(imageOk) << path;
    return {path, h.ImageStart, h.WindowWidth};
}

} // namespace

TEST(EngineView, AJoinedSeriesShowsItsFilesAsFrames)
{
    SeriesHost host;
    for (const char* name : {"g8.dcm", "g8_mono1.dcm", "g8_palette.dcm"})
        host.files.push_back(seriesFrameOf(file(name)));
    kxtest::RecordingMessageSink messages;
    DisplayEngine engine(host, messages);
    ASSERT_TRUE(engine.LoadData(file("g8.dcm")));
    // The host's three files become three slices. Frame 2 is the MONOCHROME1 copy, whose sample at
    // (1, 0) is 0 where the first file has 255.
    EXPECT_EQ(engine.ImageSlices(), 3);
    EXPECT_EQ(engine.VxlVal(1, 0, false), 255);
    engine.DisplayImage(false, 2, engine.DCMwinWidth, engine.DCMwinCenter);
    EXPECT_EQ(engine.VxlVal(1, 0, false), 0) << "the inverted copy";
    // A mosaic spans the series: slice 3 in the third tile.
    engine.DCMmosaicCols = 3;
    engine.DCMmosaicLastSlice = 3;
    engine.Redisplay();
    // The tiles are 128 wide plus a gap of 2, after a border of 2: tile 2 starts at 2 × 130 + 2 =
    // 262, so pixel (263, 2) is inside slice 3.
    EXPECT_EQ(engine.BufferCols, 3 * 130 + 2);
    EXPECT_EQ(engine.VxlVal(2 * 130 + 2 + 1, 2, false), 255);
    EXPECT_EQ(engine.VxlVal(130 + 2 + 1, 2, false), 0);
    EXPECT_TRUE(messages.texts().empty());
}

TEST(EngineView, AHugeImageZoomsAnyWayWithoutAZoomedCopyOfItself)
{
    // 8000 x 8000 grey samples in squares of 16 x 16: at 500 % the whole picture would be 40000 x 40000 pixels.
    Engine e;
    ASSERT_TRUE(e.engine.LoadData(file("huge8000.dcm")));
    ASSERT_TRUE(e.engine.HeaderOK);
    for (bool smooth : {true, false}) {
        e.engine.SetSmoothOn(smooth);
        EXPECT_TRUE(e.engine.Zoom(500)) << smooth;
        EXPECT_EQ(e.engine.DCMzoomPct, 500) << smooth;
        EXPECT_EQ(e.engine.ControlSize(), (PictureSize{40000, 40000})) << smooth;
        EXPECT_EQ(e.engine.picture().width, 8000) << smooth;
        // A part far inside shows its squares. Control pixel c lies over image pixel (c x 7999 / 39999) resampled
        // (in 15-bit fixed point), c / 5 stretched; away from the squares' edges it shows its square's colour.
        const int64_t step = int64_t(7999) * 32768 / 39999;
        auto source = [&](int c) { return smooth ? int((c * step) >> 15) : c / 5; };
        const PictureRect part{20000, 30000, 20400, 30100};
        const Picture shown = e.engine.ShownArea(part);
        for (int y = 0; y < 100; y += 3)
            for (int x = 0; x < 400; x += 3) {
                const int ix = source(part.Left + x), iy = source(part.Top + y);
                // Pixels next to a square's edge can mix two squares when resampled, so only the
                // inner 14 × 14 of each square is compared.
                if (ix % 16 == 0 || ix % 16 == 15 || iy % 16 == 0 || iy % 16 == 15)
                    continue; // resampled across a square's edge
                // The square's grey is the XOR of its column and row indices, kept to a byte, and
                // it is looked up through the picture's own table.
                const uint32_t grey = ((ix / 16) ^ (iy / 16)) & 0xFF; // in the window of the picture's colours
                ASSERT_EQ(shown.colourAt(x, y), e.engine.picture().table[grey]) << smooth << " at " << x << "," << y;
            }
    }
    EXPECT_TRUE(e.messages.messages.empty());
    // The whole of it cannot be made at once (to save or copy it): that says so.
    EXPECT_FALSE(e.engine.WholeShownPictureFits());
    EXPECT_EQ(e.messages.texts(), std::vector<std::string>{"Unable to make the whole picture at 500 %: it would be "
                                                           "40000 x 40000 pixels, more than this program can make at once."});
    // At 50 % the 8000 × 8000 image shows as 4000 × 4000.
    EXPECT_TRUE(e.engine.Zoom(50));
    EXPECT_EQ(e.engine.ControlSize(), (PictureSize{4000, 4000}));
}

TEST(EngineView, AZoomKeptFromASmallerImageStaysForALargerOne)
{
    Engine e;
    ASSERT_TRUE(e.engine.LoadData(file("ct.dcm")));
    // 128 × 5 = 640. The 500 % is kept when the 8000-wide image loads, so its control becomes
    // 40000 wide while the picture stays 8000.
    ASSERT_TRUE(e.engine.Zoom(500));
    EXPECT_EQ(e.engine.ControlSize().width, 640);
    ASSERT_TRUE(e.engine.LoadData(file("huge8000.dcm")));
    EXPECT_TRUE(e.engine.HeaderOK);
    EXPECT_TRUE(e.messages.texts().empty());
    EXPECT_EQ(e.engine.DCMzoomPct, 500);
    EXPECT_EQ(e.engine.ControlSize().width, 40000);
    EXPECT_EQ(e.engine.picture().width, 8000);
}
