/*
 * Decodes an uncompressed Windows bitmap held in memory into a Picture. It reads the file header,
 * then either the 12-byte OS/2 header or an info header of at least 40 bytes. It then settles the
 * channel masks and the colour table and checks that every row lies inside the buffer before
 * unpacking anything. Reader gives bounds tests and little-endian reads. Mask turns one bit-field
 * channel of a pixel into an 8-bit value.
 */
#include "imageview/engine/BmpPicture.h"

#include <bit>

namespace {

constexpr uint32_t kRgb = 0;       // BI_RGB
constexpr uint32_t kBitFields = 3; // BI_BITFIELDS

struct Reader {
    std::span<const uint8_t> bytes;
    // The test never adds at and count, so large values cannot wrap. For example, with 100 bytes,
    // fits(90, 20) is false because 20 > 100 - 90.
    bool fits(uint64_t at, uint64_t count) const { return at <= bytes.size() && count <= bytes.size() - at; }
    // Little-endian reads with no bounds test of their own, so callers check fits() first.
    uint32_t u16(size_t at) const { return bytes[at] | uint32_t(bytes[at + 1]) << 8; }
    uint32_t u32(size_t at) const { return u16(at) | u16(at + 2) << 16; }
};

// A channel of a bit-field pixel, scaled to 8 bits.
struct Mask {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    // shift is the position of the lowest set bit and bits the number of set bits. A zero mask
    // gives a channel that always reads 0.
    explicit Mask(uint32_t m) : mask(m), shift(m ? std::countr_zero(m) : 0), bits(std::popcount(m)) {}
    uint8_t of(uint32_t pixel) const
    {
        if (bits == 0)
            return 0;
        const uint32_t v = (pixel & mask) >> shift;
        const uint32_t top = (bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1);
        // Scales to 0..255 with rounding. For a 5-bit channel top is 31: v = 31 gives (7905 + 15)
        // / 31 = 255, and v = 16 gives 4095 / 31 = 132.
        return static_cast<uint8_t>((uint64_t(v) * 255 + top / 2) / top);
    }
};

} // namespace

bool DecodeBmpPicture(std::span<const uint8_t> file, Picture& picture)
{
    const Reader r{file};
    // Thirty bytes covers the signature, the data offset, the header size and every field the
    // 12-byte header is read from.
    if (!r.fits(0, 30) || file[0] != 'B' || file[1] != 'M')
        return false;
    const uint32_t dataOffset = r.u32(10);
    const uint32_t headerSize = r.u32(14);
    int64_t width, height;
    uint32_t bpp, compression = kRgb, colours = 0;
    size_t paletteAt = 14 + static_cast<size_t>(headerSize);
    int paletteEntrySize = 4;
    if (headerSize == 12) { // OS/2 core header
        width = r.u16(18);
        // The OS/2 height is a signed 16-bit value, so a negative height can mark a top-down image
        // here as well.
        height = static_cast<int16_t>(r.u16(20));
        bpp = r.u16(24);
        paletteEntrySize = 3;
    } else if (headerSize >= 40 && r.fits(14, headerSize)) {
        width = static_cast<int32_t>(r.u32(18));
        height = static_cast<int32_t>(r.u32(22));
        bpp = r.u16(28);
        compression = r.u32(30);
        colours = r.u32(46);
    } else {
        return false;
    }
    const bool topDown = height < 0;
    height = height < 0 ? -height : height;
    // The limits bound the stride and pixel-count products below and keep both dimensions within
    // int.
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        return false;

    // These are the masks used when the file gives none. At 24 and 32 bits they become 8 bits per
    // channel.
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F}; // 16 bits without masks: 5 bits each
    if (bpp == 32 || bpp == 24) {
        masks[0] = 0xFF0000;
        masks[1] = 0x00FF00;
        masks[2] = 0x0000FF;
    }
    // Masks are read at offset 54 whatever the header size. For a 40-byte header they follow it,
    // so the colour table moves 12 bytes later.
    if (compression == kBitFields && (bpp == 16 || bpp == 32)) {
        const size_t at = 14 + 40; // after the 40-byte header, or inside a longer one
        if (!r.fits(at, 12))
            return false;
        for (int c = 0; c < 3; ++c)
            masks[c] = r.u32(at + 4 * static_cast<size_t>(c));
        if (headerSize == 40)
            paletteAt += 12;
    } else if (compression != kRgb) {
        return false;
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;

    // Rows are padded to a multiple of 4 bytes. For example, width 3 at 24 bits gives (72 + 31) /
    // 32 * 4 = 12 bytes.
    const uint64_t stride = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
    // Every row must lie in the file before any pixel is read, so the row loop needs no further
    // bounds tests.
    if (!r.fits(dataOffset, stride * static_cast<uint64_t>(height)))
        return false;

    Picture p;
    p.width = static_cast<int>(width);
    p.height = static_cast<int>(height);
    p.rgb = bpp > 8;
    p.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * (p.rgb ? 3 : 1));
    if (!p.rgb) {
        const uint32_t most = 1u << bpp;
        // A count of 0, or more than the depth allows, means a full table. At 4 bits with colours
        // 0, all 16 entries are read.
        const uint32_t count = colours == 0 || colours > most ? most : colours;
        if (!r.fits(paletteAt, uint64_t(count) * paletteEntrySize))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            const size_t at = paletteAt + size_t(i) * paletteEntrySize;
            // Entries are stored blue, green, red and packed here as red in the high byte, then
            // green, then blue.
            p.table[i] = uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 1]) << 8 | file[at];
        }
    }
    const Mask red(masks[0]), green(masks[1]), blue(masks[2]);
    for (int64_t y = 0; y < height; ++y) {
        // Bottom-up files store the last picture row first, so output row y reads file row height
        // - 1 - y.
        const uint8_t* row = file.data() + dataOffset + stride * static_cast<uint64_t>(topDown ? y : height - 1 - y);
        uint8_t* out = p.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * (p.rgb ? 3 : 1);
        for (int64_t x = 0; x < width; ++x) {
            switch (bpp) {
            case 1:
            case 4:
            case 8: {
                const uint64_t bit = static_cast<uint64_t>(x) * bpp;
                // Indexed pixels are packed from the high bit down. At 4 bits, x = 0 takes shift 4
                // (the high nibble) and x = 1 takes shift 0. At 8 bits the shift is always 0.
                const unsigned shift = 8 - bpp - bit % 8;
                *out++ = static_cast<uint8_t>((row[bit / 8] >> shift) & ((1u << bpp) - 1));
                break;
            }
            case 24:
                *out++ = row[3 * x + 2];
                *out++ = row[3 * x + 1];
                *out++ = row[3 * x];
                break;
            default: {
                // The offset is taken from the file start so the Reader can do the little-endian
                // read. This branch handles 16 and 32 bits.
                const uint32_t pixel = bpp == 16 ? r.u16(static_cast<size_t>(row - file.data() + 2 * x))
                                                 : r.u32(static_cast<size_t>(row - file.data() + 4 * x));
                *out++ = red.of(pixel);
                *out++ = green.of(pixel);
                *out++ = blue.of(pixel);
            }
            }
        }
    }
    // The output is replaced only here, so every refusal above leaves the caller's picture
    // untouched.
    picture = std::move(p);
    return true;
}
