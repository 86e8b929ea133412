#include "imagefiles/decompress.h"

#include "tests/common/TestSupport.h"
#include "tests/decoders/DecoderFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using Decode8 = std::function<bool(const RandomAccessFile&, std::span<uint8_t>, MessageSink&)>;
using Decode16 = std::function<bool(const RandomAccessFile&, std::span<uint16_t>, MessageSink&)>;

// Decodes every frame of the made files named `prefix`... and compares them with their references.
void expectEveryFrameMatches(const std::string& prefix, const Decode8& decode8, const Decode16& decode16,
                             int tolerance = 0)
{
    for (const MadeFile& f : madeFiles(prefix)) {
        for (int k = 1; k <= f.frames; ++k) {
            RandomAccessFile file(f.frameStream(k));
            kxtest::RecordingMessageSink messages;
            std::string difference;
            if (f.bits == 8) {
                std::vector<uint8_t> out(f.frameSamples());
                difference = decode8(file, out, messages) ? sampleDifference(out, f.reference8(k), tolerance) : "failed";
            } else {
                std::vector<uint16_t> out(f.frameSamples());
                difference = decode16(file, out, messages) ? sampleDifference(out, f.reference16(k), tolerance) : "failed";
            }
            EXPECT_EQ(difference, "") << f.name << " frame " << k;
            EXPECT_TRUE(messages.messages.empty()) << f.name << ": " << messages.texts().front();
        }
    }
}

int samplesOf(std::span<const uint8_t> buffer, size_t pixels) { return static_cast<int>(buffer.size() / pixels); }

} // namespace

TEST(Rle, EightAndSixteenBitGreyAndColourFramesEqualTheSource)
{
    for (const MadeFile& f : madeFiles("rle_")) {
        size_t pixels = static_cast<size_t>(f.columns) * f.rows;
        expectEveryFrameMatches(
            f.name,
            [&](const RandomAccessFile& file, std::span<uint8_t> out, MessageSink& m) {
                return DecodeRle8(file, out, samplesOf(out, pixels), 0, file.size(), m);
            },
            [&](const RandomAccessFile& file, std::span<uint16_t> out, MessageSink& m) {
                return DecodeRle16(file, out, static_cast<int>(out.size() / pixels), 0, file.size(), m);
            });
    }
}

TEST(Rle, BrokenFragmentsFailCleanly)
{
    kxtest::TempDir dir;
    MadeFile f = madeFile("rle_grey16");
    std::string stream = f.frameStream(1);
    std::mt19937 random(3);
    struct Case { const char* name; std::string path; const char* message; };
    const Case cases[] = {
        {"truncated", brokenCopy(dir.path(), stream, "half", [](auto& b) { b.resize(b.size() / 2); }),
         "RLE decoding error: the data ends before the frame is complete."},
        {"random bytes", brokenCopy(dir.path(), stream, "random", [&](auto& b) { for (auto& x : b) x = static_cast<uint8_t>(random()); }),
         nullptr},
        {"no header", brokenCopy(dir.path(), stream, "tiny", [](auto& b) { b.resize(40); }),
         "RLE decoding error: the data ends before the frame is complete."},
        {"a segment offset past the end", brokenCopy(dir.path(), stream, "offset", [](auto& b) { b[9] = 0x7F; }),
         "RLE decoding error: the data ends before the frame is complete."},
        {"three segments", brokenCopy(dir.path(), stream, "count", [](auto& b) { b[0] = 3; }),
         "RLE decoding error: the frame holds 3 segments where the image needs 2."},
    };
    for (const Case& c : cases) {
        RandomAccessFile file(c.path);
        kxtest::RecordingMessageSink messages;
        std::vector<uint16_t> out(f.frameSamples());
        EXPECT_FALSE(DecodeRle16(file, out, 1, 0, file.size(), messages)) << c.name;
        ASSERT_EQ(messages.messages.size(), 1u) << c.name;
        if (c.message) {
            EXPECT_EQ(messages.messages[0].text, c.message) << c.name;
        }
    }
}

TEST(Rle, ReadsOnlyInsideItsFragment)
{
    // Frame 1's fragment is given with the size of its first half: the decoder must not read on into the rest.
    MadeFile f = madeFile("rle_grey8");
    RandomAccessFile file(f.frameStream(1));
    kxtest::RecordingMessageSink messages;
    std::vector<uint8_t> out(f.frameSamples());
    EXPECT_FALSE(DecodeRle8(file, out, 1, 0, file.size() / 2, messages));
    EXPECT_TRUE(DecodeRle8(file, out, 1, 0, file.size(), messages));
}

TEST(LossyJpeg, BaselineGreyAndColourAreWithinOneOfDcmdjpeg)
{
    for (const char* name : {"jpeg_grey8", "jpeg_rgb8", "jpeg_rgb8_444", "jpeg_rgb_notransform"}) {
        MadeFile f = madeFile(name);
        EXPECT_EQ(f.photometric, f.samples == 3 ? "RGB" : "MONOCHROME2") << name;
        expectEveryFrameMatches(
            name,
            [&](const RandomAccessFile& file, std::span<uint8_t> out, MessageSink& m) {
                return f.samples == 3 ? DecodeJpegFrameRgb(file, out, 0, file.size(), m)
                                      : DecodeJpegFrameGray(file, out, 0, file.size(), m);
            },
            nullptr, 1);
    }
}

TEST(LossyJpeg, ColourFramesInAGreyBufferGiveTheirRedSamples)
{
    MadeFile f = madeFile("jpeg_rgb8");
    RandomAccessFile file(f.frameStream(1));
    kxtest::RecordingMessageSink messages;
    std::vector<uint8_t> grey(f.frameSamples() / 3);
    ASSERT_TRUE(DecodeJpegFrameGray(file, grey, 0, file.size(), messages));
    std::vector<uint8_t> ref = f.reference8(1), red(grey.size());
    for (size_t k = 0; k < red.size(); ++k)
        red[k] = ref[3 * k];
    EXPECT_EQ(sampleDifference(grey, red, 1), "");
}

TEST(LossyJpeg, TwelveBitFramesAreRefusedWithAClearMessage)
{
    for (const char* name : {"jpeg_grey12", "jpeg_pydicom_12bit"}) {
        MadeFile f = madeFile(name);
        RandomAccessFile file(f.frameStream(1));
        kxtest::RecordingMessageSink messages;
        std::vector<uint8_t> out(f.frameSamples(), 9);
        EXPECT_FALSE(DecodeJpegFrameGray(file, out, 0, file.size(), messages)) << name;
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text,
                  "JPEG decoding error: 12-bit lossy JPEG cannot be decoded: only 8-bit JPEG is supported.");
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 9; })) << name;
    }
}

TEST(LossyJpeg, BrokenStreamsAndWrongSizesFailCleanly)
{
    kxtest::TempDir dir;
    MadeFile f = madeFile("jpeg_rgb8");
    std::string stream = f.frameStream(2);
    std::mt19937 random(5);
    struct Case { const char* name; std::string path; size_t pixels; const char* message; };
    const Case cases[] = {
        {"truncated", brokenCopy(dir.path(), stream, "half", [](auto& b) { b.resize(b.size() / 2); }), 160 * 128,
         "JPEG decoding error: the JPEG data ends before the image is complete."},
        {"random bytes", brokenCopy(dir.path(), stream, "random", [&](auto& b) { for (auto& x : b) x = static_cast<uint8_t>(random()); }),
         160 * 128, nullptr},
        {"another size", stream, 160 * 127,
         "JPEG decoding error: the JPEG image of 160 x 128 pixels does not match the image."},
    };
    for (const Case& c : cases) {
        RandomAccessFile file(c.path);
        kxtest::RecordingMessageSink messages;
        std::vector<uint8_t> out(3 * c.pixels, 9);
        EXPECT_FALSE(DecodeJpegFrameRgb(file, out, 0, file.size(), messages)) << c.name;
        ASSERT_EQ(messages.messages.size(), 1u) << c.name;
        if (c.message) {
            EXPECT_EQ(messages.messages[0].text, c.message) << c.name;
        }
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 9; })) << c.name;
    }
}

TEST(Jpeg2000, LosslessFramesEqualTheSourceAndLossyOnesGdcmconvRaw)
{
    // gdcmconv --j2k (lossless and lossy) of grey 8, 12 and 16-bit, RGB and a signed CT, and a code stream
    // of opj_compress wrapped by gdcmimg.
    for (const char* prefix : {"j2k_", "j2klossy_"}) {
        for (const MadeFile& f : madeFiles(prefix)) {
            expectEveryFrameMatches(
                f.name,
                [&](const RandomAccessFile& file, std::span<uint8_t> out, MessageSink& m) {
                    return f.samples == 3 ? DecodeImagingFrame(file, out, 0, file.size(), m)
                                          : DecodeJpeg2000Gray(file, out, 0, file.size(), m);
                },
                [&](const RandomAccessFile& file, std::span<uint16_t> out, MessageSink& m) {
                    return DecodeImagingFrame(file, out, f.samples, 0, file.size(), m);
                });
        }
    }
}

TEST(Jpeg2000, BrokenStreamsAndWrongShapesFailCleanly)
{
    kxtest::TempDir dir;
    MadeFile f = madeFile("j2k_grey16");
    std::string stream = f.frameStream(1);
    std::mt19937 random(9);
    struct Case { const char* name; std::string path; size_t samples; int perPixel; const char* message; };
    const Case cases[] = {
        {"truncated", brokenCopy(dir.path(), stream, "half", [](auto& b) { b.resize(b.size() / 2); }), 160 * 128, 1, nullptr},
        {"random bytes", brokenCopy(dir.path(), stream, "random", [&](auto& b) { for (auto& x : b) x = static_cast<uint8_t>(random()); }),
         160 * 128, 1, nullptr},
        {"another size", stream, 160 * 127, 1,
         "JPEG 2000 decoding error: the frame of 160 x 128 pixels, 1 component of 16 bits, does not match the image."},
        {"colour expected", stream, 3 * 160 * 128, 3,
         "JPEG 2000 decoding error: the frame of 160 x 128 pixels, 1 component of 16 bits, does not match the image."},
    };
    for (const Case& c : cases) {
        RandomAccessFile file(c.path);
        kxtest::RecordingMessageSink messages;
        std::vector<uint16_t> out(c.samples, 9);
        EXPECT_FALSE(DecodeImagingFrame(file, out, c.perPixel, 0, file.size(), messages)) << c.name;
        ASSERT_EQ(messages.messages.size(), 1u) << c.name;
        if (c.message) {
            EXPECT_EQ(messages.messages[0].text, c.message) << c.name;
        }
    }
    // 16-bit samples do not fit a byte buffer.
    RandomAccessFile file(stream);
    kxtest::RecordingMessageSink messages;
    std::vector<uint8_t> bytes(160 * 128);
    EXPECT_FALSE(DecodeJpeg2000Gray(file, bytes, 0, file.size(), messages));
}
