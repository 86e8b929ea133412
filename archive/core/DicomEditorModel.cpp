#include "archive/core/DicomEditorModel.h"
#include "platform/UiText.h"

#include "archive/core/FileMeta.h"
#include "archive/core/HeaderRead.h"
#include "frame/core/LogFile.h"
#include "imagefiles/DicomCharset.h"
#include "frame/core/ConsoleApp.h"
#include "frame/core/ConversionError.h"
#include "frame/core/TemporaryFolder.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imagefiles/DicomTags.h"
#include "imagefiles/HeaderFields.h"
#include "imagefiles/RandomAccessFile.h"
#include "imagefiles/dicom.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/ProcessRunner.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace {

// Messages of the editor.
constexpr int kTextHeaderSaved = 1509;
constexpr int kTextCharacterSet = 1511; // a value the file's character set cannot hold
constexpr int kTextHeaderNotSaved = 1512;
constexpr int kTextLocked = 1513;       // the file meta information is not changed
constexpr int kTextControlCharacter = 9800;
constexpr int kTextOneValue = 9801;
constexpr int kTextTooLong = 9802;
constexpr int kTextNotChanged = 9803;   // dcmodify refused changes of the file
constexpr int kTextDecimal = 1514;      // the forms of DS, IS, DA, TM and DT
constexpr int kTextInteger = 1515;
constexpr int kTextDate = 1516;
constexpr int kTextTime = 1517;
constexpr int kTextDateTime = 1518;
constexpr int kTextAnonymizePending = 1519; // changes wait: save them with the anonymization?
constexpr int kTextNothingToAnonymize = 1520;
constexpr int kTextDecimalRange = 1527; // a DS beyond the range of a double
constexpr int kTextUnsignedShort = 10050; // the ranges of the binary integers: US, SS, UL, SL, SV, UV
constexpr int kTextSignedShort = 10051;
constexpr int kTextUnsignedLong = 10052;
constexpr int kTextSignedLong = 10053;
constexpr int kTextSignedVeryLong = 10054;
constexpr int kTextUnsignedVeryLong = 10055;
constexpr int kTextFloat = 10056;         // the floating-point numbers FL and FD
constexpr int kTextDouble = 10057;
constexpr int kTextAge = 10058;           // AS
constexpr int kTextCode = 10059;          // CS
constexpr int kTextPersonName = 10060;    // PN
constexpr int kTextBytes = 10061;         // OB and OW, in hexadecimal
constexpr int kTextWords = 10062;

// Why a value is refused, with the English of each text.
constexpr struct {
    int id;
    std::string_view english;
} kRefusalTexts[] = {
    {kTextControlCharacter, "The value holds control characters the element does not take"},
    {kTextOneValue, "The element holds one value: a backslash would split it"},
    {kTextTooLong, "The value is longer than its VR allows"},
    {kTextDecimal, "The value is not a decimal number (DS) like 2.5, -0.75 or 1.2E-3: it is written with a point, "
                   "not a comma"},
    {kTextInteger, "The value is not an integer (IS) from -2147483648 to 2147483647, like 12 or -3"},
    {kTextDate, "The value is not a date (DA) that exists, in the form YYYYMMDD, like 20240131"},
    {kTextTime, "The value is not a time (TM) in the form HH, HHMM, HHMMSS or HHMMSS.FFFFFF, like 093015"},
    {kTextDateTime, "The value is not a date and time (DT) in the form YYYYMMDDHHMMSS.FFFFFF with an optional offset "
                    "+HHMM or -HHMM, like 20240131093015+0100"},
    {kTextDecimalRange, "The value (DS) is beyond the range of decimal numbers: too large, like 1E400, or too near "
                        "zero, like 1E-400"},
    {kTextUnsignedShort, "The value is not an unsigned 16-bit integer (US) from 0 to 65535, like 512"},
    {kTextSignedShort, "The value is not a 16-bit integer (SS) from -32768 to 32767, like -5"},
    {kTextUnsignedLong, "The value is not an unsigned 32-bit integer (UL, OL) from 0 to 4294967295, like 70000"},
    {kTextSignedLong, "The value is not a 32-bit integer (SL) from -2147483648 to 2147483647, like -70000"},
    {kTextSignedVeryLong, "The value is not a 64-bit integer (SV) from -9223372036854775808 to 9223372036854775807"},
    {kTextUnsignedVeryLong, "The value is not an unsigned 64-bit integer (UV, OV) from 0 to 18446744073709551615"},
    {kTextFloat, "The value is not a decimal number (FL, OF) with a point, like 2.5 or -1.2E-3, that a 32-bit "
                 "floating-point number holds: it would become infinite (beyond about 3.4E38) or 0 (below about "
                 "1E-45)"},
    {kTextDouble, "The value is not a decimal number (FD, OD) with a point, like 2.5 or -1.2E-3, that a 64-bit "
                  "floating-point number holds as it is written: it would become infinite (beyond about 1E308) or 0 "
                  "(below about 1E-307)"},
    {kTextAge, "The value is not an age (AS) of three digits and D, W, M or Y (days, weeks, months, years), like 045Y"},
    {kTextCode, "The value is not a code (CS) of upper-case letters, digits, spaces and underscores, like ISO_IR 100"},
    {kTextPersonName, "The person name (PN) has more than five components separated by ^ "
                      "(family^given^middle^prefix^suffix) or more than three groups separated by ="},
    {kTextBytes, "The value is not bytes (OB) written as hexadecimal numbers from 00 to FF, like 0A\\FF"},
    {kTextWords, "The value is not 16-bit words (OW) written as hexadecimal numbers from 0000 to FFFF, like "
                 "01FF\\0002"},
};

bool oneOf(std::string_view vr, std::initializer_list<std::string_view> vrs)
{
    return std::find(vrs.begin(), vrs.end(), vr) != vrs.end();
}

// The characters of a UTF-8 text.
size_t characters(std::string_view utf8)
{
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(),
        [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The most characters one value of a VR may have; 0 for no limit here.
size_t maxCharacters(std::string_view vr)
{
    static constexpr std::pair<std::string_view, size_t> kLimits[] = {{"AE", 16}, {"AS", 4}, {"CS", 16},
        {"DA", 8}, {"DS", 16}, {"DT", 26}, {"IS", 12}, {"LO", 64}, {"LT", 10240}, {"SH", 16}, {"ST", 1024},
        {"TM", 16}, {"UI", 64}};
    for (const auto& [name, limit] : kLimits)
        if (vr == name)
            return limit;
    return 0;
}

bool isHexTag(std::string_view text)
{
    return text.size() == 4 &&
           std::all_of(text.begin(), text.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
}

// ---- The forms of numbers, dates and times ----------------------------------------------------------------

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The digits at `at`, as many as there are; moves `at` past them.
size_t digitRun(std::string_view text, size_t& at)
{
    const size_t from = at;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return at - from;
}

int number(std::string_view digits)
{
    int n = 0;
    for (char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

std::string_view trimSpaces(std::string_view text, bool front)
{
    while (front && !text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// DS: a fixed or floating point decimal number, blanks around it allowed.
bool isDecimalString(std::string_view value)
{
    const std::string_view v = trimSpaces(value, true);
    size_t at = 0;
    if (at < v.size() && (v[at] == '+' || v[at] == '-'))
        ++at;
    size_t digits = digitRun(v, at);
    if (at < v.size() && v[at] == '.') {
        ++at;
        digits += digitRun(v, at);
    }
    if (digits == 0)
        return false;
    if (at < v.size() && (v[at] == 'e' || v[at] == 'E')) {
        ++at;
        if (at < v.size() && (v[at] == '+' || v[at] == '-'))
            ++at;
        if (digitRun(v, at) == 0)
            return false;
    }
    return at == v.size();
}

// A DS in its form whose number a double holds: neither beyond its range ("1e400") nor so near zero that it
// would read as zero ("1e-400"); zero itself is held, however it is written.
bool isDecimalInRange(std::string_view value)
{
    std::string_view v = trimSpaces(value, true);
    if (v.starts_with('+'))
        v.remove_prefix(1);
    double number = 0;
    const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), number);
    return error == std::errc() && end == v.data() + v.size();
}

// IS: a decimal integer of the 32-bit signed range, blanks around it allowed.
bool isIntegerString(std::string_view value)
{
    std::string_view v = trimSpaces(value, true);
    size_t at = 0;
    if (at < v.size() && (v[at] == '+' || v[at] == '-'))
        ++at;
    if (digitRun(v, at) == 0 || at != v.size())
        return false;
    if (v.front() == '+')
        v.remove_prefix(1);
    int32_t n = 0;
    return TryParseInt32(v, n);
}

bool isDay(int year, int month, int day)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// DA: YYYYMMDD, a day that exists.
bool isDate(std::string_view value)
{
    size_t at = 0;
    return digitRun(value, at) == 8 && at == value.size() &&
           isDay(number(value.substr(0, 4)), number(value.substr(4, 2)), number(value.substr(6, 2)));
}

// The clock part HH[MM[SS[.F{1,6}]]] of a TM or DT; `digits` is the length of its digit run.
bool isClock(std::string_view clock)
{
    size_t at = 0;
    const size_t digits = digitRun(clock, at);
    if (digits != 2 && digits != 4 && digits != 6)
        return false;
    if (number(clock.substr(0, 2)) > 23 || (digits >= 4 && number(clock.substr(2, 2)) > 59) ||
        (digits == 6 && number(clock.substr(4, 2)) > 60))
        return false;
    if (at < clock.size() && clock[at] == '.' && digits == 6) {
        ++at;
        const size_t fraction = digitRun(clock, at);
        if (fraction < 1 || fraction > 6)
            return false;
    }
    return at == clock.size();
}

// TM: HH[MM[SS[.F{1,6}]]], blanks after it allowed.
bool isTime(std::string_view value)
{
    return isClock(trimSpaces(value, false));
}

// DT: YYYY[MM[DD[HH[MM[SS[.F{1,6}]]]]]], then an optional offset +HHMM or -HHMM; blanks after it allowed.
bool isDateTime(std::string_view value)
{
    std::string_view v = trimSpaces(value, false);
    if (const size_t sign = v.find_first_of("+-"); sign != std::string_view::npos) {
        const std::string_view offset = v.substr(sign + 1);
        size_t at = 0;
        if (digitRun(offset, at) != 4 || at != offset.size() || number(offset.substr(0, 2)) > 14 ||
            number(offset.substr(2, 2)) > 59)
            return false;
        v = v.substr(0, sign);
    }
    size_t at = 0;
    const size_t digits = digitRun(v, at);
    if (digits < 4 || digits > 14 || digits % 2 != 0)
        return false;
    const int month = digits >= 6 ? number(v.substr(4, 2)) : 1;
    const int day = digits >= 8 ? number(v.substr(6, 2)) : 1;
    if (!isDay(number(v.substr(0, 4)), month, day))
        return false;
    if (digits <= 8)
        return at == v.size();
    return isClock(v.substr(8));
}

// An integer from -`negative` to `positive` in that base, blanks around it allowed: a binary integer as
// dcmodify writes it, which wraps a number beyond its VR's range ("70000" becomes 4464 in a US, "10000" 0000 in
// an OW) and keeps only the digits before anything else ("1e3" becomes 1).
bool isIntegerIn(std::string_view value, uint64_t negative, uint64_t positive, int base = 10)
{
    std::string_view v = trimSpaces(value, true);
    const bool minus = v.starts_with('-');
    if (minus || v.starts_with('+'))
        v.remove_prefix(1);
    uint64_t n = 0; // no sign is read into it: "+-5" is no number
    const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), n, base);
    return error == std::errc() && end == v.data() + v.size() && n <= (minus ? negative : positive);
}

// The number dcmodify makes of a decimal text (in the form of DS) for an FL or FD: DCMTK reads at most 18
// digits of the mantissa, leading zeros counted, and scales them by a power of ten it makes apart. So a number
// near either end of a double's range becomes infinite or 0 although a double holds it ("1000e306",
// "1.0e-308"), and a 0 with a large exponent no number at all ("0e999").
double dcmtkDecimal(std::string_view text)
{
    std::string_view v = trimSpaces(text, true);
    const bool minus = v.starts_with('-');
    if (minus || v.starts_with('+'))
        v.remove_prefix(1);
    std::string digits;
    size_t point = std::string::npos;
    size_t at = 0;
    for (; at < v.size() && (isDigit(v[at]) || (v[at] == '.' && point == std::string::npos)); ++at) {
        if (v[at] == '.')
            point = digits.size();
        else
            digits += v[at];
    }
    if (point == std::string::npos)
        point = digits.size();
    const size_t used = std::min<size_t>(digits.size(), 18);
    int64_t exponent = static_cast<int64_t>(point) - static_cast<int64_t>(used);
    // The first digits beyond nine, then the last nine, as two integers.
    int64_t high = 0, low = 0;
    for (size_t i = 0; i < used; ++i) {
        int64_t& part = used - i > 9 ? high : low;
        part = part * 10 + (digits[i] - '0');
    }
    double number = 1.0e9 * static_cast<double>(high) + static_cast<double>(low);
    if (at < v.size() && (v[at] == 'e' || v[at] == 'E')) {
        ++at;
        const bool negativeExponent = at < v.size() && v[at] == '-';
        if (at < v.size() && (v[at] == '-' || v[at] == '+'))
            ++at;
        int64_t written = 0;
        for (; at < v.size() && isDigit(v[at]); ++at)
            written = std::min<int64_t>(written * 10 + (v[at] - '0'), 100000);
        exponent += negativeExponent ? -written : written;
    }
    static constexpr double kPowers[] = {1e1, 1e2, 1e4, 1e8, 1e16, 1e32, 1e64, 1e128, 1e256};
    uint64_t power = static_cast<uint64_t>(std::min<int64_t>(exponent < 0 ? -exponent : exponent, 511));
    double scale = 1.0;
    for (const double* p = kPowers; power != 0; power >>= 1, ++p)
        if (power & 1)
            scale *= *p;
    number = exponent < 0 ? number / scale : number * scale;
    return minus ? -number : number;
}

// FL and FD: a decimal number that dcmodify writes neither as infinite nor as 0 when it is not (nor as no
// number); a float takes the double dcmodify reads to the nearest float.
bool isFloatingPoint(std::string_view value, bool single)
{
    if (!isDecimalString(value))
        return false;
    const double read = std::fabs(dcmtkDecimal(value));
    const std::string_view mantissa = value.substr(0, value.find_first_of("eE"));
    const bool zero = mantissa.find_first_of("123456789") == std::string_view::npos;
    if (single) // below half the least float it rounds to 0, from the greatest float and half its step to infinite
        return read < 0x1.ffffffp+127 && (zero || read > 0x1p-150);
    return std::isfinite(read) && (zero || read != 0);
}

// AS: three digits and D, W, M or Y.
bool isAge(std::string_view value)
{
    return value.size() == 4 && isDigit(value[0]) && isDigit(value[1]) && isDigit(value[2]) &&
           std::string_view("DWMY").find(value[3]) != std::string_view::npos;
}

// CS: upper-case letters, digits, spaces and underscores.
bool isCode(std::string_view value)
{
    return std::all_of(value.begin(), value.end(),
        [](char c) { return (c >= 'A' && c <= 'Z') || isDigit(c) || c == ' ' || c == '_'; });
}

// PN: at most three component groups (separated by '='), each of at most five components (separated by '^').
bool isPersonName(std::string_view value)
{
    const std::vector<std::string> groups = SplitText(value, "=");
    return groups.size() <= 3 && std::all_of(groups.begin(), groups.end(),
                                     [](const std::string& g) { return std::count(g.begin(), g.end(), '^') <= 4; });
}

// The text id of the form a value of the VR must have when it is not in it; 0 when it is (or the VR has none).
int formRefusal(std::string_view value, std::string_view vr)
{
    struct Form {
        std::string_view vr;
        bool (*valid)(std::string_view);
        int text;
    };
    static constexpr uint64_t k63 = uint64_t(1) << 63;
    static constexpr Form kForms[] = {{"DS", isDecimalString, kTextDecimal}, {"IS", isIntegerString, kTextInteger},
        {"DA", isDate, kTextDate}, {"TM", isTime, kTextTime}, {"DT", isDateTime, kTextDateTime},
        {"US", [](std::string_view v) { return isIntegerIn(v, 0, 65535); }, kTextUnsignedShort},
        {"SS", [](std::string_view v) { return isIntegerIn(v, 32768, 32767); }, kTextSignedShort},
        {"UL", [](std::string_view v) { return isIntegerIn(v, 0, 4294967295); }, kTextUnsignedLong},
        {"OL", [](std::string_view v) { return isIntegerIn(v, 0, 4294967295); }, kTextUnsignedLong},
        {"SL", [](std::string_view v) { return isIntegerIn(v, 2147483648, 2147483647); }, kTextSignedLong},
        {"SV", [](std::string_view v) { return isIntegerIn(v, k63, k63 - 1); }, kTextSignedVeryLong},
        {"UV", [](std::string_view v) { return isIntegerIn(v, 0, ~uint64_t(0)); }, kTextUnsignedVeryLong},
        {"OV", [](std::string_view v) { return isIntegerIn(v, 0, ~uint64_t(0)); }, kTextUnsignedVeryLong},
        {"FL", [](std::string_view v) { return isFloatingPoint(v, true); }, kTextFloat},
        {"OF", [](std::string_view v) { return isFloatingPoint(v, true); }, kTextFloat},
        {"FD", [](std::string_view v) { return isFloatingPoint(v, false); }, kTextDouble},
        {"OD", [](std::string_view v) { return isFloatingPoint(v, false); }, kTextDouble},
        {"OB", [](std::string_view v) { return isIntegerIn(v, 0, 0xFF, 16); }, kTextBytes},
        {"OW", [](std::string_view v) { return isIntegerIn(v, 0, 0xFFFF, 16); }, kTextWords},
        {"AS", isAge, kTextAge}, {"CS", isCode, kTextCode}, {"PN", isPersonName, kTextPersonName}};
    for (const Form& form : kForms)
        if (vr == form.vr && !form.valid(value))
            return form.text;
    if (vr == "DS" && !isDecimalInRange(value))
        return kTextDecimalRange;
    return 0;
}

std::string evenLength(size_t bytes)
{
    return std::to_string(bytes + bytes % 2);
}

int64_t openedFileSize(const std::string& path)
{
    RandomAccessFile file;
    if (!file.open(path))
        throw std::runtime_error(UiText(9602, "Cannot open file %1", {path}));
    return file.size();
}

} // namespace

int ValueRefusal(std::string_view utf8, std::string_view vr, std::string_view dictionaryVm)
{
    const bool text = oneOf(vr, {"LT", "ST", "UT"});
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const bool lineBreak = c == '\r' || c == '\n' || c == '\f' || c == '\t';
        const bool c1 = c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
        if (((c < 0x20 || c == 0x7F) && !(text && lineBreak)) || c1)
            return kTextControlCharacter;
    }
    // The arrays of binary numbers hold one value of many numbers, which dcmodify reads between backslashes.
    const bool array = oneOf(vr, {"OB", "OW", "OF", "OD", "OL", "OV"});
    const bool valueSeparator = !text && !array && !oneOf(vr, {"UR", "UN", "SQ"});
    if (valueSeparator && TrimBlanks(dictionaryVm) == "1" && utf8.find('\\') != std::string_view::npos)
        return kTextOneValue;
    const std::vector<std::string> values =
        valueSeparator || array ? SplitText(utf8, "\\") : std::vector{std::string(utf8)};
    for (const std::string& value : values) {
        if (vr == "PN") {
            for (const std::string& group : SplitText(value, "="))
                if (characters(group) > 64)
                    return kTextTooLong;
        }
        // A value not in its VR's form is told by its form, even when it is too long as well.
        if (const int form = utf8.empty() ? 0 : formRefusal(value, vr))
            return form;
        if (const size_t limit = maxCharacters(vr); vr != "PN" && limit > 0 && characters(value) > limit)
            return kTextTooLong;
    }
    const bool shortLength = oneOf(vr, {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO", "LT", "PN",
                                        "SH", "SL", "SS", "ST", "TM", "UI", "UL", "US"});
    if (shortLength && utf8.size() > 65534)
        return kTextTooLong;
    return 0;
}

std::string ValueRefusalText(int refusal)
{
    for (const auto& text : kRefusalTexts)
        if (text.id == refusal)
            return UiText(text.id, text.english);
    return UiText(refusal, "The value is refused");
}

std::string DcmodifyReason(const std::vector<std::string>& lines, const std::string& file)
{
    std::string reason;
    const std::string prefix = "modifying tag in file " + file + ": ";
    for (const std::string& line : lines) {
        if (!line.starts_with("E: "))
            continue;
        std::string_view text = std::string_view(line).substr(3);
        if (text.starts_with("There was") || text.starts_with("There were"))
            continue;
        if (text.starts_with(prefix))
            text.remove_prefix(prefix.size());
        reason += (reason.empty() ? "" : "; ") + std::string(text);
    }
    return reason;
}

std::string DicomEditorRow::TagPath() const
{
    return DicomTagPath(items, group + "," + element);
}

std::string FileSizeText(int64_t bytes)
{
    const int64_t records = bytes / 128;
    return "Filesize: " + FormatGeneral(static_cast<double>(records) * 128.0 / 1024.0) + "kb";
}

int EditorColumnGrowth(int clientWidth, const std::vector<int>& widths)
{
    int sum = 0;
    for (size_t column = 1; column < widths.size() && column <= 8; ++column)
        sum += widths[column];
    return (clientWidth - sum - 9 - 18) / 2;
}

DicomEditorModel::DicomEditorModel(std::string filePath, MessageSink& messages)
    : m_filePath(std::move(filePath)), m_messages(messages), m_dicom(m_filePath, this)
{
    m_status[0] = FileSizeText(openedFileSize(m_filePath));
}

DicomEditorModel::~DicomEditorModel()
{
    ForgetJobWindow(this);
    if (!m_xmlPath.empty())
        ::unlink(m_xmlPath.c_str());
}

bool DicomEditorModel::LoadFile(bool full)
{
    if (ReadHeader(full))
        return true;
    if (!m_loadCancelled) // the user stopped it: nothing to tell
        m_messages.error(m_loadProblem);
    return false;
}

bool DicomEditorModel::ReadHeader(bool full)
{
    m_full = full;
    m_loadProblem.clear();
    m_loadCause.clear();
    m_loadCancelled = false;
    // Why the read gave no rows: the cause alone, and the sentence that names the file.
    auto refuse = [this](std::string cause) {
        m_loadCause = std::move(cause);
        m_loadProblem = UiText(1523, "The header of %1 cannot be read: %2", {m_filePath, m_loadCause});
        return false;
    };
    std::string xml;
    try {
        xml = NewTemporaryFile("dicomfile", ".xml");
    } catch (const std::runtime_error& e) { // the temporary folder takes no file
        return refuse(e.what());
    }
    // The XML goes when it gave nothing, or when the next read replaces it.
    std::string gone = xml;
    struct Remove {
        std::string& path;
        ~Remove()
        {
            if (!path.empty())
                ::unlink(path.c_str());
        }
    } remove{gone};
    XmlConversion conversion = TDicomObject::XmlConversionOf(m_filePath, xml);
    conversion.maxElements = kEditorMaxElements;
    HeaderReads reads({std::move(conversion)}, 1);
    HeaderRead& read = reads.Take(0, m_waiter.get(), UiText(10106, "Reading the header of %1...", {m_filePath}));
    uint32_t code = 0;
    try {
        code = m_dicom.AdoptXmlConversion(read.conversion);
    } catch (const EConsoleOutputError& e) {
        // The temporary folder cannot take the XML (a full disk): the folder, not the XML's own name.
        return refuse(UiText(10107, "its XML cannot be written into the temporary folder %1 (%2)",
                             {ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder()), e.Reason()}));
    }
    const HeaderReadOutcome outcome = read.Outcome();
    const std::string shown = std::to_string(kEditorMaxElements);
    switch (outcome.end) {
    case HeaderReadEnd::Read:
        break;
    case HeaderReadEnd::Cancelled:
        m_loadCancelled = true;
        return refuse(DicomXmlProblemText(DicomXmlProblem::Stopped));
    case HeaderReadEnd::TooManyElements:
        return refuse(UiText(10100, "it holds %1 elements, more than the %2 the editor shows",
                             {std::to_string(outcome.count), shown}));
    case HeaderReadEnd::MoreElementsThan:
        return refuse(UiText(10108, "it holds more than %1 elements, more than the %2 the editor shows",
                             {std::to_string(outcome.count), shown}));
    case HeaderReadEnd::XmlUnread:
        if (read.xml.problem != DicomXmlProblem::None)
            LogFile::instance().add("Header not read: " + m_filePath + ": " + read.conversion.xmlPath + ": " +
                                    read.xml.parserMessage);
        [[fallthrough]];
    case HeaderReadEnd::ConversionFailed:
        return refuse(unreadable(code, DicomXmlProblemText(read.xml)));
    }
    gone = std::exchange(m_xmlPath, xml);
    const DicomXmlEntries& entries = read.xml.entries;
    std::vector<DicomEditorRow> rows;
    for (size_t n = 0; n < entries.size(); ++n) {
        if (!full && !entries.topLevel(n))
            continue;
        DicomXmlElement e = entries.at(n);
        DicomEditorRow& row = rows.emplace_back();
        row.number = std::to_string(n);
        row.group = UpperCase(TagGroup(e.tag));
        row.element = UpperCase(TagElement(e.tag));
        row.name = std::move(e.name);
        row.value = std::move(e.value);
        row.vr = std::move(e.vr);
        row.vm = std::move(e.vm);
        row.length = std::move(e.len);
        row.items = std::move(e.items);
    }
    m_rows = std::move(rows);
    m_status[1] = "Rows: " + std::to_string(m_rows.size() + 1);
    return true;
}

std::string DicomEditorModel::unreadable(uint32_t exitCode, const std::string& xmlProblem) const
{
    const LogLines& said = *m_dicom.Output();
    auto lastWords = std::find_if(said.rbegin(), said.rend(), [](const std::string& line) { return !TrimBlanks(line).empty(); });
    std::string cause;
    if (exitCode == kOutputFlood)
        cause = UiText(1524, "dcm2xml was stopped after thousands of messages, the first of them: %1",
                       {said.empty() ? std::string() : said.front()});
    else if (exitCode != 0 && lastWords != said.rend())
        cause = "dcm2xml: " + *lastWords;
    else if (exitCode != 0)
        cause = UiText(1525, "dcm2xml ended with exit code %1", {std::to_string(exitCode)});
    else
        cause = xmlProblem.empty() ? UiText(1526, "dcm2xml listed no element") : xmlProblem;
    // Its transfer syntax, named as the image window names it.
    std::string uid = ReadTransferSyntaxUid(m_filePath);
    for (char& c : uid)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.')
            c = '?';
    if (!uid.empty())
        cause += " " + UiText(1528, "(transfer syntax %1)", {TransferSyntaxText(uid)});
    return cause;
}

bool DicomEditorModel::Reload()
{
    m_rows.clear();
    m_status[1] = "Rows: 1";
    return LoadFile(true);
}

std::string DicomEditorModel::GetTagValue(std::string_view group, std::string_view element) const
{
    for (const DicomEditorRow& row : m_rows)
        if (row.TopLevel() && row.group == group && row.element == element)
            return row.value;
    return {};
}

static bool isTag(const DicomEditorRow& row, DicomTag tag)
{
    return row.group == GroupText(tag) && row.element == ElementText(tag);
}

void DicomEditorModel::ScanHeaderTags() const
{
    for (const DicomEditorRow& row : m_rows) {
        if (isTag(row, tags::Modality)) {
            SendMessageToMain(WM_HEADER_MODALITY);
        } else if (isTag(row, tags::RegionSpatialFormat)) {
            int32_t format = 0;
            if (!TryParseInt32(row.value, format))
                throw ConversionError::notInteger(row.value);
            SendMessageToMain(WM_HEADER_US_REGION, format);
        }
    }
}

std::string DicomEditorModel::characterSet() const
{
    for (const DicomEditorRow& row : m_rows)
        if (row.TopLevel() && !row.hidden && isTag(row, tags::SpecificCharacterSet))
            return row.value;
    return {};
}

std::optional<std::string> DicomEditorModel::encoded(const std::string& value) const
{
    const std::string set = characterSet();
    std::optional<std::string> bytes = EncodeDicomText(value, set);
    if (!bytes)
        m_messages.error(ConfFile->LangText(kTextCharacterSet) + " (" + (set.empty() ? "ASCII" : set) +
                         "): " + value);
    return bytes;
}

bool DicomEditorModel::refuseLocked(const DicomEditorRow& row) const
{
    if (!row.Locked())
        return false;
    m_messages.warning(ConfFile->LangText(kTextLocked) + " (" + row.group + "," + row.element + ")");
    return true;
}

bool DicomEditorModel::acceptable(const DicomEditorRow& row, const std::string& value) const
{
    std::string vm = row.vm; // an inserted row's is the dictionary's
    if (row.state != EditorRowState::Inserted) {
        vm.clear();
        try {
            if (auto entry = DicomDictionaryTable().Lookup(row.group, row.element))
                vm = entry->vm;
        } catch (const std::exception&) {
            // Without the dictionary the number of values is not known: not checked.
        }
    }
    const int refusal = ValueRefusal(value, row.vr, vm);
    if (refusal == 0)
        return true;
    m_messages.error(ValueRefusalText(refusal) + " " + elementText(row.TagPath()) + ": " + value);
    return false;
}

std::string DicomEditorModel::elementText(const std::string& tagPath) const
{
    for (const DicomEditorRow& row : m_rows)
        if (row.TagPath() == tagPath)
            return tagPath + (row.name.empty() ? "" : " " + row.name);
    return tagPath;
}

std::string DicomEditorModel::InsertedVr(std::string_view dictionaryVr) const
{
    auto number = [&](std::string_view element) {
        int32_t value = 0;
        return TryParseInt32(TrimBlanks(GetTagValue("0028", element)), value) ? std::optional<int32_t>(value)
                                                                             : std::nullopt;
    };
    if (dictionaryVr == "xs" || dictionaryVr == "lt")
        return number("0103") == 1 ? "SS" : "US";
    if (dictionaryVr == "ox" || dictionaryVr == "px") {
        const std::optional<int32_t> bits = number("0100");
        return !bits || *bits <= 8 ? "OB" : "OW";
    }
    if (dictionaryVr == "up")
        return "UL";
    return std::string(dictionaryVr);
}

bool DicomEditorModel::SetValue(int row, const std::string& value)
{
    if (m_busy || row < 0 || row >= static_cast<int>(m_rows.size()) || m_rows[row].hidden)
        return false;
    DicomEditorRow& r = m_rows[row];
    if (refuseLocked(r) || !acceptable(r, value))
        return false;
    std::optional<std::string> bytes = encoded(value);
    if (!bytes)
        return false;
    r.value = value;
    r.length = evenLength(bytes->size());
    if (r.state != EditorRowState::Inserted)
        r.state = EditorRowState::Changed;
    return true;
}

bool DicomEditorModel::DeleteRow(int row)
{
    if (m_busy || row < 0 || row >= static_cast<int>(m_rows.size()) || m_rows[row].hidden)
        return false;
    if (refuseLocked(m_rows[row]))
        return false;
    // An inserted element is not in the file yet: erasing it by its tag would erase an element of the same tag
    // that is.
    if (m_rows[row].state == EditorRowState::Inserted)
        m_rows.erase(m_rows.begin() + row);
    else
        m_rows[row].hidden = true;
    return true;
}

int DicomEditorModel::InsertPosition(std::string_view group, std::string_view element) const
{
    std::vector<std::string> keys;
    keys.reserve(m_rows.size());
    for (const DicomEditorRow& row : m_rows)
        keys.push_back(row.TopLevel() ? row.group + row.element : std::string());
    return static_cast<int>(PickInsertRow(keys, group, element));
}

int DicomEditorModel::InsertFromDictionary(const DictionaryPick& pick)
{
    if (m_busy || pick.Empty() || !isHexTag(pick.group) || !isHexTag(pick.element) || pick.vr == "na")
        return -1;
    DicomEditorRow row;
    row.group = UpperCase(pick.group);
    row.element = UpperCase(pick.element);
    row.name = pick.name;
    row.value = pick.value;
    row.vr = InsertedVr(pick.vr);
    row.vrChosen = row.vr != pick.vr;
    row.vm = pick.vm;
    row.state = EditorRowState::Inserted;
    if (refuseLocked(row) || !acceptable(row, pick.value))
        return -1;
    std::optional<std::string> bytes = encoded(pick.value);
    if (!bytes)
        return -1;
    row.length = std::to_string(bytes->size());
    const int at = InsertPosition(row.group, row.element);
    m_rows.insert(m_rows.begin() + at, std::move(row));
    return at;
}

bool DicomEditorModel::SaveChanges(std::vector<DicomChange>& changes, int& refusedRow) const
{
    changes.clear();
    const std::string set = characterSet();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const DicomEditorRow& row = m_rows[i];
        if (row.hidden) {
            changes.push_back({DicomChange::Kind::Erase, row.TagPath(), {}});
            continue;
        }
        if (row.state == EditorRowState::Loaded)
            continue;
        std::optional<std::string> bytes = EncodeDicomText(row.value, set);
        if (!bytes) {
            refusedRow = static_cast<int>(i);
            return false;
        }
        const bool inserted = row.state == EditorRowState::Inserted;
        changes.push_back({inserted ? DicomChange::Kind::Insert : DicomChange::Kind::Modify, row.TagPath(), *bytes,
            row.vrChosen ? row.vr : std::string()});
    }
    return true;
}

bool DicomEditorModel::startJob(const std::vector<DicomChange>& changes)
{
    if (m_busy || changes.empty())
        return false;
    JobRun run;
    for (const CommandLine& command : m_dicom.RunChanges(changes))
        run.commandLines.push_back(QuoteCommandLine(command));
    m_lastRun = std::move(run);
    m_jobChanges = changes;
    m_busy = true;
    return true;
}

std::string DicomEditorModel::jobEnded()
{
    m_busy = false;
    bool replaced = false;
    std::string failure;
    if (const auto& job = m_dicom.Thread()) {
        m_lastRun.exitCodes = job->ExitCodes();
        replaced = job->FileReplaced();
        failure = job->ChangeFailure();
    }
    m_lastRun.exitCodes.resize(m_lastRun.commandLines.size(), -1);
    m_lastRun.failures.assign(m_lastRun.commandLines.size(), {});

    // The job's lines: each command line, then its program's output and the job's end text for it.
    const LogLines lines = *m_dicom.Output();
    auto at = lines.begin();
    std::string told;
    for (size_t i = 0; i < m_lastRun.commandLines.size(); ++i) {
        auto start = std::find(at, lines.end(), m_lastRun.commandLines[i]);
        auto end = start == lines.end() || i + 1 == m_lastRun.commandLines.size()
                       ? lines.end()
                       : std::find(start + 1, lines.end(), m_lastRun.commandLines[i + 1]);
        at = end;
        if (m_lastRun.exitCodes[i] == 0)
            continue;
        std::string reason = DcmodifyReason({start == lines.end() ? start : start + 1, end}, m_dicom.ChangedCopy());
        if (reason.empty()) // dcmodify said nothing of it: the job's own words for a failed command
            reason = JobFailedLine(m_lastRun.exitCodes[i]);
        m_lastRun.failures[i] = reason;
        const std::string tag = i < m_jobChanges.size() ? m_jobChanges[i].tag : std::string();
        told += "\n" + elementText(tag.starts_with('(') ? tag : "(" + tag + ")") + ": " + reason;
    }
    if (!failure.empty())
        told += "\n" + failure;
    // The rows as the file now holds them: what was written is no longer a change. A change not made leaves the
    // file as it was, and the user's changes wait in the rows.
    if (replaced)
        LoadFile(m_full);
    return told.empty() && replaced ? std::string()
                                    : ConfFile->LangText(kTextNotChanged) + " " + m_filePath + told;
}

bool DicomEditorModel::Save()
{
    if (m_busy)
        return false;
    std::vector<DicomChange> changes;
    int refused = -1;
    if (!SaveChanges(changes, refused)) {
        encoded(m_rows[refused].value); // tells the user
        return false;
    }
    return startJob(changes);
}

std::vector<DicomChange> DicomEditorModel::AnonymizeChanges(int item)
{
    using Kind = DicomChange::Kind;
    switch (item) {
    case 1: return {{Kind::Modify, TagText(tags::PatientName), ""}};
    case 2: return {{Kind::Modify, TagText(tags::StudyDescription), ""}, {Kind::Modify, TagText(tags::StudyId), ""}};
    case 3: return {{Kind::Modify, TagText(tags::ReferringPhysicianName), ""}};
    default: return {};
    }
}

bool DicomEditorModel::HasPendingChanges() const
{
    return std::any_of(m_rows.begin(), m_rows.end(),
        [](const DicomEditorRow& row) { return row.hidden || row.state != EditorRowState::Loaded; });
}

bool DicomEditorModel::Anonymize(int item)
{
    const std::vector<DicomChange> changes = AnonymizeChanges(item);
    if (m_busy || changes.empty())
        return false;
    // The elements the file has, not deleted: an element the user deleted goes, which empties it too.
    std::vector<int> rows;
    for (const DicomChange& change : changes)
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (!m_rows[i].hidden && m_rows[i].TagPath() == "(" + change.tag + ")") {
                rows.push_back(static_cast<int>(i));
                break;
            }
    if (rows.empty()) {
        m_messages.information(ConfFile->LangText(kTextNothingToAnonymize) + " " + m_filePath);
        return false;
    }
    if (HasPendingChanges() && !m_messages.confirm(ConfFile->LangText(kTextAnonymizePending)))
        return false; // the changes wait, unsaved, as they were
    for (int i : rows) {
        DicomEditorRow& row = m_rows[i];
        row.value.clear();
        row.length = "0";
        if (row.state == EditorRowState::Loaded)
            row.state = EditorRowState::Changed;
    }
    return Save();
}

bool DicomEditorModel::SaveHeader(const std::string& textFile)
{
    uint32_t code = 1;
    try {
        code = m_dicom.DumpToText(textFile);
    } catch (const std::exception&) {
        code = 1; // the file could not be written
    }
    std::error_code ec;
    if (code == 0 && std::filesystem::is_regular_file(textFile, ec)) {
        m_status[2] = ConfFile->LangText(kTextHeaderSaved);
        return true;
    }
    m_status[2].clear();
    m_messages.error(ConfFile->LangText(kTextHeaderNotSaved) + " " + textFile);
    return false;
}

std::string DicomEditorModel::StatusText(int panel) const
{
    return panel >= 0 && panel < 3 ? m_status[panel] : std::string();
}

intptr_t DicomEditorModel::handleMessage(WindowMessage msg, intptr_t, intptr_t lParam)
{
    if (msg != WM_JOB_FINISHED || lParam != akDcmodify || !m_busy)
        return 0;
    const std::string failures = jobEnded();
    if (JobFinished)
        JobFinished();
    if (!failures.empty())
        m_messages.error(failures);
    return 0;
}
