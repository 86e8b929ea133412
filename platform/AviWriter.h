#pragma once
// Writes AVI movies: RIFF "AVI " files of the format's first version with an "idx1" index, from frames of any
// size. The video is either uncompressed (device-independent bitmaps of 1, 4 or 8 bits per pixel with their
// colour table, or of 24 or 32 bits; rows bottom up, padded to four bytes) or Motion JPEG; the sound of a PCM
// WAV file may go along as a second stream, interleaved with the frames.
//
// The movie is built under a temporary name in its own folder and renamed over the movie's name once it is
// whole, so a failed movie leaves no file behind. A movie never grows past 1 GiB. Every failure returns
// kAviError and keeps the reason in LastError(); after a failure the writer does nothing more.
//
//   AviWriter w(settings);
//   w.InitVideo(); for each frame w.AddFrame(...); w.FinalizeVideo();
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class AviPixelFormat { Bits1, Bits4, Bits8, Bits24, Bits32 };

// The result of a failed step.
inline constexpr uint32_t kAviError = 0x80044068;
// The largest movie the writer makes.
inline constexpr uint64_t kAviMaxFileSize = uint64_t{1} << 30;

struct AviSettings {
    std::string FileName;       // the movie
    std::string TempFileName;   // where it is built; empty: TempFileNameFor(FileName)
    int Width = 192;            // the movie's frame size in pixels
    int Height = 144;
    int FrameTime = 100;        // milliseconds per frame
    bool Stretch = true;        // frames are scaled to the movie's size; otherwise placed top-left on black
    bool OnTheFlyCompression = true; // frames are compressed as they come; otherwise all when the movie ends
    std::string WavFileName;    // the sound track, a PCM WAV file; empty: none
    AviPixelFormat PixelFormat = AviPixelFormat::Bits24;
    int Quality = 10000;        // 0 to 10000; Motion JPEG frames are encoded at Quality / 100
    std::string Codec;          // the four-character code of a codec of CodecList(); empty: no compression
};

class AviWriter {
public:
    explicit AviWriter(AviSettings settings);
    // An unfinished movie's files go.
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // The codecs as lists show them: the first entry means no compression, the first four characters of any
    // other entry are its code.
    static const std::vector<std::string>& CodecList();
    // Whether a codec has settings of its own to show in a dialog (none has).
    static bool HasCodecDialog(std::string_view codec);
    // The folder of `fileName` + "~AWTemp" + its name.
    static std::string TempFileNameFor(const std::string& fileName);

    const AviSettings& Settings() const;
    // Checks the settings, reads the sound file's format and creates the temporary file. 0 or kAviError.
    uint32_t InitVideo();
    // Adds one frame (red, green, blue bytes, rows top first, no padding): scaled or placed as the settings
    // say, then reduced to the pixel format. 0 or kAviError.
    uint32_t AddFrame(int width, int height, std::span<const uint8_t> rgb);
    // Compresses what waits, writes the rest of the sound and the index, and renames the movie. 0 or kAviError.
    uint32_t FinalizeVideo();

    int FrameCount() const;
    const std::string& LastError() const;
    // Told the number of frames added, after each frame.
    std::function<void(int frames)> OnProgress;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
