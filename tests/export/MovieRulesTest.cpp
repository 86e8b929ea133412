/*
 * Tests the rules behind movie export without any window. These cover the AVI frame time taken
 * from the header or the settings, quality names, codec names and pixel-format indices. They also
 * cover the Flash width and rate text, AviSettingsFromConf reading the video section, and the
 * names of the work folder and its frames. The last test drives WriteAviMovie and checks that a
 * movie is built in the temporary folder and reaches its chosen folder only as a whole file.
 */
#include "archive/core/MovieExport.h"
#include "archive/core/uFlashMovie.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "tests/common/ProgramSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(MovieRules, TheAviFrameTimeComesFromTheHeaderThenTheSetting)
{
    struct Case { bool fromHeader; const char* frameTime; const char* cineRate; int setting; int want; };
    // The Frame Time comes first, then 1000 / Cine Rate, rounded half to even. A value that is not
    // a number, is not above zero, or rounds to 0 ms counts as absent; then the setting is used,
    // or the last argument (1000) when the setting is not above 0. For example, Cine Rate 30 gives
    // 33.33, hence 33.
    for (const Case& c : std::initializer_list<Case>{
             {true, "33.33", "", 500, 33},      // Frame Time rounded
             {true, "", "30", 500, 33},         // 1000 / Cine Rate
             {true, "33.5", "", 500, 34},       // halves to the even neighbour
             {true, "40.5", "25", 500, 40},
             {true, "0", "25", 500, 40},        // "0" is absent: the Cine Rate serves
             {true, "0.4", "", 500, 500},       // 0 ms once rounded is absent
             {true, "-10", "abc", 500, 500},    // negative, no number
             {true, "", "0", 500, 500},         // no division by zero
             {true, "", "5000", 500, 500},      // 0.2 ms is absent
             {true, "", "", 0, 1000},           // a setting not above 0: its default
             {false, "33.33", "30", 250, 250}}) // the header is not asked
        EXPECT_EQ(AviFrameTime(c.fromHeader, {c.cineRate, c.frameTime}, c.setting, 1000), c.want)
            << c.frameTime << " / " << c.cineRate;
}

TEST(MovieRules, QualitiesCodecsAndPixelFormats)
{
    struct Quality { const char* name; int want; };
    // Names must match exactly: lower-case "medium" and the empty name both get 10000, the same as
    // "Highest".
    for (const Quality& q : std::initializer_list<Quality>{{"Highest", 10000}, {"Very High", 9000}, {"High", 8000},
             {"Medium", 6000}, {"Low", 4000}, {"medium", 10000}, {"", 10000}})
        EXPECT_EQ(AviQuality(q.name), q.want) << q.name;
    // "No Compression" maps to no codec; otherwise the first word is the codec, even for "XVID",
    // which CodecList does not offer.
    EXPECT_EQ(AviCodecOf("No Compression"), "");
    EXPECT_EQ(AviCodecOf("MJPG Motion JPEG"), "MJPG");
    EXPECT_EQ(AviCodecOf("XVID MPEG-4"), "XVID");
    EXPECT_EQ(AviWriter::CodecList(), (std::vector<std::string>{"No Compression", "MJPG Motion JPEG"}));
    struct Format { const char* index; AviPixelFormat want; };
    // An index past the list, or one that is not a number, gives 24 bits.
    for (const Format& f : std::initializer_list<Format>{{"0", AviPixelFormat::Bits1}, {"1", AviPixelFormat::Bits4},
             {"2", AviPixelFormat::Bits8}, {"3", AviPixelFormat::Bits24}, {"4", AviPixelFormat::Bits32},
             {"5", AviPixelFormat::Bits24}, {"x", AviPixelFormat::Bits24}})
        EXPECT_EQ(AviPixelFormatOf(f.index), f.want) << f.index;
}

TEST(MovieRules, FlashSizesAndRates)
{
    EXPECT_EQ(FlashMovieSize(640, 100), 640);
    EXPECT_EQ(FlashMovieSize(333, 50), 166); // 166.5 to the even neighbour
    // 50 % of 511 is 255.5, which goes to the even neighbour 256; the AVI width below truncates
    // the same value instead.
    EXPECT_EQ(FlashMovieSize(511, 50), 256);
    struct Rate { const char* cine; const char* time; const char* want; };
    // A Cine Rate is preferred unless it is "0", in which case Frame Time 40 gives 25. The text
    // keeps at most two decimals, so 29.999 becomes "30". A Cine Rate of 0.001, or a Frame Time of
    // 0 or 0.4 (2500 a second), yields no rate.
    for (const Rate& r : std::initializer_list<Rate>{{"29.97", "", "29.97"}, {"", "33.33", "30"}, {"12.5", "40", "12.5"},
             {"29.999", "", "30"}, {"0", "40", "25"}, {"0.001", "", ""}, {"", "0", ""}, {"", "0.4", ""}, {"x", "y", ""}}) {
        const std::optional<double> rate = HeaderFrameRate(r.cine, r.time);
        EXPECT_EQ(rate ? FlashRateText(*rate) : "", r.want) << r.cine << " / " << r.time;
    }
}

TEST(MovieRules, TheAviSettingsComeFromTheVideoSection)
{
    kxtest::ScratchProgram program;
    ConfFile->SetVideoFrameWidth(50);
    ConfFile->SetVideoCompression("MJPG Motion JPEG");
    ConfFile->SetVideoCompQuality("Medium");
    ConfFile->SetVideoPixelFormat("2");
    ConfFile->SetVideoStretch(false);
    // The last argument is the header's Cine Rate and Frame Time, in that order.
    const AviSettings s = AviSettingsFromConf("/tmp/movies/a.avi", 511, 96, {"", "33.33"});
    // The height, 96, is not scaled here because no frame height is set.
    EXPECT_EQ(s.Width, 255); // 255.5 truncated
    EXPECT_EQ(s.Height, 96);
    EXPECT_EQ(s.FrameTime, 33);
    EXPECT_EQ(s.TempFileName, ""); // WriteAviMovie builds the movie in the temporary folder
    EXPECT_EQ(s.Codec, "MJPG");
    EXPECT_EQ(s.Quality, 6000);
    EXPECT_EQ(s.PixelFormat, AviPixelFormat::Bits8);
    EXPECT_FALSE(s.Stretch);
    EXPECT_TRUE(s.OnTheFlyCompression);
    EXPECT_EQ(s.WavFileName, "");
    ConfFile->SetVideoFrameTimeDcm(false);
    // With the header not asked, the frame time comes from the setting, 1000 here, although the
    // header says 33.33.
    EXPECT_EQ(AviSettingsFromConf("a.avi", 511, 96, {"", "33.33"}).FrameTime, 1000);

    const std::string work = MovieWorkFolder("/data/study/IM1.dcm");
    // The folder sits in the program's temporary folder, named after the file without its
    // extension plus "_TMP".
    EXPECT_EQ(work, program.pf.folder() + "temp/IM1_TMP");
    // The frame number is padded to three digits.
    EXPECT_EQ(MovieFramePath(work, "/data/study/IM1.dcm", 7), work + "/IM1-007.jpg");
}

TEST(MovieRules, AMovieIsBuiltInTheTemporaryFolderAndReachesTheChosenFolderOnlyWhole)
{
    kxtest::ScratchProgram program;
    kxtest::TempDir out;
    const std::string movie = out.file("m.avi");
    const std::string temp = ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder());
    // True while a file whose name starts with "~AWTemp" exists in the temporary folder, that is,
    // while a movie is being built.
    auto building = [&] {
        for (const std::string& name : kxtest::namesIn(temp))
            if (name.starts_with("~AWTemp"))
                return true;
        return false;
    };
    std::vector<std::string> pictures;
    for (int k = 0; k < 3; ++k)
        pictures.push_back(kxtest::fixture("export/pic" + std::to_string(k) + ".jpg"));
    std::string error;
    int frames = 0;
    // The callback runs once per frame. At each frame the chosen folder must still be empty and
    // the temporary file must exist.
    const uint32_t result = WriteAviMovie(AviSettingsFromConf(movie, 60, 40, {}), pictures, error, [&](int) {
        ++frames;
        EXPECT_EQ(kxtest::namesIn(out.path()), std::vector<std::string>{}) << "nothing in the chosen folder yet";
        EXPECT_TRUE(building());
    });
    ASSERT_EQ(result, 0u) << error;
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(kxtest::namesIn(out.path()), std::vector<std::string>{"m.avi"});
    EXPECT_FALSE(building());
    // A movie that fails leaves nothing, there nor in the temporary folder.
    fs::remove(movie);
    pictures.push_back(out.file("missing.jpg"));
    EXPECT_EQ(WriteAviMovie(AviSettingsFromConf(movie, 60, 40, {}), pictures, error), kAviError);
    EXPECT_EQ(kxtest::namesIn(out.path()), std::vector<std::string>{});
    EXPECT_FALSE(building());
}

