#include "imageview/engine/ImageOperations.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numeric>
#include <span>
#include <thread>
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

// ---- Running a pass over the rows ------------------------------------------------------------------------------

// A pass of an operation over the rows of its picture, and the share of the operation it stands for.
struct Pass {
    OperationProgress* progress = nullptr;
    double from = 0;
    double span = 1;
};

bool cancelled(const Pass& pass)
{
    return pass.progress && pass.progress->cancelled.load(std::memory_order_relaxed);
}

// Rows 0 .. rows - 1 in bands, one band per core (a small picture in one). `makeWorker()` is called once per
// band, in the band's own thread, and gives the function that works one row (with buffers of its own). The
// pass stops early when the progress is cancelled: false then. What a band throws is thrown here.
template <class MakeWorker>
bool forEachRow(int rows, const Pass& pass, MakeWorker makeWorker)
{
    const int cores = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    const int bands = std::max(1, std::min(cores, rows / 64));
    std::atomic<int> done{0};
    std::vector<std::exception_ptr> failures(static_cast<size_t>(bands));
    auto band = [&](int b) {
        try {
            auto worker = makeWorker();
            const int y0 = int(int64_t(rows) * b / bands), y1 = int(int64_t(rows) * (b + 1) / bands);
            for (int y = y0; y < y1; ++y) {
                if (cancelled(pass))
                    return;
                worker(y);
                const int n = done.fetch_add(1, std::memory_order_relaxed) + 1;
                if (pass.progress && n % 16 == 0)
                    pass.progress->done.store(pass.from + pass.span * n / rows, std::memory_order_relaxed);
            }
        } catch (...) {
            failures[size_t(b)] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> others;
        for (int b = 1; b < bands; ++b)
            others.emplace_back(band, b);
        band(0);
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    if (pass.progress)
        pass.progress->done.store(pass.from + pass.span, std::memory_order_relaxed);
    return !cancelled(pass);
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

    size_t stride() const { return size_t(width) * size_t(channels); }
    T& at(int x, int y, int c) const { return samples[size_t(y) * stride() + size_t(x) * channels + c]; }
};

// Position n - h .. n + h clamped into 0 .. limit - 1, for every n: the nearest edge pixel outside.
std::vector<int> clampedIndices(int limit, int half)
{
    std::vector<int> index(size_t(limit) + 2 * size_t(half));
    for (int i = 0; i < int(index.size()); ++i)
        index[i] = std::clamp(i - half, 0, limit - 1);
    return index;
}

// The plane's rows widened by `half` pixels on each side with copies of their edge pixels, so that a
// kernel's row reads contiguous samples.
template <class T>
std::vector<T> paddedRows(const Plane<T>& plane, int half)
{
    const size_t ch = size_t(plane.channels), width = size_t(plane.width) + 2 * size_t(half);
    std::vector<T> padded(width * ch * size_t(plane.height));
    const std::vector<int> cols = clampedIndices(plane.width, half);
    for (int y = 0; y < plane.height; ++y) {
        const T* in = plane.samples.data() + size_t(y) * plane.stride();
        T* out = padded.data() + size_t(y) * width * ch;
        for (size_t x = 0; x < width; ++x)
            std::copy_n(in + size_t(cols[x]) * ch, ch, out + x * ch);
    }
    return padded;
}

// Whether the kernel is the outer product of a column and a row of whole numbers (the Gaussians, Sobel and
// Prewitt): then two passes of `size` taps each give exactly the sums of the kernel's size² taps.
bool separable(const Kernel& kernel, std::vector<int>& column, std::vector<int>& row)
{
    const int n = kernel.size;
    auto w = [&](int r, int c) { return kernel.weights[size_t(r * n + c)]; };
    int pr = -1, pc = -1;
    for (int i = 0; i < n * n && pr < 0; ++i)
        if (kernel.weights[size_t(i)] != 0) {
            pr = i / n;
            pc = i % n;
        }
    if (pr < 0)
        return false;
    row.assign(size_t(n), 0);
    column.assign(size_t(n), 0);
    // Row pr divided by its greatest common divisor is the row vector; each row is a whole multiple of it.
    int g = 0;
    for (int c = 0; c < n; ++c)
        g = std::gcd(g, w(pr, c));
    for (int c = 0; c < n; ++c)
        row[size_t(c)] = w(pr, c) / g;
    for (int r = 0; r < n; ++r) {
        if (w(r, pc) % row[size_t(pc)] != 0)
            return false;
        column[size_t(r)] = w(r, pc) / row[size_t(pc)];
        for (int c = 0; c < n; ++c)
            if (w(r, c) != column[size_t(r)] * row[size_t(c)])
                return false;
    }
    return true;
}

// The sample a sum of weighted samples becomes: divided by the divisor, the bias added, rounded half to even
// and clamped to the range. For 8-bit samples the sums are few: a table of every one.
class SumToSample {
public:
    SumToSample(const Kernel& kernel, int range) : m_divisor(kernel.divisor), m_bias(kernel.bias * range), m_range(range)
    {
        if (range > 255)
            return;
        int64_t negative = 0, positive = 0;
        for (int w : kernel.weights)
            (w < 0 ? negative : positive) += int64_t(w) * range;
        m_lowest = negative;
        m_table.resize(size_t(positive - negative + 1));
        for (int64_t sum = negative; sum <= positive; ++sum)
            m_table[size_t(sum - negative)] = static_cast<uint16_t>(compute(sum));
    }
    int operator()(int64_t sum) const
    {
        return m_table.empty() ? compute(sum) : m_table[size_t(sum - m_lowest)];
    }

private:
    int compute(int64_t sum) const
    {
        return static_cast<int>(std::clamp(RoundHalfEven(double(sum) / m_divisor + m_bias), 0.0, double(m_range)));
    }
    double m_divisor;
    double m_bias;
    int m_range;
    int64_t m_lowest = 0;
    std::vector<uint16_t> m_table;
};

// Sums stay within 32 bits: every kernel here weighs at most 256 in all, times at most 65535.
using Sum = int32_t;

template <class T>
bool correlate(const Plane<T>& plane, const Kernel& kernel, const Pass& pass)
{
    const int half = kernel.size / 2;
    const std::vector<T> padded = paddedRows(plane, half);
    const std::vector<int> rows = clampedIndices(plane.height, half);
    const size_t ch = size_t(plane.channels), stride = plane.stride();
    const size_t paddedStride = (size_t(plane.width) + 2 * size_t(half)) * ch;
    const SumToSample toSample(kernel, plane.range);
    std::vector<int> column, row;
    const bool twoPasses = separable(kernel, column, row);
    // `weights` of one kernel row over padded source row `source`, added into `sums`.
    auto addRow = [&](std::vector<Sum>& sums, int source, const int* weights) {
        const T* line = padded.data() + size_t(source) * paddedStride;
        for (int c = 0; c < kernel.size; ++c)
            if (const Sum w = weights[c])
                for (size_t i = 0, o = size_t(c) * ch; i < stride; ++i)
                    sums[i] += w * Sum(line[o + i]);
    };
    // A separable kernel sums each source row across once (its row vector), and those sums down (its column
    // vector); a band's rows come in order, so it keeps the last `size` source rows summed across.
    struct Across {
        int source = -1;
        std::vector<Sum> sums;
    };
    return forEachRow(plane.height, pass, [&] {
        std::vector<Across> kept(twoPasses ? size_t(kernel.size) : 0, Across{-1, std::vector<Sum>(stride)});
        return [&, kept = std::move(kept), oldest = size_t(0), sums = std::vector<Sum>(stride)](int y) mutable {
            auto acrossOf = [&](int source) -> const std::vector<Sum>& {
                for (const Across& a : kept)
                    if (a.source == source)
                        return a.sums;
                Across& a = kept[oldest++ % kept.size()];
                a.source = source;
                std::fill(a.sums.begin(), a.sums.end(), 0);
                addRow(a.sums, source, row.data());
                return a.sums;
            };
            std::fill(sums.begin(), sums.end(), 0);
            for (int r = 0; r < kernel.size; ++r) {
                const int source = rows[size_t(y + r)];
                if (!twoPasses) {
                    addRow(sums, source, kernel.weights.data() + r * kernel.size);
                } else if (const Sum k = column[size_t(r)]) {
                    const std::vector<Sum>& a = acrossOf(source);
                    for (size_t i = 0; i < stride; ++i)
                        sums[i] += k * a[i];
                }
            }
            T* out = plane.samples.data() + size_t(y) * stride;
            for (size_t i = 0; i < stride; ++i)
                out[i] = static_cast<T>(toSample(sums[i]));
        };
    });
}

enum class Rank { Median, Min, Max };

// The minimum or maximum over a size x size window is that over a row of size and then a column of size.
template <class T>
bool extremeFilter(const Plane<T>& plane, int size, Rank rank, const Pass& pass)
{
    const int half = size / 2;
    const size_t ch = size_t(plane.channels), stride = plane.stride();
    const std::vector<int> rows = clampedIndices(plane.height, half);
    auto better = [rank](T a, T b) { return rank == Rank::Min ? std::min(a, b) : std::max(a, b); };
    std::vector<T> across(plane.samples.size());
    const std::vector<T> padded = paddedRows(plane, half);
    const size_t paddedStride = (size_t(plane.width) + 2 * size_t(half)) * ch;
    const Pass first{pass.progress, pass.from, pass.span / 2}, second{pass.progress, pass.from + pass.span / 2, pass.span / 2};
    if (!forEachRow(plane.height, first, [&] {
            return [&](int y) {
                const T* line = padded.data() + size_t(y) * paddedStride;
                T* out = across.data() + size_t(y) * stride;
                for (size_t i = 0; i < stride; ++i) {
                    T v = line[i];
                    for (int c = 1; c < size; ++c)
                        v = better(v, line[i + size_t(c) * ch]);
                    out[i] = v;
                }
            };
        }))
        return false;
    return forEachRow(plane.height, second, [&] {
        return [&](int y) {
            T* out = plane.samples.data() + size_t(y) * stride;
            std::copy_n(across.data() + size_t(rows[size_t(y)]) * stride, stride, out);
            for (int r = 1; r < size; ++r) {
                const T* line = across.data() + size_t(rows[size_t(y + r)]) * stride;
                for (size_t i = 0; i < stride; ++i)
                    out[i] = better(out[i], line[i]);
            }
        };
    });
}

// The median of each size x size window (the middle of its size² samples, edge pixels repeated outside).
// Along a row the window slides by a column at a time: 8-bit samples keep a histogram of the window and its
// median (the count of samples below it tells which way it moves); 16-bit ones keep the window sorted.
template <class T>
bool medianFilter(const Plane<T>& plane, int size, const Pass& pass)
{
    const int half = size / 2;
    const size_t ch = size_t(plane.channels), stride = plane.stride();
    const size_t middle = size_t(size) * size_t(size) / 2;
    const std::vector<int> rows = clampedIndices(plane.height, half);
    const std::vector<T> padded = paddedRows(plane, half);
    const size_t paddedStride = (size_t(plane.width) + 2 * size_t(half)) * ch;
    return forEachRow(plane.height, pass, [&] {
        return [&, window = std::vector<T>(size_t(size) * size_t(size)), histogram = std::vector<int32_t>(256)](int y) mutable {
            T* out = plane.samples.data() + size_t(y) * stride;
            // The samples of padded column x of channel c in the window's rows.
            auto columnOf = [&](size_t x, size_t c, auto take) {
                for (int r = 0; r < size; ++r)
                    take(padded[size_t(rows[size_t(y + r)]) * paddedStride + x * ch + c]);
            };
            for (size_t c = 0; c < ch; ++c) {
                if constexpr (sizeof(T) == 1) {
                    std::fill(histogram.begin(), histogram.end(), 0);
                    for (int x = 0; x < size; ++x)
                        columnOf(size_t(x), c, [&](T v) { ++histogram[v]; });
                    size_t below = 0; // samples of the window below `median`
                    int median = 0;
                    auto settle = [&] {
                        while (below > middle)
                            below -= size_t(histogram[size_t(--median)]);
                        while (below + size_t(histogram[size_t(median)]) <= middle)
                            below += size_t(histogram[size_t(median++)]);
                    };
                    settle();
                    for (int x = 0;; ++x) {
                        out[size_t(x) * ch + c] = static_cast<T>(median);
                        if (x + 1 == plane.width)
                            break;
                        columnOf(size_t(x), c, [&](T v) {
                            --histogram[v];
                            below -= v < median;
                        });
                        columnOf(size_t(x + size), c, [&](T v) {
                            ++histogram[v];
                            below += v < median;
                        });
                        settle();
                    }
                } else {
                    size_t n = 0;
                    for (int x = 0; x < size; ++x)
                        columnOf(size_t(x), c, [&](T v) { window[n++] = v; });
                    std::sort(window.begin(), window.end());
                    for (int x = 0;; ++x) {
                        out[size_t(x) * ch + c] = window[middle];
                        if (x + 1 == plane.width)
                            break;
                        columnOf(size_t(x), c, [&](T v) { window.erase(std::lower_bound(window.begin(), window.end(), v)); });
                        columnOf(size_t(x + size), c, [&](T v) { window.insert(std::upper_bound(window.begin(), window.end(), v), v); });
                    }
                }
            }
        };
    });
}

// The picture turned or reflected: the new picture's pixel (x, y) is the old one's at source(x, y).
template <class T, class Source>
std::vector<T> transformed(const Plane<T>& plane, int newWidth, int newHeight, const Pass& pass, Source source)
{
    std::vector<T> out(plane.samples.size());
    const size_t ch = size_t(plane.channels);
    forEachRow(newHeight, pass, [&] {
        return [&](int y) {
            T* row = out.data() + size_t(y) * size_t(newWidth) * ch;
            for (int x = 0; x < newWidth; ++x) {
                auto [sx, sy] = source(x, y);
                std::copy_n(&plane.at(sx, sy, 0), ch, row + size_t(x) * ch);
            }
        };
    });
    return out;
}

// The picture reflected in place: upside down (`rows`), left to right (`columns`), or both (a half turn).
template <class T>
void reflect(const Plane<T>& plane, bool rows, bool columns, const Pass& pass)
{
    const size_t ch = size_t(plane.channels), stride = plane.stride();
    // Each pair of rows is swapped by the band of its upper row; a row in the middle only turns round.
    const int pairs = rows ? (plane.height + 1) / 2 : plane.height;
    forEachRow(pairs, pass, [&] {
        return [&](int y) {
            T* top = plane.samples.data() + size_t(y) * stride;
            T* bottom = plane.samples.data() + size_t(rows ? plane.height - 1 - y : y) * stride;
            auto turnRound = [&](T* row) {
                for (size_t l = 0, r = stride - ch; l < r; l += ch, r -= ch)
                    std::swap_ranges(row + l, row + l + ch, row + r);
            };
            if (top != bottom)
                std::swap_ranges(top, top + stride, bottom);
            if (columns) {
                turnRound(top);
                if (top != bottom)
                    turnRound(bottom);
            }
        };
    });
}

// Rotations and reflections; the new width and height go to `width` and `height`.
template <class T>
void transform(const Plane<T>& plane, int32_t code, int& width, int& height, const Pass& pass)
{
    const int w = plane.width, h = plane.height;
    std::vector<T> out;
    switch (code) {
    case foClock90: // a quarter clockwise
    case foClockwise270:
        out = transformed(plane, h, w, pass, [&](int x, int y) { return std::pair{y, h - 1 - x}; });
        std::swap(width, height);
        break;
    case foClock270: // a quarter counter-clockwise
    case foClockwise90:
        out = transformed(plane, h, w, pass, [&](int x, int y) { return std::pair{w - 1 - y, x}; });
        std::swap(width, height);
        break;
    case foClock180:
    case foClockwise180:
    case foFlip:
    case foMirror:
        reflect(plane, code != foMirror, code != foFlip, pass);
        return;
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
bool pointOperation(const Plane<T>& plane, int32_t code, double value, const Pass& pass)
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
    return forEachRow(plane.height, pass, [&] {
        return [&](int y) {
            T* row = plane.samples.data() + size_t(y) * plane.stride();
            for (size_t i = 0; i < plane.stride(); ++i)
                row[i] = table[row[i]];
        };
    });
}

template <class T>
OperationResult channelOperation(const Plane<T>& plane, int32_t code, double value, int& width, int& height,
                                 OperationProgress* progress)
{
    bool preBlur = false;
    const Pass whole{progress, 0, 1};
    if (std::optional<Kernel> kernel = kernelOf(code, preBlur)) {
        if (preBlur && !correlate(plane, kGauss3, {progress, 0, 0.5}))
            return OperationResult::Applied; // cancelled: the caller drops the copy
        correlate(plane, *kernel, preBlur ? Pass{progress, 0.5, 0.5} : whole);
    } else if (code >= foMedian3x3 && code <= foMedian5x5) {
        medianFilter(plane, code == foMedian3x3 ? 3 : 5, whole);
    } else if (code >= foMin3x3 && code <= foMax5x5) {
        extremeFilter(plane, (code - foMedian3x3) % 2 == 0 ? 3 : 5, code <= foMin5x5 ? Rank::Min : Rank::Max, whole);
    } else if (code >= foClock90 && code <= foMirror) {
        transform(plane, code, width, height, whole);
    } else if (code == foRedBlue) {
        swapChannels(plane, 0, 2);
    } else if (code == foRedGreen) {
        swapChannels(plane, 0, 1);
    } else if (code == foGreenBlue) {
        swapChannels(plane, 1, 2);
    } else if (!pointOperation(plane, code, value, whole)) {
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

OperationResult ApplyImageOperation(ImagingImage& copy, int32_t code, double value, int32_t channel,
                                    OperationProgress* progress)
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
        result = channelOperation(plane, code, value, p.width, p.height, progress);
        showGrey16(copy);
    } else {
        expandToRgb(p);
        Plane<uint8_t> plane{p.width, p.height, 3, 255, p.pixels};
        result = channelOperation(plane, code, value, p.width, p.height, progress);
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
