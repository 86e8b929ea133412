// Every reader of the other formats on files cut short, with damaged headers, and on noise behind each
// format's signature: a clear refusal or an image that lies inside its data file, never a crash or a
// read out of bounds (the tests run under ASan and UBSan).
#include "tests/formats/FormatTestSupport.h"
#include "tests/formats/FormatWriters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using formattest::file;
using formattest::Read;

namespace {

// What holds for every file, however bad: an accepted image lies inside the file the reader left named.
void expectConsistent(const Read& r, const std::string& what)
{
    // An image may never be accepted without its header. Only files the reader takes whole go on
    // to the bounds checks; a refusal needs none.
    EXPECT_TRUE(r.headerOk || !r.imageOk) << what;
    if (!(r.headerOk && r.imageOk))
        return;
    const DICOMdata& d = r.data;
    std::error_code ec;
    // The size is that of the file the reader left in fileName, which for split formats is the
    // data file and not the header that was opened. long double keeps products of absurd
    // dimensions from overflowing.
    const auto size = static_cast<long double>(std::filesystem::file_size(r.fileName, ec));
    ASSERT_FALSE(ec) << what << ": " << r.fileName;
    EXPECT_GE(d.XDim, 1) << what;
    EXPECT_GE(d.YDim, 1) << what;
    EXPECT_GE(d.ZDim, 1) << what;
    // Bytes of one slice are width × height × samples per pixel × bytes per sample, with depths
    // under 8 bits counted as one byte; a 16-bit 32 × 24 grey image gives 32 × 24 × 1 × 2 = 1536.
    const long double slice = static_cast<long double>(d.XDim) * d.YDim * d.SamplesPerPixel * std::max(d.BitsAllocated / 8, 1);
    // Without a frame table the ZDim slices follow one another from ImageStart, so together they
    // must end inside the file; with a table, each listed slice must end inside it on its own.
    if (r.tables.Frames.Entries.empty()) {
        EXPECT_LE(d.ImageStart + slice * d.ZDim, size) << what;
    } else {
        for (const FrameEntry& e : r.tables.Frames.Entries)
            EXPECT_LE(e.Position + slice, size) << what;
    }
}

// Via::Ecat sends the file through formattest::readEcat, since ECAT 6 carries no signature to be
// recognised by; every other file goes through readMedical.
enum class Via { Medical, Ecat };

void readAndCheck(const std::string& path, Via via, const std::string& what)
{
    // A fresh Read for each file, so no state from the last read can hide or cause a failure.
    Read r;
    if (via == Via::Ecat)
        formattest::readEcat(r, path);
    else
        formattest::readMedical(r, path);
    expectConsistent(r, what);
}

// The test files of every format, made in `dir`: header file, the reader to use, and its data file when apart.
struct Sample {
    std::string header;
    Via via = Via::Medical;
    // Empty when the image lies in the header file itself; FilesCutShort then cuts only the
    // header.
    std::string data;
};

std::vector<Sample> samples(const kxtest::TempDir& dir)
{
    formatwriters::Volume v;
    v.x = 32;
    v.y = 24;
    v.z = 4;
    // 32 × 24 × 4 = 3072 samples, all 300.
    v.samples.assign(size_t(v.x) * v.y * v.z, 300);
    formatwriters::writeAfni(dir.file("afni"), v, true, ".BRIK", {1, 2, 3});
    formatwriters::writeVoxBo(dir.file("voxbo.cub"), v, true);
    formatwriters::writeVff(dir.file("raster.vff"), v);
    formatwriters::writePar(dir.file("scan"), v);
    // The Somatom layout is recognised only at one file size, which needs a full 512 × 512 image;
    // the Plus layout below takes its own size.
    formatwriters::writeSomatom(dir.file("somatom.ima"), {1, 2, 3, 250}, std::vector<int16_t>(512 * 512, 5));
    formatwriters::writeSomatomPlus(dir.file("plus.ima"), {1, 2, 3, 250}, 64, 64, std::vector<int16_t>(64 * 64, 5));
    // Three 64 × 64 slices.
    formatwriters::writeSecondPicker(dir.file("picker.img"), {"T", "N", "I", "S", "3", "1"}, 64, 64,
                                     std::vector<int16_t>(3 * 64 * 64, 5));
    // The Interfile pair is copied so the returned header and data paths both lie in dir.
    for (const char* name : {"ct_intf.h33", "ct_intf.i33"})
        std::filesystem::copy_file(file(name), dir.file(name));
    // Fixture files are returned in place. Only the ECAT 6 image is read through readEcat.
    return {{file("ct_ecat6.img"), Via::Ecat, ""},
            {file("ct_ecat7.v"), Via::Medical, ""},
            {file("vol16_ecat7_3vol.v"), Via::Medical, ""},
            {file("vol16_transverse.mnc"), Via::Medical, ""},
            {file("ct.bmp"), Via::Medical, ""},
            {dir.file("ct_intf.h33"), Via::Medical, dir.file("ct_intf.i33")},
            {dir.file("afni.HEAD"), Via::Medical, dir.file("afni.BRIK")},
            {dir.file("voxbo.cub"), Via::Medical, ""},
            {dir.file("raster.vff"), Via::Medical, ""},
            {dir.file("scan.PAR"), Via::Medical, dir.file("scan.REC")},
            {dir.file("somatom.ima"), Via::Medical, ""},
            {dir.file("plus.ima"), Via::Medical, ""},
            {dir.file("picker.img"), Via::Medical, ""}};
}

// The same name in another folder, so that companion files stay with their header.
std::string inFolder(const kxtest::TempDir& dir, const std::string& path)
{
    // Only the file name is kept, so a header and its data file always land side by side in the
    // work folder, where the reader looks for the companion.
    return dir.file(std::filesystem::path(path).filename().string());
}

} // namespace

TEST(HostileFormatFiles, FilesCutShort)
{
    kxtest::TempDir made, work;
    for (const Sample& s : samples(made)) {
        // The header cut, its data file whole; then the data file cut, the header whole.
        for (const std::string& cutFile : {s.header, s.data}) {
            if (cutFile.empty())
                continue;
            // Both files are restored whole before each pass. Without this, the header left cut by
            // the first pass would still be cut while the data file is being cut.
            if (!s.data.empty())
                for (const std::string& f : {s.header, s.data})
                    std::filesystem::copy_file(f, inFolder(work, f), std::filesystem::copy_options::overwrite_existing);
            const std::string bytes = kxtest::readFile(cutFile);
            const size_t size = bytes.size();
            // A file under 60 bytes gets a stride of 1.
            const size_t stride = std::max<size_t>(1, size / 60);
            // Every length up to 48 is tried, then steps of one stride. For 6000 bytes the lengths
            // are 0 to 48 and then 148, 248, up to 5948: 109 reads. The whole length is never
            // written.
            for (size_t length = 0; length < size; length += length < 48 ? 1 : stride) {
                kxtest::writeFile(inFolder(work, cutFile), bytes.substr(0, length));
                // The header is always the file opened, even when it is the data file that was
                // cut.
                readAndCheck(inFolder(work, s.header), s.via, cutFile + " cut to " + std::to_string(length));
            }
        }
    }
}

TEST(HostileFormatFiles, DamagedHeaders)
{
    kxtest::TempDir made, work;
    // A fixed seed makes a failing round repeat exactly.
    std::mt19937 random(11);
    for (const Sample& s : samples(made)) {
        // The data file is copied once and whole; only the header changes from round to round.
        if (!s.data.empty())
            std::filesystem::copy_file(s.data, inFolder(work, s.data), std::filesystem::copy_options::overwrite_existing);
        const std::string bytes = kxtest::readFile(s.header);
        // Damage is kept to the first 8192 bytes, or the whole file if it is shorter.
        const size_t headerSize = std::min<size_t>(bytes.size(), 8192);
        for (int round = 0; round < 40; ++round) {
            // Each round starts from the undamaged bytes, so at most six bytes differ per round; a
            // position may be hit twice.
            std::string damaged = bytes;
            for (int k = 0; k < 6; ++k)
                damaged[random() % headerSize] = static_cast<char>(random());
            kxtest::writeFile(inFolder(work, s.header), damaged);
            readAndCheck(inFolder(work, s.header), s.via, s.header + " damaged, round " + std::to_string(round));
        }
    }
}

TEST(HostileFormatFiles, NoiseBehindEverySignature)
{
    kxtest::TempDir dir;
    std::mt19937 random(23);
    // Lines a text header might hold, with numbers anywhere from sensible to absurd.
    const std::vector<std::string> keys = {
        "!INTERFILE :=", "matrix size [1] := ", "matrix size [2] := ", "number of slices := ",
        "!number format := ", "number of bytes per pixel := ", "data offset in bytes := ", "data starting block := ",
        "name of data file := ", "imagedata byte order := LITTLEENDIAN", "name = DATASET_DIMENSIONS",
        "name = BRICK_TYPES", "name = DELTA", "name = ORIGIN", "name = DATASET_RANK", "VoxDims(XYZ): ", "DataType: ",
        "size=", "bits=", "aspect=", ".    Recon resolution (x, y)            :   ",
        ".    Max. number of slices/locations    :   ", ".    Image pixel size [8 or 16 bits]    :   ", "\f\n", "\f"};
    // Values run from usable to overflowing, non-numeric and empty.
    const std::vector<std::string> values = {"0", "-1", "64 64 64", "2147483647 2147483647 9", "1e300", "abc", "1.2.3",
                                             "4", "16", "float", "unsigned integer", "'LSB_FIRST~", ";", "x.img", ""};
    // Each file starts with one of these leading strings, so readers that test a signature pass it
    // and go on into the noise. Those holding a zero byte are built with an explicit length.
    const std::vector<std::string> signatures = {"MATRIX", std::string("CDF\x01", 4), "VB98\nCUB1\n", "ncaa\n",
                                                 "!INTERFILE :=\n", "# === DATA DESCRIPTION FILE\n", "SIEMENS",
                                                 "\x01\x02", "*** ", "BM", std::string("II*\0", 4), "IMGF"};
    // Several readers choose by file name, so each extension sends the same noise down a different
    // path.
    for (const std::string extension : {".dat", ".HEAD", ".bmp", ".REC", ".PIC"}) {
        for (const std::string& signature : signatures) {
            for (size_t size : {31u, 301u, 2100u, 6000u, 20000u}) {
                std::string bytes = signature;
                // Each file is either all key and value lines or all random bytes, chosen per
                // file.
                const bool text = random() % 2 == 0;
                while (bytes.size() < size) {
                    if (text)
                        bytes += keys[random() % keys.size()] + values[random() % values.size()] + "\n";
                    else
                        bytes += static_cast<char>(random());
                }
                // The last line may run past the target size, so the bytes are cut back to it.
                bytes.resize(size);
                const std::string path = dir.file("noise" + extension);
                kxtest::writeFile(path, bytes);
                if (extension == ".HEAD")
                    kxtest::writeFile(dir.file("noise.brik"), bytes.substr(0, size / 2));
                const std::string what = extension + " " + std::to_string(size) + " behind " + std::to_string(signature.size()) +
                                         "-byte signature " + signature.substr(0, 4);
                // Each file is read both ways, so the signature-less ECAT 6 path sees all the
                // noise too.
                readAndCheck(path, Via::Medical, what);
                readAndCheck(path, Via::Ecat, what + " as ECAT");
            }
        }
    }
}
