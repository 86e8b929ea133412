#include "tools/jpeg2swf/SwfMovie.h"

#include "platform/JpegEncoder.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr int kTwips = 20; // per pixel

enum Tag : uint16_t {
    End = 0,
    ShowFrame = 1,
    DefineShape = 2,
    SetBackgroundColor = 9,
    DefineBitsJpeg2 = 21,
    PlaceObject2 = 26,
};

// Bit fields, most significant bit first, as SWF packs them.
class Bits {
public:
    explicit Bits(std::vector<uint8_t>& out) : m_out(out) {}
    ~Bits() { align(); }
    void put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_byte = static_cast<uint8_t>(m_byte << 1 | (value >> i & 1));
            if (++m_used == 8)
                flush();
        }
    }
    void putSigned(int32_t value, int count) { put(static_cast<uint32_t>(value), count); }
    void align()
    {
        if (m_used > 0) {
            m_byte = static_cast<uint8_t>(m_byte << (8 - m_used));
            flush();
        }
    }

private:
    void flush()
    {
        m_out.push_back(m_byte);
        m_byte = 0;
        m_used = 0;
    }
    std::vector<uint8_t>& m_out;
    uint8_t m_byte = 0;
    int m_used = 0;
};

// Bits a signed field needs to hold the value.
int signedBits(int32_t value)
{
    const uint32_t magnitude = value < 0 ? ~static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return static_cast<int>(std::bit_width(magnitude)) + 1;
}

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A rectangle from (0, 0) in twips.
void putRect(std::vector<uint8_t>& out, int32_t right, int32_t bottom)
{
    const int n = std::max(signedBits(right), signedBits(bottom));
    Bits b(out);
    b.put(static_cast<uint32_t>(n), 5);
    b.putSigned(0, n);
    b.putSigned(right, n);
    b.putSigned(0, n);
    b.putSigned(bottom, n);
}

// A matrix that only scales (16.16 fixed point), or the identity.
void putMatrix(std::vector<uint8_t>& out, int32_t scale)
{
    Bits b(out);
    if (scale != 0) {
        const int n = signedBits(scale);
        b.put(1, 1);
        b.put(static_cast<uint32_t>(n), 5);
        b.putSigned(scale, n);
        b.putSigned(scale, n);
    } else {
        b.put(0, 1);
    }
    b.put(0, 1); // no rotation
    b.put(0, 5); // no translation
}

void putTag(std::vector<uint8_t>& out, Tag code, const std::vector<uint8_t>& body, bool longForm = false)
{
    if (body.size() < 0x3F && !longForm) {
        put16(out, static_cast<uint32_t>(code) << 6 | static_cast<uint32_t>(body.size()));
    } else {
        put16(out, static_cast<uint32_t>(code) << 6 | 0x3F);
        put32(out, static_cast<uint32_t>(body.size()));
    }
    out.insert(out.end(), body.begin(), body.end());
}

// A rectangle of w x h twips filled with the bitmap at one pixel per 20 twips, drawn clockwise.
std::vector<uint8_t> shapeBody(uint16_t shapeId, uint16_t bitmapId, int32_t w, int32_t h)
{
    std::vector<uint8_t> s;
    put16(s, shapeId);
    putRect(s, w, h);
    s.push_back(1);    // one fill style
    s.push_back(0x41); // clipped bitmap fill
    put16(s, bitmapId);
    putMatrix(s, kTwips << 16);
    s.push_back(0);    // no line style
    s.push_back(0x10); // one bit for fill style indices, none for line styles
    Bits b(s);
    b.put(0b000101, 6); // style change: fill style 1 and a move
    b.put(1, 5);
    b.putSigned(0, 1);
    b.putSigned(0, 1);
    b.put(1, 1);        // fill style 1
    const int n = std::max({signedBits(w), signedBits(-w), signedBits(h), signedBits(-h), 2});
    auto edge = [&](bool vertical, int32_t delta) {
        b.put(0b11, 2);
        b.put(static_cast<uint32_t>(n - 2), 4);
        b.put(0, 1); // not a general line
        b.put(vertical ? 1 : 0, 1);
        b.putSigned(delta, n);
    };
    edge(false, w);
    edge(true, h);
    edge(false, -w);
    edge(true, -h);
    b.put(0, 6); // end of shape
    b.align();
    return s;
}

} // namespace

SwfMovie::SwfMovie(const SwfSettings& settings) : m_settings(settings)
{
    putTag(m_tags, SetBackgroundColor, {0, 0, 0});
}

bool SwfMovie::AddFrame(const RgbImage& picture, std::string& error)
{
    if (m_frames >= 32767) { // two character ids per frame
        error = "A movie holds at most 32767 frames.";
        return false;
    }
    const RgbImage shown = m_settings.Fit && (picture.width != m_settings.Width || picture.height != m_settings.Height)
                               ? StretchRgb(picture.width, picture.height, picture.pixels, m_settings.Width, m_settings.Height)
                               : picture;
    std::vector<uint8_t> jpeg;
    if (!EncodeJpeg(shown.width, shown.height, 3, shown.pixels, m_settings.Quality, jpeg, error))
        return false;
    const auto bitmapId = static_cast<uint16_t>(2 * m_frames + 1);
    const auto shapeId = static_cast<uint16_t>(2 * m_frames + 2);
    std::vector<uint8_t> bits;
    put16(bits, bitmapId);
    bits.insert(bits.end(), jpeg.begin(), jpeg.end());
    putTag(m_tags, DefineBitsJpeg2, bits, true);
    putTag(m_tags, DefineShape, shapeBody(shapeId, bitmapId, shown.width * kTwips, shown.height * kTwips));
    std::vector<uint8_t> place;
    place.push_back(m_frames == 0 ? 0x06 : 0x07); // a matrix and a character; from the second on a replacement
    put16(place, 1);                              // depth
    put16(place, shapeId);
    putMatrix(place, 0);
    putTag(m_tags, PlaceObject2, place);
    putTag(m_tags, ShowFrame, {});
    ++m_frames;
    return true;
}

std::vector<uint8_t> SwfMovie::Bytes() const
{
    std::vector<uint8_t> out = {'F', 'W', 'S', static_cast<uint8_t>(m_settings.Version), 0, 0, 0, 0};
    putRect(out, m_settings.Width * kTwips, m_settings.Height * kTwips);
    const auto rate = static_cast<uint32_t>(std::clamp<int64_t>(RoundToInt64(m_settings.Rate * 256), 1, 0xFFFF));
    put16(out, rate); // 8.8 fixed point: the fraction's byte first
    put16(out, static_cast<uint32_t>(m_frames));
    out.insert(out.end(), m_tags.begin(), m_tags.end());
    put16(out, End << 6);
    const auto size = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return out;
}
