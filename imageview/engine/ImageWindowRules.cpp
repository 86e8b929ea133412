/*
 * Pure computations for the image window, each depending only on its arguments and the header's
 * constants, with no shared state and no order of calls. Window sizes add fixed margins to the
 * image and take the rulers off after the width floor. Bar ranges double in 64 bits and clamp to
 * int. Frame steps wrap at both ends. The saved format and name follow the upper-case extension.
 * The quality text is parsed and clamped, and a header listing is folded onto one line.
 */
#include "imageview/engine/ImageWindowRules.h"

#include "imagefiles/HeaderFields.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <limits>

int WindowWidthFor(int imageColumns)
{
    return imageColumns + 30;
}

int WindowHeightFor(int imageRows, bool controlPanelShown)
{
    return imageRows + 66 + (controlPanelShown ? kControlPanelHeight : 0);
}

WindowSize FittedWindowSize(int imageColumns, int imageRows, bool controlPanelShown, bool rulersShown)
{
    // The floor applies before the rulers are taken off, so a narrow image with the rulers hidden
    // gives 450 - 16 = 434 wide.
    const int width = std::max(WindowWidthFor(imageColumns), kLeastFittedWindowWidth);
    const int height = WindowHeightFor(imageRows, controlPanelShown);
    if (rulersShown)
        return {width, height};
    return {width - kRulerColumnWidth, height - kRulerRowHeight};
}

SliderRange WidthBarRange(int32_t sliceMin, int32_t sliceMax)
{
    // Doubling goes through int64_t so that values near the int32 limits cannot overflow: 2 *
    // 2000000000 = 4000000000 clamps to INT_MAX.
    auto twice = [](int32_t v) {
        return static_cast<int>(std::clamp<int64_t>(2 * int64_t(v), std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max()));
    };
    return {twice(sliceMin), twice(sliceMax)};
}

SliderRange CentreBarRange(int32_t sliceMin, int32_t sliceMax)
{
    return {sliceMin, sliceMax};
}

SliderRange Holding(SliderRange range, int value)
{
    return {std::min(range.min, value), std::max(range.max, value)};
}

int NextSliceWrapping(int slice, int count)
{
    // With count 10, slice 10 gives 1 and slice 3 gives 4; any slice above count also wraps to 1.
    return slice >= count ? 1 : slice + 1;
}

int PreviousSliceWrapping(int slice, int count)
{
    // Slice 1, or anything below it, wraps to count.
    return slice <= 1 ? count : slice - 1;
}

std::string SliceText(int slice, int count)
{
    return std::to_string(slice) + "/" + std::to_string(count);
}

int CineInterval(int speed)
{
    // Speed 0 gives 101 and speed 50 gives 51; speed 100 gives 1, which is raised to 16, as is any
    // speed above 85.
    return std::max(101 - speed, kCineIntervalFloor);
}

SavedFormat SavedFormatOf(std::string_view name)
{
    const std::string ext = UpperExtension(name);
    if (ext == ".JPG" || ext == ".JPEG")
        return SavedFormat::Jpeg;
    if (ext == ".JP2")
        return SavedFormat::Jpeg2000;
    return SavedFormat::Bitmap;
}

std::string SavedFileName(std::string_view name)
{
    if (SavedFormatOf(name) != SavedFormat::Bitmap)
        return std::string(name);
    return std::string(name.substr(0, name.size() - ExtensionOf(name).size())) + ".bmp";
}

int JpegQualityOf(std::string_view setting)
{
    int32_t quality = 0;
    // A text that does not parse gives 80; a parsed value is clamped, so 0 gives 1 and 250 gives
    // 100.
    if (!TryParseInt32(setting, quality))
        return 80;
    return std::clamp(quality, 1, 100);
}

std::string HeaderListingLine(std::string_view headerText)
{
    std::string line = "|";
    line += headerText;
    // Replacement starts after the leading bar, and only '\r' is replaced: "A\r\nB" gives
    // "|A|\nB".
    std::replace(line.begin() + 1, line.end(), '\r', '|');
    return line;
}
