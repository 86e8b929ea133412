#pragma once
// The small rules of KX_Preview's image control and window that need no window: the colour scheme and tool
// shortcuts, frame stepping, the random mosaic and the window sliders' ranges.
#include "imageview/engine/ImageWindowRules.h"

#include <cstdint>
#include <random>

// Color(Kind): 1 colour ramp (scheme 2), 2 reversed grey (-1), 3 reversed colour ramp (-2), anything else grey (1).
int ColorSchemeOfKind(int kind);
// Tool(Code): the tool Code + 1, and 1 (contrast) when that is above 5.
int ToolOfCode(int code);

// The frame after `slice` of `count`: frame 1 after the last (or with a single frame).
int NextFrameOf(int slice, int count);
// The frame before `slice`: the last before frame 1 (frame 1 with a single frame).
int PreviousFrameOf(int slice, int count);

struct MosaicLayout {
    int rows = 1;
    int cols = 1;
    bool operator==(const MosaicLayout&) const = default;
};
// What MosaicShow turns `shown` into: from 1 x 1 a layout of 2 to 4 rows and 2 to 3 columns drawn from
// `random`, otherwise back to 1 x 1.
MosaicLayout NextMosaicLayout(MosaicLayout shown, std::mt19937& random);

// A window slider's range: that of the image window's bar (WidthBarRange, CentreBarRange), widened to take in
// the value it is set to, so that setting the slider never changes the image's window.
SliderRange WidthSliderRange(int32_t sliceMin, int32_t sliceMax, int width);
SliderRange CenterSliderRange(int32_t sliceMin, int32_t sliceMax, int centre);
