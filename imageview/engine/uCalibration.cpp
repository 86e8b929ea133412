/*
 * Maps region codes to their fixed names and back, and fills a calibration's region fields from
 * the header rows the editor lists. Reading a region scans every row and counts region starts, so
 * that it picks up only the rows of the one region asked for. Selecting the largest region reads
 * every region in turn, then reads the winner again, because each read overwrites the same fields.
 */
#include "imageview/engine/uCalibration.h"

#include "imagefiles/DicomTags.h"
#include "platform/ConversionError.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <limits>
#include <span>

namespace {

std::string nameOf(std::span<const std::string_view> table, int64_t code)
{
    // A negative code, or one past the table's end, gives an empty name instead of indexing out of
    // range.
    return code >= 0 && code < static_cast<int64_t>(table.size()) ? std::string(table[code]) : std::string();
}

int32_t find(std::span<const std::string_view> table, std::string_view name)
{
    auto it = std::find(table.begin(), table.end(), name);
    // One is added so that the result is a position in a list with an empty first item: "Tissue",
    // at index 1, gives 2.
    return it == table.end() ? -1 : static_cast<int32_t>(it - table.begin()) + 1;
}

// Hexadecimal digits compare without regard to case: the editor lists them in upper case, dcm2xml in lower.
bool sameHex(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
               return up(x) == up(y);
           });
}

int32_t integerOf(const std::string& text)
{
    int32_t v = 0;
    // Text that does not parse throws, and any field assigned earlier in the same read stays
    // changed.
    if (!TryParseInt32(text, v))
        throw ConversionError::notInteger(text);
    return v;
}

double realOf(const std::string& text)
{
    double v = 0;
    if (!TryParseDouble(text, v))
        throw ConversionError::notFloat(text);
    return v;
}

} // namespace

std::string RegionSpatialFormatName(int64_t code)
{
    return nameOf(RegionSpatialFormatNames, code);
}

std::string RegionDataTypeName(int64_t code)
{
    return nameOf(RegionDataTypeNames, code);
}

std::string PhysicalUnitsName(int64_t code)
{
    return nameOf(PhysicalUnitsNames, code);
}

int32_t FindRegionSpatialFormat(std::string_view name)
{
    return find(RegionSpatialFormatNames, name);
}

int32_t FindRegionDataType(std::string_view name)
{
    return find(RegionDataTypeNames, name);
}

int32_t FindPhysicalUnits(std::string_view name)
{
    return find(PhysicalUnitsNames, name);
}

void TCalibration::ClearRegion()
{
    Region = 0;
    RegionSpatialFormat.clear();
    RegionDataType.clear();
    RegionMinX0 = RegionMinY0 = RegionMaxX1 = RegionMaxY1 = 0;
    PhysicalUnitsX = PhysicalUnitsY = "px";
    PhysicalDeltaX = PhysicalDeltaY = 1.0;
}

void TCalibration::SelectRegion(int32_t n, const HeaderTagRows& header)
{
    // Regions count from 1, so 0, negatives and numbers past the count all clear the region.
    if (n >= 1 && n <= GetRegionCount()) {
        Region = n;
        ReadRegion(n, header);
    } else {
        ClearRegion();
    }
}

void TCalibration::ReadRegion(int32_t n, const HeaderTagRows& header)
{
    int32_t k = 0;
    for (const HeaderTagRow& row : header) {
        auto is = [&](DicomTag tag) { return sameHex(row.group, GroupText(tag)) && sameHex(row.element, ElementText(tag)); };
        // k counts the region starts seen so far, and the spatial-format row belongs to the region
        // it starts. For n = 2, the rows before the second start and the rows from the third start
        // on are skipped.
        if (is(tags::RegionSpatialFormat))
            ++k;
        if (k != n)
            continue;
        if (is(tags::RegionSpatialFormat))
            RegionSpatialFormat = RegionSpatialFormatName(integerOf(row.value));
        else if (is(tags::RegionDataType))
            RegionDataType = RegionDataTypeName(integerOf(row.value));
        else if (is(tags::RegionLocationMinX0))
            RegionMinX0 = integerOf(row.value);
        else if (is(tags::RegionLocationMinY0))
            RegionMinY0 = integerOf(row.value);
        else if (is(tags::RegionLocationMaxX1))
            RegionMaxX1 = integerOf(row.value);
        else if (is(tags::RegionLocationMaxY1))
            RegionMaxY1 = integerOf(row.value);
        else if (is(tags::PhysicalUnitsXDirection))
            PhysicalUnitsX = PhysicalUnitsName(integerOf(row.value));
        else if (is(tags::PhysicalUnitsYDirection))
            PhysicalUnitsY = PhysicalUnitsName(integerOf(row.value));
        else if (is(tags::PhysicalDeltaX))
            PhysicalDeltaX = realOf(row.value);
        else if (is(tags::PhysicalDeltaY))
            PhysicalDeltaY = realOf(row.value);
    }
    if (k > 0)
        Region = n;
}

void TCalibration::SelectLargestRegion(const HeaderTagRows& header)
{
    const int32_t count = GetRegionCount();
    if (count == 0)
        return;
    for (int32_t i = 1; i <= count; ++i) {
        ReadRegion(i, header);
        // Differences of 32-bit bounds take 33 bits and their product 66; an area beyond 32 bits counts as the
        // largest 32-bit one.
        const __int128 product = __int128(int64_t(RegionMaxX1) - RegionMinX0) * (int64_t(RegionMaxY1) - RegionMinY0);
        const auto area = static_cast<int32_t>(std::clamp<__int128>(
            product, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        // Strict greater-than keeps the first of equal areas. Bounds with a maximum below the
        // minimum give a negative area, which never wins because LargestArea only grows from 0.
        // Example: bounds (0,0)-(640,480) give 307200.
        if (area > LargestArea && RegionSpatialFormat != RegionSpatialFormatNames[0]) {
            LargestArea = area;
            LargestRegion = i;
        }
    }
    // The loop leaves the fields holding the last region read, so the winner is read again; with
    // no winner the fields are cleared.
    Region = LargestRegion;
    if (Region > 0)
        ReadRegion(Region, header);
    else
        ClearRegion();
}
