/*
 * Tests DecodeLosslessJpeg on single encoded frames taken from fixtures, with no DICOM header
 * around them. Each frame goes into a word buffer or a byte buffer. The tests check exact
 * agreement with reference decodings, and that an 8-bit frame fills the word buffer when no byte
 * buffer is given. They also check that a buffer of the wrong size fails before anything is
 * written, that broken streams fail with a known last message, and that random damage stays within
 * bounds under the sanitizers.
 */
#include "imagefiles/lsjpeg.h"

#include "tests/common/TestSupport.h"
#include "tests/decoders/DecoderFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Decodes frame k of a made file into the buffer its bits call for; "" when it matches the reference.
std::string decodeAndCompare(const MadeFile& f, int k, kxtest::RecordingMessageSink& messages)
{
    // The whole frame file is decoded, from 0 to file.size(); 8-bit frames get only a byte buffer
    // and other frames only a word buffer.
    RandomAccessFile file(f.frameStream(k));
    if (f.bits == 8) {
        std::vector<uint8_t> out(f.frameSamples());
        if (!DecodeLosslessJpeg(file, {}, out, 0, file.size(), messages))
            return "failed";
        return sampleDifference(out, f.reference8(k));
    }
    std::vector<uint16_t> out(f.frameSamples());
    if (!DecodeLosslessJpeg(file, out, {}, 0, file.size(), messages))
        return "failed";
    return sampleDifference(out, f.reference16(k));
}

} // namespace

TEST(LosslessJpeg, EveryPredictorPrecisionAndColourMatchesDcmdjpeg)
{
    // dcmcjpeg +e1 and +el +sv 1..7 of 8, 12 and 16-bit grey, 8 and 16-bit RGB and a signed CT, point
    // transforms, and gdcm's own RGB encoding.
    for (const MadeFile& f : madeFiles("ljpeg_")) {
        for (int k = 1; k <= f.frames; ++k) {
            kxtest::RecordingMessageSink messages;
            EXPECT_EQ(decodeAndCompare(f, k, messages), "") << f.name << " frame " << k;
            // A correct decode must also leave the sink empty.
            EXPECT_TRUE(messages.messages.empty()) << f.name;
        }
    }
}

TEST(LosslessJpeg, RestartIntervalsAtEveryPrecisionMatchDcmdjpeg)
{
    for (const MadeFile& f : madeFiles("ljpegrst_")) {
        for (int k = 1; k <= f.frames; ++k) {
            kxtest::RecordingMessageSink messages;
            EXPECT_EQ(decodeAndCompare(f, k, messages), "") << f.name << " frame " << k;
        }
    }
}

TEST(LosslessJpeg, EightBitFramesFillAWordBufferWhenNoByteBufferIsGiven)
{
    MadeFile f = madeFile("ljpeg_grey8_sv6");
    RandomAccessFile file(f.frameStream(2));
    kxtest::RecordingMessageSink messages;
    std::vector<uint16_t> out(f.frameSamples());
    // With an empty byte span, the 8-bit samples are widened into the words, so the reference is
    // widened the same way before comparing.
    ASSERT_TRUE(DecodeLosslessJpeg(file, out, {}, 0, file.size(), messages));
    std::vector<uint8_t> ref = f.reference8(2);
    EXPECT_EQ(sampleDifference(out, std::vector<uint16_t>(ref.begin(), ref.end())), "");
}

TEST(LosslessJpeg, AFrameThatDoesNotFitTheBufferFailsUntouched)
{
    MadeFile f = madeFile("ljpeg_grey12_sv1");
    RandomAccessFile file(f.frameStream(1));
    struct Case { const char* what; size_t words; size_t bytes; };
    // The buffer must match the frame exactly: 12-bit data with only bytes fails, and so do word
    // buffers one sample short or one sample over.
    for (auto c : std::initializer_list<Case>{{"12-bit data, byte buffer only", 0, f.frameSamples()},
                                              {"one sample short", f.frameSamples() - 1, 0},
                                              {"one sample more", f.frameSamples() + 1, 0}}) {
        kxtest::RecordingMessageSink messages;
        // Prefilled with 7, so any write by the failing decode would show.
        std::vector<uint16_t> words(c.words, 7);
        std::vector<uint8_t> bytes(c.bytes, 7);
        EXPECT_FALSE(DecodeLosslessJpeg(file, words, bytes, 0, file.size(), messages)) << c.what;
        ASSERT_EQ(messages.messages.size(), 1u) << c.what;
        EXPECT_EQ(messages.messages[0].text, "Lossless JPEG decoding error: the frame of 160 x 128 pixels, 1 sample per "
                                             "pixel, 12 bits, does not match the image.");
        EXPECT_TRUE(std::all_of(words.begin(), words.end(), [](uint16_t w) { return w == 7; })) << c.what;
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 7; })) << c.what;
    }
}

TEST(LosslessJpeg, BrokenStreamsFailCleanly)
{
    kxtest::TempDir dir;
    MadeFile f = madeFile("ljpeg_grey16_sv4");
    std::string stream = f.frameStream(1);
    std::mt19937 random(7);
    struct Case { const char* name; std::string path; const char* message; };
    const Case cases[] = {
        {"truncated", brokenCopy(dir.path(), stream, "half", [](auto& b) { b.resize(b.size() / 2); }),
         "Lossless JPEG decoding error: the data ends before the frame is complete."},
        {"random bytes", brokenCopy(dir.path(), stream, "random", [&](auto& b) { for (auto& x : b) x = static_cast<uint8_t>(random()); }),
         "Unable to read this file - is this really a JPEG image?"},
        {"shorter than 32 bytes", brokenCopy(dir.path(), stream, "tiny", [](auto& b) { b.resize(31); }),
         "Unable to read this file - is this really a JPEG image?"},
        {"a lossy frame", madeFile("jpeg_grey8").frameStream(1), "Unable to extract this file format."},
        {"a corrupted Huffman table", brokenCopy(dir.path(), stream, "dht", [](auto& b) {
             // Overwrites the byte six past the first FF C4 pair with 40; the case expects this to
             // make reading the table fail.
             for (size_t i = 0; i + 1 < b.size(); ++i)
                 if (b[i] == 0xFF && b[i + 1] == 0xC4) { b[i + 6] = 40; break; } }),
         "Unable to read this file - is this really a JPEG image?"},
    };
    for (const Case& c : cases) {
        RandomAccessFile file(c.path);
        kxtest::RecordingMessageSink messages;
        std::vector<uint16_t> out(f.frameSamples());
        EXPECT_FALSE(DecodeLosslessJpeg(file, out, {}, 0, file.size(), messages)) << c.name;
        ASSERT_FALSE(messages.messages.empty()) << c.name;
        // Only the last message is checked, since earlier ones may come before it.
        EXPECT_EQ(messages.messages.back().text, c.message) << c.name;
    }
}

TEST(LosslessJpeg, DamagedBytesAnywhereNeverReadOrWriteOutside)
{
    // Every outcome is allowed but a crash: the sanitizers watch the reads and writes.
    for (const char* name : {"ljpeg_grey16_sv7", "ljpeg_rgb8_sv5"}) {
        MadeFile f = madeFile(name);
        std::vector<uint8_t> original = readBytes(f.frameStream(1));
        std::mt19937 random(11);
        std::vector<uint16_t> words(f.frameSamples());
        std::vector<uint8_t> bytes(f.frameSamples());
        for (int round = 0; round < 300; ++round) {
            std::vector<uint8_t> damaged = original;
            // Round r damages 1 + r % 4 bytes, within the first 200 bytes on odd rounds and
            // anywhere on even ones; every fifth round also cuts the stream to a random length
            // below its size.
            for (int i = 0; i < 1 + round % 4; ++i)
                damaged[random() % std::min<size_t>(damaged.size(), round % 2 ? 200 : damaged.size())] =
                    static_cast<uint8_t>(random());
            if (round % 5 == 0)
                damaged.resize(random() % damaged.size());
            SilentMessageSink quiet;
            // The in-memory overload; its result is ignored, bytes is passed only for 8-bit
            // frames, and both buffers are reused across all 300 rounds.
            DecodeLosslessJpeg(damaged, words, f.bits == 8 ? std::span<uint8_t>(bytes) : std::span<uint8_t>(), quiet);
        }
    }
}
