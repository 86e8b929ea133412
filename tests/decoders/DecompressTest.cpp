/*
 * Tests the frame decoders of imagefiles/decompress.h (RLE, lossy JPEG, JPEG 2000 and imaging
 * frames, segmented palettes with palette RLE, and GE Genesis pixels) against fixture references
 * and against broken inputs. Most tests open a fixture frame stream as a RandomAccessFile and
 * decode it into a vector sized from the manifest's shape. They then compare the result with
 * sampleDifference and expect the RecordingMessageSink to stay empty. Failure cases check the
 * false return, the count or exact text of the recorded messages and, in several tests, that a
 * buffer prefilled with 9 is left untouched. Altered streams are written into a TempDir through
 * brokenCopy or writeBytes.
 */
#include "imagefiles/decompress.h"

#include "tests/common/TestSupport.h"
#include "tests/decoders/DecoderFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>

namespace {

using Decode8 = std::function<bool(const RandomAccessFile&, std::span<uint8_t>, MessageSink&)>;
using Decode16 = std::function<bool(const RandomAccessFile&, std::span<uint16_t>, MessageSink&)>;

// Decodes every frame of the made files named `prefix`... and compares them with their references.
void expectEveryFrameMatches(const std::string& prefix, const Decode8& decode8, const Decode16& decode16,
                             int tolerance = 0)
{
    // Each frame is decoded from position 0 over its whole stream; files with 8 bits go to decode8
    // and all others to decode16.
    for (const MadeFile& f : madeFiles(prefix)) {
        for (int k = 1; k <= f.frames; ++k) {
            RandomAccessFile file(f.frameStream(k));
            kxtest::RecordingMessageSink messages;
            std::string difference;
            if (f.bits == 8) {
                std::vector<uint8_t> out(f.frameSamples());
                // A false return becomes the text "failed", so the EXPECT_EQ below fails for it
                // just as for a sample mismatch.
                difference = decode8(file, out, messages) ? sampleDifference(out, f.reference8(k), tolerance) : "failed";
            } else {
                std::vector<uint16_t> out(f.frameSamples());
                difference = decode16(file, out, messages) ? sampleDifference(out, f.reference16(k), tolerance) : "failed";
            }
            EXPECT_EQ(difference, "") << f.name << " frame " << k;
            // gtest evaluates the streamed message only when the expectation fails, so front() is
            // reached only when there is a message.
            EXPECT_TRUE(messages.messages.empty()) << f.name << ": " << messages.texts().front();
        }
    }
}

// Samples per pixel come from the buffer size: 160 x 128 x 3 bytes over 160 x 128 pixels give 3.
int samplesOf(std::span<const uint8_t> buffer, size_t pixels) { return static_cast<int>(buffer.size() / pixels); }

} // namespace

TEST(Rle, EightAndSixteenBitGreyAndColourFramesEqualTheSource)
{
    for (const MadeFile& f : madeFiles("rle_")) {
        size_t pixels = static_cast<size_t>(f.columns) * f.rows;
        // Passing the file's own name as the prefix decodes that file's frames here, with the
        // pixel count of this file's shape.
        expectEveryFrameMatches(
            f.name,
            [&](const RandomAccessFile& file, std::span<uint8_t> out, MessageSink& m) {
                // The whole file is handed over as the fragment: position 0 and file.size() bytes.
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
    // A fixed seed makes the random-byte stream the same on every run.
    std::mt19937 random(3);
    struct Case { const char* name; std::string path; const char* message; };
    // Every case starts from frame 1 of the 16-bit grey file, which needs two segments, its high
    // and its low bytes. Resizing to 40 bytes cuts into the 64-byte RLE header. Setting b[9]
    // raises the second segment's offset past the data. Setting b[0] to 3 declares three segments.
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
    // Each case is decoded as one sample per pixel over the altered file's full size.
    for (const Case& c : cases) {
        RandomAccessFile file(c.path);
        kxtest::RecordingMessageSink messages;
        std::vector<uint16_t> out(f.frameSamples());
        EXPECT_FALSE(DecodeRle16(file, out, 1, 0, file.size(), messages)) << c.name;
        // ASSERT stops the case before messages[0] is read when the count is wrong.
        ASSERT_EQ(messages.messages.size(), 1u) << c.name;
        // For random bytes the failure may take several forms, so only the single message is
        // required.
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
    // Given only the first half of the fragment, the decoder must fail rather than read the bytes
    // that follow.
    EXPECT_FALSE(DecodeRle8(file, out, 1, 0, file.size() / 2, messages));
    // The same stream succeeds with its full size, so the failure above comes only from the
    // shortened range.
    EXPECT_TRUE(DecodeRle8(file, out, 1, 0, file.size(), messages));
}

TEST(LossyJpeg, BaselineGreyAndColourAreWithinOneOfDcmdjpeg)
{
    // Tolerance 1 is passed below for these 8-bit files; no 16-bit decoder is given.
    for (const char* name : {"jpeg_grey8", "jpeg_rgb8", "jpeg_rgb8_444", "jpeg_rgb_notransform"}) {
        MadeFile f = madeFile(name);
        // The reference decoding must be RGB for three samples and MONOCHROME2 for one, so the
        // comparison is with colour or grey references as expected.
        EXPECT_EQ(f.photometric, f.samples == 3 ? "RGB" : "MONOCHROME2") << name;
        expectEveryFrameMatches(
            name,
            [&](const RandomAccessFile& file, std::span<uint8_t> out, MessageSink& m) {
                // Three-sample files go to the RGB decoder and the others to the grey decoder.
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
    // The grey buffer holds one byte per pixel, a third of the RGB frame's samples.
    std::vector<uint8_t> grey(f.frameSamples() / 3);
    ASSERT_TRUE(DecodeJpegFrameGray(file, grey, 0, file.size(), messages));
    std::vector<uint8_t> ref = f.reference8(1), red(grey.size());
    // The reference is interleaved RGB, so every third byte from 0 is a red sample; the grey
    // decoding must match these within 1.
    for (size_t k = 0; k < red.size(); ++k)
        red[k] = ref[3 * k];
    EXPECT_EQ(sampleDifference(grey, red, 1), "");
}

TEST(LossyJpeg, TwelveBitFramesDecodeIntoWordsAsDcmdjpegDoes)
{
    for (const char* name : {"jpeg_grey12", "jpeg_pydicom_12bit"}) {
        MadeFile f = madeFile(name);
        for (int k = 1; k <= f.frames; ++k) {
            RandomAccessFile file(f.frameStream(k));
            kxtest::RecordingMessageSink messages;
            std::vector<uint16_t> words(f.frameSamples());
            // 12-bit frames go into 16-bit words with one sample per pixel and must equal the
            // reference exactly.
            ASSERT_TRUE(DecodeJpegFrame16(file, words, 1, 0, file.size(), messages)) << name << " " << k;
            EXPECT_TRUE(messages.messages.empty()) << name;
            EXPECT_EQ(sampleDifference(words, f.reference16(k), 0), "") << name << " frame " << k;
        }
        // Into bytes they cannot go: refused with a message, the buffer untouched.
        RandomAccessFile file(f.frameStream(1));
        kxtest::RecordingMessageSink messages;
        // Prefilling with 9 lets the check below show that the refusal writes nothing.
        std::vector<uint8_t> bytes(f.frameSamples(), 9);
        EXPECT_FALSE(DecodeJpegFrameGray(file, bytes, 0, file.size(), messages)) << name;
        EXPECT_EQ(messages.texts(), std::vector<std::string>{
                                        "JPEG decoding error: 12-bit JPEG data cannot be decoded into 8-bit samples."});
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 9; })) << name;
    }
}

TEST(LossyJpeg, BrokenTwelveBitStreamsEndSoundly)
{
    MadeFile f = madeFile("jpeg_grey12");
    // Three inputs are built from frame 1: its first half, the full stream with a different buffer
    // size, and a copy whose bytes from a third on are noise.
    const std::vector<uint8_t> stream = readBytes(f.frameStream(1));
    std::vector<uint8_t> cut(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(stream.size() / 2));
    std::vector<uint8_t> noise(stream);
    uint32_t state = 99;
    // The noise comes from a linear congruential generator seeded with 99, one byte per step from
    // bits 16 and up, so it repeats on every run.
    for (size_t i = stream.size() / 3; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 16);
    // Noise after the headers may still decode to some picture; it must end with one message or none.
    struct Case { const char* what; std::vector<uint8_t> bytes; size_t samples; bool fails; std::string message; };
    kxtest::TempDir dir;
    // Each case is written to the same x.jpg, replacing the previous one before it is opened.
    for (const Case& c : std::initializer_list<Case>{
             {"cut in half", cut, f.frameSamples(), true,
              "JPEG decoding error: the JPEG data ends before the image is complete."},
             {"another size", stream, f.frameSamples() / 2, true,
              "JPEG decoding error: the JPEG image of 160 x 128 pixels does not match the image."},
             {"noise after the headers", noise, f.frameSamples(), false, ""}}) {
        writeBytes(dir.file("x.jpg"), c.bytes);
        RandomAccessFile file(dir.file("x.jpg"));
        kxtest::RecordingMessageSink messages;
        std::vector<uint16_t> words(c.samples, 7);
        const bool ok = DecodeJpegFrame16(file, words, 1, 0, file.size(), messages);
        // Success must leave no message and failure exactly one; for the noise case this is the
        // only rule checked.
        EXPECT_EQ(messages.messages.size(), ok ? 0u : 1u) << c.what;
        // Only the cut and resized cases must fail, each with its exact message.
        if (c.fails) {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_EQ(messages.texts(), std::vector<std::string>{c.message}) << c.what;
        }
    }
}

TEST(LossyJpeg, BrokenStreamsAndWrongSizesFailCleanly)
{
    kxtest::TempDir dir;
    MadeFile f = madeFile("jpeg_rgb8");
    std::string stream = f.frameStream(2);
    std::mt19937 random(5);
    struct Case { const char* name; std::string path; size_t pixels; const char* message; };
    // The buffer holds three bytes per pixel; 160 x 127 pixels against the stream's 160 x 128
    // gives the size mismatch.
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
        // Whatever the failure, the RGB buffer must keep its prefilled 9s.
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 9; })) << c.name;
    }
}

TEST(Jpeg2000, LosslessFramesEqualTheSourceAndLossyOnesGdcmconvRaw)
{
    // gdcmconv --j2k (lossless and lossy) of grey 8, 12 and 16-bit, RGB and a signed CT, and a code stream
    // of opj_compress wrapped by gdcmimg.
    for (const char* prefix : {"j2k_", "j2klossy_"}) {
        // Both prefixes decode into the same check; lossy files are compared with their own
        // references, which came from gdcmconv's raw output.
        for (const MadeFile& f : madeFiles(prefix)) {
            expectEveryFrameMatches(
                f.name,
                [&](const RandomAccessFile& file, std::span<uint8_t> out, MessageSink& m) {
                    // 8-bit colour frames go through DecodeImagingFrame and 8-bit grey ones
                    // through DecodeJpeg2000Gray; every 16-bit frame goes through
                    // DecodeImagingFrame with the file's samples per pixel.
                    return f.samples == 3 ? DecodeImagingFrame(file, out, 0, file.size(), m)
                                          : DecodeJpeg2000Gray(file, out, 0, file.size(), m);
                },
                [&](const RandomAccessFile& file, std::span<uint16_t> out, MessageSink& m) {
                    return DecodeImagingFrame(file, out, f.samples, 0, file.size(), m);
                });
        }
    }
}

TEST(Jpeg2000, AnUnsignedStreamOfSignedSamplesIsReadAsTheHeaderSays)
{
    // A 13-bit stream that calls its samples unsigned: the header's signed samples are its values' two's
    // complement (pydicom's reading); without that word from the header the stream's own values stay.
    const MadeFile f = madeFile("signedj2k_ct");
    RandomAccessFile file(f.frameStream(1));
    kxtest::RecordingMessageSink messages;
    std::vector<uint16_t> out(f.frameSamples());
    // With the last argument true the decoding must equal the reference, which holds the header's
    // signed reading.
    ASSERT_TRUE(DecodeImagingFrame(file, out, 1, 0, file.size(), messages, true));
    EXPECT_EQ(sampleDifference(out, f.reference16(1)), "");
    // With false the same buffer is decoded again and keeps the stream's unsigned 13-bit values:
    // the corner's -2000 stays as 8192 - 2000 = 6192.
    ASSERT_TRUE(DecodeImagingFrame(file, out, 1, 0, file.size(), messages, false));
    EXPECT_EQ(out[0], 0x2000 - 2000); // the -2000 of the corner
    EXPECT_TRUE(messages.messages.empty());
}

TEST(Jpeg2000, BrokenStreamsAndWrongShapesFailCleanly)
{
    kxtest::TempDir dir;
    MadeFile f = madeFile("j2k_grey16");
    std::string stream = f.frameStream(1);
    std::mt19937 random(9);
    struct Case { const char* name; std::string path; size_t samples; int perPixel; const char* message; };
    // The stream is one 16-bit component of 160 x 128 pixels; a 160 x 127 buffer and a
    // three-sample buffer both give the same shape message. For truncated and random data only the
    // single message is checked.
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
    // Only the false return is checked for the byte buffer; its messages are not examined.
    EXPECT_FALSE(DecodeJpeg2000Gray(file, bytes, 0, file.size(), messages));
}

namespace {

// Packs 16-bit values little-endian, low byte first: 0x0102 becomes 0x02, 0x01.
std::vector<uint8_t> words(std::initializer_list<uint16_t> values)
{
    std::vector<uint8_t> bytes;
    for (uint16_t v : values) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    return bytes;
}

// Byte ranges in palette_rle.dcm of the three lookup tables, indexed 0 to 2, and of each
// compressed frame in file order.
struct PaletteRanges {
    std::array<FileRange, 3> lut;
    std::vector<FileRange> frames;
};

PaletteRanges paletteRanges()
{
    PaletteRanges r;
    std::istringstream in(kxtest::readFile(kxtest::fixture("decoders/palette_rle.ranges")));
    std::string kind;
    int index = 0;
    FileRange range;
    // Each record is a kind, an index, a position and a size; lut records go to their index, and
    // any other kind is appended to frames with its index ignored.
    while (in >> kind >> index >> range.position >> range.size) {
        if (kind == "lut")
            r.lut[static_cast<size_t>(index)] = range;
        else
            r.frames.push_back(range);
    }
    return r;
}

} // namespace

TEST(SegmentedPalette, RleIndicesThroughDiscreteLinearAndIndirectSegmentsMatchPydicom)
{
    PaletteRanges ranges = paletteRanges();
    // The reference holds exactly two frames, so the ranges file must list two.
    ASSERT_EQ(ranges.frames.size(), 2u);
    RandomAccessFile file(kxtest::fixture("decoders/palette_rle.dcm"));
    std::vector<uint8_t> all = readBytes(kxtest::fixture("decoders/palette_rle.ref.raw"));
    // Each RGB frame is 160 x 128 x 3 = 61440 bytes, and frame k's reference starts at k times
    // that.
    const size_t frameBytes = 160 * 128 * 3;
    for (size_t k = 0; k < ranges.frames.size(); ++k) {
        kxtest::RecordingMessageSink messages;
        std::vector<uint8_t> rgb(frameBytes);
        ASSERT_TRUE(DecodePaletteRle(file, rgb, ranges.frames[k].position, ranges.frames[k].size, ranges.lut, messages));
        std::vector<uint8_t> ref(all.begin() + static_cast<ptrdiff_t>(k * frameBytes),
                                 all.begin() + static_cast<ptrdiff_t>((k + 1) * frameBytes));
        EXPECT_EQ(sampleDifference(rgb, ref), "") << "frame " << k + 1;
    }
}

TEST(SegmentedPalette, ExpandsSegmentsAsTheStandardDefinesThem)
{
    struct Case { const char* what; std::vector<uint8_t> data; std::vector<uint16_t> want; };
    // Opcode 0 is discrete (count, values), 1 is linear (count, end value) and 2 is indirect
    // (count, a byte offset low word first). In the first case the discrete 0 is followed by four
    // steps toward 2, 0.5, 1, 1.5 and 2, rounded to 0, 1, 2 and 2. In the fourth case the indirect
    // segment at byte 6 repeats the linear segment from its last entry 8, giving 8, 8.
    const Case cases[] = {
        {"discrete then linear, halves to even", words({0, 1, 0, 1, 4, 2}), {0, 0, 1, 2, 2}},
        {"indirect by byte offset", words({0, 2, 10, 20, 0, 1, 30, 2, 1, 8, 0}), {10, 20, 30, 30}},
        {"indirect of two segments from the start", words({0, 2, 10, 20, 0, 1, 30, 2, 2, 0, 0}), {10, 20, 30, 10, 20, 30}},
        {"a linear segment inside an indirect one starts from the last entry", words({0, 1, 0, 1, 2, 8, 2, 1, 6, 0}),
         {0, 4, 8, 8, 8}},
        {"a discrete count beyond the data", words({0, 9, 1, 2}), {1, 2}},
    };
    for (const Case& c : cases) {
        kxtest::RecordingMessageSink messages;
        // The table has room for 65536 entries; written reports how many the segments filled, and
        // the vector is cut to that count.
        std::vector<uint16_t> entries(65536);
        size_t written = 0;
        EXPECT_TRUE(ExpandSegmentedPalette(c.data, entries, written, messages)) << c.what;
        entries.resize(written);
        EXPECT_EQ(entries, c.want) << c.what;
    }
}

TEST(SegmentedPalette, ARampOverTheWholeTableRisesFromZeroToTheTop)
{
    kxtest::RecordingMessageSink messages;
    std::vector<uint16_t> entries(65536);
    size_t written = 0;
    // A discrete 0 and a linear ramp of 65535 entries to 65535 fill the table exactly. The final
    // discrete segment of five values does not fit, so written must stay 65536 and every entry
    // equal its index.
    ASSERT_TRUE(ExpandSegmentedPalette(words({0, 1, 0, 1, 65535, 65535, 0, 5, 1, 2, 3, 4, 5}), entries, written, messages));
    EXPECT_EQ(written, 65536u);
    for (size_t i = 0; i < entries.size(); ++i)
        ASSERT_EQ(entries[i], i) << i;
}

TEST(SegmentedPalette, BadSegmentsFailWithoutTouchingTheFrame)
{
    struct Case { const char* what; std::vector<uint8_t> data; const char* message; };
    // In the second case the indirect segment at byte 6 points to offset 6, itself. In the third
    // the first segment points to byte 8, where a second indirect segment starts.
    const Case cases[] = {
        {"unknown opcode", words({0, 1, 5, 7, 1}), "File corrupted: Invalid segemented palette color opcode: 7"},
        {"indirect to itself", words({0, 1, 5, 2, 1, 6, 0}),
         "File corrupted: an indirect segmented palette color segment refers to itself or to another indirect segment."},
        {"indirect to an indirect", words({2, 1, 8, 0, 2, 1, 0, 0}),
         "File corrupted: an indirect segmented palette color segment refers to itself or to another indirect segment."},
    };
    PaletteRanges ranges = paletteRanges();
    for (const Case& c : cases) {
        kxtest::RecordingMessageSink messages;
        std::vector<uint16_t> entries(65536);
        size_t written = 0;
        EXPECT_FALSE(ExpandSegmentedPalette(c.data, entries, written, messages)) << c.what;
        ASSERT_EQ(messages.texts(), std::vector<std::string>{c.message}) << c.what;

        // The same data as the green table of a real file.
        kxtest::TempDir dir;
        std::vector<uint8_t> bytes = readBytes(kxtest::fixture("decoders/palette_rle.dcm"));
        auto lut = ranges.lut;
        // The bad segments are appended at the end of a copy of the real file, and the green range
        // (index 1) is pointed at them, at the copy's old size.
        lut[1] = {static_cast<int64_t>(bytes.size()), static_cast<int64_t>(c.data.size())};
        bytes.insert(bytes.end(), c.data.begin(), c.data.end());
        writeBytes(dir.file("bad.dcm"), bytes);
        RandomAccessFile file(dir.file("bad.dcm"));
        std::vector<uint8_t> rgb(160 * 128 * 3, 9);
        EXPECT_FALSE(DecodePaletteRle(file, rgb, ranges.frames[0].position, ranges.frames[0].size, lut, messages));
        // The palette error must come before any pixel is written, so the RGB buffer keeps its 9s.
        EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](uint8_t b) { return b == 9; })) << c.what;
    }
}

namespace {

// GE Genesis compression after the format's layout: a signed 7-bit difference in one byte, a signed 14-bit one in
// two bytes (first byte 10xxxxxx), or 0xC0 followed by the value itself, high byte first.
std::vector<uint8_t> genesisEncode(const std::vector<uint16_t>& samples)
{
    std::vector<uint8_t> out;
    uint16_t value = 0;
    for (uint16_t s : samples) {
        // The difference is taken modulo 2^16 and read as signed, so 5 after 65530 is +11 and fits
        // one byte.
        int d = static_cast<int16_t>(static_cast<uint16_t>(s - value));
        if (d >= -64 && d <= 63) {
            out.push_back(static_cast<uint8_t>(d & 0x7F));
        } else if (d >= -8192 && d <= 8191) {
            // The two-byte form keeps the difference's sign in its six high bits: -100 gives 0xBF,
            // then 0x9C.
            out.push_back(static_cast<uint8_t>(0x80 | ((d >> 8) & 0x3F)));
            out.push_back(static_cast<uint8_t>(d & 0xFF));
        } else {
            out.insert(out.end(), {0xC0, static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s)});
        }
        // The running value always follows the real sample, matching a decoder that adds each
        // difference to the previous sample.
        value = s;
    }
    return out;
}

} // namespace

TEST(GenesisCompression, DecodesEveryKindOfCodeFromTheFirstByteOn)
{
    // A noisy 16-bit image stored after 100 bytes of something else; its first sample needs a full value.
    MadeFile f = madeFile("rle_grey16");
    std::vector<uint16_t> source = f.reference16(1);
    std::vector<uint8_t> bytes(100, 0x55);
    std::vector<uint8_t> coded = genesisEncode(source);
    // The check confirms that the fixture really exercises the three-byte full-value code.
    ASSERT_EQ(coded[0], 0xC0);
    bytes.insert(bytes.end(), coded.begin(), coded.end());
    kxtest::TempDir dir;
    writeBytes(dir.file("ge.img"), bytes);
    RandomAccessFile file(dir.file("ge.img"));
    kxtest::RecordingMessageSink messages;
    std::vector<uint16_t> out(source.size());
    // The coded pixels start at byte 100, and the last argument is 0, where the line-table test
    // gives the table's position.
    ASSERT_TRUE(DecodeGenesisPixels(file, out, 100, 160, 128, 0, messages));
    EXPECT_EQ(sampleDifference(out, source), "");
    EXPECT_TRUE(messages.messages.empty());
}

TEST(GenesisCompression, ALineTableCodesOnlyEachRowsRun)
{
    // Row y codes columns start..start + length - 1 of the CT slice; the rest of the row is 0.
    MadeFile ct = madeFile("rle_ct");
    std::vector<uint16_t> source = ct.reference16(1), want(source.size(), 0), coded;
    std::vector<uint8_t> bytes(16, 0x55); // the table starts at 16
    for (int y = 0; y < 128; ++y) {
        // For y = 8, start = 11 and length = 128 - 11 - 3 = 114, so columns 11 to 124 are coded;
        // start and length stay below 256, so each entry's first bytes are zero.
        int start = 10 + y % 7, length = 128 - start - y % 5;
        bytes.insert(bytes.end(), {0, static_cast<uint8_t>(start), 0, static_cast<uint8_t>(length)});
        for (int x = start; x < start + length; ++x) {
            coded.push_back(source[static_cast<size_t>(y * 128 + x)]);
            want[static_cast<size_t>(y * 128 + x)] = source[static_cast<size_t>(y * 128 + x)];
        }
    }
    // The coded pixels follow the 16 filler bytes and the 128 four-byte entries, at byte 528.
    const int64_t pixels = static_cast<int64_t>(bytes.size());
    std::vector<uint8_t> code = genesisEncode(coded);
    bytes.insert(bytes.end(), code.begin(), code.end());
    kxtest::TempDir dir;
    writeBytes(dir.file("ge.img"), bytes);
    RandomAccessFile file(dir.file("ge.img"));
    kxtest::RecordingMessageSink messages;
    // The buffer is prefilled with 9 while want holds 0 outside the runs, so the decoder must
    // write the zeros itself.
    std::vector<uint16_t> out(source.size(), 9);
    ASSERT_TRUE(DecodeGenesisPixels(file, out, pixels, 128, 128, 16, messages));
    EXPECT_EQ(sampleDifference(out, want), "");
}

TEST(GenesisCompression, DataThatEndsEarlyFailsWithTheFormatsMessage)
{
    MadeFile ct = madeFile("rle_ct");
    std::vector<uint8_t> coded = genesisEncode(ct.reference16(1));
    // Keeping a third of the code leaves the image unfinished partway through.
    coded.resize(coded.size() / 3);
    kxtest::TempDir dir;
    writeBytes(dir.file("ge.img"), coded);
    RandomAccessFile file(dir.file("ge.img"));
    kxtest::RecordingMessageSink messages;
    std::vector<uint16_t> out(128 * 128);
    EXPECT_FALSE(DecodeGenesisPixels(file, out, 0, 128, 128, 0, messages));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Error with GE Genesis compression."});
    // A line table outside the file.
    messages.messages.clear();
    // A line-table position of 1 << 30, far beyond this small file, must fail with the same
    // message.
    EXPECT_FALSE(DecodeGenesisPixels(file, out, 0, 128, 128, 1 << 30, messages));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Error with GE Genesis compression."});
}
