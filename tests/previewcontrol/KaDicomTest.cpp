// KX_Preview's image control on real files, offscreen: defaults, property writes, frames, series, the patient
// and study block, the clipboard and the grey ramp of an unloaded control.
#include "imageview/engine/iFreehand.h"
#include "imageview/engine/iLine.h"
#include "imageview/engine/iPolygon.h"
#include "preview/ui/kaDicom.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QScrollArea>

#include <clocale>
#include <functional>

namespace {

using kxtest::fixture;

std::string preview(const std::string& name)
{
    return fixture("preview/" + name);
}

// Each test gets a new control that reports into its own sink, so message checks see only that
// test's calls.
class KaDicomTest : public testing::Test {
protected:
    kxtest::RecordingMessageSink messages;
    TkaDicom control{messages};

    // As KX_Preview's window sets the control up.
    void likeThePreviewWindow()
    {
        control.resize(783, 556);
        control.setDCMtool(0);
        control.setDCMYBRflag(true);
        control.setDCMoverlayOn(false);
    }
    void open(const std::string& path) { control.OpenDicom(QString::fromStdString(path)); }
    QImage picture() const { return control.ShownPicture(); }
    enginetest::RgbImage rgbOfShown() const
    {
        // Qt pads each scanline to a multiple of four bytes; copying only 3 * width bytes per row
        // yields packed RGB rows to compare with the reference images.
        const QImage p = picture().convertToFormat(QImage::Format_RGB888);
        enginetest::RgbImage image{p.width(), p.height(), {}};
        for (int y = 0; y < p.height(); ++y)
            image.rgb.insert(image.rgb.end(), p.constScanLine(y), p.constScanLine(y) + 3 * p.width());
        return image;
    }
};

TEST_F(KaDicomTest, DefaultsAtCreation)
{
    EXPECT_EQ(control.DCMtool(), 1);
    EXPECT_EQ(control.DCMlineMM(), 0);
    EXPECT_FALSE(control.DCMloadMultipleFiles());
    EXPECT_TRUE(control.DCMuseRecommendedContrast());
    EXPECT_FALSE(control.DCMbestFitZoom());
    EXPECT_EQ(control.DCMcolorScheme(), 1);
    EXPECT_TRUE(control.DCMoverlayOn());
    EXPECT_EQ(control.DCMoverlayColor(), 0);
    EXPECT_TRUE(control.DCMsmoothOn());
    EXPECT_FALSE(control.Engine().NotLoaded);
    EXPECT_EQ(control.DCMzoomPct(), 100);
    EXPECT_EQ(control.DCMslice(), 0);
    EXPECT_EQ(control.DCMsliceMinBright(), 0);
    EXPECT_EQ(control.DCMsliceMaxBright(), 0);
    EXPECT_EQ(control.SeriesCandidates(), 0);
    EXPECT_TRUE(control.SeriesFiles().empty());
    EXPECT_EQ(control.DCMmosaicRows(), 1);
    EXPECT_EQ(control.DCMmosaicCols(), 1);
    EXPECT_EQ(control.DCMmosaicFirstSlice(), 1);
    EXPECT_EQ(control.DCMmosaicLastSlice(), 1);
    EXPECT_FALSE(control.Engine().LayerBackup.has_value());
    // The control keeps 100 x 100 until resized.
    EXPECT_EQ(control.size(), QSize(100, 100));
    EXPECT_EQ(control.OverlayPosition, 0);
    EXPECT_EQ(control.DCMversionInfo(), "kaDicom Component - Version 01.00.00");
    // The C library's decimal point is '.' once the control exists.
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    EXPECT_TRUE(control.ScrollBox->isAncestorOf(control.Image));
}

TEST_F(KaDicomTest, OpeningReadsThePatientTextsAndNamesTheControl)
{
    likeThePreviewWindow();
    open(preview("texts.dcm"));
    ASSERT_TRUE(control.ImageLoaded());
    EXPECT_TRUE(messages.texts().empty());
    // The caption is the file name without its folder.
    EXPECT_EQ(control.Caption(), "texts.dcm");
    EXPECT_EQ(control.DCMfilename().toStdString(), preview("texts.dcm"));
    EXPECT_EQ(control.Engine().Header.PatientWeight, "72.5");
    EXPECT_FALSE(control.DCMcopyHeader2Clipboard()); // no header text is built at load
    // Each load makes new, empty tool objects in the Part's colours and the image's pixel size.
    EXPECT_EQ(control.Polygon().GetLineColor(), 0xFFFFFF);
    EXPECT_EQ(control.Polygon().GetSpotColor(), 0xFFFFFF);
    EXPECT_EQ(control.Polygon().GetActiveColor(), 0x00FFFF);
    // The tool objects take the image's pixel size in millimetres.
    EXPECT_DOUBLE_EQ(control.Polygon().GetSx(), control.DCMmmWid());
    EXPECT_DOUBLE_EQ(control.Freehand().GetSy(), control.DCMmmHt());
    EXPECT_EQ(control.Line().GetLineColor(), 0xFFFFFF);
    EXPECT_EQ(control.DCMshapeColor(), 0);
    EXPECT_EQ(control.DCMshapeType(), 2);
    EXPECT_TRUE(control.updatesEnabled());
}

TEST_F(KaDicomTest, FailedLoadsSayWhatTheEngineSays)
{
    struct Case {
        const char* what;
        std::string path;
        bool quiet;
        std::vector<std::string> messages;
    };
    const std::string missing = kxtest::fixturesDir() + "/preview/no-such-file.dcm";
    for (const Case& c : std::initializer_list<Case>{
             {"missing", missing, false, {"Unable to find the file: " + missing}},
             {"missing, quiet", missing, true, {"Unable to find the file: " + missing}},
             {"not an image", preview("noise_rgb_jpeg.1.ppm"), false, {"Error reading image."}},
             {"not an image, quiet", preview("noise_rgb_jpeg.1.ppm"), true, {}}}) {
        SCOPED_TRACE(c.what);
        messages.messages.clear();
        control.setDCMerrorRead(c.quiet);
        open(c.path);
        EXPECT_EQ(messages.texts(), c.messages);
        // Each failure leaves no image loaded and painting switched on.
        EXPECT_FALSE(control.ImageLoaded());
        EXPECT_TRUE(control.updatesEnabled());
    }
    // A quiet try that fails clears the flag; one that loads keeps it.
    EXPECT_FALSE(control.DCMerrorRead());
    control.setDCMerrorRead(true);
    open(preview("texts.dcm"));
    // A quiet load that succeeds keeps the flag set.
    EXPECT_TRUE(control.DCMerrorRead());
}

TEST_F(KaDicomTest, PropertyWritesRedrawAsTheyShould)
{
    likeThePreviewWindow();
    open(preview("texts.dcm")); // 128 x 128, 16 bits, window 40 / 400
    ASSERT_TRUE(control.ImageLoaded());
    ASSERT_EQ(control.DCMwinWidth(), 400);
    const QImage loaded = picture();
    struct Case {
        const char* what;
        std::function<void()> write;
        std::function<bool()> holds;
    };
    // Cases run in order and build on each other: the second relies on zoom 200 from the first,
    // the contrast checks on the window set before. Color(3) yields scheme -2, Tool(5) yields tool
    // 1 and Tool(4) tool 5; a negative shape colour is ignored and shape type 4 is refused, so the
    // earlier 0xFF and 3 remain.
    const std::vector<Case> cases{
        {"zoom 200 with smoothing", [&] { control.setDCMzoomPct(200); },
         [&] { return picture().size() == QSize(256, 256) && control.Image->size() == QSize(256, 256); }},
        {"zoom 200 without smoothing", [&] { control.setDCMsmoothOn(false); },
         [&] { // the picture keeps the image's size; the control shows it stretched
             // With smoothing off the engine keeps a 128 x 128 picture stretched to 256, so (200,
             // 76) and (201, 77) both fall in the 2 x 2 block from source pixel (100, 38) and must
             // match.
             return control.Engine().ZoomedPictureSize() == PictureSize{128, 128} &&
                    picture().size() == QSize(256, 256) && picture().pixel(201, 77) == picture().pixel(200, 76) &&
                    control.Image->size() == QSize(256, 256);
         }},
        {"Smooth toggles back", [&] { control.Smooth(); },
         [&] { return control.DCMsmoothOn() && picture().size() == QSize(256, 256); }},
        {"Zoom clears best fit", [&] { control.setDCMbestFitZoom(true); control.Zoom(100); },
         [&] { return !control.DCMbestFitZoom() && picture().size() == QSize(128, 128); }},
        {"window width", [&] { control.setDCMwinWidth(100); },
         [&] { return control.DCMwinWidth() == 100 && picture() != loaded; }},
        {"window centre", [&] { control.setDCMwinCenter(40); },
         [&] { return control.DCMwinCenter() == 40; }},
        {"colour scheme", [&] { control.setDCMcolorScheme(2); },
         [&] { return control.DCMcolorScheme() == 2 && !picture().allGray(); }},
        {"Color(0)", [&] { control.Color(0); }, [&] { return control.DCMcolorScheme() == 1 && picture().allGray(); }},
        {"Color(3)", [&] { control.Color(3); }, [&] { return control.DCMcolorScheme() == -2; }},
        {"recommended contrast off", [&] { control.Color(0); control.setDCMuseRecommendedContrast(false); },
         [&] { return control.DCMwinWidth() == control.DCMsliceMaxBright() - control.DCMsliceMinBright(); }},
        {"recommended contrast on", [&] { control.setDCMuseRecommendedContrast(true); },
         [&] { return control.DCMwinWidth() == 400 && control.DCMwinCenter() == 40; }},
        {"Tool(5)", [&] { control.Tool(5); }, [&] { return control.DCMtool() == 1; }},
        {"Tool(4)", [&] { control.Tool(4); }, [&] { return control.DCMtool() == 5; }},
        {"a negative shape colour", [&] { control.setDCMshapeColor(0xFF); control.setDCMshapeColor(-5); },
         [&] { return control.DCMshapeColor() == 0xFF; }},
        {"shape 4", [&] { control.setDCMshapeType(3); control.setDCMshapeType(4); },
         [&] { return control.DCMshapeType() == 3; }},
        {"mosaic rows are stored only", [&] { control.setDCMmosaicRows(2); },
         [&] { return control.DCMmosaicRows() == 2 && picture().size() == QSize(128, 128); }},
    };
    // After every write painting must be switched back on.
    for (const Case& c : cases) {
        c.write();
        EXPECT_TRUE(c.holds()) << c.what;
        EXPECT_TRUE(control.updatesEnabled()) << c.what;
    }
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(KaDicomTest, ToolCodesClearTheirObjects)
{
    likeThePreviewWindow();
    open(fixture("engine/ct.dcm"));
    control.Polygon().AddPoint(1, 1);
    control.Freehand().AddPoint(1, 1);
    control.Line().AddPoint(1, 1);
    // Tool 5 clears nothing, 6 clears the polygon, 7 the freehand and 10 the line; each object got
    // a point first so the clearing shows.
    control.setDCMtool(5);
    EXPECT_GT(control.Polygon().GetPointCount(), 0);
    control.setDCMtool(6);
    EXPECT_EQ(control.Polygon().GetPointCount(), 0);
    EXPECT_GT(control.Freehand().GetPointCount(), 0);
    control.setDCMtool(7);
    EXPECT_EQ(control.Freehand().GetPointCount(), 0);
    control.setDCMtool(10);
    EXPECT_EQ(control.Line().GetPointCount(), 0);
}

TEST_F(KaDicomTest, FramesWrapAndSliceWritesStayInRange)
{
    likeThePreviewWindow();
    control.setDCMslice(1); // nothing loaded: ignored
    EXPECT_EQ(control.DCMslice(), 0);
    open(fixture("engine/mf8.dcm")); // 10 frames
    ASSERT_EQ(control.DCMimageSlices(), 10);
    // NextFrame counts up to 10, then wraps to 1.
    for (int want : {2, 3, 4, 5, 6, 7, 8, 9, 10, 1}) {
        control.NextFrame();
        EXPECT_EQ(control.DCMslice(), want);
    }
    // PreviousFrame from frame 1 wraps to 10.
    control.PreviousFrame();
    EXPECT_EQ(control.DCMslice(), 10);
    struct Write {
        int value, shown;
    };
    // Out-of-range writes (0, 11, -3) are ignored and frame 4 stays; only 1 to 10 are taken.
    for (const Write w : std::initializer_list<Write>{{4, 4}, {0, 4}, {11, 4}, {-3, 4}, {10, 10}, {1, 1}}) {
        control.setDCMslice(w.value);
        EXPECT_EQ(control.DCMslice(), w.shown) << w.value;
    }
    // Stepping shows one frame, not a mosaic.
    control.setDCMmosaicRows(2);
    control.setDCMmosaicCols(3);
    // Frames are 4 x 3; a 2 x 3 mosaic is three cells of 4 + 2 pixels plus 2: 3 * 6 + 2 = 20.
    EXPECT_EQ(picture().width(), 3 * (4 + 2) + 2);
    control.NextFrame();
    // Stepping drops the mosaic: one 4 x 3 frame, rows back to 1.
    EXPECT_EQ(picture().size(), QSize(4, 3));
    EXPECT_EQ(control.DCMmosaicRows(), 1);

    open(fixture("engine/ct.dcm"));
    // A single-frame file stays on frame 1 both ways.
    control.NextFrame();
    EXPECT_EQ(control.DCMslice(), 1);
    control.PreviousFrame();
    EXPECT_EQ(control.DCMslice(), 1);
}

TEST_F(KaDicomTest, MosaicShowTogglesARandomMosaic)
{
    likeThePreviewWindow();
    open(fixture("engine/mf8.dcm")); // 4 x 3 frames
    // Seeding fixes the random layout, so every run draws the same one.
    control.SeedMosaic(3);
    control.MosaicShow();
    const int rows = control.DCMmosaicRows(), cols = control.DCMmosaicCols();
    EXPECT_TRUE(rows >= 2 && rows <= 4 && cols >= 2 && cols <= 3) << rows << " x " << cols;
    EXPECT_EQ(control.DCMmosaicFirstSlice(), 1);
    EXPECT_EQ(control.DCMmosaicLastSlice(), 10); // limited to the frames present
    // Each cell is the 4 x 3 frame plus 2 pixels, plus 2 around the whole: a 3 x 2 layout gives 20
    // x 12.
    EXPECT_EQ(picture().size(), QSize(cols * 6 + 2, rows * 5 + 2));
    control.MosaicShow();
    EXPECT_EQ(control.DCMmosaicRows(), 1);
    EXPECT_EQ(control.DCMmosaicCols(), 1);
    EXPECT_EQ(picture().size(), QSize(4, 3));
}

TEST_F(KaDicomTest, SeriesJoinAtLoad)
{
    likeThePreviewWindow();
    control.setDCMloadMultipleFiles(true);
    open(preview("series5/A3.dcm")); // instance numbers 5 .. 1 for A1 .. A5
    EXPECT_EQ(control.SeriesCount(), 5);
    EXPECT_EQ(control.DCMimageSlices(), 5);
    // A5 has instance number 1 and is frame 1; its minimum brightness is 500.
    EXPECT_EQ(control.DCMslice(), 1);
    EXPECT_EQ(control.DCMsliceMinBright(), 500); // A5 is frame 1
    EXPECT_EQ(control.Caption(), "A3.dcm");
    // Frame 5 is A1 with minimum 100; NextFrame from the last frame wraps back to A5.
    control.setDCMslice(5);
    EXPECT_EQ(control.DCMsliceMinBright(), 100); // A1
    control.NextFrame();
    EXPECT_EQ(control.DCMsliceMinBright(), 500);
    EXPECT_TRUE(messages.texts().empty());

    // A folder that does not join, and a plain picture after a series: one frame, no series.
    open(preview("othersize/A3.dcm"));
    // Five files are found as candidates but none join, so one frame is shown.
    EXPECT_EQ(control.SeriesCandidates(), 5);
    EXPECT_EQ(control.SeriesCount(), 0);
    EXPECT_EQ(control.DCMimageSlices(), 1);
    open(preview("series5/A3.dcm"));
    ASSERT_EQ(control.SeriesCount(), 5);
    // Opening a plain picture clears the series.
    open(fixture("engine/picture.jpg"));
    EXPECT_EQ(control.SeriesCount(), 0);
    EXPECT_EQ(control.DCMimageSlices(), 1);

    // Without the flag nothing is listed.
    control.setDCMloadMultipleFiles(false);
    open(preview("series5/A3.dcm"));
    EXPECT_EQ(control.SeriesCandidates(), 0);
    EXPECT_EQ(control.DCMimageSlices(), 1);
    // Without the flag only A3 is shown, with its own minimum of 300.
    EXPECT_EQ(control.DCMsliceMinBright(), 300);
}

TEST_F(KaDicomTest, ColourJpegFramesAndAFrameOfAnotherSize)
{
    likeThePreviewWindow();
    open(preview("noise_rgb_jpeg.dcm"));
    for (int k = 1; k <= 3; ++k) {
        control.setDCMslice(k);
        const auto reference = enginetest::readPnm(preview("noise_rgb_jpeg." + std::to_string(k) + ".ppm"));
        // Each decoded frame must lie within 2 levels per channel of its reference image.
        EXPECT_LE(enginetest::maxDifference(rgbOfShown(), reference), 2) << "frame " << k;
    }
    open(preview("noise_rgb_jpeg_narrow2.dcm"));
    const QImage first = picture();
    control.setDCMslice(2); // 127 pixels wide: the picture stays as it was
    EXPECT_EQ(control.DCMslice(), 2);
    // The frame of another size leaves the picture unchanged and reports nothing.
    EXPECT_EQ(picture(), first);
    EXPECT_TRUE(messages.texts().empty());
    control.setDCMslice(3);
    // Frame 3 of the same file shows normally afterwards.
    EXPECT_LE(enginetest::maxDifference(rgbOfShown(), enginetest::readPnm(preview("noise_rgb_jpeg.3.ppm"))), 2);
}

TEST_F(KaDicomTest, InterfileNumbersThatDoNotConvertAreReported)
{
    const kxtest::TempDir dir;
    std::string header = kxtest::readFile(fixture("formats/ct_intf.h33"));
    const std::string key = "scaling factor (mm/pixel) [1] := +6.614680e-01";
    // The scaling factor is replaced by text that is no number; the data file is copied beside the
    // header under the same base name.
    header.replace(header.find(key), key.size(), "scaling factor (mm/pixel) [1] := abc");
    kxtest::writeFile(dir.file("ct_intf.h33"), header);
    kxtest::writeFile(dir.file("ct_intf.i33"), kxtest::readFile(fixture("formats/ct_intf.i33")));
    open(dir.file("ct_intf.h33"));
    // The conversion failure is reported, yet the image loads and its pixel width is 1.0 mm.
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Unable to convert the string  to a number"});
    EXPECT_TRUE(control.ImageLoaded());
    EXPECT_DOUBLE_EQ(control.DCMmmWid(), 1.0);
}

// Pixels of exactly `colour` in each quarter of the picture: top left, bottom left, bottom right, top right.
std::array<int, 4> colourByQuarter(const QImage& image, QRgb colour)
{
    // Alpha is masked off before comparing; on an odd size the middle row or column counts to the
    // bottom or right.
    std::array<int, 4> counts{};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                const bool right = x >= image.width() / 2, bottom = y >= image.height() / 2;
                // For a 512-wide picture x from 256 up is right; right and bottom is index 2,
                // right and top index 3.
                ++counts[right ? (bottom ? 2 : 3) : (bottom ? 1 : 0)];
            }
    return counts;
}

TEST_F(KaDicomTest, TheBlockIsDrawnOnlyWhileOnInItsCorner)
{
    likeThePreviewWindow();
    open(preview("texts.dcm"));
    // 128 at 400 percent is 512.
    control.Zoom(400); // 512 x 512
    const QImage plain = picture();
    ASSERT_EQ(plain.size(), QSize(512, 512));
    control.setDCMoverlayColor(0x00FFFF); // yellow, as 0x00BBGGRR
    const QRgb yellow = qRgb(255, 255, 0);
    // The plain picture holds no yellow at all, so any yellow later comes from the block.
    ASSERT_EQ(colourByQuarter(plain, yellow), (std::array<int, 4>{}));

    control.setDCMoverlayOn(true);
    EXPECT_EQ(picture(), plain); // stored only: nothing until the next redraw
    // OverlayPosition 0 to 3 follows colourByQuarter's order, so only the quarter equal to the
    // corner may hold yellow.
    for (int corner : {0, 1, 2, 3}) {
        SCOPED_TRACE(corner);
        control.OverlayPosition = corner;
        control.RedrawSlice();
        const std::array<int, 4> counts = colourByQuarter(picture(), yellow);
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(counts[q] > 0, q == corner) << "quarter " << q;
        const std::vector<BlockLine> lines = control.CurrentBlockLines();
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_EQ(lines[0].text, "Patient - ");
        EXPECT_EQ(lines[5].text, "   Weight: 72.5");
        EXPECT_EQ(lines[10].text, "   Modality: CT");
        EXPECT_EQ(lines[1].y - lines[0].y, 10 + 4); // 10 points on a picture 128 or more wide
    }
    control.setDCMoverlayOn(false);
    // Off and redrawn, the picture matches the plain one exactly.
    control.RedrawSlice();
    EXPECT_EQ(picture(), plain);

    // OverlayData draws at once on the picture as it is; a frame or window change redraws it while on.
    control.OverlayPosition = 0;
    // OverlayData draws even while the block is switched off.
    control.OverlayData();
    EXPECT_GT(colourByQuarter(picture(), yellow)[0], 0);
    control.setDCMoverlayOn(true);
    // With the block on, the width change redraws the picture and the block with it.
    control.setDCMwinWidth(500);
    EXPECT_GT(colourByQuarter(picture(), yellow)[0], 0);

    // 8 points on a picture narrower than 128 pixels.
    control.Zoom(75);
    const std::vector<BlockLine> small = control.CurrentBlockLines();
    EXPECT_EQ(small[1].y - small[0].y, 8 + 4);
}

TEST_F(KaDicomTest, UnloadingShowsTheGreyRamp)
{
    likeThePreviewWindow();
    control.setDCMloadMultipleFiles(true);
    open(preview("series5/A3.dcm"));
    ASSERT_EQ(control.SeriesCount(), 5);
    // Unloading also drops the series and the file name.
    control.UnloadImages();
    const QImage ramp = picture();
    ASSERT_EQ(ramp.size(), QSize(128, 128));
    // Row r holds grey level r at every x; a few rows and columns are sampled.
    for (int r : {0, 1, 64, 127})
        for (int x : {0, 77, 127})
            EXPECT_EQ(ramp.pixel(x, r) & 0xFFFFFF, qRgb(r, r, r) & 0xFFFFFF) << x << "," << r;
    EXPECT_FALSE(control.ImageLoaded());
    // The slice reads 1 after unloading.
    EXPECT_EQ(control.DCMslice(), 1);
    EXPECT_TRUE(control.SeriesFiles().empty());
    EXPECT_EQ(control.SeriesCount(), 0);
    EXPECT_TRUE(control.DCMfilename().isEmpty());
    control.setDCMslice(1); // no image: ignored
    // The ignored write leaves the ramp as it was.
    EXPECT_EQ(picture(), ramp);
}

TEST_F(KaDicomTest, TheClipboardGetsThePictureAsShown)
{
    likeThePreviewWindow();
    open(fixture("engine/ct.dcm"));
    // The clipboard holds text first, so the image found afterwards comes from the copy.
    QApplication::clipboard()->setText("before");
    EXPECT_TRUE(control.DCMcopyImage2Clipboard());
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              picture().convertToFormat(QImage::Format_RGB32));
    QApplication::clipboard()->setText("kept");
    // The header copy returns false and leaves the clipboard's text as it was.
    EXPECT_FALSE(control.DCMcopyHeader2Clipboard());
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    // Clip also puts an image on the clipboard.
    control.Clip();
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
}

} // namespace

TEST_F(KaDicomTest, SignedSamplesOfAnUnsignedJpeg2000StreamShowAsPydicomReadsThem)
{
    // An unsigned 13-bit stream of a CT whose header says signed: -2000 .. 1896 at the header's window 40 / 400,
    // against pydicom's pixel_array put through the standard's window.
    likeThePreviewWindow();
    const std::string file = fixture("decoders/signedj2k_ct.dcm");
    open(file);
    ASSERT_TRUE(control.ImageLoaded());
    EXPECT_EQ(control.DCMsliceMinBright(), -2000);
    EXPECT_EQ(control.DCMsliceMaxBright(), 1896);
    EXPECT_EQ(control.DCMwinCenter(), 40);
    EXPECT_EQ(control.DCMwinWidth(), 400);
    const auto reference = enginetest::windowedSamples(fixture("decoders/signedj2k_ct.ref.raw"), 144, 128, 40, 400);
    // Up to 3 levels per channel may differ from the reference windowed at 40 / 400.
    EXPECT_LE(enginetest::maxDifference(rgbOfShown(), reference), 3);
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(KaDicomTest, TheBlockShowsNamesAsTheyAreWritten)
{
    // Latin-1, UTF-8 and Cyrillic (ISO 8859-5) names and IDs, written by pydicom.
    likeThePreviewWindow();
    const std::vector<std::vector<std::string>> cases{
        {"names_latin1.dcm", "   Name: Müller Jürgen ", "   ID: ÄÖ123 "},
        {"names_utf8.dcm", "   Name: Müller Jürgen ", "   ID: ÄÖ123 "},
        {"names_cyrillic.dcm", "   Name: Иванов Иван ", "   ID: ЖЩ-7"}};
    for (const std::vector<std::string>& c : cases) {
        open(preview(c[0]));
        ASSERT_TRUE(control.ImageLoaded()) << c[0];
        control.setDCMoverlayOn(true);
        const std::vector<BlockLine> lines = control.CurrentBlockLines();
        ASSERT_GE(lines.size(), 3u) << c[0];
        EXPECT_EQ(lines[1].text, c[1]);
        EXPECT_EQ(lines[2].text, c[2]);
        control.setDCMoverlayOn(false);
    }
    EXPECT_TRUE(messages.texts().empty());
}
