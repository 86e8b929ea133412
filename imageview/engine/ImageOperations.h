#pragma once
// The image operations of the image-operation window, on an image window's imaging copy: convolutions, rank
// filters, rotations, reflections and channel swaps, point operations and the histogram operations, each known
// by its TFilterOperation code (uFiltersObject.h).
//
// What an operation works on:
//   - an indexed copy is expanded through its colour table into red, green and blue first;
//   - a 16-bit grey copy works on its samples (0 .. 65535) and shows their high bytes afterwards;
//   - a channel value x on the 0 .. 1 scale is the sample / the range (255 or 65535).
// Codes 1 to 39 work channel by channel. A kernel entry (r, c) of a k x k kernel (h = k div 2) weighs the
// pixel (y + r - h, x + c - h); positions outside the picture take the nearest edge pixel. Each pass (the
// pre-blur of codes 5 to 11 and 13 is one) divides by the divisor, adds the bias times the range, rounds
// halves to the even neighbour and clamps to the range. Codes 40 to 42 build a new 24-bit picture from a
// 24-bit copy and its histograms, which they compute first.
#include "imageview/engine/ImagingImage.h"
#include "imageview/engine/uFiltersObject.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

enum class OperationResult {
    Applied,   // the copy holds the result
    Unchanged, // nothing to do: an unknown code or channel, a value that is not finite, a gamma <= 0
    Refused,   // the copy holds no picture the operation can work on; it is left as it was
};

// Codes 1 to 20 and 32 to 39: the convolutions, rank filters and point operations.
bool OperationNeedsCanvas(int32_t code);
// The channel choice of channel equalization: 0 red, green and blue, 1 red, 2 green, 3 blue.
constexpr bool IsOperationChannel(int32_t channel)
{
    return channel >= 0 && channel <= 3;
}
// A record that a replay applies: a known code and channel.
bool IsReplayable(const TFilterObject& record);

// How far an operation running on another thread is, and whether it is to stop: the operation writes the share
// of its work done and reads `cancelled` as it goes; a cancelled operation stops early and leaves the copy half
// done (the caller drops it).
struct OperationProgress {
    std::atomic<bool> cancelled{false};
    std::atomic<double> done{0}; // 0 .. 1
};

// Applies one operation to the copy. `value` is the point operations' parameter (gamma, contrast or brightness
// percent); `channel` the channel choice of code 42. The work is spread over the processor's cores.
OperationResult ApplyImageOperation(ImagingImage& copy, int32_t code, double value, int32_t channel,
                                    OperationProgress* progress = nullptr);

// ---- Histograms as the window draws them ----------------------------------------------------------------

using HistogramCounts = std::array<int32_t, 256>;
enum class HistogramScale { Linear, Logarithmic };
constexpr int kHistogramWidth = 258;
constexpr int kHistogramHeight = 160;

// The height of each bin's bar in a histogram picture, at most kHistogramHeight: linear, count × 160 / (max /
// k) with k 1 when pixels / max >= 10, else 10; logarithmic, log2(count); both rounded. All 0 when every count
// is 0.
std::array<int32_t, 256> HistogramBarHeights(const HistogramCounts& counts, int64_t pixels, HistogramScale scale);

struct HistogramStatistics {
    double mean = 0;      // Σ i × count / N, to two decimals
    double deviation = 0; // sqrt((Σ i² × count − mean² × N) / (N − 1)) with the rounded mean, to two decimals;
                          // 0 when N <= 1
};
// None when the histogram counts nothing.
std::optional<HistogramStatistics> HistogramStatisticsOf(const HistogramCounts& counts);
// A histogram figure as its label shows it: the general number format.
std::string FormatHistogramFigure(double value);

// ---- The histogram operations' tables, as the operations use them -------------------------------------

// The first bin at which the running count reaches `percent` % of the total, at most 254.
int32_t HistogramPercentile(const HistogramCounts& counts, double percent);
// The value of every level of a channel after equalization over `pixels` pixels.
std::array<uint8_t, 256> ChannelEqualizationTable(const HistogramCounts& counts, int64_t pixels);
