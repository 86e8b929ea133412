#pragma once
// The ultrasound-region calibration of one image: the regions its header lists, the one chosen, and that
// region's bounds, units and the physical size of a pixel. Every image window holds one.
//
// A new calibration has no region chosen: no bounds, units "px" and one unit per pixel, so measurements are
// in pixels with no origin.
//
// Regions are read from the header as the header editor lists it (HeaderTagRow: group, element and value of
// every element in file order, sequence items included). Region n runs from the n-th (0018,6012) row up to the
// next one. A value that should be a number and is not throws ConversionError; the fields read before it keep
// their new values.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The fixed names of the region codes, in code order (the code is the index).
inline constexpr std::string_view RegionSpatialFormatNames[] = {
    "None or not applicable",
    "2D (tissue or flow)",
    "M-Mode (tissue or flow)",
    "Spectral (CW or PW Doppler)",
    "Wave form(physiological traces, doppler traces,....)",
    "Graphics",
};
inline constexpr std::string_view RegionDataTypeNames[] = {
    "None or not applicable",
    "Tissue",
    "Color Flow",
    "PW Spectral Doppler",
    "CW Spectral Doppler",
    "Doppler Mean Trace",
    "Doppler Mode Trace",
    "Doppler Max Trace",
    "Volume Trace",
    "d(volume)/dt Trace",
    "ECG Trace",
    "Pulse Trace",
    "Phonocardiogram Trace",
    "Gray bar",
    "Color bar",
    "Integrated Backscatter",
    "Area Trace",
    "d(area)/dt",
    "Other Physiological (Amplitude vs. Time) input",
};
inline constexpr std::string_view PhysicalUnitsNames[] = {
    "None or not applicable",
    "Percent",
    "dB",
    "cm",
    "seconds",
    "hertz(1/seconds)",
    "dB/seconds",
    "cm/sec",
    "cm^2",
    "cm^2/sec",
    "cm^3",
    "cm^3/sec",
    "degrees",
};

// The name of a code; empty for a code outside its table.
std::string RegionSpatialFormatName(int64_t code);
std::string RegionDataTypeName(int64_t code);
std::string PhysicalUnitsName(int64_t code);

// The code + 1 of the first entry equal to the name (exact, case-sensitive), -1 when none is: the index of the
// name in a list that starts with an empty item.
int32_t FindRegionSpatialFormat(std::string_view name);
int32_t FindRegionDataType(std::string_view name);
int32_t FindPhysicalUnits(std::string_view name);

// One element of a header as the header editor's grid lists it: group and element in hexadecimal, the value
// as text.
struct HeaderTagRow {
    std::string group;
    std::string element;
    std::string value;
};
using HeaderTagRows = std::vector<HeaderTagRow>;

class TCalibration {
public:
    int32_t GetRegionCount() const { return static_cast<int32_t>(RegionNames.size()); }
    // One more region, named by the spatial-format code its header lists.
    void AddRegion(int64_t spatialFormatCode) { RegionNames.push_back(RegionSpatialFormatName(spatialFormatCode)); }

    // 1 <= n <= the region count: Region <- n and the region is read; otherwise no region (ClearRegion).
    void SelectRegion(int32_t n, const HeaderTagRows& header);
    // Reads every region; the largest by area whose spatial format is not "None or not applicable" becomes the
    // chosen one (the first of equal ones). LargestArea and LargestRegion keep their maximum between calls.
    // Nothing happens without regions.
    void SelectLargestRegion(const HeaderTagRows& header);
    // Reads region n into the fields; Region <- n when the header has an n-th region. A field whose element
    // the region lacks keeps its value.
    void ReadRegion(int32_t n, const HeaderTagRows& header);
    // No region: Region 0, empty names, bounds 0, units "px", deltas 1.0 (the region list stays).
    void ClearRegion();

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
