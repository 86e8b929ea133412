// The frames the engine's decoder reads with what each reader found (data start, byte order, frame table,
// planes) are the samples of the source.
#include "imagefiles/FrameDecoder.h"
#include "tests/vendorformats/VendorFiles.h"
#include "tests/vendorformats/VendorTestSupport.h"

#include <gtest/gtest.h>

using namespace vendorfiles;
using vendortest::Fixture;

namespace {

// Decodes one frame of a read file and widens its samples to uint16_t, so every case compares
// against the same vector type. A 16-bit frame comes back as decoded, a frame with three samples
// per pixel comes from the colour buffer, and any other frame comes from the 8-bit buffer.
std::vector<uint16_t> decoded(const vendortest::Result& r, int32_t frame)
{
    RandomAccessFile file(r.fileName);
    FramePixels pixels;
    kxtest::RecordingMessageSink messages;
    const DecodedFrame d = DecodeFrame(r.data, r.tables.Frames, frame, file, pixels, messages);
    // When a decode fails, the first recorded message, if there is one, is added to the report.
    EXPECT_TRUE(d.ok) << (messages.messages.empty() ? "" : messages.messages[0].text);
    if (d.bits == 16)
        return pixels.Pixels16;
    const std::vector<uint8_t>& bytes = d.samples == 3 ? pixels.PixelsRGB : pixels.Pixels8;
    return {bytes.begin(), bytes.end()};
}

// Returns slice k, counted from 1, of a volume whose slices follow one another. With size 3072 (64
// x 48) and k 9 it copies elements 24576 up to 27647.
std::vector<uint16_t> slice(const std::vector<uint16_t>& volume, size_t size, int k)
{
    return {volume.begin() + static_cast<ptrdiff_t>(size * (k - 1)), volume.begin() + static_cast<ptrdiff_t>(size * k)};
}

} // namespace

TEST(DecodedFrames, EveryFormatDecodesToItsSourceSamples)
{
    kxtest::TempDir dir;
    const Image16 ct{128, 128, RawSamples16(Fixture("ct.dcm.0.raw"))};
    // Cycled repeats the 16384 samples of the 128 x 128 image until 65536 are filled, so the
    // larger formats carry real samples without fixtures of their own.
    const Image16 square256{256, 256, Cycled(ct.samples, 256 * 256)};
    const Image16 square512{512, 512, Cycled(ct.samples, 512 * 512)};
    const std::vector<uint16_t> volume = RawSamples16(Fixture("vol16.dcm.0.raw"));
    const size_t volumeSlice = 64 * 48;
    MagnetomValues mosaic;
    mosaic.matrix = 64;
    // Each synthetic file is written once into the temporary directory before any case reads it.
    Genesis(GenesisKind::DatCt, ct).save(dir.file("genesis"));
    Magnetom(square256, mosaic).save(dir.file("magnetom"));
    Elscint(square256).save(dir.file("elscint"));
    Picker(square512, {}).save(dir.file("picker"));
    BioRad(64, 48, 16, false, SampleBytes(volume, true), {}).save(dir.file("biorad"));
    ZeissLsm({64, 48, volume}, 5, 1e-6, 1e-6, 1e-6).save(dir.file("lsm"));

    struct Case {
        std::string what;
        vendortest::Result result;
        int32_t frame;
        std::vector<uint16_t> want;
    };
    // Frames are counted from 1, as the slice numbers show, while reference PGM and PPM files
    // count from 0: frame 5 of a fixture is compared against ref.4.pgm.
    const Case cases[] = {
        {"genesis", vendortest::Read(ReadGenesisHeader, dir.file("genesis")), 1, ct.samples},
        {"magnetom mosaic", vendortest::Read(ReadMagnetomHeader, dir.file("magnetom")), 1, square256.samples},
        {"elscint", vendortest::Read(ReadElscintHeader, dir.file("elscint")), 1, square256.samples},
        {"picker", vendortest::ReadPicker(dir.file("picker")), 1, square512.samples},
        {"biorad", vendortest::Read(ReadBioRadHeader, dir.file("biorad")), 9, slice(volume, volumeSlice, 9)},
        {"lsm", vendortest::ReadTiff(dir.file("lsm")), 3, slice(volume, volumeSlice, 3)},
        {"tiffcp big-endian", vendortest::ReadTiff(Fixture("vol16_tiffcp_be.tif")), 5, ByteSamples(PnmPixels(Fixture("ref.4.pgm")))},
        {"tiffcp planes", vendortest::ReadTiff(Fixture("rgb_tiffcp_planes.tif")), 2, ByteSamples(PnmPixels(Fixture("rgbref.1.ppm")))},
        {"tifffile big-endian", vendortest::ReadTiff(Fixture("vol16_tifffile_be.tif"), false), 16, slice(volume, volumeSlice, 16)},
        {"analyze big-endian", vendortest::ReadAnalyze(Fixture("vol16_anlz_be.hdr")), 9, slice(volume, volumeSlice, 9)},
        {"analyze little-endian", vendortest::ReadAnalyze(Fixture("ct_anlz_le.hdr")), 1, ct.samples},
    };
    for (const Case& c : cases) {
        // ASSERT stops the test at the first file whose header or image fails, since its frame
        // table would give nothing to decode.
        ASSERT_TRUE(c.result.headerOk && c.result.imageOk) << c.what;
        EXPECT_EQ(decoded(c.result, c.frame), c.want) << c.what;
    }
}
