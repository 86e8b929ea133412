// The batch converter's runs through kx_batch on real multi-frame files: pictures compared with dcmj2pnm's
// rendering, movies looked at with ffprobe and the tests' SWF reader.
#include "platform/IniFile.h"
#include "platform/UiText.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/organizeui/OrganizeTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;
using kxtest::fixture;
using kxtest::TempDir;

namespace {

// A file mode or umask as it is written: "22", "644".
std::string octal(unsigned value)
{
    std::ostringstream text;
    text << std::oct << value;
    return text.str();
}

// A source folder holding copies of the converter's fixtures.
std::string sourceWith(const TempDir& dir, std::initializer_list<const char*> names)
{
    const std::string src = dir.file("src");
    fs::create_directories(src);
    for (const char* name : names)
        fs::copy_file(fixture(std::string("organize/convert/") + name), src + "/" + name);
    return src;
}

// Frame `frame` (from 1) as dcmj2pnm renders it: red, green, blue bytes.
std::vector<uint8_t> referenceFrame(const std::string& file, int frame)
{
    TempDir dir;
    // The frame number goes to dcmj2pnm as text, counted from 1. The exit code is kept so that a
    // failed render gives an empty vector rather than whatever the file read returned.
    const auto r = kxtest::run({"dcmj2pnm", "+F", std::to_string(frame), "+op", file, dir.file("f.ppm")});
    const std::string ppm = kxtest::readFile(dir.file("f.ppm"));
    std::istringstream in(ppm);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // This consumes the single whitespace byte after the maximum value, so tellg lands on the
    // first pixel byte. Without it, every red, green and blue byte would be shifted by one.
    in.get();
    return r.exitCode == 0 ? std::vector<uint8_t>(ppm.begin() + in.tellg(), ppm.end()) : std::vector<uint8_t>();
}

// The JPEG check decodes with djpeg from bytes in memory, so this copies the whole file into a
// byte vector.
std::vector<uint8_t> bytesOf(const std::string& path)
{
    const std::string s = kxtest::readFile(path);
    return {s.begin(), s.end()};
}

// Each pair is written under the VIDEO section of the scratch folder's conf.ini. Because
// ASSERT_TRUE returns only from this helper, a failed write marks the test failed, but the calling
// test goes on to run the converter.
void setVideo(const kxtest::ScratchProgramFolder& pf, std::initializer_list<std::pair<const char*, const char*>> keys)
{
    IniFile conf(pf.file("conf.ini"));
    for (const auto& [key, value] : keys)
        ASSERT_TRUE(conf.write("VIDEO", key, value)) << key;
}

} // namespace

TEST(KxBatchConvert, EachFrameBecomesAPictureInAFolderNamedLikeTheFile)
{
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string src = sourceWith(top, {"IM1.dcm"});
    struct Case { const char* format; const char* extension; double meanLimit; };
    // Each format has its own limit on the mean difference from dcmj2pnm's frame. Lossy JPEG may
    // differ by up to 6.0 and JPEG2000 by up to 3.0, while Bitmap must match exactly at 0.0.
    for (const Case& c : {Case{"JPEG", ".jpg", 6.0}, Case{"JPEG2000", ".jp2", 3.0}, Case{"Bitmap", ".bmp", 0.0}}) {
        const std::string dst = top.file(c.format);
        // Each format writes to its own destination, named after the format, so the three runs
        // share only the source folder and the program folder.
        const auto r = kxbatch(pf, {"convert", src, dst, c.format});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(fileLines(r.out), (std::vector<std::string>{"converted " + src + "/IM1.dcm -> " + dst + "/IM1.dcm",
                                                              "RESULT converted=1 skipped=0"}));
        const std::vector<std::string> frames = {std::string("IM1-001") + c.extension,
                                                 std::string("IM1-002") + c.extension,
                                                 std::string("IM1-003") + c.extension};
        // The frames are numbered with three digits from 001, and they sit in a folder that keeps
        // the source's full name, extension included: IM1.dcm/IM1-001.jpg.
        ASSERT_EQ(namesIn(dst + "/IM1.dcm"), frames) << c.format;
        for (int k = 1; k <= 3; ++k) {
            const std::string picture = dst + "/IM1.dcm/" + frames[k - 1];
            // JPEG pictures are decoded by djpeg from their bytes. The other formats are decoded
            // through DecodeFrameRgb at index 0, since each picture holds one frame.
            const std::vector<uint8_t> decoded = std::string(c.format) == "JPEG"
                                                     ? kxtest::DecodeJpegWithDjpeg(bytesOf(picture)).value().rgb
                                                     : kxtest::DecodeFrameRgb(picture, 0);
            // Picture k-1 in the list is compared with dcmj2pnm's frame k, because the names count
            // from 001 while the vector index counts from 0.
            const kxtest::PictureDifference d = kxtest::Compare(decoded, referenceFrame(src + "/IM1.dcm", k));
            EXPECT_LE(d.mean, c.meanLimit) << picture;
        }
        // This is checked after every format, so each of the three runs must remove its own work
        // folder.
        EXPECT_FALSE(fs::exists(pf.file("temp/IM1_TMP"))) << "the work folder goes";
    }
}

TEST(KxBatchConvert, AviMoviesTakeTheirFrameTimeAndSizeFromHeaderAndSettings)
{
    kxtest::ScratchProgramFolder pf;
    // With frame-time-dcm at 1, a movie takes its frame time from the header when there is one. A
    // frame time of 250 ms is 1000/250 = 4 frames a second, which is the "4/1" expected for ft0
    // and wide512.
    setVideo(pf, {{"frame-width", "50"}, {"frame-height", "50"}, {"frame-time", "250"}, {"frame-time-dcm", "1"}});
    TempDir top;
    const std::string src = sourceWith(top, {"ft333.dcm", "cine25.dcm", "ft0.dcm", "wide512.dcm"});
    const std::string dst = top.file("dst");
    const auto r = kxbatch(pf, {"convert", src, dst, "AVI"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(fileLines(r.out).back(), "RESULT converted=4 skipped=0") << r.out;
    struct Case { const char* movie; const char* rate; const char* frames; const char* width; const char* height; };
    // "1000/33" is a frame time of 33 ms as a rate, and "25/1" is 25 frames a second. The widths
    // and heights expected here are not the 50 by 50 written to the settings.
    for (const Case& c : {Case{"ft333.dcm.avi", "1000/33", "5", "255", "48"},
                          Case{"cine25.dcm.avi", "25/1", "5", "255", "48"},
                          Case{"ft0.dcm.avi", "4/1", "5", "255", "48"},
                          Case{"wide512.dcm.avi", "4/1", "2", "256", "20"}}) {
        // ffprobe reports one map per stream, keyed by its own field names. Requiring exactly one
        // stream means the movie holds nothing but video.
        const auto streams = kxtest::ProbeStreams(dst + "/" + c.movie);
        ASSERT_EQ(streams.size(), 1u) << c.movie;
        EXPECT_EQ(streams[0].at("r_frame_rate"), c.rate) << c.movie;
        EXPECT_EQ(streams[0].at("nb_read_frames"), c.frames) << c.movie;
        EXPECT_EQ(streams[0].at("width"), c.width) << c.movie;
        EXPECT_EQ(streams[0].at("height"), c.height) << c.movie;
    }
    // Without the header's times every movie takes the setting.
    setVideo(pf, {{"frame-time-dcm", "0"}});
    // This second run writes into the same destination, and its output is not checked. Only
    // ft333's rate is looked at: once the header is ignored, 1000/33 becomes the setting's 4/1.
    kxbatch(pf, {"convert", src, dst, "AVI"});
    EXPECT_EQ(kxtest::ProbeStreams(dst + "/ft333.dcm.avi").at(0).at("r_frame_rate"), "4/1");
}

// The converter's movies are new files of the user: their permissions are those the user's umask gives.
TEST(KxBatchConvert, AviMoviesTakeTheModeTheUsersUmaskGives)
{
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string src = sourceWith(top, {"ft333.dcm"});
    // A file created with mode 0666 and umask 022 ends up as 0644, and with umask 077 it ends up
    // as 0600. Each case gets its own destination, named after the mode in decimal.
    for (const auto& [mask, mode] : {std::pair{022u, 0644u}, std::pair{077u, 0600u}}) {
        SCOPED_TRACE("umask " + octal(mask));
        const std::string dst = top.file("dst" + std::to_string(mode));
        // umask returns the mask it replaces. Restoring that mask right after the run keeps the
        // second case, and every later test, from running under this test's mask.
        const mode_t before = ::umask(mask);
        const auto r = kxbatch(pf, {"convert", src, dst, "AVI"});
        ::umask(before);
        ASSERT_EQ(fileLines(r.out).back(), "RESULT converted=1 skipped=0") << r.out << r.err;
        // Casting the permissions to unsigned compares the mode bits as one number, for example
        // 0644.
        EXPECT_EQ(static_cast<unsigned>(fs::status(dst + "/ft333.dcm.avi").permissions()), mode);
    }
}

TEST(KxBatchConvert, FlashMoviesAndWhatIsSkipped)
{
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    // The fixture folder itself is the source, so every fixture is converted or skipped, including
    // CUT.dcm and the DICOMDIR.
    const std::string src = fixture("organize/convert"), dst = top.file("dst");
    const auto r = kxbatch(pf, {"convert", src, dst, "Flash"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The expected lines follow byte order of the names, which puts upper-case names (CUT,
    // DICOMDIR, IM1) before lower-case ones (cine25).
    EXPECT_EQ(fileLinesWithoutToolText(r.out),
              (std::vector<std::string>{"skipped " + src + "/CUT.dcm: " + noHeaderReason(),
                                        "skipped " + src + "/DICOMDIR: " + langText(9785),
                                        "converted " + src + "/IM1.dcm -> " + dst + "/IM1.dcm.swf",
                                        "converted " + src + "/cine25.dcm -> " + dst + "/cine25.dcm.swf",
                                        "converted " + src + "/ft0.dcm -> " + dst + "/ft0.dcm.swf",
                                        "converted " + src + "/ft333.dcm -> " + dst + "/ft333.dcm.swf",
                                        "converted " + src + "/wide512.dcm -> " + dst + "/wide512.dcm.swf",
                                        "RESULT converted=5 skipped=2"}));
    std::string error;
    // ReadSwf fills error when it cannot parse the file. The 3 frames expected are IM1's three
    // frames, the same ones the picture test names IM1-001 to IM1-003.
    const auto swf = kxtest::ReadSwf(dst + "/IM1.dcm.swf", error);
    ASSERT_TRUE(swf) << error;
    EXPECT_EQ(swf->frames, 3);
    EXPECT_EQ(r.out.find("MESSAGE: "), std::string::npos) << "a file that cannot be read is skipped quietly" << r.out;
}

TEST(KxBatchConvert, AFileCutShortIsSkippedQuietly)
{
    // The CT cut within its pixel data (its header whole), and the colour file cut within its third frame.
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string src = top.file("src"), dst = top.file("dst");
    fs::create_directories(src);
    const std::string ct = kxtest::readFile(fixture("export/ct.dcm"));
    // Half of the CT's bytes are written out under a new name in a fresh source folder.
    kxtest::writeFile(src + "/HALF.dcm", ct.substr(0, ct.size() / 2));
    const std::string colour = kxtest::readFile(fixture("organize/convert/IM1.dcm"));
    // The colour fixture is written out without its last 3000 bytes.
    kxtest::writeFile(src + "/THIRD.dcm", colour.substr(0, colour.size() - 3000));
    // Both formats write to the same destination, which works only because nothing is converted.
    for (const char* format : {"JPEG", "AVI"}) {
        const auto r = kxbatch(pf, {"convert", src, dst, format});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        // The engine says the CT lacks data; dcm2xml cannot read the colour file to its end.
        const std::string cutShort = FillTextArgs(langText(9782), {"This file does not have enough data for the image size:"});
        const std::vector<std::string> lines = fileLinesWithoutToolText(r.out);
        // The three lines are one skip for each cut file and the result line.
        ASSERT_EQ(lines.size(), 3u) << r.out;
        EXPECT_TRUE(lines[0].starts_with("skipped " + src + "/HALF.dcm: " + cutShort)) << lines[0];
        EXPECT_EQ(lines[1], "skipped " + src + "/THIRD.dcm: " + noHeaderReason());
        EXPECT_EQ(lines[2], "RESULT converted=0 skipped=2");
        EXPECT_EQ(r.out.find("MESSAGE: "), std::string::npos) << r.out;
    }
}

TEST(KxBatchConvert, AnOutputThatCannotBeWrittenIsNotConverted)
{
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string src = sourceWith(top, {"IM1.dcm"}), dst = top.file("dst");
    // Folders, each with a file, where the movies go.
    for (const char* movie : {"/IM1.dcm.avi", "/IM1.dcm.swf"}) {
        // A non-empty folder stands where each movie should go, so the writer cannot create or
        // replace the movie file there.
        fs::create_directories(dst + movie);
        kxtest::writeFile(dst + movie + "/keep", "x");
    }
    for (const char* format : {"AVI", "Flash"}) {
        const auto r = kxbatch(pf, {"convert", src, dst, format});
        // Exit code 0 is expected even though the only file is skipped.
        EXPECT_EQ(r.exitCode, 0) << format;
        // The writer's reason names the movie it could not write.
        const std::vector<std::string> lines = fileLines(r.out);
        ASSERT_EQ(lines.size(), 2u) << r.out;
        EXPECT_TRUE(lines[0].starts_with("skipped " + src + "/IM1.dcm: ")) << lines[0];
        EXPECT_NE(lines[0].find(dst + "/IM1.dcm." + (std::string(format) == "AVI" ? "avi" : "swf")), std::string::npos)
            << lines[0];
        EXPECT_EQ(lines[1], "RESULT converted=0 skipped=1");
        // After the AVI fails, the three JPEG frames are still found in temp/IM1_TMP.
        if (std::string(format) == "AVI")
            EXPECT_EQ(namesIn(pf.file("temp/IM1_TMP")), (std::vector<std::string>{"IM1-001.jpg", "IM1-002.jpg", "IM1-003.jpg"}))
                << "a failed AVI keeps its frames";
    }
    // The keep file left here shows that the failed Flash run did not empty the folder that stood
    // in its way.
    EXPECT_EQ(namesIn(dst + "/IM1.dcm.swf"), std::vector<std::string>{"keep"});
    // Pictures need the file's folder: a file there stops the run.
    kxtest::writeFile(dst + "/IM1.dcm", "x");
    const auto r = kxbatch(pf, {"convert", src, dst, "JPEG"});
    // Unlike the movie cases, this ends the run with exit code 1 and a MESSAGE line rather than a
    // skip. The blocking file keeps its content.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("MESSAGE: " + langText(5503) + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(kxtest::readFile(dst + "/IM1.dcm"), "x");
}

TEST(KxBatchConvert, OrganizedOutputsGoIntoTheFoldersOfTheOrganizer)
{
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string src = sourceWith(top, {"ft333.dcm", "cine25.dcm"}), dst = top.file("dst");
    fs::create_directories(top.file("first"));
    fs::copy_file(src + "/ft333.dcm", top.file("first/ft333.dcm"));
    ASSERT_EQ(kxbatch(pf, {"organize", top.file("first"), dst, "--no-dicomdir"}).exitCode, 0);
    // ft333 and cine25 are one series: the organizer's folder serves both, whatever the boxes say.
    const std::string series = dst + "/Decoder Test/unknown/OT/";
    // With --boxes PatientID, the movies still land in the organizer's existing series folder.
    // They are named without the .dcm extension.
    auto r = kxbatch(pf, {"convert", src, dst, "AVI", "--organize", "--boxes", "PatientID", "--keep"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(fileLines(r.out), (std::vector<std::string>{"converted " + src + "/cine25.dcm -> " + series + "cine25.avi",
                                                          "converted " + src + "/ft333.dcm -> " + series + "ft333.avi",
                                                          "RESULT converted=2 skipped=0"}));
    r = kxbatch(pf, {"convert", src, dst, "AVI", "--organize", "--keep"});
    // With --keep, both movies from the previous run already exist, so both files are skipped.
    EXPECT_EQ(fileLines(r.out).back(), "RESULT converted=0 skipped=2") << "keep skips what exists";
    EXPECT_EQ(sqlite(dst, "SELECT count(*) FROM tbl_iod"), "1\n") << "the converter records no file";

    // A new destination gets a catalogue with the template alone.
    const std::string other = top.file("other");
    // other has no catalogue yet, so the converter makes one.
    r = kxbatch(pf, {"convert", src, other, "JPEG", "--organize", "--boxes", "PatientID,SeriesModality,ImagesName"});
    // The expected path has a doubled slash, meaning an empty part stands between DEC1 and OT.
    EXPECT_EQ(fileLines(r.out).front(), "converted " + src + "/cine25.dcm -> " + other + "/DEC1//OT/cine25") << r.out;
    EXPECT_EQ(sqlite(other, "SELECT count(*) FROM tbl_iod"), "0\n");
    // The template stores the three boxes in the order given, followed by three more options.
    EXPECT_EQ(sqlite(other, "SELECT group_concat(\"option\") FROM tbl_folder_template"),
              "PatientID,SeriesModality,ImagesName,TagSeparator,Unknown,Substitute\n");
}

TEST(KxBatchConvert, TheIncludeSubfoldersBoxChoosesTheFilesListed)
{
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string src = sourceWith(top, {"IM1.dcm"});
    fs::create_directories(src + "/sub");
    fs::copy_file(fixture("organize/convert/wide512.dcm"), src + "/sub/wide512.dcm");
    // With --top-only, only IM1.dcm is converted and the file in sub is left out.
    auto r = kxbatch(pf, {"convert", src, top.file("a"), "Bitmap", "--top-only"});
    EXPECT_EQ(fileLines(r.out).back(), "RESULT converted=1 skipped=0") << r.out;
    r = kxbatch(pf, {"convert", src, top.file("b"), "Bitmap"});
    EXPECT_EQ(fileLines(r.out).back(), "RESULT converted=2 skipped=0") << r.out;
    // wide512.dcm from sub gets its folder directly under the destination, not under a sub folder.
    // Its second frame, 002, is checked.
    EXPECT_TRUE(fs::exists(top.file("b/wide512.dcm/wide512-002.bmp")));
}

TEST(KxBatchConvert, AFileNamedInIso8859_1IsConvertedUnderItsOwnName)
{
    // "Müller.dcm" with the single byte FC: its frames and folder keep the name's bytes.
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string src = fixture("windows/latin1"), dst = top.file("dst");
    const auto r = kxbatch(pf, {"convert", src, dst, "JPEG"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The names are spelled with byte escapes, so the test compares the raw bytes of the output
    // with no re-encoding.
    EXPECT_EQ(fileLines(r.out), (std::vector<std::string>{"converted " + src + "/M\xFCller.dcm -> " + dst + "/M\xFCller.dcm",
                                                          "RESULT converted=1 skipped=0"}));
    EXPECT_EQ(namesIn(dst + "/M\xFCller.dcm"), std::vector<std::string>{"M\xFCller-001.jpg"});
    EXPECT_EQ(r.out.find("MESSAGE: "), std::string::npos) << r.out;
}

TEST(KxBatchConvert, AFileThatGivesNoImageIsSkippedWithItsReasonInEveryFormat)
{
    // The CT without Rows and Columns once became a picture of 1 x 1, and with both 0 it gave no cause; Analyze
    // and MINC show, but have no DICOM
    // header; the RT dose has samples of 32 bits; a text file is neither image nor DICOM file.
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string src = fixture("organize/noimage");
    // This builds the same kind of reason as the cut-file test, with the cause put into text 9782.
    const auto noImage = [](const std::string& cause) { return FillTextArgs(langText(9782), {cause}); };
    for (const char* format : {"AVI", "Flash", "JPEG", "JPEG2000", "Bitmap"}) {
        const std::string dst = top.file(format);
        const auto r = kxbatch(pf, {"convert", src, dst, format});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(fileLinesWithoutToolText(r.out),
                  (std::vector<std::string>{
                      "skipped " + src + "/ANLZ.hdr: " + noHeaderReason(),
                      "skipped " + src + "/ANLZ.img: " + noHeaderReason(),
                      "skipped " + src + "/NOSIZE.dcm: " + noImage(langText(9780)),
                      "skipped " + src + "/RTDOSE.dcm: " +
                          noImage("This software only reads 8, 12 and 16 bit DICOM files. This file allocates 32 bits "
                                  "per voxel."),
                      "skipped " + src + "/VOL.mnc: " + noHeaderReason(),
                      "skipped " + src + "/ZEROSIZE.dcm: " + noImage(langText(9780)),
                      "skipped " + src + "/notes.txt: " + noHeaderReason(),
                      "RESULT converted=0 skipped=7"}))
            << format << "\n" << r.out;
        EXPECT_EQ(r.out.find("MESSAGE: "), std::string::npos) << r.out;
        // Either a skipped run creates no destination at all, or the destination stays empty.
        EXPECT_TRUE(!fs::exists(dst) || namesIn(dst).empty()) << format;
    }
}

// The line of a skipped file names it once: the reason says why without naming the file again, whatever the reader
// or dcm2xml said of it.
TEST(KxBatchConvert, TheLineOfASkippedFileNamesItOnce)
{
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string src = top.file("src");
    fs::create_directories(src);
    for (const char* name : {"notes.txt", "ZEROSIZE.dcm", "RTDOSE.dcm"})
        fs::copy_file(fixture(std::string("organize/noimage/") + name), src + "/" + name);
    const std::string ct = kxtest::readFile(fixture("export/ct.dcm"));
    kxtest::writeFile(src + "/HALF.dcm", ct.substr(0, ct.size() / 2));
    const auto r = kxbatch(pf, {"convert", src, top.file("dst"), "JPEG"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    int skipped = 0;
    for (const std::string& line : fileLines(r.out)) {
        if (!line.starts_with("skipped "))
            continue;
        ++skipped;
        // "skipped " is 8 characters long, so the name runs from index 8 to the first ": ". For
        // "skipped /a/x.dcm: why", find gives 16, and substr(8, 8) returns "/a/x.dcm".
        const std::string file = line.substr(8, line.find(": ") - 8);
        size_t named = 0;
        // The search restarts one byte after each match, so every appearance of the name in the
        // line is counted, including any in the reason.
        for (size_t at = line.find(file); at != std::string::npos; at = line.find(file, at + 1))
            ++named;
        EXPECT_EQ(named, 1u) << line;
    }
    // The four skips are the three noimage fixtures and HALF.dcm.
    EXPECT_EQ(skipped, 4) << r.out;
}
