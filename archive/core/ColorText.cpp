/*
 * Writes a colour value as the name of its entry in the standard-colour table, or otherwise as "$"
 * and eight hexadecimal digits, and reads such text back, trying the names case-insensitively
 * before parsing it as an integer.
 */
#include "archive/core/ColorText.h"

#include "platform/Numbers.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace {

struct NamedColor {
    const char* name;
    uint32_t value; // 0x00BBGGRR
};

// Values are in the 0x00BBGGRR layout, so clRed is 0x0000FF.
constexpr std::array<NamedColor, 20> kNamedColors{{
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
}};

bool sameTextIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::string ColorToText(ColorValue color)
{
    const uint32_t value = static_cast<uint32_t>(color);
    for (const NamedColor& c : kNamedColors)
        if (c.value == value)
            return c.name;
    // Sixteen bytes hold "$", eight digits and the terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%08X", value);
    return buf;
}

std::optional<ColorValue> ColorFromText(std::string_view text)
{
    for (const NamedColor& c : kNamedColors)
        if (sameTextIgnoringCase(c.name, text))
            return static_cast<ColorValue>(c.value);
    int64_t value = 0;
    // Signed and unsigned 32-bit values are both accepted: -1 wraps to 0xFFFFFFFF.
    if (!TryParseInt64(text, value) || value < INT32_MIN || value > UINT32_MAX)
        return std::nullopt;
    return static_cast<ColorValue>(static_cast<uint32_t>(value));
}
