/*
 * Writes an AVI movie from RGB frames, either as uncompressed bitmaps or as Motion JPEG, with the
 * PCM sound of a WAV file interleaved when one is named. Calls go in a fixed order: InitVideo
 * checks the settings, opens the sound and creates a temporary file; AddFrame is called once per
 * frame; FinalizeVideo completes the file and renames it to the movie's name. Each frame is fitted
 * to the movie's size. It is then either written at once as a "movi" chunk followed by the sound
 * up to its end time, or kept raw in a spool file and compressed at the end. The first error is
 * kept in LastError, the temporary file is removed, and every later call returns kAviError.
 */
#include "platform/AviWriter.h"
#include "platform/UiText.h"

#include "platform/FileIo.h"
#include "platform/JpegEncoder.h"
#include "platform/OpenDatabases.h"
#include "platform/RgbImage.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kKeyFrame = 0x10;      // AVIIF_KEYFRAME
constexpr uint32_t kHasIndex = 0x10;      // AVIF_HASINDEX
constexpr uint32_t kIsInterleaved = 0x100; // AVIF_ISINTERLEAVED

// Text for an errno value, taken from the system error category.
std::string systemReason(int code)
{
    return std::system_category().message(code);
}

// Little-endian, low 16 bits only: 0x1234 becomes the bytes 34 12.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Two little-endian halves, low half first.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A four-character code: short codes are padded with spaces ("DIB" would become "DIB "), longer
// ones are cut to four.
void putCode(std::vector<uint8_t>& out, std::string_view code)
{
    for (size_t i = 0; i < 4; ++i)
        out.push_back(i < code.size() ? static_cast<uint8_t>(code[i]) : ' ');
}

uint32_t read32(const uint8_t* p)
{
    // The top byte is widened to uint32_t first so that shifting it by 24 does not reach the sign
    // bit of an int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

int bitsOf(AviPixelFormat format)
{
    // Bits per pixel of the bitmap; a value outside the enum falls back to 24.
    switch (format) {
    case AviPixelFormat::Bits1: return 1;
    case AviPixelFormat::Bits4: return 4;
    case AviPixelFormat::Bits8: return 8;
    case AviPixelFormat::Bits24: return 24;
    case AviPixelFormat::Bits32: return 32;
    }
    return 24;
}

// The sixteen colours of the standard 4-bit palette.
constexpr std::array<uint32_t, 16> kSixteenColours = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

int luminance(const uint8_t* p)
{
    // Weighted red, green and blue, rounded to the nearest by adding 500 before dividing: pure red
    // 255 gives (76245 + 500) / 1000 = 76.
    return (299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000;
}

// The sound of a PCM WAV file: its format and where its samples lie.
struct WaveSound {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    uint16_t blockAlign = 0;
    uint64_t dataOffset = 0;
    uint32_t dataSize = 0; // whole sample frames only

    // Bytes per second of sound: 44100 Hz stereo at 16 bits has a block align of 4, which gives
    // 176400.
    uint32_t bytesPerSecond() const { return sampleRate * blockAlign; }
};

// Walks the RIFF chunks from offset 12 and needs a "fmt " chunk before the "data" chunk. It
// returns as soon as it reaches the data chunk, so later chunks are never read.
bool readWave(const std::string& path, int fd, WaveSound& wave, std::string& error)
{
    // Builds the error text from the path and a reason and returns false, so each check can end
    // with `return bad(...)`.
    auto bad = [&](int id, const char* why) {
        error = UiText(9616, "The sound file \"%1\" %2", {path, UiText(id, why)});
        return false;
    };
    struct stat st {};
    // fstat on the descriptor checks the file that was actually opened; only regular files pass.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return bad(9617, "is not a file.");
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    uint8_t head[12];
    // The RIFF size field in bytes 4 to 7 is not checked; the file's real size bounds every chunk.
    if (size < 12 || ::pread(fd, head, 12, 0) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return bad(9618, "is not a WAV file.");
    bool haveFormat = false;
    uint64_t at = 12;
    // Each chunk is a four-byte code, a four-byte length and a body; the loop ends when no full
    // chunk header fits any more.
    while (at + 8 <= size) {
        uint8_t chunk[8];
        if (::pread(fd, chunk, 8, static_cast<off_t>(at)) != 8)
            return bad(9619, "cannot be read.");
        const uint32_t length = read32(chunk + 4);
        const uint64_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t f[16];
            // Only the first 16 bytes of the format are read (tag, channels, rate, byte rate,
            // block align, bits); any further bytes are skipped through the chunk length.
            if (length < 16 || body + 16 > size || ::pread(fd, f, 16, static_cast<off_t>(body)) != 16)
                return bad(9620, "has a broken format chunk.");
            // Format tag 1 is PCM, the same value headers writes into the sound stream's format.
            if (read16(f) != 1)
                return bad(9621, "does not hold PCM sound.");
            wave.channels = read16(f + 2);
            wave.sampleRate = read32(f + 4);
            wave.blockAlign = read16(f + 12);
            wave.bitsPerSample = read16(f + 14);
            // Block align must equal channels times bytes per sample (2 channels at 16 bits gives
            // 4). This means it is never zero, and the divisions by blockAlign later rely on that.
            const bool sane = wave.channels >= 1 && wave.channels <= 8 && wave.sampleRate >= 1 &&
                              wave.sampleRate <= 384000 && wave.bitsPerSample >= 8 && wave.bitsPerSample <= 32 &&
                              wave.bitsPerSample % 8 == 0 &&
                              wave.blockAlign == wave.channels * wave.bitsPerSample / 8;
            if (!sane)
                return bad(9622, "has a sound format that is not supported.");
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return bad(9623, "has its samples before their format.");
            const uint64_t available = std::min<uint64_t>(length, size - body); // a cut file keeps what it has
            wave.dataOffset = body;
            // Rounded down to whole sample frames: 1003 bytes with a block align of 4 keep 1000.
            wave.dataSize = static_cast<uint32_t>(available - available % wave.blockAlign);
            return true;
        }
        // An odd-length body is followed by a pad byte, so a chunk of length 7 moves on by 8 + 7 +
        // 1 = 16 bytes.
        at = body + length + (length & 1);
    }
    // The loop ended without reaching a data chunk.
    return haveFormat ? bad(9624, "holds no samples.") : bad(9625, "has no format chunk.");
}

} // namespace

// The state of one movie. fd is the temporary file and pos its written length; index collects one
// entry per "movi" chunk for the closing "idx1".
struct AviWriter::Impl {
    AviSettings settings;
    std::string error;
    // The file written until FinalizeVideo renames it to the movie's name.
    std::string tempName;
    int fd = -1;
    int spool = -1;          // frames that wait for their compression
    // The open sound file, read with pread at explicit offsets, so no file position is shared.
    int waveFd = -1;
    WaveSound wave;
    bool hasSound = false;
    // Set by InitVideo before any check, so a failed InitVideo cannot be run again.
    bool started = false;
    // Never cleared; once set, every public call returns kAviError.
    bool failed = false;
    bool finished = false;
    int bits = 24;
    // Whether every pixel of the first frame had equal red, green and blue.
    bool greyPalette = false;
    std::vector<uint32_t> palette; // 0x00RRGGBB, for 1, 4 and 8 bits
    uint32_t stride = 0;           // bytes per bitmap row
    uint64_t pos = 0;              // bytes written to the temporary file
    // Size of the placeholder headers, which is where the first chunk starts. Its last four bytes
    // are the "movi" type, and index offsets count from that type.
    uint64_t headerSize = 0;
    int frames = 0;                // added
    int framesWritten = 0;         // in the file
    // Frames in the spool, each frameBytes long, with frame i at offset i * frameBytes.
    int spooled = 0;
    // Bytes of sound data in the file; always a whole number of sample frames.
    uint32_t audioWritten = 0;
    uint32_t maxVideoChunk = 0;
    uint32_t maxAudioChunk = 0;
    struct IndexEntry {
        char code[4];
        uint32_t offset;
        uint32_t length;
    };
    std::vector<IndexEntry> index;

    // Any non-empty codec counts as compressed; InitVideo accepts only "MJPG".
    bool compressed() const { return !settings.Codec.empty(); }
    // One RGB frame of the movie's size; also the record size in the spool.
    size_t frameBytes() const { return static_cast<size_t>(settings.Width) * settings.Height * 3; }

    // Keeps only the first error, but discards the temporary file on each call. It returns
    // kAviError so callers can return its result directly.
    uint32_t fail(std::string why)
    {
        if (!failed) {
            error = std::move(why);
            failed = true;
        }
        discard();
        return kAviError;
    }

    uint32_t failSystem(const std::string& what, int code)
    {
        return fail(UiText(9626, "%1 \"%2\": %3", {what, tempName, systemReason(code)}));
    }

    // Closes each open descriptor and sets it to -1, so a second call does nothing.
    void closeAll()
    {
        for (int* f : {&fd, &spool, &waveFd})
            if (*f >= 0) {
                ::close(*f);
                *f = -1;
            }
    }

    void discard()
    {
        // Removes the temporary file only while its descriptor is open, i.e. only when this writer
        // created it.
        const bool made = fd >= 0;
        closeAll();
        if (made)
            ::unlink(tempName.c_str());
    }

    // ---- the headers ----------------------------------------------------------------------------------------

    std::vector<uint8_t> bitmapInfo() const
    {
        // A 40-byte bitmap info header. For bitmaps it is followed by the palette; for a codec it
        // describes 24-bit frames with the codec's code as the compression.
        std::vector<uint8_t> b;
        put32(b, 40);
        put32(b, static_cast<uint32_t>(settings.Width));
        put32(b, static_cast<uint32_t>(settings.Height)); // positive: rows bottom up
        put16(b, 1);
        put16(b, compressed() ? 24 : static_cast<uint32_t>(bits));
        if (compressed())
            putCode(b, settings.Codec);
        else
            put32(b, 0); // BI_RGB
        // Image size. For bitmaps it is stride times height: width 10 at 4 bits has a stride of
        // ((40 + 31) / 32) * 4 = 8 bytes.
        put32(b, compressed() ? static_cast<uint32_t>(frameBytes()) : stride * static_cast<uint32_t>(settings.Height));
        put32(b, 0);
        put32(b, 0);
        // Colours used: the palette entries that follow, none for a codec.
        put32(b, compressed() ? 0 : static_cast<uint32_t>(palette.size()));
        put32(b, 0);
        if (!compressed())
            for (uint32_t c : palette) { // blue, green, red, 0
                b.push_back(static_cast<uint8_t>(c));
                b.push_back(static_cast<uint8_t>(c >> 8));
                b.push_back(static_cast<uint8_t>(c >> 16));
                b.push_back(0);
            }
        return b;
    }

    // Code, the length of the unpadded body, the body, and a zero byte when the body is odd; the
    // length field never counts the pad.
    static void chunk(std::vector<uint8_t>& out, std::string_view code, const std::vector<uint8_t>& body)
    {
        putCode(out, code);
        put32(out, static_cast<uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
        if (body.size() & 1)
            out.push_back(0);
    }

    // The size counts the type and the body; bodies built with chunk are already of even length.
    static void list(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& body)
    {
        putCode(out, "LIST");
        put32(out, static_cast<uint32_t>(body.size() + 4));
        putCode(out, type);
        out.insert(out.end(), body.begin(), body.end());
    }

    // Left, top, right and bottom as 16-bit values, with the origin at 0, 0.
    static void frameRect(std::vector<uint8_t>& s, int width, int height)
    {
        put16(s, 0);
        put16(s, 0);
        put16(s, static_cast<uint32_t>(width));
        put16(s, static_cast<uint32_t>(height));
    }

    // Everything before the first frame, up to the "movi" list's type; the same size whatever the counts.
    std::vector<uint8_t> headers(uint64_t fileSize, uint64_t moviSize) const
    {
        // Milliseconds per frame; the main header stores it in microseconds, hence the factor 1000
        // below.
        const uint32_t frameTime = static_cast<uint32_t>(settings.FrameTime);
        // The largest chunk plus its 8-byte chunk header.
        const uint32_t suggested = std::max(maxVideoChunk, maxAudioChunk) + 8;
        std::vector<uint8_t> avih;
        put32(avih, frameTime * 1000);
        // Peak data rate: the largest video chunk times frames per second, plus the sound rate.
        // For example 30000 bytes at 40 ms gives 750000, plus 176400 gives 926400, capped at
        // UINT32_MAX.
        put32(avih, static_cast<uint32_t>(std::min<uint64_t>(uint64_t{maxVideoChunk} * 1000 / frameTime +
                                                             (hasSound ? wave.bytesPerSecond() : 0), UINT32_MAX)));
        put32(avih, 0);
        // An index is always present; the movie is marked interleaved only when it has sound.
        put32(avih, kHasIndex | (hasSound ? kIsInterleaved : 0));
        put32(avih, static_cast<uint32_t>(framesWritten));
        put32(avih, 0);
        // Number of streams: video, plus sound when there is any.
        put32(avih, hasSound ? 2 : 1);
        put32(avih, suggested);
        put32(avih, static_cast<uint32_t>(settings.Width));
        put32(avih, static_cast<uint32_t>(settings.Height));
        for (int i = 0; i < 4; ++i)
            put32(avih, 0);

        std::vector<uint8_t> vstrh;
        putCode(vstrh, "vids");
        if (compressed())
            putCode(vstrh, settings.Codec);
        else
            putCode(vstrh, "DIB ");
        put32(vstrh, 0);
        put32(vstrh, 0); // priority, language
        put32(vstrh, 0);
        // With rate 1000, a frame time of 40 gives 1000 / 40 = 25 frames per second.
        put32(vstrh, frameTime); // scale / rate = seconds per frame
        put32(vstrh, 1000);
        put32(vstrh, 0);
        put32(vstrh, static_cast<uint32_t>(framesWritten));
        put32(vstrh, maxVideoChunk);
        // Quality: the clamped setting for a codec, all ones for bitmaps.
        put32(vstrh, compressed() ? static_cast<uint32_t>(std::clamp(settings.Quality, 0, 10000)) : UINT32_MAX);
        put32(vstrh, 0);
        frameRect(vstrh, settings.Width, settings.Height);
        std::vector<uint8_t> vstrl;
        chunk(vstrl, "strh", vstrh);
        chunk(vstrl, "strf", bitmapInfo());

        std::vector<uint8_t> hdrl;
        chunk(hdrl, "avih", avih);
        list(hdrl, "strl", vstrl);
        if (hasSound) {
            std::vector<uint8_t> astrh;
            putCode(astrh, "auds");
            put32(astrh, 0);
            put32(astrh, 0);
            put32(astrh, 0);
            put32(astrh, 0);
            put32(astrh, 1); // scale / rate = seconds per sample frame
            put32(astrh, wave.sampleRate);
            put32(astrh, 0);
            // Length of the sound stream in sample frames.
            put32(astrh, audioWritten / wave.blockAlign);
            put32(astrh, maxAudioChunk);
            put32(astrh, UINT32_MAX);
            // Sample size: one sample frame of all channels.
            put32(astrh, wave.blockAlign);
            frameRect(astrh, 0, 0);
            std::vector<uint8_t> format;
            put16(format, 1); // PCM
            put16(format, wave.channels);
            put32(format, wave.sampleRate);
            put32(format, wave.bytesPerSecond());
            put16(format, wave.blockAlign);
            put16(format, wave.bitsPerSample);
            // Count of extra format bytes: none.
            put16(format, 0);
            std::vector<uint8_t> astrl;
            chunk(astrl, "strh", astrh);
            chunk(astrl, "strf", format);
            list(hdrl, "strl", astrl);
        }
        std::vector<uint8_t> out;
        putCode(out, "RIFF");
        // The RIFF size leaves out the 8 bytes of "RIFF" and the size field; the placeholder call
        // passes 0 and gets 0.
        put32(out, static_cast<uint32_t>(fileSize >= 8 ? fileSize - 8 : 0));
        putCode(out, "AVI ");
        list(out, "hdrl", hdrl);
        putCode(out, "LIST");
        // The "movi" list size, from its type to the end of its last chunk; 0 in the placeholder.
        put32(out, static_cast<uint32_t>(moviSize));
        putCode(out, "movi");
        return out;
    }

    // ---- the frames -----------------------------------------------------------------------------------------

    void choosePalette(std::span<const uint8_t> rgb)
    {
        // Chosen from the first frame only; every later frame uses the same palette.
        palette.clear();
        if (bits > 8)
            return;
        greyPalette = true;
        // Stops at the first pixel whose channels differ.
        for (size_t i = 0; i + 2 < rgb.size() && greyPalette; i += 3)
            greyPalette = rgb[i] == rgb[i + 1] && rgb[i] == rgb[i + 2];
        const int entries = 1 << bits;
        if (greyPalette || bits == 1) {
            for (int i = 0; i < entries; ++i) {
                // An even grey ramp. At 4 bits there are 16 entries 17 apart (0, 17, ..., 255); at
                // 1 bit only black and white, even for colour frames.
                const uint32_t v = static_cast<uint32_t>(i * 255 / (entries - 1));
                palette.push_back(v << 16 | v << 8 | v);
            }
        } else if (bits == 4) {
            palette.assign(kSixteenColours.begin(), kSixteenColours.end());
        } else { // 3 bits of red, 3 of green, 2 of blue
            for (uint32_t i = 0; i < 256; ++i)
                palette.push_back(((i >> 5) * 255 / 7) << 16 | (((i >> 2) & 7) * 255 / 7) << 8 | (i & 3) * 255 / 3);
        }
    }

    int paletteIndex(const uint8_t* p) const
    {
        if (greyPalette || bits == 1) {
            const int levels = (1 << bits) - 1;
            // Luminance scaled to the palette's levels and rounded. At 1 bit, 128 gives (128 +
            // 127) / 255 = 1 and 127 gives 0.
            return (luminance(p) * levels + 127) / 255;
        }
        if (bits == 8)
            return ((p[0] * 7 + 127) / 255) << 5 | ((p[1] * 7 + 127) / 255) << 2 | (p[2] * 3 + 127) / 255;
        // Otherwise, at 4 bits in colour, the nearest of the sixteen colours by squared distance;
        // on a tie the earlier colour wins.
        int best = 0, bestDistance = INT32_MAX;
        for (int i = 0; i < 16; ++i) {
            const uint32_t c = kSixteenColours[i];
            const int dr = p[0] - static_cast<int>(c >> 16), dg = p[1] - static_cast<int>(c >> 8 & 0xFF),
                      db = p[2] - static_cast<int>(c & 0xFF);
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        return best;
    }

    // The frame as a bitmap of the pixel format: rows bottom up, each padded to four bytes.
    std::vector<uint8_t> bitmapOf(const RgbImage& frame) const
    {
        // Starts zeroed because at 1 and 4 bits the pixel indices are ORed into shared bytes.
        std::vector<uint8_t> dib(static_cast<size_t>(stride) * frame.height, 0);
        for (int y = 0; y < frame.height; ++y) {
            const uint8_t* in = frame.pixels.data() + static_cast<size_t>(y) * frame.width * 3;
            // Source row y goes to bitmap row height - 1 - y, which makes the bitmap bottom up.
            uint8_t* out = dib.data() + static_cast<size_t>(frame.height - 1 - y) * stride;
            for (int x = 0; x < frame.width; ++x, in += 3) {
                switch (bits) {
                case 24:
                case 32: {
                    // Stored blue, green, red; at 32 bits the fourth byte stays 0.
                    uint8_t* q = out + static_cast<size_t>(x) * (bits / 8);
                    q[0] = in[2];
                    q[1] = in[1];
                    q[2] = in[0];
                    break;
                }
                case 8:
                    out[x] = static_cast<uint8_t>(paletteIndex(in));
                    break;
                case 4:
                    // An even x takes the high nibble.
                    out[x / 2] |= static_cast<uint8_t>(paletteIndex(in) << (x % 2 ? 0 : 4));
                    break;
                default:
                    // The leftmost pixel is the highest bit: x = 0 sets bit 7.
                    out[x / 8] |= static_cast<uint8_t>(paletteIndex(in) << (7 - x % 8));
                    break;
                }
            }
        }
        return dib;
    }

    // What a bitmap of the pixel format shows, as red, green, blue again (for the compressor).
    RgbImage reduced(RgbImage frame) const
    {
        // Applied before compression so the JPEG shows the colours that the pixel format allows;
        // 24 and 32 bits pass through unchanged.
        if (bits > 8)
            return frame;
        uint8_t* p = frame.pixels.data();
        for (size_t i = 0; i < frame.pixels.size(); i += 3) {
            const uint32_t c = palette[static_cast<size_t>(paletteIndex(p + i))];
            p[i] = static_cast<uint8_t>(c >> 16);
            p[i + 1] = static_cast<uint8_t>(c >> 8);
            p[i + 2] = static_cast<uint8_t>(c);
        }
        return frame;
    }

    // ---- writing --------------------------------------------------------------------------------------------

    bool writeBytes(std::span<const uint8_t> bytes)
    {
        // pos grows only after a full write, so it always matches the file's length.
        if (!WriteAll(fd, {reinterpret_cast<const char*>(bytes.data()), bytes.size()})) {
            failSystem(UiText(9627, "Cannot write"), errno);
            return false;
        }
        pos += bytes.size();
        return true;
    }

    // One chunk of the "movi" list, and its index entry.
    bool writeChunk(const char (&code)[5], std::span<const uint8_t> data)
    {
        // The chunk plus the complete index, including this chunk's entry, must still stay within
        // kAviMaxFileSize. The index takes 8 header bytes and 16 bytes per entry.
        const uint64_t padded = data.size() + (data.size() & 1);
        const uint64_t indexAfter = 8 + 16 * (index.size() + 1);
        if (pos + 8 + padded + indexAfter > kAviMaxFileSize) {
            fail(UiText(9628, "The movie \"%1\" would be larger than 1 GiB.", {settings.FileName}));
            return false;
        }
        std::vector<uint8_t> head;
        putCode(head, code);
        put32(head, static_cast<uint32_t>(data.size()));
        // Offset from the "movi" type: the first chunk, directly after the headers, gets 4.
        IndexEntry entry{{code[0], code[1], code[2], code[3]}, static_cast<uint32_t>(pos - (headerSize - 4)),
                         static_cast<uint32_t>(data.size())};
        static constexpr uint8_t zero = 0;
        // The index entry is added only after the header, the data and any pad byte have all been
        // written.
        if (!writeBytes(head) || !writeBytes(data) || ((data.size() & 1) && !writeBytes({&zero, 1})))
            return false;
        index.push_back(entry);
        return true;
    }

    // The samples up to `target` bytes of the sound, in one chunk.
    bool writeSoundUpTo(uint64_t target)
    {
        // Clamped to the sound's length and rounded down to whole sample frames.
        target = std::min<uint64_t>(target, wave.dataSize);
        target -= target % wave.blockAlign;
        if (!hasSound || target <= audioWritten)
            return true;
        std::vector<uint8_t> samples(static_cast<size_t>(target - audioWritten));
        // Reads on from where the written sound ends.
        const ssize_t got = ::pread(waveFd, samples.data(), samples.size(), static_cast<off_t>(wave.dataOffset + audioWritten));
        if (got != static_cast<ssize_t>(samples.size())) {
            fail(UiText(9616, "The sound file \"%1\" %2", {settings.WavFileName, UiText(9619, "cannot be read.")}));
            return false;
        }
        if (!writeChunk("01wb", samples))
            return false;
        maxAudioChunk = std::max(maxAudioChunk, static_cast<uint32_t>(samples.size()));
        audioWritten = static_cast<uint32_t>(target);
        return true;
    }

    // A frame of the movie's size and pixel format into the file, followed by the sound of its time.
    bool writeFrame(const RgbImage& frame)
    {
        std::vector<uint8_t> data;
        if (compressed()) {
            std::string why;
            // Quality 0 to 10000 becomes the encoder's 0 to 100: 7550 gives 75.
            const int quality = std::clamp(settings.Quality, 0, 10000) / 100;
            if (!EncodeJpeg(frame.width, frame.height, 3, frame.pixels, quality, data, why)) {
                fail(why);
                return false;
            }
        } else {
            data = bitmapOf(frame);
        }
        // "00dc" for compressed frames, "00db" for bitmaps.
        if (!writeChunk(compressed() ? "00dc" : "00db", data))
            return false;
        maxVideoChunk = std::max(maxVideoChunk, static_cast<uint32_t>(data.size()));
        ++framesWritten;
        // The sound is caught up to the end time of the frames so far: after frame 3 at 40 ms and
        // 176400 bytes per second, that is 120 * 176400 / 1000 = 21168 bytes.
        const uint64_t soundTime = uint64_t{static_cast<uint32_t>(framesWritten)} * static_cast<uint32_t>(settings.FrameTime);
        return !hasSound || writeSoundUpTo(soundTime * wave.bytesPerSecond() / 1000);
    }
};

// Only stores the settings; InitVideo checks them.
AviWriter::AviWriter(AviSettings settings) : m(std::make_unique<Impl>())
{
    m->settings = std::move(settings);
}

AviWriter::~AviWriter()
{
    // An unfinished movie leaves no temporary file behind.
    if (!m->finished)
        m->discard();
}

const std::vector<std::string>& AviWriter::CodecList()
{
    static const std::vector<std::string> codecs = {"No Compression", "MJPG Motion JPEG"};
    return codecs;
}

bool AviWriter::HasCodecDialog(std::string_view)
{
    return false;
}

// The temporary file goes in the same folder with "~AWTemp" before the name: /m/a.avi gives
// /m/~AWTempa.avi.
std::string AviWriter::TempFileNameFor(const std::string& fileName)
{
    const fs::path p(fileName);
    return (p.parent_path() / ("~AWTemp" + p.filename().string())).string();
}

const AviSettings& AviWriter::Settings() const
{
    return m->settings;
}

int AviWriter::FrameCount() const
{
    return m->frames;
}

const std::string& AviWriter::LastError() const
{
    return m->error;
}

// Checks the settings, opens and reads the sound, and creates the temporary file. The headers are
// written only with the first frame.
uint32_t AviWriter::InitVideo()
{
    Impl& w = *m;
    if (w.failed)
        return kAviError;
    if (w.started)
        return w.fail(UiText(9629, "The movie has already been started."));
    w.started = true;
    const AviSettings& s = w.settings;
    if (s.FileName.empty())
        return w.fail(UiText(9630, "The movie has no file name."));
    if (!s.Codec.empty() && s.Codec != "MJPG")
        return w.fail(UiText(9631, "The codec \"%1\" is not available.", {s.Codec}));
    if (s.Width < 1 || s.Height < 1 || s.Width > 32768 || s.Height > 32768)
        return w.fail(UiText(9632, "The movie's frame size %1 x %2 is not possible.",
                             {std::to_string(s.Width), std::to_string(s.Height)}));
    if (s.FrameTime < 1)
        return w.fail(UiText(9633, "The movie's frame time %1 ms is not possible.", {std::to_string(s.FrameTime)}));
    w.bits = bitsOf(s.PixelFormat);
    // Row bytes rounded up to a multiple of four: width 10 at 24 bits gives ((240 + 31) / 32) * 4
    // = 32.
    w.stride = ((static_cast<uint32_t>(s.Width) * static_cast<uint32_t>(w.bits) + 31) / 32) * 4;
    // A single bitmap frame alone must fit within the limit.
    if (uint64_t{w.stride} * static_cast<uint32_t>(s.Height) > kAviMaxFileSize)
        return w.fail(UiText(9628, "The movie \"%1\" would be larger than 1 GiB.", {s.FileName}));
    if (!s.WavFileName.empty()) {
        // A database of the process is no sound, and opening it here would unlock it.
        if (IsOpenDatabaseFile(s.WavFileName))
            return w.fail(UiText(9634, "Cannot open the sound file \"%1\": %2", {s.WavFileName, systemReason(EACCES)}));
        w.waveFd = ::open(s.WavFileName.c_str(), O_RDONLY | O_CLOEXEC);
        if (w.waveFd < 0)
            return w.fail(UiText(9634, "Cannot open the sound file \"%1\": %2", {s.WavFileName, systemReason(errno)}));
        std::string why;
        if (!readWave(s.WavFileName, w.waveFd, w.wave, why))
            return w.fail(why);
        w.hasSound = true;
    }
    // A TempFileName in the settings takes the place of the derived name.
    w.tempName = s.TempFileName.empty() ? TempFileNameFor(s.FileName) : s.TempFileName;
    // O_TRUNC empties an existing temporary file; O_NOFOLLOW makes the open fail when the last
    // part of the name is a symbolic link.
    w.fd = ::open(w.tempName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (w.fd < 0)
        return w.failSystem(UiText(9635, "Cannot create file"), errno);
    return 0;
}

// Frames of any size are fitted to the movie's size. The first frame also fixes the palette and
// writes the placeholder headers.
uint32_t AviWriter::AddFrame(int width, int height, std::span<const uint8_t> rgb)
{
    Impl& w = *m;
    if (w.failed)
        return kAviError;
    if (w.fd < 0 || w.finished)
        return w.fail(UiText(9636, "The movie has not been started."));
    // rgb must hold exactly width * height * 3 bytes; the frame number in the message counts from
    // 1.
    if (width < 1 || height < 1 || rgb.size() != static_cast<size_t>(width) * height * 3)
        return w.fail(UiText(9637, "Frame %1 holds no picture.", {std::to_string(w.frames + 1)}));
    const AviSettings& s = w.settings;
    RgbImage frame = s.Stretch ? StretchRgb(width, height, rgb, s.Width, s.Height)
                               : PlaceRgbTopLeft(width, height, rgb, s.Width, s.Height);
    if (w.frames == 0) {
        w.choosePalette(frame.pixels);
        // The placeholder has the same size as the final headers, so the chunks start at
        // headerSize either way.
        w.headerSize = w.headers(0, 0).size();
        if (!w.writeBytes(w.headers(0, 0)))
            return kAviError;
    }
    if (w.compressed())
        frame = w.reduced(std::move(frame));
    if (w.compressed() && !s.OnTheFlyCompression) {
        // Kept in a nameless file beside the movie until the movie ends.
        if (w.spool < 0) {
            const std::string folder = fs::path(w.tempName).parent_path().string();
            // O_TMPFILE creates a file with no name in the folder; the current folder is used when
            // the path has none.
            w.spool = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (w.spool < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) { // no nameless files there
                const std::string name = w.tempName + ".frames";
                w.spool = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
                // The name is removed at once; the open descriptor keeps the data until it is
                // closed.
                if (w.spool >= 0)
                    ::unlink(name.c_str());
            }
            if (w.spool < 0)
                return w.failSystem(UiText(9638, "Cannot keep the frames of"), errno);
        }
        // Raw frames are appended in the order they are added, which is the order FinalizeVideo
        // reads them back.
        if (!WriteAll(w.spool, {reinterpret_cast<const char*>(frame.pixels.data()), frame.pixels.size()}))
            return w.failSystem(UiText(9638, "Cannot keep the frames of"), errno);
        ++w.spooled;
    } else if (!w.writeFrame(frame)) {
        return kAviError;
    }
    ++w.frames;
    // Receives the number of frames added so far, spooled ones included.
    if (OnProgress)
        OnProgress(w.frames);
    return 0;
}

// Compresses any spooled frames, adds the remaining sound and the index, writes the real headers,
// then moves the file to its name.
uint32_t AviWriter::FinalizeVideo()
{
    Impl& w = *m;
    if (w.failed)
        return kAviError;
    if (w.fd < 0 || w.finished)
        return w.fail(UiText(9636, "The movie has not been started."));
    if (w.frames == 0)
        return w.fail(UiText(9639, "The movie \"%1\" has no frame.", {w.settings.FileName}));
    // Frames kept for the end are compressed now, in their order.
    RgbImage frame{w.settings.Width, w.settings.Height, std::vector<uint8_t>(w.frameBytes())};
    for (int i = 0; i < w.spooled; ++i) {
        const auto offset = static_cast<off_t>(w.frameBytes() * static_cast<size_t>(i));
        if (::pread(w.spool, frame.pixels.data(), frame.pixels.size(), offset) != static_cast<ssize_t>(frame.pixels.size()))
            return w.failSystem(UiText(9640, "Cannot read the kept frames of"), errno ? errno : EIO);
        if (!w.writeFrame(frame))
            return kAviError;
    }
    // The sound that lasts longer than the pictures, a second per chunk.
    if (w.hasSound) {
        // At least one sample frame per chunk, so the loop always advances.
        const uint64_t second = std::max<uint64_t>(w.wave.bytesPerSecond(), w.wave.blockAlign);
        while (w.audioWritten < w.wave.dataSize)
            if (!w.writeSoundUpTo(w.audioWritten + second))
                return kAviError;
    }
    const uint64_t moviSize = w.pos - (w.headerSize - 4); // from the list's type to its last chunk
    std::vector<uint8_t> idx;
    for (const Impl::IndexEntry& e : w.index) {
        putCode(idx, std::string_view(e.code, 4));
        // Every entry, sound chunks included, is marked as a key frame.
        put32(idx, kKeyFrame);
        put32(idx, e.offset);
        put32(idx, e.length);
    }
    std::vector<uint8_t> tail;
    Impl::chunk(tail, "idx1", idx);
    if (w.pos + tail.size() > kAviMaxFileSize)
        return w.fail(UiText(9628, "The movie \"%1\" would be larger than 1 GiB.", {w.settings.FileName}));
    if (!w.writeBytes(tail))
        return kAviError;
    // The real headers have the placeholder's size, so writing them at offset 0 overwrites no
    // chunk.
    const std::vector<uint8_t> head = w.headers(w.pos, moviSize);
    if (::pwrite(w.fd, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()))
        return w.failSystem(UiText(9627, "Cannot write"), errno ? errno : EIO);
    // A new file of the user, whatever the file it was written into was made with (an owner-only temporary file).
    if (::fchmod(w.fd, UserFileMode()) != 0 || ::fsync(w.fd) != 0)
        return w.failSystem(UiText(9627, "Cannot write"), errno);
    const int fd = w.fd;
    // Cleared before close so that fail's discard neither closes the descriptor again nor removes
    // the file a second time.
    w.fd = -1;
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(w.tempName.c_str());
        return w.fail(UiText(9626, "%1 \"%2\": %3", {UiText(9627, "Cannot write"), w.tempName, systemReason(code)}));
    }
    // Replaces any existing file of that name; the default temporary name lies in the same folder.
    if (::rename(w.tempName.c_str(), w.settings.FileName.c_str()) != 0) {
        const int code = errno;
        ::unlink(w.tempName.c_str());
        return w.fail(UiText(9626, "%1 \"%2\": %3", {UiText(9635, "Cannot create file"), w.settings.FileName, systemReason(code)}));
    }
    // Closes the spool and the sound file; finished stops the destructor from discarding the
    // movie.
    w.closeAll();
    w.finished = true;
    return 0;
}
