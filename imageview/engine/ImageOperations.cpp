#include "imageview/engine/ImageOperations.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace {

// ---- Kernels ------------------------------------------------------------------------------------------------

struct Kernel {
    int size;
    std::vector<int> weights; // rows top to bottom
    double divisor;
    double bias; // on the 0 .. 1 scale
};

const Kernel kGauss3{3, {1, 2, 1, 2, 4, 2, 1, 2, 1}, 16, 0};

// The kernel of a convolution code; the pre-blur (kGauss3) comes first where `preBlur` says so.
std::optional<Kernel> kernelOf(int32_t code, bool& preBlur)
{
    preBlur = (code >= foEdgeDetectLoG && code <= foEdgeDetectVerKirsh) || code == foEmboss;
    auto minusOnes = [](int size, int centre) {
        std::vector<int> w(size * size, -1);
        w[size * size / 2] = centre;
        return w;
    };
    switch (code) {
    case foGaussianBlur: return kGauss3;
    case foGaussianBlurMore:
        return Kernel{5, {1, 4, 6, 4, 1, 4, 16, 24, 16, 4, 6, 24, 36, 24, 6, 4, 16, 24, 16, 4, 1, 4, 6, 4, 1}, 256, 0};
    case foSharpen: return Kernel{3, minusOnes(3, 9), 1, 0};
    case foSharpenMore: return Kernel{5, minusOnes(5, 25), 1, 0};
    case foEdgeDetectLoG: return Kernel{5, minusOnes(5, 24), 1, 0};
    case foEdgeDetectHorSobel: return Kernel{3, {1, 2, 1, 0, 0, 0, -1, -2, -1}, 1, 0};
    case foEdgeDetectHorPrewitt: return Kernel{3, {1, 1, 1, 0, 0, 0, -1, -1, -1}, 1, 0};
    case foEdgeDetectHorKirsh: return Kernel{3, {5, 5, 5, -3, 0, -3, -3, -3, -3}, 1, 0};
    case foEdgeDetectVerSobel: return Kernel{3, {-1, 0, 1, -2, 0, 2, -1, 0, 1}, 1, 0};
    case foEdgeDetectVerPrewitt: return Kernel{3, {-1, 0, 1, -1, 0, 1, -1, 0, 1}, 1, 0};
    case foEdgeDetectVerKirsh: return Kernel{3, {5, -3, -3, 5, 0, -3, 5, -3, -3}, 1, 0};
    case foEdgeEnhance: return Kernel{3, {-1, -2, -1, -2, 16, -2, -1, -2, -1}, 4, 0};
    case foEmboss: return Kernel{3, {2, 0, 0, 0, -1, 0, 0, 0, -1}, 1, 0.5};
    case foGlow:
        return Kernel{5, {1, 2, 2, 2, 1, 2, 0, 0, 0, 2, 2, 0, -20, 0, 2, 2, 0, 0, 0, 2, 1, 2, 2, 2, 1}, 8, 0};
    default: return std::nullopt;
    }
}

// ---- The samples an operation works on ------------------------------------------------------------------------

// Interleaved samples of `channels` channels, rows top first.
template <class T>
struct Plane {
    int width = 0;
    int height = 0;
    int channels = 1;
    int range = 255;
    std::span<T> samples;

    T& at(int x, int y, int c) const { return samples[(size_t(y) * size_t(width) + size_t(x)) * channels + c]; }
};

// Position n - h .. n + h clamped into 0 .. limit - 1, for every n: the nearest edge pixel outside.
std::vector<int> clampedIndices(int limit, int half)
{
    std::vector<int> index(size_t(limit) + 2 * size_t(half));
    for (int i = 0; i < int(index.size()); ++i)
        index[i] = std::clamp(i - half, 0, limit - 1);
    return index;
}

template <class T>
void correlate(const Plane<T>& plane, const Kernel& kernel)
{
    const int half = kernel.size / 2;
    const std::vector<int> cols = clampedIndices(plane.width, half), rows = clampedIndices(plane.height, half);
    const std::vector<T> source(plane.samples.begin(), plane.samples.end());
    const double bias = kernel.bias * plane.range;
    const size_t rowStride = size_t(plane.width) * plane.channels;
    std::vector<int64_t> sums(rowStride);
    for (int y = 0; y < plane.height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int r = 0; r < kernel.size; ++r) {
            const T* line = source.data() + size_t(rows[y + r]) * rowStride;
            for (int c = 0; c < kernel.size; ++c) {
                const int w = kernel.weights[r * kernel.size + c];
                if (w == 0)
                    continue;
                for (int x = 0; x < plane.width; ++x) {
                    const T* px = line + size_t(cols[x + c]) * plane.channels;
                    int64_t* sum = sums.data() + size_t(x) * plane.channels;
                    for (int ch = 0; ch < plane.channels; ++ch)
                        sum[ch] += int64_t(w) * px[ch];
                }
            }
        }
        T* out = plane.samples.data() + size_t(y) * rowStride;
        for (size_t i = 0; i < rowStride; ++i) {
            const double v = RoundHalfEven(double(sums[i]) / kernel.divisor + bias);
            out[i] = static_cast<T>(std::clamp(v, 0.0, double(plane.range)));
        }
    }
}

enum class Rank { Median, Min, Max };

template <class T>
void rankFilter(const Plane<T>& plane, int size, Rank rank)
{
    const int half = size / 2;
    const std::vector<int> cols = clampedIndices(plane.width, half), rows = clampedIndices(plane.height, half);
    const std::vector<T> source(plane.samples.begin(), plane.samples.end());
    const size_t rowStride = size_t(plane.width) * plane.channels;
    std::vector<T> window(size_t(size) * size);
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x)
            for (int ch = 0; ch < plane.channels; ++ch) {
                size_t n = 0;
                for (int r = 0; r < size; ++r) {
                    const T* line = source.data() + size_t(rows[y + r]) * rowStride + ch;
                    for (int c = 0; c < size; ++c)
                        window[n++] = line[size_t(cols[x + c]) * plane.channels];
                }
                T v;
                if (rank == Rank::Min)
                    v = *std::min_element(window.begin(), window.end());
                else if (rank == Rank::Max)
                    v = *std::max_element(window.begin(), window.end());
                else {
                    std::nth_element(window.begin(), window.begin() + window.size() / 2, window.end());
                    v = window[window.size() / 2];
                }
                plane.at(x, y, ch) = v;
            }
}

// The picture turned or reflected: the new picture's pixel (x, y) is the old one's at source(x, y).
template <class T, class Source>
std::vector<T> transformed(const Plane<T>& plane, int newWidth, int newHeight, Source source)
{
    std::vector<T> out(plane.samples.size());
    size_t i = 0;
    for (int y = 0; y < newHeight; ++y)
        for (int x = 0; x < newWidth; ++x) {
            auto [sx, sy] = source(x, y);
            for (int ch = 0; ch < plane.channels; ++ch)
                out[i++] = plane.at(sx, sy, ch);
        }
    return out;
}

// Rotations and reflections; the new width and height go to `width` and `height`.
template <class T>
void transform(const Plane<T>& plane, int32_t code, int& width, int& height)
{
    const int w = plane.width, h = plane.height;
    std::vector<T> out;
    switch (code) {
    case foClock90: // a quarter clockwise
    case foClockwise270:
        out = transformed(plane, h, w, [&](int x, int y) { return std::pair{y, h - 1 - x}; });
        std::swap(width, height);
        break;
    case foClock270: // a quarter counter-clockwise
    case foClockwise90:
        out = transformed(plane, h, w, [&](int x, int y) { return std::pair{w - 1 - y, x}; });
        std::swap(width, height);
        break;
    case foClock180:
    case foClockwise180:
        out = transformed(plane, w, h, [&](int x, int y) { return std::pair{w - 1 - x, h - 1 - y}; });
        break;
    case foFlip: out = transformed(plane, w, h, [&](int x, int y) { return std::pair{x, h - 1 - y}; }); break;
    case foMirror: out = transformed(plane, w, h, [&](int x, int y) { return std::pair{w - 1 - x, y}; }); break;
    default: return;
    }
    std::copy(out.begin(), out.end(), plane.samples.begin());
}

template <class T>
void swapChannels(const Plane<T>& plane, int a, int b)
{
    if (plane.channels < 3)
        return;
    for (size_t i = 0; i < plane.samples.size(); i += plane.channels)
        std::swap(plane.samples[i + a], plane.samples[i + b]);
}

// Invert, threshold, gamma, contrast and brightness through a table of every sample value. False when the
// value leaves the picture as it is (a gamma of 0 or less).
template <class T>
bool pointOperation(const Plane<T>& plane, int32_t code, double value)
{
    const double range = plane.range;
    std::vector<T> table(size_t(plane.range) + 1);
    for (int v = 0; v <= plane.range; ++v) {
        const double x = v / range;
        double y;
        switch (code) {
        case foInvertColor: table[v] = static_cast<T>(plane.range - v); continue;
        case foThresholding: table[v] = static_cast<T>(2 * v >= plane.range ? plane.range : 0); continue;
        case foGammaUp:
        case foGammaDown:
            if (!(value > 0))
                return false;
            y = std::pow(x, 1 / value);
            break;
        case foContrastUp:
        case foContrastDown: y = x * (1 + value / 100); break;
        default: y = x + value / 100; break; // brightness
        }
        table[v] = static_cast<T>(RoundHalfEven(std::clamp(y, 0.0, 1.0) * range));
    }
    for (T& s : plane.samples)
        s = table[s];
    return true;
}

template <class T>
OperationResult channelOperation(const Plane<T>& plane, int32_t code, double value, int& width, int& height)
{
    bool preBlur = false;
    if (std::optional<Kernel> kernel = kernelOf(code, preBlur)) {
        if (preBlur)
            correlate(plane, kGauss3);
        correlate(plane, *kernel);
    } else if (code >= foMedian3x3 && code <= foMax5x5) {
        const Rank rank = code <= foMedian5x5 ? Rank::Median : code <= foMin5x5 ? Rank::Min : Rank::Max;
        rankFilter(plane, (code - foMedian3x3) % 2 == 0 ? 3 : 5, rank);
    } else if (code >= foClock90 && code <= foMirror) {
        transform(plane, code, width, height);
    } else if (code == foRedBlue) {
        swapChannels(plane, 0, 2);
    } else if (code == foRedGreen) {
        swapChannels(plane, 0, 1);
    } else if (code == foGreenBlue) {
        swapChannels(plane, 1, 2);
    } else if (!pointOperation(plane, code, value)) {
        return OperationResult::Unchanged;
    }
    return OperationResult::Applied;
}

// The picture as red, green and blue bytes: an indexed one through its table.
void expandToRgb(Picture& picture)
{
    if (picture.rgb)
        return;
    std::vector<uint8_t> rgb(picture.pixels.size() * 3);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint32_t colour = picture.table[picture.pixels[i]];
        rgb[3 * i] = colour >> 16 & 0xFF;
        rgb[3 * i + 1] = colour >> 8 & 0xFF;
        rgb[3 * i + 2] = colour & 0xFF;
    }
    picture.pixels = std::move(rgb);
    picture.rgb = true;
    picture.table = {};
}

// A 16-bit grey copy shows the high bytes of its samples.
void showGrey16(ImagingImage& copy)
{
    Picture& p = copy.picture;
    p.rgb = false;
    for (uint32_t v = 0; v < 256; ++v)
        p.table[v] = v << 16 | v << 8 | v;
    p.pixels.resize(copy.grey16.size());
    for (size_t i = 0; i < copy.grey16.size(); ++i)
        p.pixels[i] = static_cast<uint8_t>(copy.grey16[i] >> 8);
}

// ---- Histogram operations on 24-bit pixels ---------------------------------------------------------------

void stretch(Picture& p, const PictureHistograms& h)
{
    for (int ch = 0; ch < 3; ++ch) {
        const int32_t low = HistogramPercentile(h.counts[ch], 1.0);
        const int32_t high = HistogramPercentile(h.counts[ch], 99.0);
        const int32_t r = high - low;
        const double expanded = r + RoundHalfEven((255 - r) * 1.0);
        const double scale = r == 0 ? 1.0 : expanded / r;
        std::array<uint8_t, 256> table;
        for (int v = 0; v < 256; ++v)
            table[v] = static_cast<uint8_t>(std::clamp(RoundHalfEven((v - low) * scale), 0.0, 255.0));
        for (size_t i = ch; i < p.pixels.size(); i += 3)
            p.pixels[i] = table[p.pixels[i]];
    }
}

struct Hls {
    double h, l, s; // hue in sixths of a turn (possibly negative), lightness, saturation
};

Hls toHls(double r, double g, double b)
{
    const double M = std::max({r, g, b}), m = std::min({r, g, b});
    const double l = (M + m) / 2;
    if (M == m)
        return {0, l, 0};
    const double d = M - m;
    const double s = l <= 0.5 ? d / (M + m) : d / (2 - M - m);
    double h;
    if (M == r)
        h = (g - b) / d;
    else if (M == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    return {h, l, s};
}

double hueChannel(double m1, double m2, double turn)
{
    turn -= std::floor(turn);
    if (turn < 1.0 / 6)
        return m1 + (m2 - m1) * turn * 6;
    if (turn < 0.5)
        return m2;
    if (turn < 2.0 / 3)
        return m1 + (m2 - m1) * (2.0 / 3 - turn) * 6;
    return m1;
}

void equalizeLuminance(Picture& p)
{
    const size_t pixels = p.pixels.size() / 3;
    std::vector<Hls> hls(pixels);
    std::vector<uint8_t> level(pixels);
    std::array<int64_t, 256> count{};
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* px = &p.pixels[3 * i];
        hls[i] = toHls(px[0] / 255.0, px[1] / 255.0, px[2] / 255.0);
        level[i] = static_cast<uint8_t>(std::clamp(std::trunc(255 * hls[i].l), 0.0, 255.0));
        ++count[level[i]];
    }
    const double k = 255.0 / double(pixels);
    std::array<double, 256> table;
    double sum = 0;
    for (int i = 0; i < 256; ++i) {
        sum += k * double(count[i]);
        table[i] = std::min(RoundHalfEven(sum), 255.0);
    }
    auto toByte = [](double x) { return static_cast<uint8_t>(std::clamp(RoundHalfEven(x * 255), 0.0, 255.0)); };
    for (size_t i = 0; i < pixels; ++i) {
        const double l = table[level[i]] / 255, s = hls[i].s, turn = hls[i].h / 6;
        uint8_t* px = &p.pixels[3 * i];
        if (s == 0) {
            px[0] = px[1] = px[2] = toByte(l);
            continue;
        }
        const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s, m1 = 2 * l - m2;
        px[0] = toByte(hueChannel(m1, m2, turn + 1.0 / 3));
        px[1] = toByte(hueChannel(m1, m2, turn));
        px[2] = toByte(hueChannel(m1, m2, turn - 1.0 / 3));
    }
}

void equalizeChannels(Picture& p, const PictureHistograms& h, int32_t channel)
{
    const int64_t pixels = int64_t(p.pixels.size() / 3);
    for (int ch = 0; ch < 3; ++ch) {
        if (channel != 0 && channel != ch + 1)
            continue;
        const std::array<uint8_t, 256> table = ChannelEqualizationTable(h.counts[ch], pixels);
        for (size_t i = ch; i < p.pixels.size(); i += 3)
            p.pixels[i] = table[p.pixels[i]];
    }
}

OperationResult histogramOperation(ImagingImage& copy, int32_t code, int32_t channel)
{
    if (code == foEqualizeColor && !IsOperationChannel(channel))
        return OperationResult::Unchanged;
    Picture p = copy.picture;
    expandToRgb(p);
    const PictureHistograms h = HistogramsOf(p);
    if (code == foStretchHisto)
        stretch(p, h);
    else if (code == foEqualizeLuminance)
        equalizeLuminance(p);
    else
        equalizeChannels(p, h, channel);
    copy.picture = std::move(p);
    copy.grey16.clear();
    return OperationResult::Applied;
}

} // namespace

bool OperationNeedsCanvas(int32_t code)
{
    return (code >= foGaussianBlur && code <= foMax5x5) || (code >= foInvertColor && code <= foBrightnessDown);
}

bool IsReplayable(const TFilterObject& record)
{
    return record.Code >= foGaussianBlur && record.Code <= foEqualizeColor && IsOperationChannel(record.Channel);
}

OperationResult ApplyImageOperation(ImagingImage& copy, int32_t code, double value, int32_t channel)
{
    if (code < foGaussianBlur || code > foEqualizeColor || !std::isfinite(value))
        return OperationResult::Unchanged;
    if (copy.picture.empty() || (copy.isGrey16() && copy.grey16.size() != size_t(copy.picture.width) *
                                                        size_t(copy.picture.height)))
        return OperationNeedsCanvas(code) ? OperationResult::Refused : OperationResult::Unchanged;
    if (code >= foStretchHisto)
        return histogramOperation(copy, code, channel);

    Picture& p = copy.picture;
    OperationResult result;
    if (copy.isGrey16()) {
        Plane<uint16_t> plane{p.width, p.height, 1, 65535, copy.grey16};
        result = channelOperation(plane, code, value, p.width, p.height);
        showGrey16(copy);
    } else {
        expandToRgb(p);
        Plane<uint8_t> plane{p.width, p.height, 3, 255, p.pixels};
        result = channelOperation(plane, code, value, p.width, p.height);
    }
    return result;
}

// ---- Histograms ---------------------------------------------------------------------------------------------

std::array<int32_t, 256> HistogramBarHeights(const HistogramCounts& counts, int64_t pixels, HistogramScale scale)
{
    std::array<int32_t, 256> bars{};
    const int32_t max = *std::max_element(counts.begin(), counts.end());
    if (max <= 0)
        return bars;
    const double k = double(pixels) / max >= 10 ? 1 : 10;
    for (int i = 0; i < 256; ++i) {
        double h = 0;
        if (scale == HistogramScale::Linear)
            h = RoundHalfEven(counts[i] * double(kHistogramHeight) / (max / k));
        else if (counts[i] > 0)
            h = RoundHalfEven(std::log2(double(counts[i])));
        bars[i] = static_cast<int32_t>(std::clamp(h, 0.0, double(kHistogramHeight)));
    }
    return bars;
}

std::optional<HistogramStatistics> HistogramStatisticsOf(const HistogramCounts& counts)
{
    double n = 0, sum = 0, squares = 0;
    for (int i = 0; i < 256; ++i) {
        n += counts[i];
        sum += double(i) * counts[i];
        squares += double(i) * i * counts[i];
    }
    if (n <= 0)
        return std::nullopt;
    HistogramStatistics s;
    s.mean = RoundDecimals(2, sum / n);
    if (n > 1)
        s.deviation = RoundDecimals(2, std::sqrt(std::max(0.0, (squares - s.mean * s.mean * n) / (n - 1))));
    return s;
}

std::string FormatHistogramFigure(double value)
{
    return FormatGeneral(value);
}

int32_t HistogramPercentile(const HistogramCounts& counts, double percent)
{
    double total = 0;
    for (int32_t c : counts)
        total += c;
    double running = 0;
    for (int i = 0; i < 255; ++i) {
        running += counts[i];
        if (running * 100 >= percent * total)
            return i;
    }
    return 254;
}

std::array<uint8_t, 256> ChannelEqualizationTable(const HistogramCounts& counts, int64_t pixels)
{
    std::array<uint8_t, 256> table{};
    if (pixels <= 0)
        return table;
    const double k = 255.0 / double(pixels);
    int64_t t = 0;
    for (int i = 0; i < 256; ++i) {
        t = std::min<int64_t>(t + RoundToInt64(k * counts[i]), 255);
        table[i] = static_cast<uint8_t>(t);
    }
    return table;
}
