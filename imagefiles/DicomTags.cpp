/*
 * Formats a tag's group and element as fixed-width upper-case hexadecimal text, both through one
 * four-digit helper.
 */
#include "imagefiles/DicomTags.h"

namespace {

std::string hex4(uint16_t v)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Each nibble from the top down picks a digit, so leading zeros are kept: 0x000D gives "000D".
    return {kDigits[v >> 12 & 0xF], kDigits[v >> 8 & 0xF], kDigits[v >> 4 & 0xF], kDigits[v & 0xF]};
}

} // namespace

std::string GroupText(DicomTag tag) { return hex4(tag.group); }

std::string ElementText(DicomTag tag) { return hex4(tag.element); }

std::string TagText(DicomTag tag) { return hex4(tag.group) + "," + hex4(tag.element); }
