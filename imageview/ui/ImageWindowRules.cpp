/*
 * Holds the image window's pure rules: window sizes from the image size, wrapping slice steps, the
 * cine timer interval, the saved file's format and name from its extension, the JPEG quality
 * setting and the header listing line. None of them touch Qt or files.
 */
#include "imageview/ui/ImageWindowRules.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cctype>

namespace {

// Where the extension of a path begins (its last dot after the last '/'); npos when it has none.
size_t extensionStart(std::string_view path)
{
    // Only '/' counts as a separator. For example, "a.b/c" has its dot before the slash and so no
    // extension.
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::string_view::npos;
    return dot;
}

std::string upperExtension(std::string_view path)
{
    const size_t dot = extensionStart(path);
    // The extension keeps its dot, so it compares with ".JPG" and the like.
    std::string ext(dot == std::string_view::npos ? std::string_view() : path.substr(dot));
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

} // namespace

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
    // The minimum width is applied before the ruler column is taken off. Without rulers the result
    // can therefore be narrower than kLeastFittedWindowWidth.
    const int width = std::max(WindowWidthFor(imageColumns), kLeastFittedWindowWidth);
    const int height = WindowHeightFor(imageRows, controlPanelShown);
    if (rulersShown)
        return {width, height};
    return {width - kRulerColumnWidth, height - kRulerRowHeight};
}

int NextSliceWrapping(int slice, int count)
{
    // Slices are numbered from 1. For example, slice 5 of 5 goes to 1, and so does any slice above
    // the count.
    return slice >= count ? 1 : slice + 1;
}

int PreviousSliceWrapping(int slice, int count)
{
    // Slice 1, or anything below it, goes to the last slice.
    return slice <= 1 ? count : slice - 1;
}

std::string SliceText(int slice, int count)
{
    return std::to_string(slice) + "/" + std::to_string(count);
}

int CineInterval(int speed)
{
    // Speed 100 gives 1 and speed 1 gives 100, so a higher speed means a shorter interval.
    return 101 - speed;
}

SavedFormat SavedFormatOf(std::string_view name)
{
    const std::string ext = upperExtension(name);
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
    // A name with no extension simply gets one. For example, "scan.png" and "scan" both become
    // "scan.bmp", while "x.jpeg" is kept as it is.
    return std::string(name.substr(0, extensionStart(name))) + ".bmp";
}

int JpegQualityOf(std::string_view setting)
{
    int32_t quality = 0;
    // Text that does not parse gives 80. Numbers are clamped, so "150" gives 100 and "0" gives 1.
    if (!TryParseInt32(setting, quality))
        return 80;
    return std::clamp(quality, 1, 100);
}

std::string HeaderListingLine(std::string_view headerText)
{
    std::string line = "|";
    line += headerText;
    // Starting after the leading bar, every carriage return becomes a bar; line feeds stay. For
    // example, "A\rB\r" gives "|A|B|".
    std::replace(line.begin() + 1, line.end(), '\r', '|');
    return line;
}
