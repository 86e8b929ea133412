// What KX_Preview's build of the readers and decoders adds: the patient and study texts every caller gets,
// and the two switches of ReaderTables (Interfile numbers that do not convert, colour JPEG frames of another
// size).
#include "imagefiles/FrameDecoder.h"
#include "imagefiles/dicom.h"
#include "imagefiles/dicom_research.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/imagefiles/DicomTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Read = dicomtest::Header;

// Reads `path` into `r` as the display engine does, with the header text.
void readAsEngine(const std::string& path, Read& r)
{
    dicomtest::readInto(r, path);
}

// Path of a fixture under the preview folder, where most inputs of these tests live.
std::string preview(const std::string& name)
{
    return kxtest::fixture("preview/" + name);
}

// Replaces only the first occurrence of `from`; if `from` is absent the test fails through
// EXPECT_NE, but the text comes back unchanged, so the caller still reads the unedited header.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST(PatientTexts, TheParserFillsTheSixTextsAndStudyDate)
{
    Read r;
    readAsEngine(preview("texts.dcm"), r);
    ASSERT_TRUE(r.headerOk && r.imageOk);
    struct Case {
        const char* what;
        std::string value;
        std::string want;
    };
    // Odd-length values keep DICOM's padding space, as Patient ID and Name do.
    for (const Case& c : std::initializer_list<Case>{{"BirthDate", r.data.BirthDate, "19450312"},
                                                     {"PatientSex", r.data.PatientSex, "F "},
                                                     {"PatientAge", r.data.PatientAge, "079Y"},
                                                     {"PatientWeight", r.data.PatientWeight, "72.5"},
                                                     {"StudyID", r.data.StudyID, "ST42"},
                                                     {"StudyDate", r.data.StudyDate, "20240229"},
                                                     {"Modality", r.data.Modality, "CT"},
                                                     {"PatientID", r.data.PatientID, "PRV-17"}})
        EXPECT_EQ(c.value, c.want) << c.what;
    // The header text lists the elements as before.
    EXPECT_NE(r.text.find("0010,1030"), std::string::npos);
    // Both the element 0010,1030 (Patient's Weight) and the value 72.5 must appear in the header
    // text, so the parsed field and the listing agree.
    EXPECT_NE(r.text.find("72.5"), std::string::npos);
}

TEST(PatientTexts, AFileWithoutAgeLeavesItEmptyAfterOneWithAge)
{
    Read r;
    readAsEngine(preview("texts.dcm"), r);
    ASSERT_EQ(r.data.PatientAge, "079Y");
    // The same Read is reused, so a field the second file lacks shows whether a read clears what
    // the first file left there.
    readAsEngine(preview("noage.dcm"), r);
    EXPECT_TRUE(r.headerOk && r.imageOk);
    EXPECT_EQ(r.data.PatientAge, "");
    EXPECT_EQ(r.data.PatientWeight, "72.5");

    // A reset clears every text.
    ResetDicomData(r.data);
    // The eleven texts include name, acquisition time and image time, which the field checks above
    // do not cover.
    for (const std::string* t : {&r.data.PatientName, &r.data.PatientID, &r.data.BirthDate, &r.data.PatientSex,
                                 &r.data.PatientAge, &r.data.PatientWeight, &r.data.StudyDate, &r.data.StudyID,
                                 &r.data.Modality, &r.data.AcquisitionTime, &r.data.ImageTime})
        EXPECT_EQ(*t, "");
}

TEST(InterfileNumbers, OnlyThePreviewReportsAValueThatDoesNotConvert)
{
    const kxtest::TempDir dir;
    const std::string header = kxtest::readFile(kxtest::fixture("formats/ct_intf.h33"));
    // The pixel data file goes into the same temp folder as the edited header written below, under
    // its own name.
    kxtest::writeFile(dir.file("ct_intf.i33"), kxtest::readFile(kxtest::fixture("formats/ct_intf.i33")));
    // The exact line in the fixture header; each case keeps the key and swaps only the value.
    const std::string key = "scaling factor (mm/pixel) [1] := +6.614680e-01";
    struct Case {
        const char* value;
        bool report;
        double xMm;
        std::vector<std::string> messages;
    };
    // Traced: "abc" converts nothing, so XMm stays 1.0 and only the reporting build gives a
    // message; "1.5e3;" reads as 1500 and "x2.5y" as 2.5, both silently, so text around a number
    // is passed over; "1.2.3" converts nothing and is reported.
    for (const Case& c : std::initializer_list<Case>{
             {"abc", true, 1.0, {"Unable to convert the string  to a number"}},
             {"abc", false, 1.0, {}},
             {"1.5e3;", true, 1500.0, {}},
             {"1.5e3;", false, 1500.0, {}},
             {"x2.5y", true, 2.5, {}},
             {"1.2.3", true, 1.0, {"Unable to convert the string 1.2.3 to a number"}}}) {
        SCOPED_TRACE(std::string(c.value) + (c.report ? " preview" : " viewer"));
        kxtest::writeFile(dir.file("edited.h33"),
                          replaced(header, key, std::string("scaling factor (mm/pixel) [1] := ") + c.value));
        Read r;
        // The switch is set before the read, because the reader takes it from r.tables.
        r.tables.Switches.ReportInterfileNumbers = c.report;
        readAsEngine(dir.file("edited.h33"), r);
        EXPECT_TRUE(r.headerOk && r.imageOk);
        EXPECT_DOUBLE_EQ(r.data.XMm, c.xMm);
        // XDim still reads 128, so the reader keeps going after the value that does not convert.
        EXPECT_EQ(r.data.XDim, 128); // the other keys read on
        EXPECT_EQ(r.messages.texts(), c.messages);
    }
    // Keys that are not read as numbers say nothing, however they read.
    kxtest::writeFile(dir.file("edited.h33"), replaced(header, "study date := 2004:01:19", "study date := abc"));
    Read r;
    r.tables.Switches.ReportInterfileNumbers = true;
    readAsEngine(dir.file("edited.h33"), r);
    EXPECT_TRUE(r.messages.texts().empty());
}

// One decoded frame: the decoder's result, a copy of the RGB buffer after that frame, and the
// messages given while decoding it.
struct Frame {
    DecodedFrame decoded;
    std::vector<uint8_t> rgb;
    std::vector<std::string> messages;
};

// Frames `first`.. of a colour JPEG file decoded one after the other into the same buffers.
std::vector<Frame> decodeFrames(const std::string& path, bool keepOnSize)
{
    Read r;
    readAsEngine(path, r);
    EXPECT_TRUE(r.headerOk && r.imageOk) << path;
    // Set after the header read; here only DecodeFrame receives the switches.
    r.tables.Switches.KeepPictureOnJpegSize = keepOnSize;
    // One file and one FramePixels serve all frames, so a frame that fails leaves in the buffer
    // whatever the previous frame put there.
    RandomAccessFile file(path);
    FramePixels pixels;
    std::vector<Frame> frames;
    // Frames are numbered from 1 to ZDim.
    for (int k = 1; k <= r.data.ZDim; ++k) {
        // A new sink for each frame, so each Frame holds only its own messages.
        kxtest::RecordingMessageSink messages;
        Frame f;
        f.decoded = DecodeFrame(r.data, r.tables.Frames, k, file, pixels, messages, r.tables.Switches);
        // Copied, because the next frame's decode writes into the same buffer.
        f.rgb = pixels.PixelsRGB;
        f.messages = messages.texts();
        frames.push_back(f);
    }
    return frames;
}

TEST(ColourJpegFrames, EachFrameMatchesDcmj2pnmInBothBuilds)
{
    // Frames of the right size must decode to the same pixels whichever way the switch is set.
    for (bool keep : {false, true}) {
        const std::vector<Frame> frames = decodeFrames(preview("noise_rgb_jpeg.dcm"), keep);
        ASSERT_EQ(frames.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE("frame " + std::to_string(k + 1) + (keep ? " preview" : " viewer"));
            ASSERT_TRUE(frames[k].decoded.ok);
            const enginetest::RgbImage reference =
                enginetest::readPnm(preview("noise_rgb_jpeg." + std::to_string(k + 1) + ".ppm"));
            // Each 128 x 128 frame is compared with its own reference PPM; a difference of up to 2
            // per value is allowed.
            EXPECT_LE(enginetest::maxDifference({128, 128, frames[k].rgb}, reference), 2);
        }
    }
}

TEST(ColourJpegFrames, AFrameOfAnotherSizeKeepsTheBufferSilentlyInThePreview)
{
    const std::vector<Frame> preview = decodeFrames(kxtest::fixture("preview/noise_rgb_jpeg_narrow2.dcm"), true);
    ASSERT_EQ(preview.size(), 3u);
    EXPECT_TRUE(preview[0].decoded.ok);
    EXPECT_FALSE(preview[1].decoded.ok);
    EXPECT_TRUE(preview[1].messages.empty());
    // The failed frame 2 leaves the buffer exactly as frame 1 left it.
    EXPECT_EQ(preview[1].rgb, preview[0].rgb);
    EXPECT_TRUE(preview[2].decoded.ok);
    // Frame 3 decodes again into new pixels, so a failed frame does not stop the later ones.
    EXPECT_NE(preview[2].rgb, preview[0].rgb);

    const std::vector<Frame> viewer = decodeFrames(kxtest::fixture("preview/noise_rgb_jpeg_narrow2.dcm"), false);
    // With the switch off, the same frame fails and reports exactly one message, a JPEG decoding
    // error.
    EXPECT_FALSE(viewer[1].decoded.ok);
    ASSERT_EQ(viewer[1].messages.size(), 1u);
    EXPECT_NE(viewer[1].messages[0].find("JPEG decoding error"), std::string::npos);
}

} // namespace
