/*
 * Writes AVI movies through AviWriter in the order InitVideo, AddFrame for each frame, then
 * FinalizeVideo, and checks the results with ffprobe and ffmpeg. The checks cover stream headers,
 * decoded frames against the generated gradient, sound copied from a WAV file, and the temporary
 * file used while writing. Each failing setting must give kAviError, a non-empty LastError and no
 * file left behind.
 */
#include "platform/AviWriter.h"
#include "tests/common/TestSupport.h"
#include "tests/export/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using kxtest::fixture;
using kxtest::TempDir;

namespace {

// Frame k of a test movie: a gradient whose top rows are bright, so that a flipped frame shows.
std::vector<uint8_t> frameRgb(int w, int h, int k)
{
    // Three bytes per pixel, red, green, blue, row after row with no padding, which is the layout
    // AddFrame and DecodeFrameRgb use.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            // x / 2 keeps red within a byte up to the 511-pixel width used below; green is 230 in
            // the top quarter and y below it; blue is 40 k, so each frame differs (k stays at most
            // 4 in these tests).
            p[0] = static_cast<uint8_t>(x / 2);
            p[1] = static_cast<uint8_t>(y < h / 4 ? 230 : y);
            p[2] = static_cast<uint8_t>(40 * k);
        }
    return rgb;
}

AviSettings settingsFor(const std::string& file, int w, int h)
{
    AviSettings s;
    s.FileName = file;
    s.Width = w;
    s.Height = h;
    // In milliseconds, as the r_frame_rate of 1000/33 checked below shows.
    s.FrameTime = 33;
    return s;
}

// Returns 0 on success. It stops at the first non-zero code and then skips FinalizeVideo, but
// LastError is read in either case.
uint32_t writeMovie(const AviSettings& s, int frames, std::string* error = nullptr)
{
    AviWriter w(s);
    uint32_t r = w.InitVideo();
    for (int k = 0; k < frames && r == 0; ++k)
        r = w.AddFrame(s.Width, s.Height, frameRgb(s.Width, s.Height, k));
    if (r == 0)
        r = w.FinalizeVideo();
    if (error)
        *error = w.LastError();
    return r;
}

} // namespace

TEST(AviWriter, EveryPixelFormatAndMotionJpegDecodeInFfmpeg)
{
    TempDir dir;
    struct Case { AviPixelFormat format; const char* codec; const char* codecName; const char* pixFmt; double meanBelow; };
    // meanBelow is the allowed mean byte difference: 256 only asks the 1- and 4-bit movies to
    // decode, 20 allows for 8-bit palette loss, 0.001 asks 24 and 32 bits to be exact, and 3
    // allows for MJPEG loss.
    for (const Case& c : std::initializer_list<Case>{
             {AviPixelFormat::Bits1, "", "rawvideo", "pal8", 256}, {AviPixelFormat::Bits4, "", "rawvideo", "pal8", 256},
             {AviPixelFormat::Bits8, "", "rawvideo", "pal8", 20}, {AviPixelFormat::Bits24, "", "rawvideo", "bgr24", 0.001},
             {AviPixelFormat::Bits32, "", "rawvideo", "bgra", 0.001}, {AviPixelFormat::Bits24, "MJPG", "mjpeg", "yuvj420p", 3}}) {
        const std::string movie = dir.file("m" + std::to_string(static_cast<int>(c.format)) + c.codec + ".avi");
        AviSettings s = settingsFor(movie, 511, 97); // rows of 511 pixels need padding in every bitmap format
        s.PixelFormat = c.format;
        s.Codec = c.codec;
        ASSERT_EQ(writeMovie(s, 3), 0u) << movie;
        const auto streams = kxtest::ProbeStreams(movie);
        ASSERT_EQ(streams.size(), 1u) << movie;
        EXPECT_EQ(streams[0].at("codec_name"), c.codecName) << movie;
        EXPECT_EQ(streams[0].at("pix_fmt"), c.pixFmt) << movie;
        EXPECT_EQ(streams[0].at("width"), "511") << movie;
        EXPECT_EQ(streams[0].at("height"), "97") << movie;
        EXPECT_EQ(streams[0].at("r_frame_rate"), "1000/33") << movie;
        EXPECT_EQ(streams[0].at("nb_read_frames"), "3") << movie;
        const std::vector<uint8_t> decoded = kxtest::DecodeFrameRgb(movie, 2);
        const auto d = kxtest::Compare(decoded, frameRgb(511, 97, 2));
        EXPECT_LT(d.mean, c.meanBelow) << movie; // upright: a flipped frame differs by far more
    }
}

TEST(AviWriter, APaletteMovieOfGreyFramesKeepsTheirGreys)
{
    TempDir dir;
    AviSettings s = settingsFor(dir.file("grey.avi"), 64, 32);
    s.PixelFormat = AviPixelFormat::Bits8;
    std::vector<uint8_t> grey(64 * 32 * 3);
    // Each pixel's three bytes equal its index modulo 256, so the frame holds exactly 256 greys,
    // all of which fit an 8-bit palette. That is why the decoded frame must match byte for byte.
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<uint8_t>((i / 3) % 256);
    AviWriter w(s);
    ASSERT_EQ(w.InitVideo(), 0u);
    ASSERT_EQ(w.AddFrame(64, 32, grey), 0u);
    ASSERT_EQ(w.FinalizeVideo(), 0u);
    EXPECT_EQ(kxtest::DecodeFrameRgb(s.FileName, 0), grey);
}

TEST(AviWriter, CompressionOnTheFlyOrAtTheEndGivesTheSameFile)
{
    TempDir dir;
    // Each codec is written twice with sound: once with the default OnTheFlyCompression, then with
    // it false. The two files must be byte for byte the same.
    for (const char* codec : {"", "MJPG"}) {
        AviSettings s = settingsFor(dir.file("fly.avi"), 120, 80);
        s.Codec = codec;
        s.WavFileName = fixture("export/sound.wav");
        ASSERT_EQ(writeMovie(s, 4), 0u);
        // The name is changed only after the first movie is finished, so both files exist for the
        // comparison.
        s.FileName = dir.file("end.avi");
        s.OnTheFlyCompression = false;
        ASSERT_EQ(writeMovie(s, 4), 0u);
        EXPECT_EQ(kxtest::readFile(dir.file("fly.avi")), kxtest::readFile(dir.file("end.avi"))) << codec;
    }
}

TEST(AviWriter, FramesAreStretchedOrPlacedTopLeftOnBlack)
{
    TempDir dir;
    const std::vector<uint8_t> small = frameRgb(20, 10, 1);
    for (bool stretch : {true, false}) {
        AviSettings s = settingsFor(dir.file(stretch ? "s.avi" : "p.avi"), 40, 20);
        s.Stretch = stretch;
        AviWriter w(s);
        ASSERT_EQ(w.InitVideo(), 0u);
        ASSERT_EQ(w.AddFrame(20, 10, small), 0u);
        ASSERT_EQ(w.FinalizeVideo(), 0u);
        const std::vector<uint8_t> decoded = kxtest::DecodeFrameRgb(s.FileName, 0);
        ASSERT_EQ(decoded.size(), 40u * 20 * 3);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) {
                const uint8_t* got = &decoded[(static_cast<size_t>(y) * 40 + x) * 3];
                const bool inside = x < 20 && y < 10;
                // Stretched, the 20 x 10 frame doubles on each side, so output (x, y) takes source
                // (x / 2, y / 2); placed, it keeps its own pixels at the top left and everything
                // else must be 0.
                const uint8_t* want = stretch ? &small[(static_cast<size_t>(y / 2) * 20 + x / 2) * 3]
                                              : inside ? &small[(static_cast<size_t>(y) * 20 + x) * 3] : nullptr;
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(got[c], want ? want[c] : 0) << (stretch ? "stretched" : "placed") << " at " << x << "," << y;
            }
    }
}

TEST(AviWriter, AWavFileBecomesTheSecondStream)
{
    TempDir dir;
    AviSettings s = settingsFor(dir.file("sound.avi"), 64, 48);
    s.WavFileName = fixture("export/sound.wav");
    ASSERT_EQ(writeMovie(s, 5), 0u);
    const auto streams = kxtest::ProbeStreams(s.FileName);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].at("codec_type"), "video");
    EXPECT_EQ(streams[0].at("nb_read_frames"), "5");
    EXPECT_EQ(streams[1].at("codec_type"), "audio");
    EXPECT_EQ(streams[1].at("codec_name"), "pcm_s16le");
    EXPECT_EQ(streams[1].at("sample_rate"), "22050");
    EXPECT_EQ(streams[1].at("channels"), "1");
    // The whole sound is there, sample for sample, as ffmpeg hears it.
    const kxtest::CommandResult sound = kxtest::run({"ffmpeg", "-v", "error", "-i", s.FileName, "-map", "0:a", "-f", "s16le", "-"});
    const std::string wav = kxtest::readFile(s.WavFileName);
    EXPECT_EQ(sound.out.size(), 44100u);
    EXPECT_TRUE(wav.ends_with(sound.out)) << "the samples differ";
}

TEST(AviWriter, TheMovieIsBuiltUnderItsTemporaryName)
{
    TempDir dir;
    AviWriter w(settingsFor(dir.file("a.avi"), 16, 16));
    ASSERT_EQ(w.InitVideo(), 0u);
    ASSERT_EQ(w.AddFrame(16, 16, frameRgb(16, 16, 0)), 0u);
    // While frames are added, only "~AWTemp" plus the file name exists in the target folder;
    // FinalizeVideo replaces it with a.avi.
    EXPECT_TRUE(fs::exists(dir.file("~AWTempa.avi")));
    EXPECT_FALSE(fs::exists(dir.file("a.avi")));
    ASSERT_EQ(w.FinalizeVideo(), 0u);
    EXPECT_FALSE(fs::exists(dir.file("~AWTempa.avi")));
    EXPECT_TRUE(fs::exists(dir.file("a.avi")));
}

TEST(AviWriter, EveryFailureGivesTheErrorCodeAndLeavesNoFile)
{
    TempDir dir;
    kxtest::writeFile(dir.file("plain"), "a plain file");
    kxtest::writeFile(dir.file("notsound.wav"), "RIFF....WAVEjunk");
    struct Case { const char* what; std::function<void(AviSettings&)> change; };
    // Each case changes one setting of an otherwise valid 32 x 16 movie; whichever call fails,
    // writeMovie must return kAviError.
    for (const Case& c : std::initializer_list<Case>{
             {"a codec the writer lacks", [](AviSettings& s) { s.Codec = "XVID"; }},
             {"a target below a plain file", [&](AviSettings& s) { s.FileName = dir.file("plain/a.avi"); }},
             {"a sound file that is no WAV", [&](AviSettings& s) { s.WavFileName = dir.file("notsound.wav"); }},
             {"a missing sound file", [&](AviSettings& s) { s.WavFileName = dir.file("none.wav"); }},
             {"a movie beyond 1 GiB", [](AviSettings& s) { s.Width = 32768; s.Height = 9000; s.PixelFormat = AviPixelFormat::Bits32; }},
             {"no frame size", [](AviSettings& s) { s.Width = 0; }},
             {"no frame time", [](AviSettings& s) { s.FrameTime = 0; }}}) {
        AviSettings s = settingsFor(dir.file("f.avi"), 32, 16);
        c.change(s);
        std::string error;
        EXPECT_EQ(writeMovie(s, 2, &error), kAviError) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_FALSE(fs::exists(s.FileName)) << c.what;
        // TempFileNameFor gives the same "~AWTemp" name seen at the rename test.
        EXPECT_FALSE(fs::exists(AviWriter::TempFileNameFor(s.FileName))) << c.what;
    }
    // A frame that holds no picture, and a movie finished without frames.
    AviWriter w(settingsFor(dir.file("g.avi"), 8, 8));
    ASSERT_EQ(w.InitVideo(), 0u);
    // Finishing without any frame fails and must remove the temporary file.
    EXPECT_EQ(w.FinalizeVideo(), kAviError);
    EXPECT_FALSE(fs::exists(dir.file("~AWTempg.avi")));
    AviWriter v(settingsFor(dir.file("h.avi"), 8, 8));
    ASSERT_EQ(v.InitVideo(), 0u);
    // 10 bytes are fewer than the 8 x 8 x 3 = 192 a frame needs, so the frame is refused and the
    // movie cannot be finished either.
    EXPECT_EQ(v.AddFrame(8, 8, std::vector<uint8_t>(10)), kAviError);
    EXPECT_EQ(v.FinalizeVideo(), kAviError);
    EXPECT_FALSE(fs::exists(dir.file("h.avi")));
}
