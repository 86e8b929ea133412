// Loading files into the display engine: what is shown, what is refused, and with which message.
#include "tests/engine/EngineTestSupport.h"
#include "tests/vendorformats/ByteLayout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using enginetest::Engine;
using enginetest::file;
using enginetest::rgbOf;

namespace {

std::string noise(size_t size)
{
    // The fixed seed 7 makes the same bytes on every run. Each byte is one draw narrowed to char.
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

int64_t fileSize(const std::string& path)
{
    // std::filesystem::file_size throws if the file is missing; its result goes into the expected
    // message.
    return static_cast<int64_t>(std::filesystem::file_size(path));
}

} // namespace

TEST(EngineLoad, AMissingFileIsReportedAndChangesNothing)
{
    Engine e;
    ASSERT_TRUE(e.engine.LoadData(file("g8.dcm")));
    const Picture before = e.engine.picture();
    // Only a missing file makes LoadData return false here. Its one message names the path, and
    // FileName, NotLoaded and the shown picture all stay as the earlier load left them.
    EXPECT_FALSE(e.engine.LoadData("/no/such/file.dcm"));
    EXPECT_EQ(e.messages.texts(), std::vector<std::string>{"Unable to find the file: /no/such/file.dcm"});
    EXPECT_EQ(e.engine.FileName, file("g8.dcm"));
    EXPECT_FALSE(e.engine.NotLoaded);
    EXPECT_EQ(e.engine.picture().pixels, before.pixels);
}

TEST(EngineLoad, AnUnreadableFileIsQuietOnlyWhenAskedFor)
{
    kxtest::TempDir dir;
    const std::string path = dir.file("noise.dcm");
    kxtest::writeFile(path, noise(4096));
    for (bool quiet : {true, false}) {
        Engine e;
        ASSERT_TRUE(e.engine.LoadData(file("g8.dcm")));
        const Picture before = e.engine.picture();
        e.engine.DCMerrorRead = quiet;
        // A file that is found but cannot be read still returns true. The quiet flag is cleared
        // after the attempt either way, and only the not-quiet attempt reports "Error reading
        // image.".
        EXPECT_TRUE(e.engine.LoadData(path));
        EXPECT_FALSE(e.engine.DCMerrorRead);
        EXPECT_EQ(e.messages.texts(), quiet ? std::vector<std::string>{} : std::vector<std::string>{"Error reading image."});
        EXPECT_TRUE(e.engine.NotLoaded);
        // Pixels8 is emptied while the picture from g8.dcm stays on screen, so NotLoaded is what
        // marks the failure.
        EXPECT_TRUE(e.engine.Pixels8.empty());
        EXPECT_EQ(e.engine.picture().pixels, before.pixels) << "the previous picture stays";
    }
}

TEST(EngineLoad, AQuietTryThatSucceedsLeavesTheFlagSet)
{
    Engine e;
    e.engine.DCMerrorRead = true;
    ASSERT_TRUE(e.engine.LoadData(file("ct.dcm")));
    // A quiet try that succeeds keeps DCMerrorRead set, so the caller can tell success from
    // failure by that flag.
    EXPECT_TRUE(e.engine.DCMerrorRead);
    EXPECT_TRUE(e.messages.texts().empty());
}

TEST(EngineLoad, FrameTablesUpTo5120EntriesAreTakenOver)
{
    Engine e;
    ASSERT_TRUE(e.engine.LoadData(file("rle_5120_frames.dcm")));
    EXPECT_TRUE(e.messages.texts().empty());
    EXPECT_TRUE(e.engine.HeaderOK);
    EXPECT_EQ(e.engine.FrameCount, 5120);
    EXPECT_EQ(e.engine.ImageSlices(), 5120);
    // Every frame holds 0..15 in reading order.
    e.engine.DisplayImage(false, 5120, e.engine.DCMwinWidth, e.engine.DCMwinCenter);
    EXPECT_EQ(e.engine.DCMslice, 5120);
    EXPECT_EQ(e.engine.VxlVal(3, 3, false), 15);
    EXPECT_EQ(e.engine.VxlVal(1, 2, false), 9);

    Engine refused;
    // One frame more than 5120 is refused with a message that names the count. FrameCount is reset
    // to 0, and with no earlier load the picture is empty.
    ASSERT_TRUE(refused.engine.LoadData(file("rle_5121_frames.dcm")));
    EXPECT_EQ(refused.messages.texts(),
              std::vector<std::string>{"Error reading image.\n\nThis ECAT file has too many slices (5121)."});
    EXPECT_EQ(refused.engine.FrameCount, 0);
    EXPECT_TRUE(refused.engine.picture().empty());
}

TEST(EngineLoad, PixelDataShorterThanTheHeaderSaysIsReportedAndTheFileRefused)
{
    struct Case { const char* name; int64_t start; int64_t size; };
    // The first file is cut short and the second declares more pixel data than it has. Either way,
    // the message gives the image start, the size the header claims, slice 1 and the real file
    // size.
    for (auto c : std::initializer_list<Case>{{"ct_cut.dcm", 6300, 32768}, {"ct_claims_more.dcm", 6300, 65536}}) {
        Engine e;
        ASSERT_TRUE(e.engine.LoadData(file("g8.dcm")));
        const Picture before = e.engine.picture();
        const std::string path = file(c.name);
        EXPECT_TRUE(e.engine.LoadData(path));
        EXPECT_EQ(e.messages.texts(),
                  std::vector<std::string>{"Error reading image.\n\nThis file does not have enough data for the image size:" +
                                           path + "\nImage start: " + std::to_string(c.start) + "\nImage size: " +
                                           std::to_string(c.size) + "\nSlice: 1\nFile size: " +
                                           std::to_string(fileSize(path))})
            << c.name;
        // HeaderOK is false and Pixels16 is emptied, while the picture from g8.dcm stays shown.
        EXPECT_FALSE(e.engine.HeaderOK) << c.name;
        EXPECT_EQ(e.engine.picture().pixels, before.pixels) << c.name;
        EXPECT_TRUE(e.engine.Pixels16.empty()) << c.name;
    }
}

TEST(EngineLoad, AFirstFrameThatDoesNotMatchItsHeaderRefusesTheFile)
{
    // Lossless JPEG frames of 128 rows under a header of 64 rows: the refusal with the decoder's message beneath, in
    // one message, or with a quiet try the decoder's message alone and DCMerrorRead cleared.
    for (bool quiet : {false, true}) {
        Engine e;
        ASSERT_TRUE(e.engine.LoadData(file("g8.dcm")));
        const Picture before = e.engine.picture();
        e.engine.DCMerrorRead = quiet;
        EXPECT_TRUE(e.engine.LoadData(file("ct_jpeg_lossless_64_rows.dcm")));
        // Both attempts give exactly one message. The not-quiet one carries the "Error reading
        // image." prefix and the quiet one does not.
        ASSERT_EQ(e.messages.texts().size(), 1u);
        EXPECT_EQ(e.messages.texts()[0].starts_with("Error reading image.\n\n"), !quiet) << e.messages.texts()[0];
        EXPECT_FALSE(e.engine.DCMerrorRead);
        EXPECT_FALSE(e.engine.HeaderOK);
        EXPECT_EQ(e.engine.picture().pixels, before.pixels);
        // The width 128 is that of the picture kept from g8.dcm.
        EXPECT_EQ(e.engine.picture().width, 128);
        EXPECT_TRUE(e.engine.Pixels16.empty());
    }
}

TEST(EngineLoad, TwelveBitLossyJpegShowsWhatDcmdjpegDecodes)
{
    Engine jpeg, reference;
    // The reference is the same image already decoded by dcmdjpeg. Its buffer must be non-empty,
    // so the comparisons below are not between two empty buffers.
    ASSERT_TRUE(jpeg.engine.LoadData(file("ct_jpeg_extended.dcm")));
    ASSERT_TRUE(reference.engine.LoadData(file("ct_jpeg_extended_dcmdjpeg.dcm")));
    EXPECT_TRUE(jpeg.messages.messages.empty());
    ASSERT_TRUE(jpeg.engine.HeaderOK);
    ASSERT_FALSE(reference.engine.Pixels16.empty());
    // Both the 16-bit pixels and the shown picture must match exactly.
    EXPECT_EQ(jpeg.engine.Pixels16, reference.engine.Pixels16);
    EXPECT_EQ(jpeg.engine.picture().pixels, reference.engine.picture().pixels);
}

TEST(EngineLoad, MonochromeOneInvertsTheSchemeUntilTheNextFile)
{
    Engine e;
    ASSERT_TRUE(e.engine.LoadData(file("ct_mono1.dcm")));
    // MONOCHROME1 sets the scheme to -1, which makes palette entry 0 white. The next plain file
    // puts the scheme back to 1.
    EXPECT_EQ(e.engine.DCMcolorScheme, -1);
    EXPECT_EQ(e.engine.DisplayPalette.colour(0), 0xFFFFFFu);
    ASSERT_TRUE(e.engine.LoadData(file("ct.dcm")));
    EXPECT_EQ(e.engine.DCMcolorScheme, 1);
    // A file with its own palette leaves the scheme alone.
    e.engine.DCMcolorScheme = 2;
    ASSERT_TRUE(e.engine.LoadData(file("g8_palette.dcm")));
    EXPECT_EQ(e.engine.DCMcolorScheme, 2);
    EXPECT_EQ(e.engine.FilePaletteEntries, 255);
}

TEST(EngineLoad, PlainPicturesHaveNoPixelBuffers)
{
    // Each picture format is loaded as a single slice that has no pixel buffers and is not marked
    // as a medical image. XDim and BufferRows must equal the picture's size, and CleanPicture
    // holds a copy.
    for (const char* name : {"picture.jpg", "picture.jpeg", "picture24.bmp", "picture8.bmp"}) {
        Engine e;
        ASSERT_TRUE(e.engine.LoadData(file(name))) << name;
        EXPECT_TRUE(e.messages.texts().empty()) << name;
        EXPECT_FALSE(e.engine.IsMedicalImage) << name;
        EXPECT_TRUE(e.engine.HeaderOK) << name;
        EXPECT_EQ(e.engine.ImageSlices(), 1) << name;
        EXPECT_TRUE(e.engine.Pixels8.empty() && e.engine.Pixels16.empty() && e.engine.PixelsRGB.empty()) << name;
        EXPECT_EQ(e.engine.Header.XDim, e.engine.picture().width) << name;
        EXPECT_EQ(e.engine.BufferRows, e.engine.picture().height) << name;
        EXPECT_TRUE(e.engine.CleanPicture.has_value()) << name;
    }
}

TEST(EngineLoad, ABrokenPictureIsRefusedLikeAnyUnreadableFile)
{
    kxtest::TempDir dir;
    for (const char* name : {"broken.jpg", "broken.bmp"}) {
        // Each file starts with "BM" and is followed by noise, under both a .jpg name and a .bmp
        // name. Both are refused with the generic message, and with nothing loaded before, the
        // picture stays empty.
        kxtest::writeFile(dir.file(name), "BM" + noise(600));
        Engine e;
        EXPECT_TRUE(e.engine.LoadData(dir.file(name)));
        EXPECT_EQ(e.messages.texts(), std::vector<std::string>{"Error reading image."}) << name;
        EXPECT_TRUE(e.engine.picture().empty());
    }
}

TEST(EngineLoad, AnImgBesideA348ByteHdrIsTakenForAnalyze)
{
    kxtest::TempDir dir;
    kxtest::writeFile(dir.file("scan.img"), noise(2048));
    kxtest::writeFile(dir.file("scan.HDR"), noise(352));
    Engine other;
    // The return value is not checked, since the content is noise; only the name the engine
    // settles on is tested.
    other.engine.LoadData(dir.file("scan.img"));
    EXPECT_EQ(other.engine.FileName, dir.file("scan.img")) << "a 352-byte header is no Analyze header";

    // A header of exactly 348 bytes beside the .img, even with an upper-case extension, makes the
    // engine switch FileName to the .HDR.
    kxtest::writeFile(dir.file("scan.HDR"), noise(348));
    Engine e;
    e.engine.LoadData(dir.file("scan.img"));
    EXPECT_EQ(e.engine.FileName, dir.file("scan.HDR"));
}

TEST(EngineLoad, UnloadingShowsAGreyRamp)
{
    Engine e;
    ASSERT_TRUE(e.engine.LoadData(file("colour_rgb.dcm")));
    // Unloading clears the file, the flags and the RGB buffer, and shows a 128 x 128 ramp.
    e.engine.UnloadImages();
    EXPECT_TRUE(e.engine.NotLoaded);
    EXPECT_FALSE(e.engine.HeaderOK);
    EXPECT_TRUE(e.engine.FileName.empty());
    EXPECT_TRUE(e.engine.PixelsRGB.empty());
    const Picture& p = e.engine.picture();
    ASSERT_EQ(p.width, 128);
    ASSERT_EQ(p.height, 128);
    // Row r is grey level r in all three channels on any column (r % 7 varies the column): row 64
    // is 0x404040.
    for (int r : {0, 1, 64, 127})
        EXPECT_EQ(p.colourAt(r % 7, r), 0x010101u * r) << r;
}

TEST(EngineLoad, AnalyzePairsShowTheSamePictureAsTheirSource)
{
    // medcon wrote the Analyze pairs from this CT; Analyze keeps the stored values, without the CT's rescale.
    Engine source;
    ASSERT_TRUE(source.engine.LoadData(kxtest::fixture("vendor/ct.dcm")));
    // Analyze keeps the stored values, so shifting the centre by minus the CT's intercept gives
    // the same grey mapping. With an intercept of -1024, centre 40 becomes 1064.
    const double intercept = source.engine.Header.Intercept;
    source.engine.DisplayImage(false, 1, 400, 40);
    const enginetest::RgbImage want = enginetest::rgbOf(source.engine.picture());
    // The three cases are the little-endian pair opened by its .img, the big-endian pair opened by
    // its .hdr, and a pair with upper-case names. All must match exactly.
    for (const char* name : {"vendor/ct_anlz_le.img", "vendor/ct_anlz_be.hdr", "vendor/CT_UPPER.IMG"}) {
        Engine e;
        ASSERT_TRUE(e.engine.LoadData(kxtest::fixture(name))) << name;
        EXPECT_TRUE(e.messages.texts().empty()) << name;
        e.engine.DisplayImage(false, 1, 400, 40 - intercept);
        EXPECT_EQ(enginetest::maxDifference(enginetest::rgbOf(e.engine.picture()), want), 0) << name;
    }
}

TEST(EngineLoad, AHeaderThatLiesAboutItsSizeIsRefusedWithAMessageAndNothingMade)
{
    // Rows = Columns = 65535 over frames of 128 x 128: more than a frame may take, refused before anything is
    // made; 4096 x 4096 the program could hold, so the code stream's own size refuses it.
    struct Case {
        const char* file;
        const char* message;
    };
    // The first four are refused for their declared size before any frame is decoded. The last is
    // refused by its JPEG 2000 decoder, which finds 128 x 128 in the data.
    for (const Case& c : {Case{"lying_ct_rle.dcm", "The image is too large to show: a frame of 65535 x 65535 pixels"},
                          Case{"lying_ct_jpeg_lossless.dcm", "The image is too large to show: a frame of 65535 x 65535"},
                          Case{"lying_ct_j2k.dcm", "The image is too large to show: a frame of 65535 x 65535 pixels"},
                          Case{"lying_g8_jpeg_baseline.dcm", "The image is too large to show: a frame of 65535 x 65535"},
                          Case{"lying4096_ct_j2k.dcm", "JPEG 2000 decoding error: the frame's data holds 128 x 128 "
                                                       "pixels where the header says 4096 x 4096 pixels."}}) {
        Engine e;
        // PeakMemoryKb is a high-water mark, so the difference checks that no load raised peak use
        // by 256 MiB or more.
        const long before = kxtest::PeakMemoryKb();
        EXPECT_TRUE(e.engine.LoadData(file(c.file))) << c.file;
        EXPECT_FALSE(e.engine.HeaderOK) << c.file;
        // Exactly one message per file, with the generic prefix and then the cause.
        ASSERT_EQ(e.messages.messages.size(), 1u) << c.file;
        EXPECT_TRUE(e.messages.messages[0].text.starts_with("Error reading image.\n\n" + std::string(c.message)))
            << e.messages.messages[0].text;
        EXPECT_LT(kxtest::PeakMemoryKb() - before, 256 * 1024) << c.file; // no buffer of gigabytes was filled
    }
}

TEST(EngineLoad, AQuietTryOfAHostThatWantsSilenceSaysNothingAtAll)
{
    // The engine's own quiet try leaves out "Error reading image." only; a host's silent one every message.
    for (bool silent : {false, true}) {
        // The host decides whether quiet tries say anything at all. The loop runs once with a host
        // that allows messages and once with a silent one.
        struct Host final : EngineHost {
            bool silent = false;
            PictureSize clientSize() const override { return {800, 600}; }
            void pictureChanged(const Picture&, PictureSize) override {}
            bool quietTriesAreSilent() const override { return silent; }
        } host;
        host.silent = silent;
        kxtest::RecordingMessageSink messages;
        DisplayEngine engine(host, messages);
        // Each of the three files fails, so every quiet try clears DCMerrorRead. Without a silent
        // host each failure still leaves one message.
        for (const char* name : {"walk/a_jpegls.dcm", "walk/b_deflated.dcm", "walk/c_cut.dcm"}) {
            engine.DCMerrorRead = true;
            EXPECT_TRUE(engine.LoadData(kxtest::fixture(std::string("preview/") + name)));
            EXPECT_FALSE(engine.DCMerrorRead) << name;
        }
        EXPECT_EQ(messages.messages.size(), silent ? 0u : 3u);
        engine.DCMerrorRead = false; // not quiet: heard as ever, in one message
        // A load that is not quiet adds exactly one message, even under a silent host.
        engine.LoadData(kxtest::fixture("preview/walk/b_deflated.dcm"));
        EXPECT_EQ(messages.messages.size(), silent ? 1u : 4u);
    }
}

// A quiet try at a file no decoder reads keeps its cause; a load that succeeds afterwards leaves none.
static void expectQuietRefusalKeptThenCleared(DisplayEngine& engine)
{
    // The first try fails quietly and keeps, in RefusalCause, the cause that names the transfer
    // syntax. The following quiet load succeeds, keeps the flag set and empties RefusalCause. This
    // needs a host whose quietTriesKeepTheCause returns true.
    engine.DCMerrorRead = true;
    EXPECT_TRUE(engine.LoadData(kxtest::fixture("preview/walk/b_deflated.dcm")));
    EXPECT_FALSE(engine.DCMerrorRead);
    EXPECT_EQ(engine.RefusalCause, "Unable to show this image: no decoder reads its transfer syntax Deflated Explicit "
                                   "VR Little Endian (1.2.840.10008.1.2.1.99).");
    engine.DCMerrorRead = true;
    EXPECT_TRUE(engine.LoadData(file("ct.dcm")));
    EXPECT_TRUE(engine.DCMerrorRead);
    EXPECT_TRUE(engine.RefusalCause.empty());
}

TEST(EngineLoad, ABatchHostHearsNothingButKeepsTheCauseOfARefusal)
{
    // The batch converter's engine: its quiet tries are silent, and it lists why a file gave no image.
    struct Host final : EngineHost {
        PictureSize clientSize() const override { return {800, 600}; }
        void pictureChanged(const Picture&, PictureSize) override {}
        bool quietTriesAreSilent() const override { return true; }
        bool quietTriesKeepTheCause() const override { return true; }
    } host;
    kxtest::RecordingMessageSink messages;
    DisplayEngine engine(host, messages);
    expectQuietRefusalKeptThenCleared(engine);
    // Google Test evaluates the streamed text only when the expectation fails, so front() is
    // reached only when there is a message.
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;
}

TEST(EngineLoad, ABatchHostIsAskedNothingAndAQuestionOfTheReadersIsDeclined)
{
    // An ECAT file of no planes makes its reader ask whether to go on: a batch's quiet try asks no one and gives
    // the file up, as the question's Abort would.
    kxtest::TempDir dir;
    const std::string doubtful = dir.file("planes.v");
    // Writes 0 as a 16-bit value at byte 352 of a copy of the ECAT file and saves the result as
    // planes.v.
    vendorfiles::Layout(kxtest::readFile(kxtest::fixture("formats/ct_ecat7.v")), false).u16(352, 0).save(doubtful);
    struct Host final : EngineHost {
        PictureSize clientSize() const override { return {800, 600}; }
        void pictureChanged(const Picture&, PictureSize) override {}
        bool quietTriesAreSilent() const override { return true; }
        bool quietTriesKeepTheCause() const override { return true; }
    } host;
    // No message arrives although the sink would have answered OK, so the reader asked nothing.
    // Since DCMerrorRead and HeaderOK come back false, the file was given up.
    kxtest::RecordingMessageSink messages; // answers OK to whatever it is asked
    DisplayEngine engine(host, messages);
    engine.DCMerrorRead = true;
    EXPECT_TRUE(engine.LoadData(doubtful));
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;
    EXPECT_FALSE(engine.DCMerrorRead);
    EXPECT_FALSE(engine.HeaderOK);
}

TEST(EngineLoad, AHostThatTellsTheCauseItselfGetsItFromAQuietTry)
{
    // The image window's quiet try: nothing is said, the cause is kept for the main window's one message; a load
    // that succeeds afterwards leaves no cause.
    struct Host final : EngineHost {
        PictureSize clientSize() const override { return {800, 600}; }
        void pictureChanged(const Picture&, PictureSize) override {}
        // This host keeps the cause but does not silence quiet tries, and the quiet failure below
        // still produces no message.
        bool quietTriesKeepTheCause() const override { return true; }
    } host;
    kxtest::RecordingMessageSink messages;
    DisplayEngine engine(host, messages);
    expectQuietRefusalKeptThenCleared(engine);
    EXPECT_TRUE(messages.messages.empty());
    // Not quiet, the engine says it all in one message.
    engine.DCMerrorRead = false;
    // Not quiet, the cause follows the generic prefix in a single message, and RefusalCause is
    // left empty afterwards.
    engine.LoadData(kxtest::fixture("preview/walk/b_deflated.dcm"));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Error reading image.\n\n" + std::string("Unable to show this "
        "image: no decoder reads its transfer syntax Deflated Explicit VR Little Endian (1.2.840.10008.1.2.1.99).")});
    EXPECT_TRUE(engine.RefusalCause.empty());
}
