/*
 * Turns reference PGM and PPM files, raw 16-bit samples and the engine's pictures into one form,
 * an RgbImage of three bytes per pixel with rows top first, so that any two can be compared with
 * maxDifference. Grey sources repeat each level in all three bytes. inverted flips every byte
 * about 255, so a MONOCHROME1 rendering can be matched against a grey reference. A wrong header or
 * size is reported through gtest expectations, and the helper still returns an image.
 */
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace enginetest {

std::string file(const std::string& name)
{
    return kxtest::fixture("engine/" + name);
}

RgbImage readPnm(const std::string& path)
{
    const std::string data = kxtest::readFile(path);
    size_t at = 0;
    // Reads one header field delimited by whitespace and leaves at on the byte just after it.
    auto field = [&] {
        while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at])))
            ++at;
        const size_t start = at;
        while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at])))
            ++at;
        return data.substr(start, at - start);
    };
    const std::string magic = field();
    RgbImage image;
    image.width = std::atoi(field().c_str());
    image.height = std::atoi(field().c_str());
    field(); // the largest value, 255
    // Steps over the single whitespace byte that ends the maximum value; the samples start right
    // after it.
    ++at;
    const size_t pixels = static_cast<size_t>(image.width) * image.height;
    const size_t channels = magic == "P6" ? 3 : 1;
    EXPECT_TRUE(magic == "P5" || magic == "P6") << path;
    EXPECT_EQ(data.size() - at, pixels * channels) << path;
    image.rgb.resize(pixels * 3);
    // Stops early when the data is short. A grey file has one channel, so it reads offset 0 for
    // all three bytes.
    for (size_t i = 0; i < pixels && at + (i + 1) * channels <= data.size(); ++i)
        for (size_t c = 0; c < 3; ++c)
            image.rgb[3 * i + c] = static_cast<uint8_t>(data[at + i * channels + (channels == 3 ? c : 0)]);
    return image;
}

RgbImage rgbOf(const Picture& picture)
{
    // The engine's colour is 0xRRGGBB: 0x102030 becomes the bytes 16, 32, 48.
    RgbImage image{picture.width, picture.height, {}};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t c = picture.colourAt(x, y);
            image.rgb.insert(image.rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
    return image;
}

RgbImage inverted(RgbImage image)
{
    for (uint8_t& v : image.rgb)
        v = static_cast<uint8_t>(255 - v);
    return image;
}

int maxDifference(const RgbImage& a, const RgbImage& b)
{
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size())
        return -1;
    int most = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        most = std::max(most, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    return most;
}

RgbImage windowedSamples(const std::string& rawInt16Path, int width, int height, double centre, double window)
{
    const std::string raw = kxtest::readFile(rawInt16Path);
    RgbImage image{width, height, {}};
    const size_t pixels = static_cast<size_t>(width) * height;
    EXPECT_EQ(raw.size(), 2 * pixels) << rawInt16Path;
    for (size_t i = 0; i < pixels && 2 * i + 1 < raw.size(); ++i) {
        const auto v = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) | static_cast<uint8_t>(raw[2 * i + 1]) << 8);
        // Centre 40, width 400: sample 40 gives (0.5 / 399 + 0.5) × 255 ≈ 127.8, which rounds to
        // 128, and sample −160 gives exactly 0.
        const double y = ((v - (centre - 0.5)) / (window - 1) + 0.5) * 255;
        const auto grey = static_cast<uint8_t>(std::lround(std::clamp(y, 0.0, 255.0)));
        image.rgb.insert(image.rgb.end(), {grey, grey, grey});
    }
    return image;
}

} // namespace enginetest
