// Saving the shown picture through a real image window: names, formats, quality, what is saved, and failures.
#include "platform/UiText.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "tests/imagewindow/ImageWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace kxtest;

namespace {

// Each test gets an MDI host, a hub that records window messages and a temporary folder, which is
// removed afterwards. Files are written only inside that folder.
class ImageWindowSaving : public testing::Test {
protected:
    ProgramSettings program;
    RecordingReceiver hub;
    MdiHost host;
    TempDir dir;
    const std::string ct = fixture("dicom/ct_explicit_le.dcm");

    // Runs the system file tool in brief mode on the path and returns its description, so formats
    // are judged by the bytes written and not by the file name.
    std::string fileType(const std::string& path) { return run({"file", "-b", path}).out; }
};

} // namespace

// Each case gives the name asked for, the name actually written, and part of the file tool's
// description of that file. The extension is matched regardless of case. A .tif name, or no
// extension at all, is written as a bitmap with .bmp as the extension.
TEST_F(ImageWindowSaving, EachExtensionGivesItsFormatReadableByOtherTools)
{
    TDicomImage* image = host.open(ct);
    struct Case { std::string name, written, type; };
    for (const auto& c : std::vector<Case>{{"a.jpg", "a.jpg", "JPEG image data"},
                                           {"b.JPEG", "b.JPEG", "JPEG image data"},
                                           {"c.jp2", "c.jp2", "JPEG 2000"},
                                           {"d.tif", "d.bmp", "PC bitmap, Windows 3.x format, 128 x 128 x 24"},
                                           {"e", "e.bmp", "PC bitmap"}}) {
        image->Set_DCMsaveToFile(QString::fromStdString(dir.file(c.name)));
        ASSERT_TRUE(fs::exists(dir.file(c.written))) << c.name;
        EXPECT_NE(fileType(dir.file(c.written)).find(c.type), std::string::npos) << c.name << ": " << fileType(dir.file(c.written));
    }
    // The bitmap written for the .tif request replaces that name, so no file with the .tif
    // extension is left.
    EXPECT_FALSE(fs::exists(dir.file("d.tif")));
    EXPECT_TRUE(host.messages.messages.empty());

    // An outside JPEG decoder must read the saved file back as a full 128 x 128 picture.
    const CommandResult djpeg = run({"djpeg", "-pnm", "-outfile", dir.file("a.ppm"), dir.file("a.jpg")});
    ASSERT_EQ(djpeg.exitCode, 0) << djpeg.err;
    EXPECT_EQ(pnmSize(dir.file("a.ppm")), (PnmSize{128, 128}));
    // The same check is made for JPEG 2000 with the OpenJPEG decompressor.
    const CommandResult opj = run({"opj_decompress", "-i", dir.file("c.jp2"), "-o", dir.file("c.pgm")});
    ASSERT_EQ(opj.exitCode, 0) << opj.out << opj.err;
    EXPECT_EQ(pnmSize(dir.file("c.pgm")), (PnmSize{128, 128}));
}

// The bitmap must match the clipboard copy, which is the picture as shown. At 150 % the 128-pixel
// image becomes 128 × 1.5 = 192 pixels each way.
TEST_F(ImageWindowSaving, TheSavedBitmapIsThePictureAsShown)
{
    TDicomImage* image = host.open(ct);
    image->setDCMzoomPct(150);
    image->Set_DCMsaveToFile(QString::fromStdString(dir.file("shown.bmp")));
    ASSERT_TRUE(image->DCMcopyImage2Clipboard());
    const QImage shown = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    const QImage saved = QImage(QString::fromStdString(dir.file("shown.bmp"))).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(saved.size(), QSize(192, 192));
    EXPECT_EQ(saved, shown);
}

// The file is searched for the quantization table marker FF DB. After the marker come two length
// bytes and one table-id byte, so the byte at offset +5 is the table's first value. That value is
// the base value 16, scaled as libjpeg scales for quality. At 10: scale 5000/10 = 500, giving
// (8000+50)/100 = 80. At 90: scale 20, giving (320+50)/100 = 3.
TEST_F(ImageWindowSaving, JpegQualityComesFromTheSettings)
{
    TDicomImage* image = host.open(ct);
    for (const char* quality : {"10", "90"}) {
        ConfFile->SetJpegQuality(quality);
        const std::string path = dir.file(std::string("q") + quality + ".jpg");
        image->Set_DCMsaveToFile(QString::fromStdString(path));
        const std::string bytes = readFile(path);
        const size_t dqt = bytes.find("\xFF\xDB");
        ASSERT_NE(dqt, std::string::npos);
        const int q = std::stoi(quality), scale = q < 50 ? 5000 / q : 200 - 2 * q;
        EXPECT_EQ(static_cast<uint8_t>(bytes[dqt + 5]), (16 * scale + 50) / 100) << quality;
    }
}

// The window is made directly rather than through the host's open, so no file is loaded. Saving
// must only warn, and must leave the folder empty.
TEST_F(ImageWindowSaving, NothingLoadedMeansNothingSaved)
{
    TDicomImage* image = new TDicomImage(host.messages);
    host.area.addSubWindow(image)->show();
    image->Set_DCMsaveToFile(QString::fromStdString(dir.file("none.bmp")));
    ASSERT_EQ(host.messages.texts(), std::vector<std::string>{"You need to load an image before you can save it to disk."});
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The missing folders are not created. The error text begins with the formatted message for the
// path with an empty second argument, so whatever reason follows it may vary.
TEST_F(ImageWindowSaving, AFolderThatCannotBeWrittenSaysSoAndKeepsNothing)
{
    TDicomImage* image = host.open(ct);
    const std::string missing = dir.file("no/such/folder/a.jpg");
    image->Set_DCMsaveToFile(QString::fromStdString(missing));
    ASSERT_EQ(host.messages.messages.size(), 1u);
    EXPECT_EQ(host.messages.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(host.messages.messages[0].text.starts_with(UiText(9592, "Cannot create file \"%1\". %2", {missing, ""})))
        << host.messages.messages[0].text;
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The listing of the window's own file is one line with no line break, starting with an element of
// group 0002, the file meta group.
TEST_F(ImageWindowSaving, TheHeaderListingGoesThroughTheWindow)
{
    TDicomImage* image = host.open(ct);
    image->Set_DCMwriteHeader2Text(QString::fromStdString(ct), QString::fromStdString(dir.file("h.txt")));
    const std::string line = readFile(dir.file("h.txt"));
    EXPECT_TRUE(line.starts_with("|0002,")) << line.substr(0, 40);
    EXPECT_EQ(line.find('\n'), std::string::npos);
}
