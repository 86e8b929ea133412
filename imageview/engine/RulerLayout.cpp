#include "imageview/engine/RulerLayout.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::string_view kDivisionNames[] = {"Pixels", "Inches", "Centimeters", "Picas", "Calibration"};

// The periods of a fixed division, in ruler units; 0 where the division has none.
struct Periods {
    int64_t shortTick, mediumTick, longTick, label, labelDivisor;
};

Periods periodsOf(TDivType division)
{
    switch (division) {
    case dvInches: return {9, 36, 72, 72, 72};
    case dvCentimeters: return {7, 14, 28, 28, 28};
    case dvPicas: return {0, 6, 12, 24, 12};
    default: return {5, 10, 50, 50, 1};
    }
}

bool multipleOf(int64_t value, int64_t period)
{
    return period != 0 && value % period == 0;
}

int64_t saturatedTimes(int64_t a, int64_t b)
{
    __int128 p = __int128(a) * b;
    return static_cast<int64_t>(std::clamp<__int128>(p, std::numeric_limits<int64_t>::min(),
                                                     std::numeric_limits<int64_t>::max()));
}

} // namespace

std::string_view DivisionsName(TDivType division)
{
    const auto i = static_cast<size_t>(division);
    return i < std::size(kDivisionNames) ? kDivisionNames[i] : std::string_view();
}

bool DivisionsByName(std::string_view name, TDivType& division)
{
    for (size_t i = 0; i < std::size(kDivisionNames); ++i)
        if (kDivisionNames[i] == name) {
            division = static_cast<TDivType>(i);
            return true;
        }
    return false;
}

RulerLayout LayOutRuler(const RulerLayoutInput& in)
{
    RulerLayout out;
    if (!std::isfinite(in.scale) || in.length <= 0)
        return out;
    // Unit n lies n × round(Scale × 100) / 100 pixels from the start, Scroll pixels earlier.
    const int64_t hundredths = RoundToInt64(double(in.scale) * 100);
    if (hundredths <= 0)
        return out;
    const int64_t lastUnit = RoundToInt64((double(in.length) - 1 + in.scroll) / double(in.scale));
    auto positionOf = [&](int64_t n) {
        return static_cast<int64_t>(__int128(n) * hundredths / 100) - in.scroll;
    };
    // Only units that can show: from just before the start to just past the end.
    const int64_t firstShown = std::max<int64_t>(0, int64_t(in.scroll) * 100 / hundredths - 1);
    const int64_t lastShown = std::min<int64_t>(lastUnit, (int64_t(in.scroll) + in.length) * 100 / hundredths + 1);
    const bool horizontal = in.direction == rdHorizontal;

    auto addLabel = [&](int64_t n, std::string text, bool atStart, bool always) {
        const int64_t position = positionOf(n);
        if (always || position > 0)
            out.labels.push_back({position, std::move(text), atStart});
    };

    if (in.division == dvCustom) {
        // Calibrated: s units per physical unit; none when the delta gives no whole step. A negative delta (a
        // Doppler velocity axis) counts down from the origin.
        if (!std::isfinite(in.delta) || in.delta == 0)
            return out;
        const int64_t s = RoundToInt64(1.0 / std::abs(in.delta));
        if (s == 0)
            return out;
        const int64_t sign = in.delta < 0 ? -1 : 1;
        const int64_t period = s == 1 ? 100 : s < 5 ? saturatedTimes(10, s) : s;
        const int64_t half = period / 2;
        for (int64_t n = firstShown; n <= lastShown; ++n) {
            const int64_t fromOrigin = n - in.origin;
            if (multipleOf(fromOrigin, period)) {
                addLabel(n, std::to_string(sign * (fromOrigin / s)), horizontal, horizontal);
                out.ticks.push_back({positionOf(n), kTickLong, 0});
            } else if (s > 20 && multipleOf(fromOrigin, half)) {
                out.ticks.push_back({positionOf(n), kTickMedium, 0});
            }
        }
        return out;
    }

    const Periods p = periodsOf(in.division);
    // The short ticks of a horizontal ruler in pixels stop 2 pixels short of the base line.
    const int shortEnd = in.division == dvPixels && horizontal ? 2 : 0;
    for (int64_t n = firstShown; n <= lastShown; ++n) {
        if (multipleOf(n, p.label))
            addLabel(n, std::to_string(n / p.labelDivisor), false, false);
        if (multipleOf(n, p.longTick))
            out.ticks.push_back({positionOf(n), kTickLong, 0});
        else if (multipleOf(n, p.mediumTick))
            out.ticks.push_back({positionOf(n), kTickMedium, 0});
        else if (multipleOf(n, p.shortTick))
            out.ticks.push_back({positionOf(n), kTickShort, shortEnd});
    }
    return out;
}
