#pragma once
// The ultrasound-region calibration of one image: the regions its header lists, the one chosen, and that
// region's bounds, units and the physical size of a pixel. Every image window holds one.
//
// A new calibration has no region chosen: no bounds, units "px" and one unit per pixel, so measurements are
// in pixels with no origin. Choosing regions from the header comes with the region calibration itself.
#include <cstdint>
#include <string>
#include <vector>

class TCalibration {
public:
    int32_t GetRegionCount() const { return static_cast<int32_t>(RegionNames.size()); }

    int32_t Region = 0; // the chosen region, from 1 in header order; 0 none
    std::string RegionSpatialFormat;
    std::string RegionDataType;
    int32_t RegionMinX0 = 0; // the region's bounds in image pixels
    int32_t RegionMinY0 = 0;
    int32_t RegionMaxX1 = 0;
    int32_t RegionMaxY1 = 0;
    std::string PhysicalUnitsX = "px";
    std::string PhysicalUnitsY = "px";
    double PhysicalDeltaX = 1.0; // physical size of one pixel
    double PhysicalDeltaY = 1.0;
    int32_t LargestArea = 0;
    int32_t LargestRegion = 0;
    std::vector<std::string> RegionNames; // the spatial-format name of each region of the image
};
