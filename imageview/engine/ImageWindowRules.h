#pragma once
// The image window's rules that need no window: its size from the image, the ranges of the window's bars, the
// player's and the wheel's frame steps, the slice text of the status bar, the cine interval, the names and formats
// a shown picture is saved under, the JPEG quality setting and the one-line form of a header listing.
#include <cstdint>
#include <string>
#include <string_view>

// The rulers' column and row, and the control panel, in pixels.
inline constexpr int kRulerColumnWidth = 16;
inline constexpr int kRulerRowHeight = 15;
inline constexpr int kControlPanelHeight = 23;
// A window made to fit its image is never narrower than this.
inline constexpr int kLeastFittedWindowWidth = 450;

// The outer size of a window that shows the whole image with the rulers: the image's columns + 30, and its
// rows + 66 plus the control panel while that is shown.
int WindowWidthFor(int imageColumns);
int WindowHeightFor(int imageRows, bool controlPanelShown);

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};
// The size ResizeWindow gives: at least kLeastFittedWindowWidth wide; without the rulers their column and row
// are taken off.
WindowSize FittedWindowSize(int imageColumns, int imageRows, bool controlPanelShown, bool rulersShown);

// The range of a bar that sets the window (KX_Viewer's image window and KX_Preview alike). The width bar spans
// twice the frame's lowest to twice its highest value, the centre bar the lowest to the highest value.
struct SliderRange {
    int min = 0;
    int max = 0;
    bool operator==(const SliderRange&) const = default;
};
SliderRange WidthBarRange(int32_t sliceMin, int32_t sliceMax);
SliderRange CentreBarRange(int32_t sliceMin, int32_t sliceMax);
// The range widened to take in `value`: a bar set to the window shown must never move it, and a header's window
// often lies outside the values (a CT's W 400 C 40 over -888 .. 44).
SliderRange Holding(SliderRange range, int value);

// The frame after `slice` of `count`, the first after the last; and the one before, the last before the first.
int NextSliceWrapping(int slice, int count);
int PreviousSliceWrapping(int slice, int count);
// Status-bar text of the frame shown: "3/10".
std::string SliceText(int slice, int count);
// The shortest interval of a cine player's timer, in milliseconds: a window timer fires at the system tick,
// about 64 times a second, however short an interval it is asked for.
inline constexpr int kCineIntervalFloor = 16;
// The player's timer interval in milliseconds for a speed of 0 (slowest) to 100: 101 - speed, and
// kCineIntervalFloor at least.
int CineInterval(int speed);

// How a shown picture is saved, by the upper-case extension of the name: ".JPG" and ".JPEG" as JPEG, ".JP2" as
// JPEG 2000, anything else as a Windows bitmap under the name with its extension replaced by ".bmp".
enum class SavedFormat { Jpeg, Jpeg2000, Bitmap };
SavedFormat SavedFormatOf(std::string_view name);
std::string SavedFileName(std::string_view name);

// The jpeg-quality setting as a whole number from 1 to 100; a text that is no whole number gives the default 80.
int JpegQualityOf(std::string_view setting);

// A header listing on one line: "|" and the listing with every carriage return replaced by "|".
std::string HeaderListingLine(std::string_view headerText);
