/*
 * Pure functions on plain numbers, except NextMosaicLayout, which draws from the caller's
 * generator. The slider ranges come from Holding applied to the bar ranges of ImageWindowRules.
 */
#include "preview/core/ControlRules.h"

#include <algorithm>
#include <limits>

namespace {

int saturated(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

int ColorSchemeOfKind(int kind)
{
    switch (kind) {
    case 1:
        return 2;
    case 2:
        return -1;
    case 3:
        return -2;
    default:
        return 1;
    }
}

int ToolOfCode(int code)
{
    const int64_t tool = int64_t(code) + 1;
    // The sum is taken in 64 bits so that the largest int cannot overflow. For example, code 4
    // gives tool 5, code 5 gives 1, and a negative code gives 0 or less.
    return tool > 5 ? 1 : saturated(tool);
}

int NextFrameOf(int slice, int count)
{
    return slice >= count ? 1 : slice + 1;
}

int PreviousFrameOf(int slice, int count)
{
    return slice <= 1 ? std::max(count, 1) : slice - 1;
}

MosaicLayout NextMosaicLayout(MosaicLayout shown, std::mt19937& random)
{
    if (shown.rows != 1 || shown.cols != 1)
        return {};
    std::uniform_int_distribution<int> rows(2, 4), cols(2, 3);
    // Rows are drawn before columns, so one generator state always gives the same layout.
    const int r = rows(random);
    return {r, cols(random)};
}

SliderRange WidthSliderRange(int32_t sliceMin, int32_t sliceMax, int width)
{
    return Holding(WidthBarRange(sliceMin, sliceMax), width);
}

SliderRange CenterSliderRange(int32_t sliceMin, int32_t sliceMax, int centre)
{
    return Holding(CentreBarRange(sliceMin, sliceMax), centre);
}
