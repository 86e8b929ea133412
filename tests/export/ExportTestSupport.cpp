/*
 * Runs ffprobe, ffmpeg and djpeg through run() and turns their text or bytes into the structures
 * the export tests compare. It also parses uncompressed SWF files itself: BitReader reads the
 * header's bit-packed rectangle, le reads the little-endian fields, and then each tag is read
 * until the end tag. ReadSwf turns the out_of_range that BitReader and le throw on short data into
 * an empty result with the reason in error.
 */
#include "tests/export/ExportTestSupport.h"

#include "tests/common/TestSupport.h"

#include <cstdlib>
#include <sstream>

namespace kxtest {

std::vector<ProbedStream> ProbeStreams(const std::string& movie)
{
    // compact=p=0 prints one line per stream as key=value fields separated by '|', without a
    // section name; -count_frames fills nb_read_frames by decoding every frame.
    const CommandResult r = run({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
        "stream=codec_type,codec_name,codec_tag_string,pix_fmt,width,height,r_frame_rate,nb_read_frames,sample_rate,channels",
        "-of", "compact=p=0", movie});
    std::vector<ProbedStream> streams;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        ProbedStream s;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '|');)
            if (const size_t eq = field.find('='); eq != std::string::npos)
                s[field.substr(0, eq)] = field.substr(eq + 1);
        if (!s.empty())
            streams.push_back(std::move(s));
    }
    return streams;
}

std::vector<uint8_t> DecodeFrameRgb(const std::string& movie, int index)
{
    const CommandResult r = run({"ffmpeg", "-v", "error", "-i", movie, "-map", "0:v:0", "-vf",
        "select=eq(n\\," + std::to_string(index) + ")", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    return r.exitCode == 0 ? std::vector<uint8_t>(r.out.begin(), r.out.end()) : std::vector<uint8_t>();
}

std::optional<DecodedPicture> DecodeJpegWithDjpeg(const std::vector<uint8_t>& jpeg)
{
    TempDir dir;
    writeFile(dir.file("p.jpg"), std::string(jpeg.begin(), jpeg.end()));
    const CommandResult r = run({"djpeg", "-pnm", "-outfile", dir.file("p.pnm"), dir.file("p.jpg")});
    if (r.exitCode != 0)
        return std::nullopt;
    const std::string pnm = readFile(dir.file("p.pnm"));
    std::istringstream in(pnm);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    const size_t start = static_cast<size_t>(in.tellg());
    const int channels = magic == "P6" ? 3 : 1;
    DecodedPicture p{width, height, {}};
    // P6 has three bytes per pixel; for any other magic, such as P5 grey, the single byte is
    // repeated into all three channels.
    for (size_t i = start; i < pnm.size(); i += channels)
        for (int c = 0; c < 3; ++c)
            p.rgb.push_back(static_cast<uint8_t>(pnm[i + (channels == 3 ? c : 0)]));
    return p;
}

PictureDifference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    PictureDifference d;
    // Mismatched or empty inputs keep the defaults (mean 1e9, largest 255), so any threshold check
    // on them fails.
    if (a.size() != b.size() || a.empty())
        return d;
    double total = 0;
    d.largest = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // The bytes are promoted to int, so the difference may be negative before abs.
        const int diff = std::abs(a[i] - b[i]);
        total += diff;
        d.largest = std::max(d.largest, diff);
    }
    d.mean = total / static_cast<double>(a.size());
    return d;
}

namespace {

class BitReader {
public:
    // The position is kept in bits from byte at, and bits are read most significant first.
    BitReader(const std::string& data, size_t at) : m_data(data), m_bit(at * 8) {}
    uint32_t bits(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++m_bit) {
            if (m_bit / 8 >= m_data.size())
                throw std::out_of_range("cut short");
            v = v << 1 | ((static_cast<uint8_t>(m_data[m_bit / 8]) >> (7 - m_bit % 8)) & 1);
        }
        return v;
    }
    int32_t signedBits(int n)
    {
        const uint32_t v = bits(n);
        // Sign extension: when the top one of the n bits is set, all higher bits are set too; for
        // example, n = 5 and v = 30 (11110) give -2.
        return n > 0 && (v >> (n - 1)) ? static_cast<int32_t>(v | ~((1u << n) - 1)) : static_cast<int32_t>(v);
    }
    // Rounds the bit position up to a whole byte, where the fields after a bit-packed record
    // start.
    size_t nextByte() const { return (m_bit + 7) / 8; }

private:
    const std::string& m_data;
    size_t m_bit;
};

// Unsigned little-endian value of the given byte count; for example, bytes 0x34 0x12 give 0x1234.
// Reading past the end throws.
uint32_t le(const std::string& d, size_t at, int bytes)
{
    if (at + bytes > d.size())
        throw std::out_of_range("cut short");
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(d[at + i]);
    return v;
}

} // namespace

std::optional<SwfFile> ReadSwf(const std::string& path, std::string& error)
{
    const std::string d = readFile(path);
    try {
        SwfFile f;
        // A file shorter than three bytes gives a shorter signature and fails the test; d.at(3)
        // throws for one of exactly three bytes, which the catch turns into an error.
        f.signature = d.substr(0, 3);
        if (f.signature != "FWS") {
            error = "not an uncompressed SWF file";
            return std::nullopt;
        }
        f.version = static_cast<uint8_t>(d.at(3));
        f.length = le(d, 4, 4);
        BitReader rect(d, 8);
        // The rectangle holds a 5-bit field size n, then four signed fields of n bits each.
        const int n = static_cast<int>(rect.bits(5));
        f.xMin = rect.signedBits(n);
        f.xMax = rect.signedBits(n);
        f.yMin = rect.signedBits(n);
        f.yMax = rect.signedBits(n);
        size_t at = rect.nextByte();
        // After the rectangle come the frame rate and the frame count, two bytes each.
        f.rate = static_cast<uint16_t>(le(d, at, 2));
        f.frames = static_cast<uint16_t>(le(d, at + 2, 2));
        at += 4;
        for (;;) {
            // The upper 10 bits are the tag code and the lower 6 its length, where 0x3F means a
            // 32-bit length follows; for example, head 0x0040 is code 1 with length 0.
            const uint32_t head = le(d, at, 2);
            at += 2;
            uint32_t length = head & 0x3F;
            if (length == 0x3F) {
                length = le(d, at, 4);
                at += 4;
            }
            // Checked before the body is copied, so a length beyond the data throws instead of
            // reading past it.
            if (at + length > d.size())
                throw std::out_of_range("cut short");
            SwfTag tag{static_cast<int>(head >> 6), std::vector<uint8_t>(d.begin() + static_cast<long>(at),
                                                                         d.begin() + static_cast<long>(at + length))};
            at += length;
            // The end tag, code 0, stops reading and is not stored in tags.
            if (tag.code == 0)
                break;
            f.tags.push_back(std::move(tag));
        }
        return f;
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
}

} // namespace kxtest
