#include "imagefiles/DicomCharset.h"

#include "imagefiles/HeaderFields.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <optional>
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

// The ISO 2022 code extensions as DICOM uses them: G0 (bytes below 0x80) and G1 (bytes from 0x80) each hold a
// set that an escape sequence designates; the set of the first value is in force where none has. A run of bytes
// of one set goes through iconv in the EUC form of its set (JIS X 0208 and 0212 become EUC-JP, and so do the
// katakana of JIS X 0201). Bytes from 0x80 with no set in G1, and an unknown escape sequence's ESC, cannot be
// decoded.
class Iso2022Decoder {
public:
    explicit Iso2022Decoder(std::string_view firstTerm)
    {
        const std::string number = termNumber(TrimBlanks(firstTerm));
        if (number == "13")
            m_g1 = "JIS_X0201";
        else if (!number.empty())
            m_g1 = g1Of(number);
    }

    std::u32string decode(std::string_view bytes)
    {
        for (size_t i = 0; i < bytes.size();) {
            const unsigned char b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1B) {
                i += escape(bytes.substr(i));
                continue;
            }
            if (b >= 0x80) {
                g1Byte(b);
            } else if (m_g0 == G0::Ascii || b <= 0x20 || b == 0x7F) {
                run("", static_cast<char>(b));
            } else if (m_g0 == G0::Jis0208) {
                run("EUC-JP", static_cast<char>(b | 0x80));
            } else { // JIS X 0212: EUC-JP's third code set, 0x8F before each pair
                if (m_pairStart)
                    run("EUC-JP", '\x8F');
                run("EUC-JP", static_cast<char>(b | 0x80));
                m_pairStart = !m_pairStart;
            }
            ++i;
        }
        flush();
        return std::move(m_chars);
    }

private:
    enum class G0 { Ascii, Jis0208, Jis0212 };

    // "ISO 2022 IR 87" -> "87"; "ISO_IR 100" -> "100".
    static std::string termNumber(std::string_view term)
    {
        for (std::string_view prefix : {std::string_view("ISO 2022 IR "), std::string_view("ISO_IR ")})
            if (term.size() > prefix.size() && term.substr(0, prefix.size()) == prefix)
                return std::string(term.substr(prefix.size()));
        return {};
    }

    // The iconv set of a 96-character or multi-byte set that goes into G1.
    static std::string g1Of(const std::string& number)
    {
        static constexpr std::pair<std::string_view, std::string_view> kSets[] = {{"100", "ISO-8859-1"},
            {"101", "ISO-8859-2"}, {"109", "ISO-8859-3"}, {"110", "ISO-8859-4"}, {"144", "ISO-8859-5"},
            {"127", "ISO-8859-6"}, {"126", "ISO-8859-7"}, {"138", "ISO-8859-8"}, {"148", "ISO-8859-9"},
            {"203", "ISO-8859-15"}, {"166", "TIS-620"}, {"149", "EUC-KR"}, {"58", "GB2312"}};
        for (const auto& [term, name] : kSets)
            if (number == term)
                return std::string(name);
        return {};
    }

    // Reads the escape sequence at the start of `text`; returns its length (1 for an unknown one).
    size_t escape(std::string_view text)
    {
        struct Designation {
            std::string_view sequence;
            std::optional<G0> g0;
            std::string_view g1;
        };
        static const Designation kDesignations[] = {{"(B", G0::Ascii, {}}, {"(J", G0::Ascii, {}},
            {"$B", G0::Jis0208, {}}, {"$@", G0::Jis0208, {}}, {"$(D", G0::Jis0212, {}},
            {")I", std::nullopt, "JIS_X0201"}, {"$)C", std::nullopt, "EUC-KR"}, {"$)A", std::nullopt, "GB2312"},
            {"-A", std::nullopt, "ISO-8859-1"}, {"-B", std::nullopt, "ISO-8859-2"},
            {"-C", std::nullopt, "ISO-8859-3"}, {"-D", std::nullopt, "ISO-8859-4"},
            {"-L", std::nullopt, "ISO-8859-5"}, {"-G", std::nullopt, "ISO-8859-6"},
            {"-F", std::nullopt, "ISO-8859-7"}, {"-H", std::nullopt, "ISO-8859-8"},
            {"-M", std::nullopt, "ISO-8859-9"}, {"-b", std::nullopt, "ISO-8859-15"},
            {"-T", std::nullopt, "TIS-620"}};
        const std::string_view rest = text.substr(1);
        for (const Designation& d : kDesignations) {
            if (rest.substr(0, d.sequence.size()) != d.sequence)
                continue;
            flush();
            if (d.g0)
                m_g0 = *d.g0;
            else
                m_g1 = std::string(d.g1);
            m_pairStart = true;
            return 1 + d.sequence.size();
        }
        flush();
        m_chars += kUndecodable;
        return 1;
    }

    void g1Byte(unsigned char b)
    {
        if (m_g1.empty()) {
            flush();
            m_chars += kUndecodable;
        } else if (m_g1 == "JIS_X0201") { // half-width katakana: EUC-JP's second code set
            run("EUC-JP", '\x8E');
            run("EUC-JP", static_cast<char>(b));
        } else {
            run(m_g1, static_cast<char>(b));
        }
    }

    // Adds a byte to the run of `set` ("" for ASCII, taken as it is), ending a run of another set first.
    void run(const std::string& set, char byte)
    {
        if (set != m_runSet)
            flush();
        m_runSet = set;
        m_run += byte;
    }

    void flush()
    {
        if (m_runSet.empty())
            for (char c : m_run)
                m_chars += static_cast<char32_t>(static_cast<unsigned char>(c));
        else
            m_chars += decodeThrough(m_run, m_runSet);
        m_run.clear();
    }

    G0 m_g0 = G0::Ascii;
    std::string m_g1;
    bool m_pairStart = true;
    std::string m_runSet; // the set of m_run; empty: ASCII
    std::string m_run;
    std::u32string m_chars;
};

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
    // Several values: the code extensions, switched by escape sequences.
    if (all.find('\\') != std::string_view::npos)
        return Iso2022Decoder(all.substr(0, all.find('\\'))).decode(bytes);
    std::string first(all);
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
