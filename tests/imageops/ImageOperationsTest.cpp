// The image operations against numpy and scipy (the imageops fixtures made the references), through the
// kx_filter probe; the histogram figures; and the edge cases of the operations on small pictures.
#include "imageview/engine/ImageOperations.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <tuple>

using kxtest::fixture;

namespace {

// A netpbm picture as readPnm reads it: the header words and the samples in file order, three per
// pixel for P6 and one per pixel otherwise.
struct Pnm {
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    std::vector<int> samples;
};

// A missing file leaves width and height 0, so the sample count is 0 and no samples are read.
Pnm readPnm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    Pnm p;
    in >> p.magic >> p.width >> p.height >> p.maxval;
    // Skips the one whitespace byte that ends the header; without it that byte would be taken as
    // the first sample.
    in.get();
    // A 4 x 3 P6 picture wants 36 samples, a 4 x 3 P5 one 12.
    const size_t count = size_t(p.width) * p.height * (p.magic == "P6" ? 3 : 1);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Two bytes a sample, high byte first, when maxval is above 255: bytes 0x12 0x34 give 0x1234.
    const size_t size = p.maxval > 255 ? 2 : 1;
    // Stops at the end of the bytes as well, so a cut file gives a short sample list; the tests'
    // size assertions catch that.
    for (size_t i = 0; i < count && (i + 1) * size <= bytes.size(); ++i)
        p.samples.push_back(size == 2 ? uint8_t(bytes[2 * i]) << 8 | uint8_t(bytes[2 * i + 1]) : uint8_t(bytes[i]));
    return p;
}

// Splits at newlines without keeping them; a final newline adds no empty line.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string kxFilter()
{
    return kxtest::binDir() + "/kx_filter";
}

// Pixels are interleaved R, G, B bytes, row after row, three per pixel; nothing here checks their
// count against the sizes.
Picture rgbPicture(int width, int height, std::vector<uint8_t> pixels)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.rgb = true;
    p.pixels = std::move(pixels);
    return p;
}


// The copy an image window would hold of the picture: 8-bit grey as indexed grey, 16-bit grey as a 16-bit copy.
ImagingImage copyOf(const Pnm& p)
{
    ImagingImage copy;
    copy.picture.width = p.width;
    copy.picture.height = p.height;
    copy.picture.rgb = p.magic == "P6";
    // Index v maps to grey 0xvvvvvv, so an 8-bit grey sample shows as its own level.
    for (uint32_t v = 0; v < 256; ++v)
        copy.picture.table[v] = v << 16 | v << 8 | v;
    for (int s : p.samples) {
        // For 16-bit input the picture keeps the high byte (0x1234 gives 0x12) and grey16 the
        // whole sample; for 8-bit input grey16 stays empty.
        copy.picture.pixels.push_back(static_cast<uint8_t>(p.maxval > 255 ? s >> 8 : s));
        if (p.maxval > 255)
            copy.grey16.push_back(static_cast<uint16_t>(s));
    }
    return copy;
}

// The samples of the copy in the form of the reference: 16-bit grey, grey (the red of each pixel) or RGB.
std::vector<int> samplesAs(const ImagingImage& copy, const Pnm& form)
{
    std::vector<int> samples;
    // Against a 16-bit reference only grey16 counts; the 8-bit picture is not compared.
    if (form.maxval > 255) {
        samples.assign(copy.grey16.begin(), copy.grey16.end());
        return samples;
    }
    for (int y = 0; y < copy.picture.height; ++y)
        for (int x = 0; x < copy.picture.width; ++x) {
            // colourAt gives 0xRRGGBB; for a P5 reference only the red byte is taken, so a grey
            // result must have equal channels to match.
            const uint32_t c = copy.picture.colourAt(x, y);
            samples.push_back(c >> 16 & 0xFF);
            if (form.magic == "P6") {
                samples.push_back(c >> 8 & 0xFF);
                samples.push_back(c & 0xFF);
            }
        }
    return samples;
}

// One line of cases.txt, in the order input, code, value, channel, tolerance, reference; the whole
// line is kept to label failures.
struct Case {
    std::string line, input, code, value, channel, reference;
    int tolerance = 0;
};

// A missing fixture gives no cases, which the count assertion of the first test then reports.
std::vector<Case> referenceCases()
{
    std::ifstream in(fixture("imageops/cases.txt"));
    std::vector<Case> cases;
    for (std::string line; std::getline(in, line);) {
        Case c{line};
        std::istringstream(line) >> c.input >> c.code >> c.value >> c.channel >> c.tolerance >> c.reference;
        cases.push_back(c);
    }
    return cases;
}

// The largest difference between two sample lists of one size, and where.
std::pair<int, size_t> worstDifference(const std::vector<int>& a, const std::vector<int>& b)
{
    // Starts at {0, 0}, so equal lists report 0 at index 0, and the strict > keeps the first index
    // of equal maxima. b must be at least as long as a; callers assert equal sizes first.
    std::pair<int, size_t> worst{0, 0};
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > worst.first)
            worst = {std::abs(a[i] - b[i]), i};
    return worst;
}

} // namespace

TEST(ImageOperations, EveryOperationEqualsTheNumpyReference)
{
    const std::vector<Case> cases = referenceCases();
    // The fixture's line count: adding or removing a case means changing it here.
    ASSERT_EQ(cases.size(), 198u);
    for (const Case& c : cases) {
        ImagingImage copy = copyOf(readPnm(fixture("imageops/" + c.input)));
        // std::stoi and std::stod throw on a field that is not a number, which fails the test.
        ASSERT_EQ(ApplyImageOperation(copy, std::stoi(c.code), std::stod(c.value), std::stoi(c.channel)),
                  OperationResult::Applied) << c.line;
        const Pnm want = readPnm(fixture("imageops/" + c.reference));
        ASSERT_EQ(copy.picture.width, want.width) << c.line;
        ASSERT_EQ(copy.picture.height, want.height) << c.line;
        // The copy must come out 16-bit exactly when the reference's maxval is above 255.
        ASSERT_EQ(copy.isGrey16(), want.maxval > 255) << c.line;
        const std::vector<int> got = samplesAs(copy, want);
        ASSERT_EQ(got.size(), want.samples.size()) << c.line;
        const auto [worst, at] = worstDifference(got, want.samples);
        EXPECT_LE(worst, c.tolerance) << c.line << ": sample " << at << " is " << got[at] << ", numpy "
                                      << want.samples[at];
    }
}

TEST(ImageOperations, TheProbeWritesTheOperatedPictureInTheFormOfItsInput)
{
    // One case of each input, and the histogram operations' 8-bit RGB.
    kxtest::TempDir dir;
    for (const Case& c : referenceCases()) {
        if (c.code != "2" && c.code != "41")
            continue;
        // Every case writes the same file, each run overwriting the last.
        const std::string out = dir.file("out.pnm");
        // The probe takes input, output, code, value and channel as command-line words, straight
        // from the case line.
        const auto r = kxtest::run({kxFilter(), fixture("imageops/" + c.input), out, c.code, c.value, c.channel});
        ASSERT_EQ(r.exitCode, 0) << c.line << ": " << r.err;
        const Pnm got = readPnm(out), want = readPnm(fixture("imageops/" + c.reference));
        // Magic, sizes and maxval are compared together, so the probe keeps the input's form, 8 or
        // 16 bits, grey or RGB.
        EXPECT_EQ(std::tie(got.magic, got.width, got.height, got.maxval),
                  std::tie(want.magic, want.width, want.height, want.maxval)) << c.line;
        ASSERT_EQ(got.samples.size(), want.samples.size()) << c.line;
        EXPECT_LE(worstDifference(got.samples, want.samples).first, c.tolerance) << c.line;
    }
}

TEST(ImageOperations, HistogramsEqualNumpysCounts)
{
    for (const char* name : {"ct", "rgb", "noise", "noise16"}) {
        // "ct" and "noise16" are grey .pgm inputs, "rgb" and "noise" .ppm ones.
        const std::string input = fixture(std::string("imageops/") + name + (std::string(name).ends_with("16") ||
                                                                             std::string(name) == "ct" ? ".pgm" : ".ppm"));
        const auto r = kxtest::run({kxFilter(), "--histogram", input});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<std::string> got = lines(r.out);
        const std::vector<std::string> want = lines(kxtest::readFile(fixture(std::string("imageops/ref/") + name + ".hist")));
        // Nine lines each: the first five must match as text; the last four are read as a name, a
        // word, the mean, a word and the deviation, the numbers compared to within 1e-9.
        ASSERT_EQ(got.size(), 9u) << name;
        ASSERT_EQ(want.size(), 9u) << name;
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(got[i], want[i]) << name << " line " << i;
        for (size_t i = 5; i < 9; ++i) {
            std::istringstream g(got[i]), w(want[i]);
            std::string gName, wName, word;
            double gMean, wMean, gDev, wDev;
            g >> gName >> word >> gMean >> word >> gDev;
            w >> wName >> word >> wMean >> word >> wDev;
            EXPECT_EQ(gName, wName) << name;
            EXPECT_NEAR(gMean, wMean, 1e-9) << name << " " << gName;
            EXPECT_NEAR(gDev, wDev, 1e-9) << name << " " << gName;
        }
    }
}

TEST(ImageOperations, TheProbeRefusesWhatItCannotRead)
{
    kxtest::TempDir dir;
    // The header asks for 4 x 4 x 3 = 48 sample bytes but only 3 follow.
    kxtest::writeFile(dir.file("cut.ppm"), "P6\n4 4\n255\nabc");
    // A P6 header with maxval 65535, one pixel of six bytes.
    kxtest::writeFile(dir.file("deep.ppm"), "P6\n1 1\n65535\n123456");
    for (const char* name : {"cut.ppm", "deep.ppm", "missing.ppm"}) {
        const auto r = kxtest::run({kxFilter(), dir.file(name), dir.file("out.ppm"), "1"});
        // An unreadable, a 16-bit RGB and a missing input all end with exit code 1 and some error
        // text.
        EXPECT_EQ(r.exitCode, 1) << name;
        EXPECT_FALSE(r.err.empty()) << name;
    }
    // A code that is not a number gives exit code 2, apart from the input failures.
    EXPECT_EQ(kxtest::run({kxFilter(), dir.file("cut.ppm"), dir.file("out.ppm"), "blur"}).exitCode, 2);
}

TEST(ImageOperations, HistogramBarsAndFiguresOfAHandWorkedPicture)
{
    // 2 x 2 grey levels 10, 10, 20, 250: N 4, mean 290 / 4 = 72.5; (63100 - 72.5² × 4) / 3 = 14025, root 118.43.
    ImagingImage copy;
    copy.picture.width = copy.picture.height = 2;
    for (uint32_t v = 0; v < 256; ++v)
        copy.picture.table[v] = v << 16 | v << 8 | v;
    copy.picture.pixels = {10, 10, 20, 250};
    const PictureHistograms h = HistogramsOf(copy.picture);
    // counts[4] holds the grey counts checked below; 10 occurs twice.
    const HistogramCounts& grey = h.counts[4];
    EXPECT_EQ(grey[10], 2);
    const std::optional<HistogramStatistics> s = HistogramStatisticsOf(grey);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->mean, 72.5);
    // sqrt(14025) is 118.427…, so the exact equality shows the deviation comes back rounded to two
    // decimals.
    EXPECT_DOUBLE_EQ(s->deviation, 118.43);
    EXPECT_EQ(FormatHistogramFigure(s->mean), "72.5");
    // 4 pixels / largest count 2 < 10: k = 10, a bar is count × 160 / 0.2, cut at the top.
    const auto linear = HistogramBarHeights(grey, 4, HistogramScale::Linear);
    EXPECT_EQ(linear[10], 160);
    // Level 250 has one pixel: 1 x 800 is also above 160 and cut to 160.
    EXPECT_EQ(linear[250], 160);
    EXPECT_EQ(linear[11], 0);
    const auto log = HistogramBarHeights(grey, 4, HistogramScale::Logarithmic);
    // Count 2 gives 1 and count 1 gives 0; with 2^20 giving 20 below, these equal log2 of the
    // count.
    EXPECT_EQ(log[10], 1);
    EXPECT_EQ(log[20], 0);

    // 400 pixels / largest count 20 = 20 >= 10: k = 1, a bar is count × 160 / 20.
    HistogramCounts counts{};
    counts[0] = 20;
    counts[1] = 5;
    counts[2] = 3;
    const auto bars = HistogramBarHeights(counts, 400, HistogramScale::Linear);
    // 20 x 160 / 20 = 160, 5 x 8 = 40, 3 x 8 = 24.
    EXPECT_EQ(bars[0], 160);
    EXPECT_EQ(bars[1], 40);
    EXPECT_EQ(bars[2], 24);
    counts[1] = 1 << 20;
    EXPECT_EQ(HistogramBarHeights(counts, 1 << 21, HistogramScale::Logarithmic)[1], 20);

    // One pixel: deviation 0; nothing counted: no figures.
    HistogramCounts one{};
    one[7] = 1;
    EXPECT_DOUBLE_EQ(HistogramStatisticsOf(one)->deviation, 0);
    EXPECT_DOUBLE_EQ(HistogramStatisticsOf(one)->mean, 7);
    // An empty histogram gives no statistics, and with 0 pixels every bar is 0.
    EXPECT_FALSE(HistogramStatisticsOf(HistogramCounts{}));
    EXPECT_EQ(HistogramBarHeights(HistogramCounts{}, 0, HistogramScale::Linear), (std::array<int32_t, 256>{}));
}

TEST(ImageOperations, ARotationOfCode21TurnsAQuarterClockwise)
{
    // 100 x 50, each pixel's red its column, green its row.
    std::vector<uint8_t> px;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            px.insert(px.end(), {uint8_t(x), uint8_t(y), 0});
    ImagingImage copy{rgbPicture(100, 50, px), {}};
    ASSERT_EQ(ApplyImageOperation(copy, foClock90, 0, 0), OperationResult::Applied);
    EXPECT_EQ(copy.picture.width, 50);
    EXPECT_EQ(copy.picture.height, 100);
    // Turned clockwise: the old bottom-left corner is the new top-left one, the old top-left the new top-right.
    EXPECT_EQ(copy.picture.colourAt(0, 0), 0x003100u);
    // New (49, 0) is old (0, 0), all black.
    EXPECT_EQ(copy.picture.colourAt(49, 0), 0x000000u);
    // New (49, 99) is old (99, 0): red 99 = 0x63.
    EXPECT_EQ(copy.picture.colourAt(49, 99), 0x630000u);
}

TEST(ImageOperations, AStretchMapsThePercentilesToTheEnds)
{
    // Red: 1 pixel at 50, 97 at 100, 2 at 150 of 100: the 1 % point is 50, the 99 % point 150, scale 2.55.
    std::vector<uint8_t> px;
    auto add = [&](int n, uint8_t v) {
        for (int i = 0; i < n; ++i)
            px.insert(px.end(), {v, 0, 0});
    };
    add(1, 50);
    add(97, 100);
    add(2, 150);
    ImagingImage copy{rgbPicture(10, 10, px), {}};
    ASSERT_EQ(ApplyImageOperation(copy, foStretchHisto, 0, 0), OperationResult::Applied);
    // The single 50 goes to 0 and the red of the last pixel, byte 3 x 99, from 150 to 255.
    EXPECT_EQ(copy.picture.pixels[0], 0);
    EXPECT_EQ(copy.picture.pixels[3 * 99], 255);
}

TEST(ImageOperations, ChannelEqualizationChangesTheChosenChannelOnlyAndKeepsTheOrder)
{
    std::vector<uint8_t> px;
    for (int i = 0; i < 64; ++i)
        px.insert(px.end(), {uint8_t(i * 2), uint8_t(i * 3), uint8_t(255 - i)});
    const ImagingImage before{rgbPicture(8, 8, px), {}};
    ImagingImage copy = before;
    // Channel 2 acts on byte 1 of each pixel, the green; the bytes at i % 3 of 0 and 2 must stay
    // as they were.
    ASSERT_EQ(ApplyImageOperation(copy, foEqualizeColor, 0, 2), OperationResult::Applied);
    for (size_t i = 0; i < px.size(); ++i)
        if (i % 3 != 1)
            EXPECT_EQ(copy.picture.pixels[i], px[i]) << i;
    EXPECT_NE(copy.picture.pixels, px);
    // A flat histogram's table never maps a brighter level below a darker one.
    HistogramCounts flat;
    flat.fill(3);
    // 256 levels of 3 pixels each, 768 pixels in all.
    const auto table = ChannelEqualizationTable(flat, 768);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
    EXPECT_EQ(table[255], 255);
    // A channel of 4 is answered Unchanged.
    EXPECT_EQ(ApplyImageOperation(copy, foEqualizeColor, 0, 4), OperationResult::Unchanged);
}

TEST(ImageOperations, WhatChangesNothingAndWhatIsRefused)
{
    const ImagingImage start{rgbPicture(2, 1, {10, 20, 30, 40, 50, 60}), {}};
    struct Case {
        int32_t code;
        double value;
        OperationResult want;
    };
    // Codes 0 and 43, and gamma, contrast and brightness with a value of 0, -1, NaN or infinity,
    // leave the pixels as they were and say Unchanged.
    for (const Case c : {Case{0, 0, OperationResult::Unchanged}, Case{43, 0, OperationResult::Unchanged},
             Case{foGammaUp, 0, OperationResult::Unchanged}, Case{foGammaDown, -1, OperationResult::Unchanged},
             Case{foContrastUp, std::nan(""), OperationResult::Unchanged},
             Case{foBrightnessUp, INFINITY, OperationResult::Unchanged}}) {
        ImagingImage copy = start;
        EXPECT_EQ(ApplyImageOperation(copy, c.code, c.value, 0), c.want) << c.code;
        EXPECT_EQ(copy.picture.pixels, start.picture.pixels) << c.code;
    }
    ImagingImage empty;
    // An empty copy refuses blur and brightness, while a rotation of it reports Unchanged.
    EXPECT_EQ(ApplyImageOperation(empty, foGaussianBlur, 0, 0), OperationResult::Refused);
    EXPECT_EQ(ApplyImageOperation(empty, foBrightnessUp, 10, 0), OperationResult::Refused);
    EXPECT_EQ(ApplyImageOperation(empty, foClock90, 0, 0), OperationResult::Unchanged);

    // Codes 1 and 42 with channels 0 to 3 replay; codes 0 and 43 and channels 4 and -1 do not.
    // Only the first and last fields of TFilterObject, code and channel, vary.
    for (auto [code, channel, replayable] : {std::tuple{1, 0, true}, std::tuple{42, 3, true}, std::tuple{0, 0, false},
             std::tuple{43, 0, false}, std::tuple{42, 4, false}, std::tuple{5, -1, false}})
        EXPECT_EQ(IsReplayable(TFilterObject{code, 1, "", 0, channel}), replayable) << code << " " << channel;
}

TEST(ImageOperations, AnIndexedCopyIsExpandedThroughItsTableAndA16BitOneStays16Bit)
{
    ImagingImage indexed;
    indexed.picture.width = 2;
    indexed.picture.height = 1;
    indexed.picture.table[0] = 0x102030;
    indexed.picture.table[1] = 0xFF0000;
    indexed.picture.pixels = {0, 1};
    ASSERT_EQ(ApplyImageOperation(indexed, foInvertColor, 0, 0), OperationResult::Applied);
    EXPECT_TRUE(indexed.picture.rgb);
    // 0x102030 inverts to 0xEFDFCF and 0xFF0000 to 0x00FFFF, read through the table into 24-bit
    // RGB.
    EXPECT_EQ(indexed.picture.colourAt(0, 0), 0xEFDFCFu);
    EXPECT_EQ(indexed.picture.colourAt(1, 0), 0x00FFFFu);

    ImagingImage grey;
    grey.picture.width = 2;
    grey.picture.height = 1;
    grey.picture.pixels = {0, 0};
    grey.grey16 = {0x1234, 0xFFFF};
    ASSERT_EQ(ApplyImageOperation(grey, foInvertColor, 0, 0), OperationResult::Applied);
    // 0xFFFF - 0x1234 = 0xEDCB, and the 8-bit picture follows with the high byte 0xED.
    EXPECT_EQ(grey.grey16, (std::vector<uint16_t>{0xEDCB, 0}));
    EXPECT_EQ(grey.picture.pixels, (std::vector<uint8_t>{0xED, 0}));
    // The histogram operations work on the 24-bit picture: the 16-bit samples go.
    ASSERT_EQ(ApplyImageOperation(grey, foEqualizeColor, 0, 0), OperationResult::Applied);
    EXPECT_FALSE(grey.isGrey16());
    EXPECT_TRUE(grey.picture.rgb);
}
