#pragma once
// Calibrating an image by hand, without a window: a line of known real length measured in pixels gives the
// physical size of one pixel, which calibrates X, Y or both.
#include "imageview/engine/uCalibration.h"

#include <optional>
#include <string>
#include <string_view>

// Which axes a manual calibration is for: X only, Y only, or both alike.
enum class CalibrationDirection { X, Y, XY };

// The delta text of a pixel distance and a real distance: real / pixels in the seven-digit form; none when
// either text is empty or either value is not above 0. Throws ConversionError when a text is not a number.
std::optional<std::string> PhysicalDeltaFromDistances(std::string_view pixels, std::string_view real);

// What the user applies: the delta and the names chosen from the lists.
struct ManualCalibration {
    double delta = 1.0;
    std::string units;
    std::string spatialFormat;
    std::string dataType;
};

// The pixel size an image takes from a manual calibration; an axis the direction leaves is absent.
struct CalibratedPixelSize {
    std::optional<double> width;
    std::optional<double> height;
};

// The calibration takes the names and, for its axes, the units and the delta; an axis the direction leaves
// gets an empty unit and a delta of 1.0.
CalibratedPixelSize ApplyManualCalibration(TCalibration& calibration, CalibrationDirection direction,
                                           const ManualCalibration& manual);
