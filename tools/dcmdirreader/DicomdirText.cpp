#include "tools/dcmdirreader/DicomdirText.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace {

void appendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code points of a UTF-8 text; none when it is not valid UTF-8 (overlong forms, surrogates and values
// above U+10FFFF included).
std::optional<std::vector<uint32_t>> decodeUtf8(std::string_view text)
{
    std::vector<uint32_t> points;
    for (size_t i = 0; i < text.size();) {
        auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
        uint8_t b = byte(i);
        size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return std::nullopt;
        uint32_t c = length == 1 ? b : b & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (byte(i + k) & 0x3F);
        }
        static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return std::nullopt;
        points.push_back(c);
        i += length;
    }
    return points;
}

bool allowedInXml(uint32_t c)
{
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
}

} // namespace

std::string TrimBlanks(std::string_view text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

bool IsAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<uint8_t>(c) >= 0x80)
            return false;
    return true;
}

std::string ToXmlText(std::string_view text)
{
    std::optional<std::vector<uint32_t>> points = decodeUtf8(text);
    if (!points) {
        points.emplace();
        for (char c : text)
            points->push_back(static_cast<uint8_t>(c)); // ISO 8859-1 is the first 256 code points
    }
    std::string out;
    for (uint32_t c : *points)
        if (allowedInXml(c))
            appendUtf8(out, c);
    return out;
}
