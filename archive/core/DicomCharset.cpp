#include "archive/core/DicomCharset.h"

#include "imagefiles/HeaderFields.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <utility>
#include <vector>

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

// A byte read as ISO 8859-1, appended in UTF-8.
void appendLatin1(std::string& out, unsigned char byte)
{
    if (byte < 0x80) {
        out += static_cast<char>(byte);
    } else {
        out += static_cast<char>(0xC0 | (byte >> 6));
        out += static_cast<char>(0x80 | (byte & 0x3F));
    }
}

// `bytes` of the iconv set `from`, appended as UTF-8. A byte the set does not define (or a sequence cut short)
// is read as ISO 8859-1 and the conversion goes on after it.
void appendDecoded(std::string& out, std::string_view bytes, const char* from)
{
    if (bytes.empty())
        return;
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (char byte : bytes)
            appendLatin1(out, static_cast<unsigned char>(byte));
        return;
    }
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    std::vector<char> buffer(bytes.size() * 4 + 16);
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        const size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        out.append(buffer.data(), buffer.size() - outLeft);
        if (done != static_cast<size_t>(-1) || error == E2BIG)
            continue;
        appendLatin1(out, static_cast<unsigned char>(*in));
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
    }
    iconv_close(cd);
}

// The terms of a (0008,0005) value, blanks trimmed; the first may be empty (the default repertoire).
std::vector<std::string> charsetTerms(std::string_view value)
{
    std::vector<std::string> terms;
    size_t start = 0;
    while (true) {
        const size_t end = value.find('\\', start);
        terms.emplace_back(TrimBlanks(value.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos)
            return terms;
        start = end + 1;
    }
}

// The ISO 2022 code extensions as DICOM uses them: G0 (bytes below 0x80) and G1 (bytes from 0x80) each hold a
// set designated by an escape sequence; a run of bytes of one set is converted by iconv through the EUC form
// of its set (JIS X 0208 and 0212 become EUC-JP, JIS X 0201 katakana too).
class Iso2022Decoder {
public:
    enum class G0 { Ascii, Jis0208, Jis0212 };

    explicit Iso2022Decoder(const std::string& firstTerm)
    {
        // The set of the first value is in force where no escape sequence has switched.
        const std::string number = termNumber(firstTerm);
        if (number == "13") {
            m_g1 = "JIS_X0201";
        } else if (!number.empty()) {
            m_g1 = g1Of(number);
        }
    }

    std::string decode(std::string_view bytes)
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
            } else { // JIS X 0212: EUC-JP's third code set, a leading 0x8F before each pair
                if (m_pairStart)
                    run("EUC-JP", '\x8F');
                run("EUC-JP", static_cast<char>(b | 0x80));
                m_pairStart = !m_pairStart;
            }
            ++i;
        }
        flush();
        return std::move(m_out);
    }

private:
    // "ISO 2022 IR 87" -> "87"; "ISO_IR 100" -> "100".
    static std::string termNumber(const std::string& term)
    {
        for (std::string_view prefix : {std::string_view("ISO 2022 IR "), std::string_view("ISO_IR ")})
            if (term.size() > prefix.size() && std::string_view(term).substr(0, prefix.size()) == prefix)
                return term.substr(prefix.size());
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

    // Reads the escape sequence at the start of `text`; returns its length (1 for an unknown one, whose ESC
    // is dropped).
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
        return 1;
    }

    void g1Byte(unsigned char b)
    {
        if (m_g1 == "JIS_X0201") { // half-width katakana: EUC-JP's second code set
            run("EUC-JP", '\x8E');
            run("EUC-JP", static_cast<char>(b));
        } else {
            run(m_g1.empty() ? "ISO-8859-1" : m_g1, static_cast<char>(b));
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

    // The run so far, converted, onto the text.
    void flush()
    {
        if (m_runSet.empty())
            m_out += m_run;
        else
            appendDecoded(m_out, m_run, m_runSet.c_str());
        m_run.clear();
    }

    G0 m_g0 = G0::Ascii;
    std::string m_g1;
    bool m_pairStart = true;
    std::string m_runSet; // the set of m_run; empty: ASCII
    std::string m_run;
    std::string m_out; // the text decoded so far
};

} // namespace

std::string DecodeDicomText(std::string_view bytes, std::string_view specificCharacterSet)
{
    const std::vector<std::string> terms = charsetTerms(specificCharacterSet);
    // ISO_IR 13 alone is JIS X 0201 both ways: Roman in G0, katakana in G1.
    const bool extensions = terms.size() > 1 || terms.front().starts_with("ISO 2022") || terms.front() == "ISO_IR 13";
    if (extensions)
        return Iso2022Decoder(terms.front()).decode(bytes);
    const std::string name = IconvCharsetName(terms.front());
    std::string out;
    if (name.empty()) {
        for (char byte : bytes)
            appendLatin1(out, static_cast<unsigned char>(byte));
        return out;
    }
    appendDecoded(out, bytes, name.c_str());
    return out;
}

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
