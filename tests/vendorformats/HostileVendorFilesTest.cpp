// Vendor, stack and Analyze files cut short, filled with random bytes behind their signature, or changed at
// random in their headers: every reader ends with a sound result and never reads or writes out of bounds (the
// tests run under ASan and UBSan).
#include "tests/vendorformats/VendorFiles.h"
#include "tests/vendorformats/VendorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <unistd.h>

using namespace vendorfiles;
using vendortest::Fixture;

namespace {

using AnyReader = std::function<vendortest::Result(const std::string&)>;

// One format under test: how to read it, the bytes of a good file, and how far into that file its
// layout reaches.
struct Sample {
    std::string what;
    AnyReader read;
    std::string bytes;     // a good file of the format
    int64_t headerBytes;   // where its layout lies: the part that random changes go to
};

// Lets std::bind fix one header reader, giving an AnyReader that takes only the path.
vendortest::Result readWith(vendortest::Reader reader, const std::string& path)
{
    return vendortest::Read(reader, path);
}

// Builds each good file in memory. The header lengths give the range that cuts are packed around
// and that random changes may touch.
std::vector<Sample> samples()
{
    const Image16 ct{128, 128, RawSamples16(Fixture("ct.dcm.0.raw"))};
    const Image16 square{256, 256, Cycled(ct.samples, 256 * 256)};
    using std::placeholders::_1;
    const AnyReader genesis = std::bind(readWith, ReadGenesisHeader, _1);
    const AnyReader tiff = [](const std::string& p) { return vendortest::ReadTiff(p); };
    std::vector<Sample> out{
        {"genesis at 0", genesis, Genesis(GenesisKind::LabelAt0, ct).bytes(), 3800},
        {"genesis at 3228", genesis, Genesis(GenesisKind::LabelAt3228, ct).bytes(), 3400},
        {"genesis DAT", genesis, Genesis(GenesisKind::DatMr, ct).bytes(), 3400},
        {"genesis compressed", genesis, Genesis(GenesisKind::LabelAt3240, ct, {.compression = 4}).bytes(), 3400},
        {"magnetom", std::bind(readWith, ReadMagnetomHeader, _1), Magnetom(ct).bytes(), 6144},
        {"elscint", std::bind(readWith, ReadElscintHeader, _1), Elscint(square).bytes(), 400},
        {"picker", [](const std::string& p) { return vendortest::ReadPicker(p); },
         Picker(square, {{"RCNFSIZ", "250"}, {"SCNTHKM", "2"}, {"SCNTHKN", "5"}}).bytes(), 400},
        {"biorad", std::bind(readWith, ReadBioRadHeader, _1),
         BioRad(64, 48, 2, true, std::string(64 * 48 * 2, 'x'), {"AXIS_2 1 0 0.5 um", "AXIS_3 1 0 0.5 um"}).bytes(), 76},
        {"lsm", tiff, ZeissLsm({64, 48, Cycled(ct.samples, 64 * 48 * 3)}, 3, 1e-6, 1e-6, 2e-6).bytes(), 1200},
        {"tiffcp", tiff, kxtest::readFile(Fixture("vol16_tiffcp_be.tif")), 0},
        {"tifffile", tiff, kxtest::readFile(Fixture("vol16_tifffile_le.tif")), 0},
        {"tiff planes", tiff, kxtest::readFile(Fixture("rgb_tiffcp_planes.tif")), 0},
    };
    // The directories of the TIFF stacks lie after their slices: changes go anywhere.
    for (Sample& s : out)
        if (s.headerBytes == 0)
            s.headerBytes = static_cast<int64_t>(s.bytes.size());
    return out;
}

// Lengths to cut a file to: every one near its start and its layout's end, about 150 others in between.
std::vector<int64_t> cuts(int64_t size, int64_t header)
{
    std::vector<int64_t> out;
    // Example: for a 3000-byte file with a 400-byte layout the stride is 20. The lengths are then
    // every one from 0 to 99 and from 301 to 499, plus each multiple of 20.
    const int64_t stride = std::max<int64_t>(1, size / 150);
    // Lengths go from long to short, so each truncate call below only shortens the file written
    // once. The full length is left out because the whole file is checked before the cuts.
    for (int64_t length = size - 1; length >= 0; --length) {
        const bool dense = length < 100 || (length > header - 100 && length < header + 100);
        if (dense || length % stride == 0)
            out.push_back(length);
    }
    return out;
}

} // namespace

TEST(HostileVendorFiles, FilesCutShortNeverGiveAnImageBeyondTheirEnd)
{
    kxtest::TempDir dir;
    const std::string path = dir.file("cut");
    for (const Sample& s : samples()) {
        kxtest::writeFile(path, s.bytes);
        const auto whole = s.read(path);
        // The whole file must read well first, so that a failure on a cut comes from the cut
        // itself.
        ASSERT_TRUE(whole.headerOk && whole.imageOk) << s.what;
        for (int64_t length : cuts(static_cast<int64_t>(s.bytes.size()), s.headerBytes)) {
            // POSIX truncate returns 0 on success.
            ASSERT_EQ(::truncate(path.c_str(), length), 0);
            vendortest::ExpectSound(s.read(path), length, s.what + " cut to " + std::to_string(length));
        }
    }
}

TEST(HostileVendorFiles, RandomChangesToTheLayoutGiveSoundResults)
{
    kxtest::TempDir dir;
    const std::string path = dir.file("changed");
    // A fixed seed repeats the same changes on every run, so a failing round can be reproduced by
    // its number.
    std::mt19937 random(20260105);
    for (const Sample& s : samples()) {
        for (int round = 0; round < 150; ++round) {
            // Each round starts again from the good bytes, so changes never pile up across rounds.
            std::string bytes = s.bytes;
            // Rounds change 1 to 8 bytes in turn. Rounds 0, 3, 6 and so on write 0xFF; the others
            // write a random byte.
            const int changes = 1 + round % 8;
            for (int i = 0; i < changes; ++i) {
                // Positions lie within the first headerBytes bytes; for the TIFF fixtures that is
                // the whole file.
                const size_t at = random() % static_cast<size_t>(s.headerBytes);
                bytes[at] = static_cast<char>(round % 3 == 0 ? 0xFF : random());
            }
            kxtest::writeFile(path, bytes);
            vendortest::ExpectSound(s.read(path), static_cast<int64_t>(bytes.size()), s.what + " round " + std::to_string(round));
        }
    }
}

TEST(HostileVendorFiles, RandomBytesBehindEachSignatureGiveSoundResults)
{
    kxtest::TempDir dir;
    const std::string path = dir.file("random");
    std::mt19937 random(7);
    struct Signature {
        std::string what;
        AnyReader read;
        int64_t at;
        std::string bytes;
    };
    using std::placeholders::_1;
    // Each signature is placed at its offset in a file of random bytes. "picker huge" gives counts
    // of 20 digits, which exceed the range of a 64-bit integer.
    const std::vector<Signature> signatures{
        {"genesis", std::bind(readWith, ReadGenesisHeader, _1), 0, "IMGF"},
        {"genesis DAT", std::bind(readWith, ReadGenesisHeader, _1), 419, "MR"},
        {"magnetom", std::bind(readWith, ReadMagnetomHeader, _1), 96, "SIEMENS"},
        {"elscint", std::bind(readWith, ReadElscintHeader, _1), 0, "\xCE\xFA"},
        {"picker", [](const std::string& p) { return vendortest::ReadPicker(p); }, 0, "*** dbrec recsz 12 nrecs 600 "},
        {"picker huge", [](const std::string& p) { return vendortest::ReadPicker(p); }, 0,
         "*** dbrec recsz 99999999999999999999 nrecs 99999999999999999999 "},
        {"biorad", std::bind(readWith, ReadBioRadHeader, _1), 54, "\x39\x30"},
        {"tiff II", [](const std::string& p) { return vendortest::ReadTiff(p); }, 0, std::string("II*\0\x08\0\0\0", 8)},
        {"tiff MM", [](const std::string& p) { return vendortest::ReadTiff(p, false); }, 0, std::string("MM\0*\0\0\0\x08", 8)},
    };
    for (const Signature& s : signatures) {
        for (int round = 0; round < 200; ++round) {
            // Round 0 uses one larger file; the other rounds use files shorter than 12000 bytes,
            // down to empty.
            const size_t size = round == 0 ? 139264 : random() % 12000;
            std::string bytes(size, '\0');
            // Small numbers are likelier to be taken for positions and counts inside the file.
            for (char& b : bytes)
                b = static_cast<char>(round % 2 ? random() : random() % 4);
            // A signature that does not fit is left out; for example, the one at 419 needs at
            // least 421 bytes. Such files are still read and must give a sound result.
            if (bytes.size() >= s.at + s.bytes.size())
                bytes.replace(s.at, s.bytes.size(), s.bytes);
            kxtest::writeFile(path, bytes);
            // The file size is the bound that ExpectSound checks the result against.
            vendortest::ExpectSound(s.read(path), static_cast<int64_t>(size), s.what + " round " + std::to_string(round));
        }
    }
}

TEST(HostileVendorFiles, RandomAnalyzeHeadersGiveSoundResults)
{
    kxtest::TempDir dir;
    // Header and image share their base name, so a header that reads well must name a.img as its
    // image file.
    const std::string header = dir.file("a.hdr"), image = dir.file("a.img");
    // Only the header changes; the image stays the fixture's for every round.
    kxtest::writeFile(image, kxtest::readFile(Fixture("ct_anlz_le.img")));
    const std::string good = kxtest::readFile(Fixture("ct_anlz_le.hdr"));
    std::mt19937 random(348);
    for (int round = 0; round < 400; ++round) {
        std::string bytes = good;
        for (int i = 0; i < 1 + round % 6; ++i)
            bytes[4 + random() % 344] = static_cast<char>(random());
        // Rounds 0, 50, ..., 350 also cut the header to fewer than 348 bytes, after the byte
        // changes have been applied.
        if (round % 50 == 0)
            bytes.resize(random() % 348);
        kxtest::writeFile(header, bytes);
        const auto r = vendortest::ReadAnalyze(header);
        // In every round the reader's return value must agree with headerOk.
        EXPECT_EQ(r.returned, r.headerOk) << round;
        if (r.returned) {
            EXPECT_EQ(r.fileName, image) << round;
        }
        vendortest::ExpectSound(r, 32768, "analyze round " + std::to_string(round));
    }
}
