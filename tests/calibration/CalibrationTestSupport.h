#pragma once
// What the calibration tests share: the ultrasound test files, the kx_calib probe, and headers written as the
// header editor lists them.
#include "imageview/engine/uCalibration.h"
#include "tests/common/TestSupport.h"

#include <string>
#include <vector>

namespace kxtest {

inline std::string usFixture(const std::string& name)
{
    return fixture("calibration/" + name);
}

// kx_calib with its arguments.
CommandResult calib(const std::vector<std::string>& args);
// The probe's output as lines.
std::vector<std::string> lines(const std::string& text);

// One region of a made-up header: its element values in order 6012, 6014, 6018, 601A, 601C, 601E, 6024,
// 6026, 602C, 602E; an empty value leaves the element out.
using RegionValues = std::vector<std::string>;
// The rows of a header with these regions, inside a (0018,6011) sequence between two other elements.
HeaderTagRows headerWith(const std::vector<RegionValues>& regions);
// A calibration that has heard of the header's regions, as the main window hears of them.
TCalibration calibrationOf(const HeaderTagRows& header);

} // namespace kxtest
