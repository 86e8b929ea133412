/*
 * Converts between byte encodings and Unicode by hand. utf8SequenceAt checks and decodes one UTF-8
 * sequence, IsUtf8 and PathBytesToUtf16 build on it, and AppendUtf8 encodes the other way. The
 * path conversion keeps each byte that is not part of well-formed UTF-8 as a lone low surrogate.
 * Utf16ToPathBytes turns that surrogate back into the same byte, so a name made of any bytes
 * survives the round trip. Windows-1252 is mapped byte by byte, through the table only for 80 to
 * 9F.
 */
#include "platform/TextEncoding.h"

#include <cstdint>

namespace {

// Code points of the bytes 80 to 9F; the others equal their byte.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

void AppendUtf8(std::string& out, char32_t c)
{
    // The sequence grows with the code point: up to 7 bits in one byte, 11 in two, 16 in three and
    // 21 in four. For example, U+00E9 gives C3 A9.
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

namespace {

// The length of the well-formed UTF-8 sequence at `i` (no overlong forms, no surrogates, nothing above U+10FFFF)
// with its code point in `c`; 0 when the bytes there are not one.
size_t utf8SequenceAt(std::string_view bytes, size_t i, char32_t& c)
{
    const size_t n = bytes.size();
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b < 0x80) {
        c = b;
        return 1;
    }
    size_t follow;
    char32_t least;
    // The lead byte gives the number of continuation bytes and its own payload bits. least is the
    // smallest code point that needs that length. A continuation byte or F8 and above as a lead
    // starts no sequence.
    if ((b & 0xE0) == 0xC0) {
        follow = 1, c = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        follow = 2, c = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        follow = 3, c = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // The test counts the bytes left after the lead, so a sequence cut off by the end of the text
    // gives 0.
    if (n - i - 1 < follow)
        return 0;
    for (size_t k = 1; k <= follow; ++k) {
        const auto f = static_cast<uint8_t>(bytes[i + k]);
        if ((f & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (f & 0x3F);
    }
    // For example, C0 80 decodes to 0, which is below least 0x80, so it is rejected as an overlong
    // form.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return follow + 1;
}

// The lone surrogates that stand for the bytes 80 to FF of a path that are no part of a UTF-8 character.
constexpr char16_t kByteSurrogate = 0xDC00;

} // namespace

bool IsUtf8(std::string_view bytes)
{
    char32_t c;
    for (size_t i = 0, length; i < bytes.size(); i += length)
        if ((length = utf8SequenceAt(bytes, i, c)) == 0)
            return false;
    return true;
}

std::u16string PathBytesToUtf16(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t c;
        const size_t length = utf8SequenceAt(bytes, i, c);
        if (length == 0) {
            // Only bytes 80 to FF reach this point, since any byte below 80 is a character. For
            // example, byte FF becomes U+DCFF. One byte is used, so decoding resumes at the next
            // byte.
            text += static_cast<char16_t>(kByteSurrogate + static_cast<uint8_t>(bytes[i]));
            ++i;
            continue;
        }
        // Code points above U+FFFF become a surrogate pair. For example, U+1F600 minus 0x10000 is
        // 0xF600, which gives D83D and DE00.
        if (c >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
        i += length;
    }
    return text;
}

std::string Utf16ToPathBytes(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        // A high surrogate followed by a low one is joined first, so the low half of a pair is
        // never taken for a byte.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(bytes, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (u >= kByteSurrogate + 0x80 && u <= kByteSurrogate + 0xFF) {
            bytes += static_cast<char>(u - kByteSurrogate);
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(bytes, 0xFFFD); // a lone surrogate no path gave
        } else {
            AppendUtf8(bytes, u);
        }
    }
    return bytes;
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    // Bytes 80 and above take two or three UTF-8 bytes, so twice the input size is the first guess
    // for the buffer.
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char32_t(b));
    }
    return out;
}

std::string Utf8OrWindows1252(std::string_view bytes)
{
    // A single invalid sequence makes the whole text read as Windows-1252, not just the bad bytes.
    return IsUtf8(bytes) ? std::string(bytes) : Windows1252ToUtf8(bytes);
}
