// The picture writers and the header listing, checked with independent tools.
#include "imageview/engine/ImageWindowFiles.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kxtest;

namespace {

// A picture whose every pixel differs from its neighbours: x, y and x ^ y in the three channels.
RasterImage pattern(int width, int height, int channels)
{
    // Channel 0 is x × 3, channel 1 is y × 5 and channel 2 is x ^ y, each cut to a byte, so values
    // wrap past 255. With one channel only the x ramp is written. Pixels are pushed row by row
    // with their channels interleaved, which is the indexing the checks below use.
    RasterImage image{width, height, channels, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                image.pixels.push_back(static_cast<uint8_t>(c == 0 ? x * 3 : c == 1 ? y * 5 : (x ^ y)));
    return image;
}

// Only the bare names are returned, in the directory's own order. It is used to check for an empty
// folder or a single expected name, so the order never matters.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

// A folder nobody may write into, not even the superuser (who also gets the immutable attribute); undone
// when it goes.
class ClosedFolder {
public:
    // Clearing the write bits alone does not stop the superuser, so the immutable attribute is
    // also tried, and only when running as root.
    explicit ClosedFolder(const std::string& path) : m_path(path)
    {
        fs::create_directories(path);
        ::chmod(path.c_str(), 0555);
        setImmutable(true);
    }
    // The immutable flag has to go first, because an immutable folder refuses a chmod. Write
    // permission is then restored so the temporary folder can be removed.
    ~ClosedFolder()
    {
        setImmutable(false);
        ::chmod(m_path.c_str(), 0755);
    }
    // A write-permission check cannot see the immutable flag for root, since access() ignores mode
    // bits there, so a successful set counts as well.
    bool closed() const { return ::access(m_path.c_str(), W_OK) != 0 || m_immutable; }

private:
    // A failed open or a failed flags read (for example, on a file system without these flags)
    // leaves m_immutable as it was.
    void setImmutable(bool on)
    {
        if (::geteuid() != 0)
            return;
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            // This is true only when the flag was actually set while turning it on; clearing it
            // always yields false.
            m_immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 && on;
        }
        ::close(fd);
    }
    std::string m_path;
    bool m_immutable = false;
};

} // namespace

// Both channel counts must come out as a 24-bit file, with grey expanded to three equal channels.
// A row of 37 pixels is 111 bytes, padded to 112.
TEST(PictureWriters, BitmapIsA24BitWindowsBitmapOfThePicture)
{
    TempDir dir;
    for (int channels : {1, 3}) {
        const RasterImage image = pattern(37, 21, channels); // rows padded to four bytes
        const std::string path = dir.file("p" + std::to_string(channels) + ".bmp");
        std::string error;
        ASSERT_TRUE(WriteBitmapFile(path, image, error)) << error;
        // `file` reads the header on its own and confirms the format and the 37 × 21 × 24 size.
        const CommandResult file = run({"file", "-b", path});
        EXPECT_NE(file.out.find("PC bitmap, Windows 3.x format, 37 x 21 x 24"), std::string::npos) << file.out;
        // Qt decodes the file independently, and every pixel must match exactly, so row order,
        // padding and channel order are all covered.
        const QImage read(QString::fromStdString(path));
        ASSERT_EQ(read.size(), QSize(37, 21));
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 37; ++x) {
                const uint8_t* p = &image.pixels[(y * 37 + x) * channels];
                const QRgb want = channels == 3 ? qRgb(p[0], p[1], p[2]) : qRgb(p[0], p[0], p[0]);
                ASSERT_EQ(read.pixel(x, y), want) << channels << " channels at " << x << "," << y;
            }
    }
}

TEST(PictureWriters, JpegCarriesTheQualityAndDecodesWithDjpeg)
{
    TempDir dir;
    const RasterImage image = pattern(64, 48, 3);
    for (int quality : {10, 80}) {
        const std::string path = dir.file("q" + std::to_string(quality) + ".jpg");
        std::string error;
        ASSERT_TRUE(WriteJpegFile(path, image, quality, error)) << error;
        EXPECT_NE(run({"file", "-b", path}).out.find("JPEG image data"), std::string::npos);
        const CommandResult djpeg = run({"djpeg", "-pnm", "-outfile", dir.file("q.ppm"), path});
        ASSERT_EQ(djpeg.exitCode, 0) << djpeg.err;
        EXPECT_EQ(pnmSize(dir.file("q.ppm")), (PnmSize{64, 48}));
        // The first entry of the luminance table: 16 scaled by libjpeg's quality rule.
        const std::string bytes = readFile(path);
        // The first DQT segment starts with the marker (2 bytes), its length (2) and the
        // precision/table byte (1), so offset 5 is the table's first entry. Quality 10 gives a
        // scale of 500 and an entry of (8000 + 50) / 100 = 80; quality 80 gives a scale of 40 and
        // an entry of 6.
        const size_t dqt = bytes.find("\xFF\xDB");
        ASSERT_NE(dqt, std::string::npos);
        const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
        EXPECT_EQ(static_cast<uint8_t>(bytes[dqt + 5]), (16 * scale + 50) / 100) << "quality " << quality;
    }
}

TEST(PictureWriters, Jpeg2000AtFullQualityIsLosslessForOpjDecompress)
{
    TempDir dir;
    struct Case { int width, height, channels; const char* out; };
    // The output extension picks PGM for grey and PPM for colour. The 3 × 2 case covers a picture
    // smaller than any code block.
    for (auto c : std::initializer_list<Case>{{40, 30, 1, "g.pgm"}, {40, 30, 3, "c.ppm"}, {3, 2, 3, "t.ppm"}}) {
        const RasterImage image = pattern(c.width, c.height, c.channels);
        const std::string path = dir.file("p.jp2");
        std::string error;
        ASSERT_TRUE(WriteJpeg2000File(path, image, 100, error)) << error;
        EXPECT_NE(run({"file", "-b", path}).out.find("JPEG 2000"), std::string::npos);
        const CommandResult opj = run({"opj_decompress", "-i", path, "-o", dir.file(c.out)});
        ASSERT_EQ(opj.exitCode, 0) << opj.out << opj.err;
        const std::string pnm = readFile(dir.file(c.out));
        const std::string pixels(image.pixels.begin(), image.pixels.end());
        // PNM puts a variable-length text header before the raw samples, so only the tail is
        // compared, byte for byte, with the written pixels.
        ASSERT_GE(pnm.size(), pixels.size());
        EXPECT_EQ(pnm.substr(pnm.size() - pixels.size()), pixels) << c.width << "x" << c.height << "x" << c.channels;
    }
    // Lossy at a lower quality: smaller, same size of picture.
    const RasterImage image = pattern(128, 128, 3);
    std::string error;
    ASSERT_TRUE(WriteJpeg2000File(dir.file("full.jp2"), image, 100, error)) << error;
    ASSERT_TRUE(WriteJpeg2000File(dir.file("low.jp2"), image, 20, error)) << error;
    EXPECT_LT(fs::file_size(dir.file("low.jp2")), fs::file_size(dir.file("full.jp2")));
    ASSERT_EQ(run({"opj_decompress", "-i", dir.file("low.jp2"), "-o", dir.file("low.ppm")}).exitCode, 0);
    EXPECT_EQ(pnmSize(dir.file("low.ppm")), (PnmSize{128, 128}));
}

// The test skips when the folder could not be closed, as for a user without root whose file system
// ignores the mode bits.
TEST(PictureWriters, AFolderThatCannotBeWrittenGetsNoFileAndAReason)
{
    TempDir dir;
    const std::string folder = dir.file("closed");
    ClosedFolder closed(folder);
    if (!closed.closed())
        GTEST_SKIP() << "this user can write into any folder";
    const RasterImage image = pattern(8, 8, 3);
    std::string error;
    EXPECT_FALSE(WriteBitmapFile(folder + "/a.bmp", image, error));
    // Only the bitmap's message is checked; the same error string is reused by the two later
    // calls.
    EXPECT_TRUE(error.starts_with("Cannot create file \"" + folder + "/a.bmp\". ")) << error;
    EXPECT_FALSE(WriteJpegFile(folder + "/a.jpg", image, 80, error));
    EXPECT_FALSE(WriteJpeg2000File(folder + "/a.jp2", image, 80, error));
    // No partial or temporary file may be left by any of the three writers.
    EXPECT_TRUE(folderEntries(folder).empty());
}

TEST(PictureWriters, ReplacingAFileLeavesOnlyTheNewOne)
{
    TempDir dir;
    const std::string path = dir.file("a.bmp");
    writeFile(path, "old");
    std::string error;
    ASSERT_TRUE(WriteBitmapFile(path, pattern(4, 4, 3), error)) << error;
    // The file is a 54-byte header plus 4 rows of 12 bytes, since 4 × 3 needs no padding. A
    // leftover of the old 3 bytes would change the size.
    EXPECT_EQ(fs::file_size(path), 54u + 4 * 12);
    // A single entry also rules out a temporary file left beside the replaced one.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"a.bmp"});
}

TEST(HeaderListing, IsWrittenAsOneLineOfTheHeaderText)
{
    TempDir dir;
    RecordingMessageSink messages;
    const std::string text = dir.file("ct.txt");
    // A successful write must raise no message at all.
    ASSERT_TRUE(WriteHeaderListing(fixture("dicom/ct_explicit_le.dcm"), text, messages));
    EXPECT_TRUE(messages.messages.empty());
    const std::string line = readFile(text);
    EXPECT_TRUE(line.starts_with("|")) << line.substr(0, 40);
    EXPECT_TRUE(line.ends_with("|"));
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    // Rows (0028,0010) and columns (0028,0011) are looked up by their group,element prefix, which
    // is how each element begins in the listing.
    EXPECT_NE(line.find("|0028,0010,"), std::string::npos);
    EXPECT_NE(line.find("|0028,0011,"), std::string::npos);
}

TEST(HeaderListing, RefusedOverwriteAndUnreadableFilesLeaveTheTextAlone)
{
    TempDir dir;
    const std::string text = dir.file("h.txt");
    const std::string ct = fixture("dicom/ct_explicit_le.dcm");
    writeFile(text, "keep");
    // The noise file is 3000 identical bytes, which are not DICOM.
    writeFile(dir.file("noise.dcm"), std::string(3000, '\x5A'));
    struct Case { std::string image; MessageAnswer answer; std::string message; };
    for (const auto& c : std::vector<Case>{
             {ct, MessageAnswer::Cancel, "Overwrite " + text + " with a text file of the DICOM data?"},
             {dir.file("missing.dcm"), MessageAnswer::Ok, "Unable to find the DICOM file: " + dir.file("missing.dcm")},
             {dir.file("noise.dcm"), MessageAnswer::Ok,
              "Unable to read: " + dir.file("noise.dcm") + " is this really a DICOM image?"}}) {
        // The sink answers any question with the case's answer. Cancel declines the overwrite
        // prompt, while Ok simply acknowledges the two errors.
        RecordingMessageSink messages(c.answer);
        EXPECT_FALSE(WriteHeaderListing(c.image, text, messages)) << c.image;
        ASSERT_FALSE(messages.messages.empty()) << c.image;
        EXPECT_EQ(messages.messages.back().text, c.message);
        EXPECT_EQ(readFile(text), "keep") << c.image;
    }
    // Agreeing to the same overwrite prompt replaces the kept text with the listing.
    RecordingMessageSink yes(MessageAnswer::Ok);
    EXPECT_TRUE(WriteHeaderListing(ct, text, yes));
    EXPECT_TRUE(readFile(text).starts_with("|"));
}
