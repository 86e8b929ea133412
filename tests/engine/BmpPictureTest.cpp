// Windows bitmaps written by Qt in several depths, and small hand-made ones for the layouts Qt does not write.
#include "imageview/engine/BmpPicture.h"
#include "tests/engine/EngineTestSupport.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Encodes the image in memory with Qt's BMP writer. A failed save marks the test failed but still
// returns whatever bytes were written.
std::vector<uint8_t> bmpOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "BMP"));
    return {bytes.begin(), bytes.end()};
}

// A bitmap with a 40-byte header: `bpp` bits per pixel, `height` negative for rows top first.
std::vector<uint8_t> handMade(int width, int height, int bpp, uint32_t compression, std::vector<uint32_t> palette,
                              std::vector<uint8_t> rows)
{
    // The 54 bytes are a 14-byte file header followed by the 40-byte info header.
    std::vector<uint8_t> b(54);
    // Writes v little-endian, low byte first, at byte offset at.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    b[0] = 'B';
    b[1] = 'M';
    // The pixel data starts after both headers and the palette, which has 4 bytes per entry.
    put32(10, static_cast<uint32_t>(54 + 4 * palette.size()));
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    // Planes are set to 1.
    b[26] = 1;
    b[28] = static_cast<uint8_t>(bpp);
    put32(30, compression);
    // The colours-used count equals the palette size.
    put32(46, static_cast<uint32_t>(palette.size()));
    // Each palette entry is stored as blue, green, red and then a zero byte.
    for (uint32_t c : palette)
        b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0});
    b.insert(b.end(), rows.begin(), rows.end());
    // The file size is written last, once the palette and rows have been appended.
    put32(2, static_cast<uint32_t>(b.size()));
    return b;
}

} // namespace

TEST(BmpPicture, BitmapsWrittenByQtReadBackPixelForPixel)
{
    QImage source(QString::fromStdString(enginetest::file("rgb.ppm")));
    ASSERT_FALSE(source.isNull());
    // Each format is converted from the same PPM source, then compared in RGB888 form.
    for (QImage::Format format : {QImage::Format_Mono, QImage::Format_Indexed8, QImage::Format_RGB32,
                                  QImage::Format_ARGB32, QImage::Format_RGB888}) {
        const QImage written = source.convertToFormat(format);
        Picture p;
        ASSERT_TRUE(DecodeBmpPicture(bmpOf(written), p)) << format;
        const QImage expected = written.convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(p.width, expected.width());
        ASSERT_EQ(p.height, expected.height());
        // Every third pixel in each direction is sampled.
        for (int y = 0; y < p.height; y += 3)
            for (int x = 0; x < p.width; x += 3)
                ASSERT_EQ(p.colourAt(x, y), expected.pixel(x, y) & 0xFFFFFFu) << format << " at " << x << "," << y;
    }
}

TEST(BmpPicture, FourBitRowsTopFirst)
{
    // 3 x 2 pixels, 4 bits each, rows padded to 4 bytes; a negative height puts the first row on top.
    const auto bmp = handMade(3, -2, 4, 0, {0x000000, 0xFF0000, 0x00FF00},
                              {0x12, 0x00, 0, 0, 0x21, 0x10, 0, 0});
    Picture p;
    ASSERT_TRUE(DecodeBmpPicture(bmp, p));
    // With a palette, the picture keeps indices instead of RGB. Row 0 bytes 0x12,0x00 read high
    // nibble first give 1,2,0, and row 1 bytes 0x21,0x10 give 2,1,1.
    EXPECT_FALSE(p.rgb);
    // colourAt(1,0) is index 2, which looks up palette entry 0x00FF00.
    EXPECT_EQ(p.pixels, (std::vector<uint8_t>{1, 2, 0, 2, 1, 1}));
    EXPECT_EQ(p.colourAt(1, 0), 0x00FF00u);
}

TEST(BmpPicture, CompressedShortAndForeignFilesAreRefused)
{
    Picture p;
    // Compression 1 (RLE8) is refused.
    EXPECT_FALSE(DecodeBmpPicture(handMade(2, 2, 8, 1, {0, 0xFFFFFF}, {0, 0, 0, 0, 0, 0, 0, 0}), p)) << "RLE8";
    // A 4-pixel row of 24 bits is 12 bytes, already a multiple of 4, so 4 rows need 48 bytes; 47
    // is one byte short.
    EXPECT_FALSE(DecodeBmpPicture(handMade(4, 4, 24, 0, {}, std::vector<uint8_t>(47)), p)) << "one byte short";
    EXPECT_FALSE(DecodeBmpPicture(handMade(0, 4, 24, 0, {}, {}), p)) << "no width";
    const std::vector<uint8_t> text{'h', 'e', 'l', 'l', 'o'};
    EXPECT_FALSE(DecodeBmpPicture(text, p));
    // After all the refusals, the picture is still empty.
    EXPECT_TRUE(p.empty()) << "the picture is left alone";
    // The same layout with the full 48 bytes decodes.
    EXPECT_TRUE(DecodeBmpPicture(handMade(4, 4, 24, 0, {}, std::vector<uint8_t>(48)), p));
}
