// Files that are missing, empty, cut short, random or lying about their lengths: the reader reports them
// through HeaderOk and ImageOk and never reads or writes out of bounds (the tests run under ASan and UBSan).
#include "imagefiles/dicom.h"
#include "tests/common/TestSupport.h"
#include "tests/imagefiles/DicomTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <unistd.h>

using dicomtest::file;
using dicomtest::read;

namespace {

// What holds for every file, however bad.
void expectConsistent(const dicomtest::Header& h, int64_t fileSize, const std::string& what)
{
    EXPECT_TRUE(h.headerOk || !h.imageOk) << what;
    for (const FrameEntry& e : h.tables.Frames.Entries)
        EXPECT_TRUE(e.Position >= 0 && e.Size >= 0 && e.Position + e.Size <= fileSize) << what;
    for (const auto* t : {&h.tables.Palettes.Red, &h.tables.Palettes.Green, &h.tables.Palettes.Blue})
        EXPECT_LE(static_cast<int64_t>(t->size()), fileSize / 2) << what;
}

void putLong(std::string& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// Where the last Pixel Data tag of a little-endian file begins.
int64_t pixelDataTag(const std::string& bytes)
{
    return static_cast<int64_t>(bytes.rfind(std::string("\xE0\x7F\x10\x00", 4)));
}

} // namespace

TEST(DicomHostileFiles, MissingEmptyAndForeignFilesAreRefused)
{
    kxtest::TempDir dir;
    const std::string missing = dir.file("nothing.dcm");
    auto h = read(missing);
    EXPECT_FALSE(h.headerOk);
    EXPECT_FALSE(h.imageOk);
    EXPECT_EQ(h.messages.texts(), std::vector<std::string>{"ERROR" + missing});

    h = read(dir.path()); // a folder is no file
    EXPECT_FALSE(h.imageOk);
    EXPECT_EQ(h.messages.texts(), std::vector<std::string>{"ERROR" + dir.path()});

    kxtest::writeFile(dir.file("empty.dcm"), "");
    kxtest::writeFile(dir.file("text.txt"), "A letter, not an image: nothing in it looks like DICOM.\n");
    for (const char* name : {"empty.dcm", "text.txt"}) {
        h = read(dir.file(name));
        EXPECT_FALSE(h.headerOk) << name;
        EXPECT_FALSE(h.imageOk) << name;
        EXPECT_TRUE(h.messages.messages.empty()) << name;
    }
}

TEST(DicomHostileFiles, FilesCutShortLoseTheirHeaderUntilThePixelsBegin)
{
    kxtest::TempDir dir;
    for (const char* name : {"ct_explicit_le.dcm", "ct_implicit_le.dcm", "ct_acr_implicit_le.dcm", "ct_jpeg_sv1.dcm",
                             "ct_rle.dcm", "ct_j2k_lossy.dcm", "ct_icon_undefined.dcm", "mf_jpeg.dcm",
                             "palette_hotiron.dcm", "mr_mosaic_rle.dcm"}) {
        const std::string bytes = kxtest::readFile(file(name));
        const int64_t size = static_cast<int64_t>(bytes.size());
        const int64_t tag = pixelDataTag(bytes);
        ASSERT_GT(tag, 0) << name;
        const std::string cut = dir.file(name);
        kxtest::writeFile(cut, bytes);
        // Every length near the start and around the pixel data tag, about 300 others in between.
        const int64_t stride = std::max<int64_t>(1, size / 300);
        for (int64_t length = size - 1; length >= 0; --length) {
            const bool dense = length < 400 || (length > tag - 64 && length < tag + 64);
            if (!dense && length % stride != 0)
                continue;
            ASSERT_EQ(::truncate(cut.c_str(), length), 0);
            const auto h = read(cut);
            const std::string what = std::string(name) + " cut at " + std::to_string(length);
            expectConsistent(h, length, what);
            if (length <= tag) {
                EXPECT_FALSE(h.headerOk) << what;
            }
        }
    }
}

TEST(DicomHostileFiles, RandomBytesNeverCrash)
{
    kxtest::TempDir dir;
    std::mt19937 random(20240611);
    const std::string path = dir.file("random.dcm");
    for (int round = 0; round < 600; ++round) {
        std::string bytes(std::uniform_int_distribution<int>(1, 3000)(random), '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        // A third of the files get a Part 10 preamble, a third an ACR-NEMA group 8 start.
        if (round % 3 == 0 && bytes.size() > 132)
            bytes.replace(0, 132, std::string(128, '\0') + "DICM");
        else if (round % 3 == 1 && bytes.size() > 2)
            bytes.replace(0, 2, std::string("\x08\x00", 2));
        kxtest::writeFile(path, bytes);
        expectConsistent(read(path), static_cast<int64_t>(bytes.size()), "round " + std::to_string(round));
    }
}

TEST(DicomHostileFiles, CorruptedHeadersNeverCrash)
{
    kxtest::TempDir dir;
    std::mt19937 random(7);
    const std::string path = dir.file("corrupt.dcm");
    for (const char* name : {"ct_explicit_le.dcm", "ct_implicit_le.dcm", "ct_explicit_be.dcm", "ct_medcon_be.ima",
                             "mf_jpeg.dcm", "ct_icon_undefined.dcm", "palette_spring.dcm"}) {
        const std::string original = kxtest::readFile(file(name));
        const size_t header = std::min<size_t>(original.size(), 7000);
        for (int round = 0; round < 150; ++round) {
            std::string bytes = original;
            for (int n = std::uniform_int_distribution<int>(1, 8)(random); n > 0; --n)
                bytes[std::uniform_int_distribution<size_t>(0, header - 1)(random)] = static_cast<char>(random());
            kxtest::writeFile(path, bytes);
            expectConsistent(read(path), static_cast<int64_t>(bytes.size()), std::string(name) + " round " + std::to_string(round));
        }
    }
}

TEST(DicomHostileFiles, LengthsPastTheEndAreCaught)
{
    kxtest::TempDir dir;
    const std::string patched = dir.file("patched.dcm");

    // A private OB value claiming nearly 4 GB in the middle of the header: the header cannot be read.
    std::string ct = kxtest::readFile(file("ct_explicit_le.dcm"));
    const size_t ob = ct.find(std::string("\x43\x00\x29\x10OB\0\0", 8));
    ASSERT_NE(ob, std::string::npos);
    putLong(ct, ob + 8, 0xFFFFFFF0);
    kxtest::writeFile(patched, ct);
    auto h = read(patched);
    EXPECT_FALSE(h.headerOk);
    EXPECT_FALSE(h.imageOk);

    // Pixel data claiming more than the file holds: the header is read; the engine checks each frame it reads.
    ct = kxtest::readFile(file("ct_explicit_le.dcm"));
    const int64_t start = read(file("ct_explicit_le.dcm")).data.ImageStart;
    putLong(ct, start - 4, 0x7FFFFFF0);
    kxtest::writeFile(patched, ct);
    h = read(patched);
    EXPECT_TRUE(h.headerOk);
    EXPECT_EQ(h.data.ImageStart, start);
    EXPECT_EQ(h.data.ImageBytes, 0x7FFFFFF0);

    // A fragment running past the end is no frame; the fragments before it still are.
    const dicomtest::Header mf = read(file("mf_jpeg.dcm"));
    ASSERT_EQ(mf.tables.Frames.FrameCount(), 10);
    std::string frames = kxtest::readFile(file("mf_jpeg.dcm"));
    putLong(frames, mf.tables.Frames.Entries[4].Position - 4, 0x7FFFFFF0);
    kxtest::writeFile(patched, frames);
    h = read(patched);
    EXPECT_TRUE(h.headerOk);
    ASSERT_EQ(h.tables.Frames.FrameCount(), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(h.tables.Frames.Entries[k].Position, mf.tables.Frames.Entries[k].Position);
    expectConsistent(h, static_cast<int64_t>(frames.size()), "mf_jpeg with a long fifth fragment");
}

TEST(DicomHostileFiles, PydicomTestFilesReadWithoutHarm)
{
    // Real files of every kind, broken ones among them (truncated, bad VRs, deflated, no meta group).
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file("pydicom"))) {
        const std::string path = entry.path().string();
        expectConsistent(read(path), static_cast<int64_t>(entry.file_size()), path);
        ++files;
    }
    EXPECT_GT(files, 50);
}
