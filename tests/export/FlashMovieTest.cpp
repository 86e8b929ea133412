/*
 * Tests TFlashMovie, which turns the Flash settings and an image's Cine Rate and Frame Time into a
 * jpeg2swf command line. It refuses quality or version settings that are out of range or begin
 * like an option, then runs the converter and logs the command. It also runs the built jpeg2swf
 * directly and checks the SWF it writes (header, tag order, embedded JPEGs) and its exit codes.
 * The TFlashMovie tests build a ProgramsOnPath first, so the converter is found through PATH; the
 * Jpeg2Swf tests call the binary by its full path instead.
 */
#include "archive/core/uFlashMovie.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "tests/common/ProgramSupport.h"
#include "tests/export/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using kxtest::fixture;
using kxtest::TempDir;
using Args = std::vector<std::string>;

namespace {

// jpeg2swf is found in build/bin, as the program finds it in its own folder.
struct ProgramsOnPath {
    // The build's bin folder goes first on PATH, so its jpeg2swf wins over any other copy; the
    // destructor writes the saved text back, so PATH after the test is what it was before.
    ProgramsOnPath() : saved(std::getenv("PATH")) { setenv("PATH", (kxtest::binDir() + ":" + saved).c_str(), 1); }
    ~ProgramsOnPath() { setenv("PATH", saved.c_str(), 1); }
    std::string saved;
};

// Drops the first element, the converter's path, leaving only its arguments; the command must not
// be empty.
Args tail(const CommandLine& command)
{
    return {command.begin() + 1, command.end()};
}

std::vector<std::string> pictures()
{
    // Four pictures, so a movie made of them has four frames, as the frame counts below expect.
    return {fixture("export/pic0.jpg"), fixture("export/pic1.jpg"), fixture("export/pic2.jpg"), fixture("export/grey.jpg")};
}

kxtest::CommandResult jpeg2swf(const Args& args)
{
    return kxtest::run(kxtest::concat({{kxtest::binDir() + "/jpeg2swf"}, args}));
}

} // namespace

TEST(FlashMovie, TheCommandLineFollowsTheSettingsAndTheHeader)
{
    kxtest::ScratchProgram program;
    ProgramsOnPath path;
    // The frame paths need not exist, since BuildCommand only builds the argument list and nothing
    // is run.
    const Args frames = {"/w/a-001.jpg", "/w/a-002.jpg"};
    struct Case { bool fit, fromHeader; const char* cine; const char* time; int setting; Args options; };
    // Fit adds "-f". With the header asked, a Cine Rate is passed as written; otherwise 1000 /
    // Frame Time is used, so 33.33 gives 30.003, written "30". A Cine Rate of "0" with no Frame
    // Time falls back to the setting, giving "-r 12". With the header not asked, no "-r" appears
    // at all.
    for (const Case& c : std::initializer_list<Case>{
             {true, true, "29.97", "", 100, {"-f", "-r", "29.97"}},
             {true, true, "", "33.33", 100, {"-f", "-r", "30"}},
             {false, true, "0", "", 12, {"-r", "12"}},
             {false, false, "29.97", "33.33", 12, {}}}) {
        ConfFile->SetVideoFlashFitMovie(c.fit);
        ConfFile->SetVideoFlashFrameRateDcm(c.fromHeader);
        ConfFile->SetVideoFlashFrameRate(c.setting);
        // Only the width is scaled: 50 % of 333 is 166.5, which goes to the even neighbour 166,
        // while the height 200 reaches "-Y" unchanged.
        ConfFile->SetVideoFlashMovieWidth(50);
        TFlashMovie movie(333, nullptr, frames, 200);
        movie.CineRate = c.cine;
        movie.FrameTime = c.time;
        const CommandLine command = movie.BuildCommand("/out/m.swf");
        EXPECT_EQ(command.front(), kxtest::binDir() + "/jpeg2swf");
        // Fixed options first (quality and version come from the scratch program's settings), then
        // the case's options, and the frame paths last.
        EXPECT_EQ(tail(command), kxtest::concat({{"-o", "/out/m.swf", "-q", "80", "-X", "166", "-Y", "200", "-T", "6"},
                                                 c.options, frames}))
            << c.cine << " / " << c.time;
    }
    TFlashMovie movie(10, nullptr, frames, 10);
    // Each path is quoted with a space on both sides, so neighbouring entries are parted by two
    // spaces.
    EXPECT_EQ(movie.FrameList(), " \"/w/a-001.jpg\"  \"/w/a-002.jpg\" ");
}

// A setting that begins with '-' would be read by jpeg2swf as an option: "-o/etc/x" would name
// another output. MakeFlashMovie throws before any file appears.
TEST(FlashMovie, SettingsThatWouldReadAsOptionsAreRefused)
{
    kxtest::ScratchProgram program;
    ProgramsOnPath path;
    TempDir dir;
    // The unary plus turns each captureless lambda into a plain function pointer, so both have one
    // type in the list.
    for (auto set : {+[] { ConfFile->SetFlashCompQuality("-o/etc/x"); }, +[] { ConfFile->SetVideoFlashVersion("-f"); }}) {
        // Both settings are reset on each pass, so only the one the lambda spoils is bad.
        ConfFile->SetFlashCompQuality("80");
        ConfFile->SetVideoFlashVersion("6");
        set();
        TFlashMovie movie(60, nullptr, {fixture("export/pic0.jpg")}, 40);
        EXPECT_THROW(movie.MakeFlashMovie(dir.file("m.swf")), EFlashArgumentError);
        EXPECT_FALSE(fs::exists(dir.file("m.swf")));
    }
}

TEST(FlashMovie, AQualityOrVersionOutsideTheirRangeIsRefusedNamingTheSetting)
{
    kxtest::ScratchProgram program;
    ProgramsOnPath path;
    TempDir dir;
    struct Case { const char *quality, *version, *named; };
    // Quality 500, 0 and the non-number "high" are refused, as are versions 99 and 3. The error
    // text must contain the setting's key, so the user can tell which one to change.
    for (const Case& c : {Case{"500", "6", "flash-comp-quality"}, Case{"0", "6", "flash-comp-quality"},
             Case{"high", "6", "flash-comp-quality"}, Case{"80", "99", "flash-version"}, Case{"80", "3", "flash-version"}}) {
        ConfFile->SetFlashCompQuality(c.quality);
        ConfFile->SetVideoFlashVersion(c.version);
        TFlashMovie movie(60, nullptr, {fixture("export/pic0.jpg")}, 40);
        try {
            movie.MakeFlashMovie(dir.file("m.swf"));
            // Reached only when MakeFlashMovie did not throw.
            ADD_FAILURE() << c.quality << " " << c.version << " was taken";
        } catch (const EFlashArgumentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(dir.file("m.swf")));
    }
    // The upper ends 100 and 8 are accepted, so the range includes them.
    ConfFile->SetFlashCompQuality("100");
    ConfFile->SetVideoFlashVersion("8");
    TFlashMovie movie(60, nullptr, {fixture("export/pic0.jpg")}, 40);
    EXPECT_EQ(movie.MakeFlashMovie(dir.file("m.swf")), 0u);
}

TEST(FlashMovie, MakesTheMovieAndLogsItsCommandLine)
{
    kxtest::ScratchProgram program;
    ProgramsOnPath path;
    LogFile::instance().start(program.pf.file("KX_Viewer.log"), "KX_Viewer", "test");
    TempDir dir;
    // An older file at the output path must be replaced, not cause a failure.
    kxtest::writeFile(dir.file("m.swf"), "an older movie");
    TFlashMovie movie(60, nullptr, pictures(), 40);
    EXPECT_EQ(movie.MakeFlashMovie(dir.file("m.swf")), 0u);
    // LastLine holds the converter's last output line, which names the file and its frame count.
    EXPECT_EQ(movie.LastLine(), "jpeg2swf: wrote " + dir.file("m.swf") + ", 4 frames");
    LogFile::instance().stop();
    // The whole command line must appear in the program's log.
    EXPECT_NE(kxtest::readFile(program.pf.file("KX_Viewer.log")).find(movie.LastCommandLine()), std::string::npos);
    std::string error;
    const auto swf = kxtest::ReadSwf(dir.file("m.swf"), error);
    ASSERT_TRUE(swf) << error;
    EXPECT_EQ(swf->frames, 4);
}

TEST(Jpeg2Swf, TheHeaderAndTagsDescribeEveryFrame)
{
    TempDir dir;
    const auto r = jpeg2swf(kxtest::concat({{"-o", dir.file("m.swf"), "-q", "70", "-X", "60", "-Y", "40", "-T", "7",
                                             "-r", "29.97"}, pictures()}));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::string error;
    const auto swf = kxtest::ReadSwf(dir.file("m.swf"), error);
    ASSERT_TRUE(swf) << error;
    EXPECT_EQ(swf->version, 7);
    EXPECT_EQ(swf->length, fs::file_size(dir.file("m.swf")));
    // SWF rectangles are in twips, 20 per pixel: 60 by 40 pixels gives 1200 by 800.
    EXPECT_EQ(std::vector<int>({swf->xMin, swf->xMax, swf->yMin, swf->yMax}), std::vector<int>({0, 1200, 0, 800}));
    // The computation is 29.97 × 256 = 7672.32, kept as 7672.
    EXPECT_EQ(swf->rate, 7672); // 29.97 in 8.8 fixed point
    EXPECT_EQ(swf->frames, 4);
    // Each frame: its bitmap, the rectangle it fills, the rectangle placed at depth 1, the frame shown.
    std::vector<int> codes;
    std::vector<kxtest::DecodedPicture> jpegs;
    for (const kxtest::SwfTag& t : swf->tags) {
        codes.push_back(t.code);
        if (t.code == 21) {
            ASSERT_GE(t.body.size(), 4u);
            EXPECT_EQ(t.body[2], 0xFF); // a JPEG stream right after the character id
            EXPECT_EQ(t.body[3], 0xD8);
            const auto decoded = kxtest::DecodeJpegWithDjpeg({t.body.begin() + 2, t.body.end()});
            ASSERT_TRUE(decoded);
            jpegs.push_back(*decoded);
        }
        if (t.code == 26) {
            // In a PlaceObject2 body, byte 0 holds the flags and bytes 1 and 2 hold the depth, low
            // byte first.
            EXPECT_EQ(t.body[1] | t.body[2] << 8, 1); // depth
        }
    }
    // One tag with code 9 opens the movie, then four groups of bitmap, shape, placement and
    // show-frame, one group per picture.
    EXPECT_EQ(codes, (std::vector<int>{9, 21, 2, 26, 1, 21, 2, 26, 1, 21, 2, 26, 1, 21, 2, 26, 1}));
    ASSERT_EQ(jpegs.size(), 4u);
    EXPECT_EQ(std::make_pair(jpegs[0].width, jpegs[0].height), std::make_pair(60, 40));
    // The grey picture keeps its own 50 by 30 pixels instead of taking -X and -Y.
    EXPECT_EQ(std::make_pair(jpegs[3].width, jpegs[3].height), std::make_pair(50, 30)); // own size without -f
    // Another reader sees a movie of four JPEG frames too.
    const auto streams = kxtest::ProbeStreams(dir.file("m.swf"));
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("codec_name"), "mjpeg");
    EXPECT_EQ(streams[0].at("nb_read_frames"), "4");
}

TEST(Jpeg2Swf, FitStretchesThePicturesAndTheRateDefaultsToOne)
{
    TempDir dir;
    const auto r = jpeg2swf({"-o", dir.file("f.swf"), "-q", "90", "-X", "80", "-Y", "64", "-T", "6", "-f",
                             fixture("export/grey.jpg")});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::string error;
    const auto swf = kxtest::ReadSwf(dir.file("f.swf"), error);
    ASSERT_TRUE(swf) << error;
    // With no "-r", the rate is 1.0 in 8.8 fixed point, that is 256.
    EXPECT_EQ(swf->rate, 256);
    const auto bitmap = std::find_if(swf->tags.begin(), swf->tags.end(), [](const kxtest::SwfTag& t) { return t.code == 21; });
    ASSERT_NE(bitmap, swf->tags.end());
    const auto decoded = kxtest::DecodeJpegWithDjpeg({bitmap->body.begin() + 2, bitmap->body.end()});
    ASSERT_TRUE(decoded);
    // With "-f", the 50 by 30 picture is stretched to the full 80 by 64.
    EXPECT_EQ(std::make_pair(decoded->width, decoded->height), std::make_pair(80, 64));
}

TEST(Jpeg2Swf, ExitsWithZeroOnlyForAWholeMovie)
{
    TempDir dir;
    // The file begins with a JPEG start marker but holds no picture, so only decoding can find the
    // fault.
    kxtest::writeFile(dir.file("broken.jpg"), "\xFF\xD8 not really");
    const std::string out = dir.file("x.swf");
    const Args size = {"-X", "60", "-Y", "40"};
    struct Case { Args args; int code; };
    // Code 2 marks a wrong command line: a missing picture, output or height, quality 0, version
    // 2, rate 0 or 300, or an unknown option. Code 1 marks failures found while reading or
    // writing: a missing second picture (the first is fine), a broken JPEG, or an output under a
    // plain file.
    for (const Case& c : std::initializer_list<Case>{
             {kxtest::concat({{"-o", out}, size}), 2},                                   // no picture
             {kxtest::concat({size, {fixture("export/pic0.jpg")}}), 2},                  // no output
             {kxtest::concat({{"-o", out, "-X", "60", fixture("export/pic0.jpg")}}), 2}, // no height
             {kxtest::concat({{"-o", out, "-q", "0"}, size, {fixture("export/pic0.jpg")}}), 2},
             {kxtest::concat({{"-o", out, "-T", "2"}, size, {fixture("export/pic0.jpg")}}), 2},
             {kxtest::concat({{"-o", out, "-r", "0"}, size, {fixture("export/pic0.jpg")}}), 2},
             {kxtest::concat({{"-o", out, "-r", "300"}, size, {fixture("export/pic0.jpg")}}), 2},
             {kxtest::concat({{"-o", out, "-z"}, size, {fixture("export/pic0.jpg")}}), 2},
             {kxtest::concat({{"-o", out}, size, {fixture("export/pic0.jpg"), dir.file("missing.jpg")}}), 1},
             {kxtest::concat({{"-o", out}, size, {dir.file("broken.jpg")}}), 1},
             {kxtest::concat({{"-o", fixture("export/pic0.jpg") + "/x.swf"}, size, {fixture("export/pic0.jpg")}}), 1}}) {
        const auto r = jpeg2swf(c.args);
        EXPECT_EQ(r.exitCode, c.code) << r.out;
        // No partial movie may be left, even when earlier pictures were read.
        EXPECT_FALSE(fs::exists(out)) << r.out;
        EXPECT_NE(r.out.rfind("jpeg2swf: "), std::string::npos) << r.out;
    }
}
