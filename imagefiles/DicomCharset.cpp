#include "imagefiles/DicomCharset.h"

#include "imagefiles/HeaderFields.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <utility>

namespace {

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// Converts the whole text or nothing.
std::optional<std::string> convert(std::string_view utf8, const std::string& to)
{
    iconv_t cd = iconv_open(to.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // A stateful set (none here) would want its closing sequence.
    if (done != static_cast<size_t>(-1))
        done = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    iconv_close(cd);
    // A character the set lacks is an error (EILSEQ) without //TRANSLIT or //IGNORE, and so is one that
    // glibc would otherwise count as an irreversible conversion.
    if (done == static_cast<size_t>(-1) || done > 0 || inLeft != 0)
        return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

// Decodes through iconv from `from`: what it cannot decode gives kUndecodable for its first byte, and decoding
// goes on from the next one.
std::u32string decodeThrough(std::string_view bytes, const std::string& from)
{
    std::u32string chars;
    iconv_t cd = iconv_open("UTF-32LE", from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (char b : bytes)
            chars += static_cast<unsigned char>(b) < 0x80 ? static_cast<char32_t>(b) : kUndecodable;
        return chars;
    }
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    std::string out(4 * bytes.size() + 16, '\0');
    while (inLeft > 0) {
        char* outPtr = out.data();
        size_t outLeft = out.size();
        const size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const auto* u = reinterpret_cast<const unsigned char*>(out.data());
        for (size_t i = 0; i + 4 <= out.size() - outLeft; i += 4)
            chars += static_cast<char32_t>(u[i] | u[i + 1] << 8 | u[i + 2] << 16 | char32_t(u[i + 3]) << 24);
        if (done == static_cast<size_t>(-1) && errno != E2BIG) { // EILSEQ, or EINVAL at the end
            chars += kUndecodable;
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return chars;
}

// JIS X 0201 (ISO_IR 13): its Roman half below 0x80, its katakana from 0xA1 to 0xDF.
std::u32string decodeJisX0201(std::string_view bytes)
{
    std::u32string chars;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0x5C)
            chars += U'\u00A5';
        else if (b == 0x7E)
            chars += U'\u203E';
        else if (b < 0x80)
            chars += b;
        else if (b >= 0xA1 && b <= 0xDF)
            chars += static_cast<char32_t>(0xFF61 + (b - 0xA1));
        else
            chars += kUndecodable;
    }
    return chars;
}

} // namespace

std::string IconvCharsetName(std::string_view specificCharacterSet)
{
    static constexpr std::pair<std::string_view, std::string_view> kSets[] = {
        {"ISO_IR 100", "ISO-8859-1"}, {"ISO_IR 101", "ISO-8859-2"},
        {"ISO_IR 109", "ISO-8859-3"}, {"ISO_IR 110", "ISO-8859-4"}, {"ISO_IR 144", "ISO-8859-5"},
        {"ISO_IR 127", "ISO-8859-6"}, {"ISO_IR 126", "ISO-8859-7"}, {"ISO_IR 138", "ISO-8859-8"},
        {"ISO_IR 148", "ISO-8859-9"}, {"ISO_IR 203", "ISO-8859-15"}, {"ISO_IR 166", "TIS-620"},
        {"ISO_IR 192", "UTF-8"}, {"GB18030", "GB18030"}, {"GBK", "GBK"}};
    const std::string_view set = TrimBlanks(specificCharacterSet);
    for (const auto& [term, name] : kSets)
        if (set == term)
            return std::string(name);
    return {};
}

std::optional<std::string> EncodeDicomText(std::string_view utf8, std::string_view specificCharacterSet)
{
    const std::string name = IconvCharsetName(specificCharacterSet);
    if (name.empty())
        return isAscii(utf8) ? std::optional<std::string>(std::string(utf8)) : std::nullopt;
    // UTF-8 to UTF-8 still goes through iconv, which refuses a text that is no proper UTF-8.
    return convert(utf8, name);
}

std::u32string DecodeDicomCharacters(std::string_view bytes, std::string_view specificCharacterSet)
{
    const std::string_view all = TrimBlanks(specificCharacterSet);
    if (all.empty())
        return decodeThrough(bytes, "ISO-8859-1");
    std::string first(TrimBlanks(all.substr(0, all.find('\\'))));
    if (first.starts_with("ISO 2022 IR "))
        first = "ISO_IR " + first.substr(12);
    if (first == "ISO_IR 13")
        return decodeJisX0201(bytes);
    const std::string name = IconvCharsetName(first);
    return decodeThrough(bytes, name.empty() ? "ASCII" : name);
}

std::string DecodeDicomText(std::string_view bytes, std::string_view specificCharacterSet)
{
    std::string text;
    for (char32_t c : DecodeDicomCharacters(bytes, specificCharacterSet))
        AppendUtf8(text, c == kUndecodable ? U'?' : c);
    return text;
}
