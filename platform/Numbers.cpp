/*
 * Rounding uses nearbyint, which follows the current floating-point rounding mode (by default
 * nearest, with halves to even). Every conversion to an integer passes through saturate. Parsing
 * checks blanks, sign and prefixes itself, then leaves the digits to from_chars, which ignores the
 * locale. Formatting uses to_chars and reads the decimal exponent from a scientific rendering.
 * FormatFixedPrecision chooses between FormatFixed and FormatGeneral, and FormatSevenDigits is it
 * with 7 and 7.
 */
#include "platform/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The first bound is 2^63 as a double, so any r at or above it saturates (1e19 gives INT64_MAX).
// -2^63 is exact, and NaN gives 0.
int64_t saturate(double r)
{
    if (std::isnan(r))
        return 0;
    if (r >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (r <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

double RoundHalfEven(double x)
{
    return std::nearbyint(x);
}

int64_t RoundToInt64(double x)
{
    return saturate(std::nearbyint(x));
}

int32_t RoundToInt32(double x)
{
    // Goes through 64 bits, so 3e9 becomes 3000000000 and then clamps to INT32_MAX.
    int64_t v = RoundToInt64(x);
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

int64_t TruncToInt64(double x)
{
    return saturate(std::trunc(x));
}

bool TryParseDouble(std::string_view text, double& value)
{
    text = trimBlanks(text);
    // from_chars accepts no leading '+', so it is dropped here; "+-1" then fails at from_chars.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    // from_chars accepts "inf" and "nan"; a number text here is digits only.
    char c = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
    // After an optional '-', the first character must be a digit or '.'. This rejects "inf",
    // "nan", "-" and "e5".
    if (!((c >= '0' && c <= '9') || c == '.'))
        return false;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // The whole text must be used, so "1.5x" fails; an out-of-range value such as "1e999" fails
    // through ec.
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    value = v;
    return true;
}

bool TryParseInt64(std::string_view text, int64_t& value)
{
    // Only leading blanks are trimmed: " 12" parses, but "12 " fails on the end check.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // Requires a digit after "0x", so "0x" alone stays decimal and fails at its 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    // Parsed unsigned so that 2^63 can be read for the minimum; a second sign fails, since
    // from_chars takes none for unsigned types.
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    if (negative) {
        if (magnitude > uint64_t(1) << 63)
            return false;
        // Exactly 2^63 maps straight to INT64_MIN, and other magnitudes are negated:
        // "-0x8000000000000000" gives INT64_MIN.
        value = magnitude == uint64_t(1) << 63 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    } else {
        if (magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return false;
        value = static_cast<int64_t>(magnitude);
    }
    return true;
}

bool TryParseInt32(std::string_view text, int32_t& value)
{
    int64_t v = 0;
    if (!TryParseInt64(text, v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

std::string FormatFixed(double x, int decimals)
{
    if (std::isnan(x))
        return "NAN";
    if (std::isinf(x))
        return x < 0 ? "-INF" : "INF";
    char buf[512];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    // A result that does not fit 512 bytes (1e308 with 300 decimals) yields an empty text.
    if (ec != std::errc())
        return {};
    std::string s(buf, end);
    // Only a '-' followed by nothing but zeros and '.' is dropped, so a negative value rounded to
    // zero ("-0.001" with 2) prints as "0.00".
    if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos)
        s.erase(0, 1); // "-0.00" prints as "0.00"
    return s;
}

std::string FormatGeneral(double x, int precision)
{
    if (std::isnan(x))
        return "NAN";
    if (std::isinf(x))
        return x < 0 ? "-INF" : "INF";
    if (x == 0)
        return "0";
    char buf[64];
    // Scientific form with the wanted digits tells the decimal exponent after rounding.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, precision - 1);
    std::string sci(buf, end);
    size_t epos = sci.find('e');
    // stoi reads the signed exponent after 'e': 12.5 with 15 digits gives "1.25000000000000e+01"
    // and exponent 1.
    int exponent = std::stoi(sci.substr(epos + 1));
    std::string mantissa = sci.substr(0, epos);
    auto stripZeros = [](std::string& s) {
        if (s.find('.') == std::string::npos)
            return;
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    };
    // 1.5e-6 gives exponent -6, so its mantissa "1.50000000000000" is stripped to "1.5" and the
    // result is "1.5E-6".
    if (exponent >= precision || exponent < -5) {
        stripZeros(mantissa);
        return mantissa + "E" + std::to_string(exponent);
    }
    // Keeps exactly `precision` significant digits: 12.5 with 15 gives 13 decimals, then "12.5"
    // after stripping.
    int decimals = precision - 1 - exponent;
    if (decimals < 0)
        decimals = 0;
    auto [end2, ec2] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    std::string fixed(buf, end2);
    stripZeros(fixed);
    return fixed;
}

std::string FormatFixedPrecision(double x, int precision, int decimals)
{
    // NaN, infinities and zero take FormatFixed's texts ("NAN", "0.00").
    if (!std::isfinite(x) || x == 0)
        return FormatFixed(x, decimals);
    // The decimal exponent once the value is rounded to `precision` significant digits.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, precision - 1);
    std::string sci(buf, end);
    int exponent = std::stoi(sci.substr(sci.find('e') + 1));
    // 123456 with precision 4 has exponent 5, so it gives "1.235E5".
    if (exponent >= precision)
        return FormatGeneral(x, precision);
    // One rounding, at whichever limit is coarser, then zeros up to the wanted decimals.
    int shown = std::min(decimals, precision - 1 - exponent);
    std::string s = FormatFixed(x, shown);
    if (shown < decimals)
        s += (shown == 0 ? "." : "") + std::string(decimals - shown, '0');
    return s;
}

std::string FormatSevenDigits(double x)
{
    // 0.25 has exponent -1, so seven decimals are shown: "0.2500000".
    return FormatFixedPrecision(x, 7, 7);
}
