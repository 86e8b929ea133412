/*
 * Computes the echocardiographic results from the measured values and writes them in the report's
 * forms. Formulas that divide by a measured value check it first and give an empty optional
 * instead. numberOrNone turns an empty result into "-", and the line builders wrap the formatted
 * number in label and unit. Rounding always goes through RoundHalfEven, at two decimals through
 * RoundTwoDecimals.
 */
#include "imageview/engine/EchoMeasurements.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// 3π as the area-length formula writes it.
constexpr double kThreePi = 9.42477796076938;

std::string numberOrNone(std::optional<double> v, int decimals)
{
    return v ? FormatFixed(*v + 0.0, decimals) : std::string("-"); // + 0.0: no "-0"
}

} // namespace

double RoundTwoDecimals(double x)
{
    // Example: 0.125 gives 12.5, which rounds to 12, so 0.12; 0.375 gives 37.5, which rounds to
    // 38, so 0.38.
    return RoundHalfEven(x * 100.0) / 100.0;
}

std::optional<double> TMModeVSN::ShorteningPercent() const
{
    if (m2 == 0)
        return std::nullopt;
    // Example: m2 50 and m5 33 give 17 / 50 × 100 = 34.
    return RoundHalfEven((m2 - m5) / m2 * 100.0);
}

std::optional<double> TBModeVTD::AreaLengthVolume() const
{
    if (L == 0)
        return std::nullopt;
    return RoundHalfEven(8.0 * A * A / (kThreePi * L));
}

std::optional<double> TBModeVTS::AreaLengthVolume() const
{
    if (L == 0)
        return std::nullopt;
    return RoundHalfEven(0.85 * A * A / L);
}

double TDoppler::GradientFromPeak() const
{
    // Example: a peak of 250 cm/s gives 4 × 2.5² = 25 mmHg.
    return 4.0 * (Peak / 100.0) * (Peak / 100.0);
}

std::optional<double> TDoppler::GradientFromMean() const
{
    if (!Mean)
        return std::nullopt;
    return 4.0 * (*Mean / 100.0) * (*Mean / 100.0);
}

DopplerNumbers MeasureDoppler(double area, double mmWid, double xFirst, double xLast, double mmHt, double yMax,
                              double yMin)
{
    DopplerNumbers n;
    // Taking the magnitude of the pixel height turns a negative height into a positive velocity.
    // Example: height -2, yMax 40 and yMin 15 give 2 × 25 = 50.
    n.Peak = RoundTwoDecimals(std::abs(mmHt) * std::abs(yMax - yMin));
    const double width = std::abs(mmWid) * std::abs(xFirst - xLast);
    // A zero width leaves Mean empty, so the mean gradient has no value either.
    if (width != 0)
        n.Mean = RoundTwoDecimals(area / width);
    return n;
}

std::optional<double> PercentChange(std::optional<double> before, std::optional<double> after)
{
    if (!before || !after || *before == 0)
        return std::nullopt;
    return RoundHalfEven((*before - *after) / *before * 100.0);
}

BiplaneResult BiplaneVolume(double lp, double lq, const std::array<double, kEchoDiscCount>& rp,
                            const std::array<double, kEchoDiscCount>& rq)
{
    BiplaneResult r;
    // The difference divides by the longer axis. With lp ≥ lq and lp 0 it stays empty. Example: 80
    // and 72 give (1 - 0.9) × 100, about 10, rounded to 10.
    if (lp >= lq) {
        if (lp != 0)
            r.AxisDifference = RoundHalfEven((1.0 - lq / lp) * 100.0);
    } else {
        r.AxisDifference = RoundHalfEven((1.0 - lp / lq) * 100.0);
    }
    double sum = 0;
    for (int i = 0; i < kEchoDiscCount; ++i)
        sum += rp[size_t(i)] * rq[size_t(i)];
    // Example: twenty products of 1 with a longer axis of 80 give 20 × 80 × π / 20 = 80π, about
    // 251.3.
    r.Volume = sum * std::max(lp, lq) * std::numbers::pi / kEchoDiscCount;
    return r;
}

std::string EchoTwoDecimals(std::optional<double> v)
{
    return numberOrNone(v, 2);
}

std::string EchoInteger(std::optional<double> v)
{
    return numberOrNone(v, 0);
}

std::string EchoLengthLine(const std::string& text, std::optional<double> v, const std::string& unit)
{
    return text + ": " + EchoTwoDecimals(v) + " (" + unit + ")";
}

std::string EchoPercentLine(const std::string& text, std::optional<double> v)
{
    return text + ": " + EchoInteger(v) + " (%)";
}

std::string EchoShorteningLine(const std::string& text, std::optional<double> v)
{
    return text + ": " + EchoTwoDecimals(v) + " (%)";
}

std::string EchoAxisDifferenceLine(const std::string& text, std::optional<double> v)
{
    return text + ": " + EchoTwoDecimals(v) + "%";
}

std::string EchoGradientLine(const std::string& text, std::optional<double> v)
{
    return text + ": " + EchoInteger(v) + " (mmHg)";
}

std::string EchoUnitNumerator(const std::string& unit)
{
    // Without a "/", find returns npos, so the whole unit comes back.
    return unit.substr(0, unit.find('/'));
}
