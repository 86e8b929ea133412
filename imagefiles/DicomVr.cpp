/*
 * Looks up two-letter VR codes by linear search in two fixed lists, and the long-length list
 * serves both functions.
 */
#include "imagefiles/DicomVr.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::string_view kLongVrs[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT",
    "UV"};
constexpr std::string_view kShortVrs[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT",
    "PN", "SH", "SL", "SS", "ST", "TM", "UI", "UL", "US"};

} // namespace

bool VrHasLongLength(std::string_view vr)
{
    return std::find(std::begin(kLongVrs), std::end(kLongVrs), vr) != std::end(kLongVrs);
}

bool IsKnownVr(std::string_view vr)
{
    // The match is exact, so a code in neither list, such as "ZZ" or lower-case "ob", is unknown.
    return VrHasLongLength(vr) || std::find(std::begin(kShortVrs), std::end(kShortVrs), vr) != std::end(kShortVrs);
}
