#include "archive/core/DicomCharset.h"

#include "imagefiles/HeaderFields.h"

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
