/*
 * Checks DecodeFrame from end to end by reading each fixture's header with ReadMedicalHeader, as
 * the image window does, then decoding one frame, numbered from 1, from a RandomAccessFile. The
 * result is compared with reference samples or with the messages the sink recorded. Decoding
 * gathers the frame result, the pixel buffers and every message text, so one check can cover
 * success, shape and silence together. The last test runs the kx_decode program instead and checks
 * its shape line, its raw output file, and its exit code 2 with MESSAGE lines when it refuses.
 */
#include "imagefiles/FrameDecoder.h"

#include "tests/common/TestSupport.h"
#include "tests/decoders/DecoderFixtures.h"

#include <gtest/gtest.h>

namespace {

// Everything one decodeFile call yields; messages holds every text the sink received while both
// the header and the frame were read, in order.
struct Decoding {
    DecodedFrame frame;
    FramePixels pixels;
    std::vector<std::string> messages;
};

// Reads the header as the image window does and decodes frame k.
Decoding decodeFile(const std::string& path, int32_t k)
{
    kxtest::RecordingMessageSink messages;
    DICOMdata header;
    ReaderTables tables;
    bool headerOk = false, imageOk = false;
    std::string text, fileName = path;
    // The file opened below is named by fileName as it stands after this call, not by path.
    ReadMedicalHeader({}, header, headerOk, imageOk, text, fileName, tables, messages);
    // EXPECT rather than ASSERT: a bad header is recorded, but decoding still runs, so its
    // messages show too.
    EXPECT_TRUE(headerOk && imageOk) << path;
    RandomAccessFile file(fileName);
    Decoding d;
    // tables.Frames comes from the header read above; DecodeFrame returns the shape and ok flag
    // and fills d.pixels.
    d.frame = DecodeFrame(header, tables.Frames, k, file, d.pixels, messages);
    d.messages = messages.texts();
    return d;
}

// "" when frame k of a made file decodes through the header into its reference.
std::string frameDifference(const MadeFile& f, int k, int tolerance)
{
    Decoding d = decodeFile(kxtest::fixture("decoders/" + f.name + ".dcm"), k);
    // On failure, the last message explains it; an empty string is added when there is none.
    if (!d.frame.ok)
        return "failed: " + (d.messages.empty() ? std::string() : d.messages.back());
    // A successful decode must also be silent: any message counts as a difference.
    if (!d.messages.empty())
        return "message: " + d.messages.front();
    if (d.frame.samples != f.samples || d.frame.bits != f.bits)
        return "decoded as " + std::to_string(d.frame.samples) + " samples of " + std::to_string(d.frame.bits) + " bits";
    // 16-bit frames compare against Pixels16, and 8-bit frames against PixelsRGB for 3 samples or
    // Pixels8 otherwise.
    if (f.bits == 16)
        return sampleDifference(d.pixels.Pixels16, f.reference16(k), tolerance);
    return sampleDifference(f.samples == 3 ? d.pixels.PixelsRGB : d.pixels.Pixels8, f.reference8(k), tolerance);
}

} // namespace

TEST(FrameDecoder, EveryFrameOfEveryTransferSyntaxMatchesItsIndependentDecoding)
{
    // Lossless JPEG, RLE, lossy JPEG (within 1), JPEG 2000 (signed samples in an unsigned stream as pydicom
    // reads them), frames stored little- and big-endian and in planes, and frames too small for the frame table.
    for (const char* prefix : {"ljpeg", "rle_", "jpeg_grey8", "jpeg_grey12", "jpeg_pydicom_12bit", "jpeg_rgb", "j2k",
                               "signedj2k", "stored_", "tiny_"}) {
        for (const MadeFile& f : madeFiles(prefix)) {
            // Only 8-bit lossy JPEG files may differ by 1 per sample; jpeg_grey12 decodes to 16
            // bits and so must match exactly.
            int tolerance = f.name.starts_with("jpeg_") && f.bits == 8 ? 1 : 0;
            for (int k = 1; k <= f.frames; ++k)
                EXPECT_EQ(frameDifference(f, k, tolerance), "") << f.name << " frame " << k;
        }
    }
}

TEST(FrameDecoder, SegmentedPaletteRleBecomesRgb)
{
    std::vector<uint8_t> all = readBytes(kxtest::fixture("decoders/palette_rle.ref.raw"));
    // 160 x 128 x 3 = 61440 bytes per frame, so frame 2's reference starts at byte 61440 of the
    // raw file.
    const size_t frameBytes = 160 * 128 * 3;
    for (int k = 1; k <= 2; ++k) {
        Decoding d = decodeFile(kxtest::fixture("decoders/palette_rle.dcm"), k);
        ASSERT_TRUE(d.frame.ok) << k;
        EXPECT_EQ(d.frame.samples, 3);
        EXPECT_EQ(d.frame.bits, 8);
        std::vector<uint8_t> ref(all.begin() + static_cast<ptrdiff_t>((k - 1) * frameBytes),
                                 all.begin() + static_cast<ptrdiff_t>(k * frameBytes));
        EXPECT_EQ(sampleDifference(d.pixels.PixelsRGB, ref), "") << "frame " << k;
    }
}

TEST(FrameDecoder, AFrameThatIsNotThereOrAFileThatEndsEarlyFailsWithAMessage)
{
    // Frame 4 is past the end of this file's frames: the decode fails with exactly one message.
    Decoding beyond = decodeFile(kxtest::fixture("decoders/rle_grey8.dcm"), 4);
    EXPECT_FALSE(beyond.frame.ok);
    EXPECT_EQ(beyond.messages, std::vector<std::string>{"The image has no frame 4."});

    // A file cut short holds its first fragments only: the frames after them have no data. Each of those read
    // before it decodes as dcmdjpeg decodes the whole file.
    const std::string shortened = kxtest::fixture("dicom/mf96_jpeg_cut.dcm");
    const std::vector<uint8_t> whole = readBytes(kxtest::fixture("dicom/mf96_jpeg.ref.raw"));
    // The number of leading frames decoded so far, quoted in each failure message, e.g. after
    // frames 1 to 5 succeed, frame 6 says it holds 5 of 96 frames.
    int decoded = 0;
    for (int k = 1; k <= 96; ++k) {
        Decoding d = decodeFile(shortened, k);
        if (!d.frame.ok) {
            EXPECT_EQ(d.messages, std::vector<std::string>{"The file has no data for frame " + std::to_string(k) +
                                                           ": it holds " + std::to_string(decoded) +
                                                           " of 96 frames.\n" + shortened});
            continue;
        }
        // Each success must come right after the last one, so the frames that decode form an
        // unbroken run from frame 1.
        EXPECT_EQ(k, decoded + 1) << "only the first frames decode";
        decoded = k;
        // 64 x 64 one-byte samples, so frame k's reference starts at byte (k-1) x 4096.
        const size_t n = 64 * 64;
        const auto first = whole.begin() + static_cast<ptrdiff_t>((k - 1) * n);
        std::vector<uint8_t> ref(first, first + static_cast<ptrdiff_t>(n));
        EXPECT_EQ(sampleDifference(d.pixels.Pixels8, ref, 1), "") << "frame " << k;
    }
    // More than one but fewer than 20 frames must decode, so both the decoding and the failing
    // path are covered.
    EXPECT_GT(decoded, 1);
    EXPECT_LT(decoded, 20);

    kxtest::TempDir dir;
    std::vector<uint8_t> bytes = readBytes(kxtest::fixture("decoders/stored_grey16.dcm"));
    // Without its last 100 bytes, the file cannot hold frame 2; the message names the file, the
    // image start, the needed 40960 bytes (equal to 160 x 128 x 2), the slice and the file size.
    bytes.resize(bytes.size() - 100);
    writeBytes(dir.file("short.dcm"), bytes);
    Decoding cut = decodeFile(dir.file("short.dcm"), 2);
    EXPECT_FALSE(cut.frame.ok);
    ASSERT_EQ(cut.messages.size(), 1u);
    EXPECT_TRUE(cut.messages[0].starts_with("This file does not have enough data for the image size:\n" +
                                            dir.file("short.dcm") + "\nImage start: "))
        << cut.messages[0];
    EXPECT_TRUE(cut.messages[0].ends_with("\nImage size: 40960\nSlice: 2\nFile size: " + std::to_string(bytes.size())))
        << cut.messages[0];
}

TEST(FrameDecoder, RandomBytesInPlaceOfAFragmentFailCleanly)
{
    // The header stays, every fragment's bytes are replaced: each decoder fails with its message.
    kxtest::TempDir dir;
    for (const char* name : {"ljpeg_grey16_sv1", "ljpeg_rgb8_sv2", "rle_rgb8", "jpeg_rgb8", "j2k_grey16", "j2k_rgb8"}) {
        MadeFile f = madeFile(name);
        std::vector<uint8_t> bytes = readBytes(kxtest::fixture("decoders/" + f.name + ".dcm"));
        std::vector<uint8_t> stream = readBytes(f.frameStream(1));
        // Finds frame 1's encoded stream inside the file by its bytes; if the stream is not stored
        // there whole, the ASSERT stops this case.
        auto at = std::search(bytes.begin(), bytes.end(), stream.begin(), stream.end());
        ASSERT_NE(at, bytes.end()) << name;
        // The stream is overwritten in place from a fixed-seed linear congruential sequence,
        // keeping bits 16 and up of each state, so every run writes the same bytes and the header
        // and file size stay unchanged.
        uint32_t state = 12345;
        for (size_t i = 0; i < stream.size(); ++i, ++at)
            *at = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 16);
        writeBytes(dir.file("random.dcm"), bytes);
        Decoding d = decodeFile(dir.file("random.dcm"), 1);
        EXPECT_FALSE(d.frame.ok) << name;
        EXPECT_FALSE(d.messages.empty()) << name;
    }
}

TEST(FrameDecoder, TheProbeWritesTheFrameAndItsShape)
{
    kxtest::TempDir dir;
    // shape is the exact line the probe prints on stdout: two dimensions, samples per pixel and
    // bits.
    struct Case { const char* name; int frame; const char* shape; };
    for (auto c : std::initializer_list<Case>{{"ljpeg_rgb8_sv7", 3, "160 128 3 8\n"},
                                              {"ljpeg_grey16_sv4", 2, "160 128 1 16\n"},
                                              {"jpeg_grey12", 2, "160 128 1 16\n"},
                                              {"rle_rgb16", 1, "144 128 3 16\n"},
                                              {"stored_grey16_be", 2, "160 128 1 16\n"}}) {
        MadeFile f = madeFile(c.name);
        std::string out = dir.file(std::string(c.name) + ".raw");
        kxtest::CommandResult r = kxtest::run({kxtest::binDir() + "/kx_decode",
                                               kxtest::fixture("decoders/" + f.name + ".dcm"), std::to_string(c.frame), out});
        EXPECT_EQ(r.exitCode, 0) << c.name << r.err;
        EXPECT_EQ(r.out, c.shape) << c.name;
        std::vector<uint8_t> written = readBytes(out);
        // 16-bit references are compared as their bytes in host order, so the probe's output must
        // be in host byte order, even for the big-endian stored file.
        if (f.bits == 16) {
            std::vector<uint16_t> ref = f.reference16(c.frame);
            EXPECT_EQ(written, std::vector<uint8_t>(reinterpret_cast<uint8_t*>(ref.data()),
                                                    reinterpret_cast<uint8_t*>(ref.data() + ref.size())))
                << c.name;
        } else {
            EXPECT_EQ(written, f.reference8(c.frame)) << c.name;
        }
    }
    // No decoder reads JPEG-LS: exit code 2, with two MESSAGE lines on stderr.
    kxtest::CommandResult refused = kxtest::run({kxtest::binDir() + "/kx_decode",
                                                 kxtest::fixture("dicom/ct_jpeg_ls.dcm"), "1", dir.file("x.raw")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, "MESSAGE: Unable to show this image: no decoder reads its transfer syntax JPEG-LS Lossless "
                           "(1.2.840.10008.1.2.4.80).\nMESSAGE: Error reading image.\n");
    // A missing input also ends with code 2 and a MESSAGE line.
    kxtest::CommandResult missing = kxtest::run({kxtest::binDir() + "/kx_decode", dir.file("none.dcm"), "1", dir.file("x.raw")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.starts_with("MESSAGE: ")) << missing.err;
}
