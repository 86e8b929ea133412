#include "imagefiles/dicom.h"
#include "platform/UiText.h"

#include "imagefiles/DicomCharset.h"
#include "imagefiles/DicomTags.h"
#include "imagefiles/DicomVr.h"
#include "imagefiles/HeaderFields.h"
#include "imagefiles/WindowedFile.h"
#include "imagefiles/dicom_descriptions.h"
#include "imagefiles/dicom_recognition.h"
#include "platform/Numbers.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

constexpr size_t kHeaderTextCap = 50000;
constexpr std::string_view kGePrivateSyntax = "1.2.840.113619.5.2";

// Whether two bytes of an element, in the order given, spell a VR with a four-byte length, or one with a two-byte
// length.
bool spellsLongVr(uint8_t first, uint8_t second)
{
    const char letters[2] = {static_cast<char>(first), static_cast<char>(second)};
    return VrHasLongLength(std::string_view(letters, 2));
}

bool spellsShortVr(uint8_t first, uint8_t second)
{
    const char letters[2] = {static_cast<char>(first), static_cast<char>(second)};
    const std::string_view vr(letters, 2);
    return IsKnownVr(vr) && !VrHasLongLength(vr);
}

uint16_t swapBytes(uint32_t v)
{
    return static_cast<uint16_t>(((v & 0xFF) << 8) | ((v >> 8) & 0xFF));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// The characters a header text shows as they are.
bool isPlainTextChar(char c) { return c == ' ' || c == '+' || c == '-' || c == '/' || c == '\\' || isDigit(c) || isLetter(c); }
bool isNumberChar(char c) { return isDigit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e'; }

constexpr char kDeflatedSyntax[] = "1.2.840.10008.1.2.1.99";
// An element the walk ends at.
constexpr DicomTag kEndOfWalk{0xDDFF, 0x00E0};

// The message for a transfer syntax that no decoder here reads: the deflated one, and those of the JPEG family
// ("1.2.840.10008.1.2.4.N") but the JPEG and JPEG 2000 processes.
std::string undecodedSyntaxMessage(const std::string& uid)
{
    return UiText(9575, "Unable to show this image: no decoder reads its transfer syntax %1.", {TransferSyntaxText(uid)});
}

bool isJpegFamily(const DICOMdata& d)
{
    return d.LosslessJpeg || d.LossyJpeg || d.Jpeg2000Lossless || d.Jpeg2000;
}

bool isEncapsulated(const DICOMdata& d)
{
    return d.RLE || isJpegFamily(d);
}

struct DecimalPair {
    double first = 1.0;
    double second = 2.0;
    bool secondGiven = false; // the value held a second number (converted or not)
};

// One walk over the elements of a DICOM Part 10 or ACR-NEMA file, from the start of its data to the pixel
// data. The state of the walk lives here; the record, the tables and the header text are the caller's.
class DicomWalk {
public:
    DicomWalk(WindowedFile& file, const ReadHeaderOptions& options, DICOMdata& data, ReaderTables& tables,
              std::string& headerText, bool& imageOk, MessageSink& messages)
        : m_file(file), m_options(options), m_data(data), m_tables(tables), m_headerText(headerText),
          m_imageOk(imageOk), m_messages(messages), m_saved(data)
    {}

    // Returns HeaderOk; clears the image flag where the image cannot be shown.
    bool run();

private:
    enum class Outcome {
        Continue,  // on to the next element
        Finished,  // the walk reached its end normally
        Succeeded, // the walk stops here with the header read
        Failed,    // the walk stops here without a usable header
    };

    bool findStart();
    Outcome element();
    bool readElementHeader();
    // The rule of the current element, from the table of rules by tag (ruleOf), or none.
    Outcome dispatch();
    Outcome tail();
    void finish();
    // An image needs its size: a file that gives no Rows or Columns (or 0) holds none that can be shown.
    void requireImageSize();

    using Rule = void (*)(DicomWalk&);
    static Rule ruleOf(uint32_t tag);
    // The rules that take more than a line.
    void transferSyntax();
    void specificCharacterSet();
    void siemensOrderOfSlices();
    void samplesPerPixel();
    void photometricInterpretation();
    void pixelSpacing();
    void refuseImage(const std::string& why);
    void bitsAllocated();
    void bitsStored();
    void largestImagePixelValue();
    void segmentedPalette();
    void siemensCsaHeader();
    void pixelData();
    void item();
    void sequenceDelimitationItem();

    // Values of the current element.
    int64_t valueEnd() const { return m_valuePos + m_length; }
    bool valueFits() const { return m_valuePos <= m_file.size() - m_length; }
    // The value readers below set m_failed when the value runs past the end of the file; the walk then ends
    // without a header.
    bool valueInFile();
    uint16_t readWord();
    void skipValue();
    void skipShowingLength(); // the value is skipped; the header text shows its length
    void setText(std::string_view text);
    void setLengthText();
    DecimalPair readDecimal();
    void readInteger(int32_t& field);
    void readTextField(std::string& field, bool time, bool decimal = false);
    int64_t readWordList(bool tags, std::vector<uint16_t>* values = nullptr);
    void readPaletteDescriptor(PaletteDescriptor& descriptor);
    void readPalette(std::vector<uint8_t>& table, const PaletteDescriptor& descriptor);
    void fragment();
    void appendLine(std::string_view description, std::string_view value);

    WindowedFile& m_file;
    const ReadHeaderOptions& m_options;
    DICOMdata& m_data;
    ReaderTables& m_tables;
    std::string& m_headerText;
    bool& m_imageOk;
    MessageSink& m_messages;

    bool m_explicitVR = false;
    bool m_firstElement = true;
    bool m_bigEndianSyntax = false;
    bool m_syntaxSeen = false;
    bool m_shortLengths = false;
    bool m_wrongOrder = false;
    bool m_metaSeen = false;
    bool m_done = false;
    bool m_firstItem = true;
    bool m_inPixelData = false; // the encapsulated pixel data element has started: its items are fragments
    int32_t m_frameSlots = 0;   // frames the table may take: ZDim at the first fragment, 0 before
    int32_t m_mosaicMatrix = 0;
    bool m_textCapped = false;
    bool m_rowsGiven = false;
    bool m_columnsGiven = false;
    std::optional<std::string> m_characterSet; // (0008,0005), once read: the set the texts are written in
    DICOMdata m_saved;          // the record at the last item, to undo an icon image's attributes

    // The current element.
    int64_t m_elementStart = 0;
    uint16_t m_group = 0;
    uint16_t m_element = 0;
    int64_t m_valuePos = 0;
    int64_t m_length = 0;
    int64_t m_remaining = 0;    // bytes of the value the tail still has to read
    int64_t m_lastValue = 0;
    bool m_textKind = false;
    bool m_hasText = false;     // a handler gave the value text
    bool m_failed = false;
    std::string_view m_tableDescription;
    std::string m_description;  // a description that carries a position; empty for the table's
    std::string m_valueText;
    std::string m_buffer;       // value bytes, reused from element to element
};

bool DicomWalk::run()
{
    if (!findStart())
        return false;
    for (;;) {
        switch (element()) {
        case Outcome::Continue:
            break;
        case Outcome::Finished:
            finish();
            requireImageSize();
            return true;
        case Outcome::Succeeded:
            requireImageSize();
            return true;
        case Outcome::Failed:
            return false;
        }
    }
}

bool DicomWalk::findStart()
{
    char magic[4];
    m_file.seek(128);
    if (m_file.read(magic, 4) == 4 && std::string_view(magic, 4) == "DICM") {
        m_file.seek(132);
        return true;
    }
    m_file.seek(0);
    if (m_file.read(magic, 4) == 4 && std::string_view(magic, 4) == "DICM") {
        m_file.seek(4);
        return true;
    }
    // ACR-NEMA: the data starts with a small group number, in either byte order.
    m_file.seek(0);
    uint16_t group = 0;
    if (!m_file.readWord(true, group))
        return false;
    if (group > 8) {
        group = swapBytes(group);
        m_bigEndianSyntax = true;
    }
    if (group > 4 && group != 8)
        return false;
    m_file.seek(0);
    return true;
}

bool DicomWalk::readElementHeader()
{
    for (;;) {
        m_elementStart = m_file.position();
        if (!m_file.readWord(m_data.LittleEndian == 1, m_group))
            return false;
        // Group 8 read as 0x0800: the data set is in the other byte order than the meta group before it.
        if (m_group == 0x0800) {
            m_data.LittleEndian = m_data.LittleEndian == 1 ? 0 : 1;
            m_file.seek(m_elementStart);
            if (!m_file.readWord(m_data.LittleEndian == 1, m_group))
                return false;
        }
        uint32_t w = 0;
        if (!m_file.readWord(m_data.LittleEndian == 1, m_element) || !m_file.readLong(m_data.LittleEndian == 1, w))
            return false;
        int64_t length = w;
        // Item and delimiter tags never carry a VR: a fragment length whose bytes happen to spell one stays a length.
        if ((m_explicitVR || m_firstElement) && m_group != tags::Item.group) {
            const uint8_t b0 = w & 0xFF, b1 = (w >> 8) & 0xFF, b2 = (w >> 16) & 0xFF, b3 = w >> 24;
            bool found = true;
            if (m_explicitVR && w == 13) {
                length = 10;
                found = false;
            } else if (spellsLongVr(b0, b1) || spellsLongVr(b3, b2)) {
                uint32_t longLength = 0;
                if (!m_file.readLong(m_data.LittleEndian == 1, longLength))
                    return false;
                length = longLength;
            } else if (spellsShortVr(b0, b1)) {
                length = m_data.LittleEndian == 1 ? (w >> 16) : swapBytes(w >> 16);
            } else if (spellsShortVr(b3, b2)) {
                length = m_data.LittleEndian == 1 ? b0 * 256 + b1 : b1 * 256 + b0;
            } else {
                found = false;
            }
            if (found && m_firstElement)
                m_explicitVR = true;
        }
        // The length 4 of a first group-length element read in the wrong byte order.
        if (m_firstElement && length == 0x04000000) {
            if (m_data.LittleEndian == 0) {
                m_data.LittleEndian = 1;
                m_messages.information("Switching to little endian");
            } else {
                m_data.LittleEndian = 0;
            }
            m_firstElement = false;
            m_file.seek(m_elementStart);
            continue;
        }
        // Undefined lengths open sequences and encapsulated pixel data to the walk.
        if (length == 0xFFFFFFFF)
            length = 0;
        if (m_shortLengths)
            length &= 0xFFFF;
        m_firstElement = false;
        m_valuePos = m_file.position();
        m_length = length;
        m_remaining = length;
        return true;
    }
}

DicomWalk::Outcome DicomWalk::element()
{
    if (!readElementHeader())
        return Outcome::Failed;
    const ElementDescription described = DescribeElement(m_group, m_element);
    m_tableDescription = described.Text;
    m_textKind = described.TextKind;
    m_hasText = false;
    m_lastValue = 0;
    m_failed = false;
    m_description.clear();
    m_valueText.clear();
    const Outcome handled = dispatch();
    if (handled != Outcome::Continue)
        return handled;
    return tail();
}

bool DicomWalk::valueInFile()
{
    if (!valueFits())
        m_failed = true;
    return !m_failed;
}

uint16_t DicomWalk::readWord()
{
    uint16_t v = 0;
    if (!m_file.readWord(m_data.LittleEndian == 1, v))
        m_failed = true;
    m_lastValue = v;
    m_remaining = 0;
    return v;
}

void DicomWalk::skipValue()
{
    m_file.seek(valueEnd());
    m_remaining = 0;
}

void DicomWalk::setText(std::string_view text)
{
    m_hasText = true;
    if (m_options.BuildHeaderText)
        m_valueText.assign(text);
}

void DicomWalk::setLengthText()
{
    m_hasText = true;
    if (m_options.BuildHeaderText)
        m_valueText = std::to_string(m_length);
}

// A decimal string (DS): a first and a second number of a value such as "0.5\0.25".
DecimalPair DicomWalk::readDecimal()
{
    DecimalPair out;
    if (m_remaining == 0) {
        setText({});
        return out;
    }
    if (!m_file.fits(m_remaining)) {
        m_failed = true;
        return out;
    }
    m_file.readInto(m_buffer, m_remaining);
    m_remaining = 0;
    std::string& s = m_buffer;
    for (char& c : s)
        if (!isNumberChar(c))
            c = ' ';
    setText(s);

    // First number: its characters up to its first digit, then those that follow without a break.
    std::string number;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i++];
        if (c != ' ')
            number += c;
        if (isDigit(c))
            break;
    }
    while (i < s.size() && s[i] != ' ')
        number += s[i++];
    if (!TryParseDouble(number, out.first)) {
        out.first = 1.0;
        return out;
    }
    // Second number: the characters after it up to a space that follows one of its digits.
    number.clear();
    bool digit = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == ' ') {
            if (digit)
                break;
            continue;
        }
        number += c;
        digit = digit || isDigit(c);
    }
    if (!digit)
        return out;
    out.secondGiven = true;
    if (!TryParseDouble(number, out.second)) {
        out.second = 2.0;
        m_messages.information("Unable to convert the string " + number + " to a real number");
    }
    return out;
}

// An integer string (IS) into `field`, which keeps its value when the text does not convert. A value that
// would pass the end of the file is left to the tail.
void DicomWalk::readInteger(int32_t& field)
{
    if (!valueFits())
        return;
    m_file.readInto(m_buffer, m_length);
    std::string digits;
    for (char c : m_buffer)
        if (isDigit(c) || c == '+' || c == '-')
            digits += c;
    int32_t v = 0;
    if (TryParseInt32(digits, v))
        field = v;
    m_lastValue = field;
    m_remaining = 0;
    m_textKind = true;
}

// A text value, decoded from the file's character set into UTF-8: letters beyond ASCII stay as they are written,
// what cannot be decoded (and the control characters beyond ASCII) becomes "?", and the other characters of ASCII
// but the plain ones become spaces (":" within a time, a space at its end); a decimal number keeps its point.
// The position goes back to the value so that the tail shows the value in the header text.
void DicomWalk::readTextField(std::string& field, bool time, bool decimal)
{
    m_file.readInto(m_buffer, m_length);
    const std::u32string chars = DecodeDicomCharacters(m_buffer, m_characterSet.value_or(""));
    field.clear();
    for (size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c == kUndecodable || (c >= 0x80 && c < 0xA0))
            field += '?';
        else if (c >= 0x80)
            AppendUtf8(field, c);
        else if (isPlainTextChar(static_cast<char>(c)) || (decimal && c == '.'))
            field += static_cast<char>(c);
        else
            field += time && i + 1 < chars.size() ? ':' : ' ';
    }
    m_file.seek(m_valuePos);
    m_textKind = true;
}

// Unsigned 16-bit values (US, or tags of AT with `tags`): their list is the value text, the largest is returned
// (and, with `values`, every value).
int64_t DicomWalk::readWordList(bool tags, std::vector<uint16_t>* values)
{
    int64_t largest = 0;
    std::string list;
    for (int64_t n = m_length / 2; n > 0; --n) {
        uint16_t v = 0;
        if (!m_file.readWord(m_data.LittleEndian == 1, v)) {
            m_failed = true;
            return largest;
        }
        largest = std::max<int64_t>(largest, v);
        if (values)
            values->push_back(v);
        if (m_options.BuildHeaderText) {
            if (!list.empty())
                list += ", ";
            if (tags) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "x%04X", v);
                list += hex;
            } else {
                list += std::to_string(v);
            }
        }
    }
    if (m_length % 2)
        m_file.skip(1);
    m_lastValue = largest;
    m_remaining = 0;
    setText(list);
    return largest;
}

// A palette descriptor: the entries (0 for 65536), the first stored value mapped (signed with signed samples) and
// the bits of an entry; its list of values is the value text.
void DicomWalk::readPaletteDescriptor(PaletteDescriptor& descriptor)
{
    std::vector<uint16_t> values;
    readWordList(false, &values);
    if (values.size() < 3)
        return;
    descriptor.Entries = values[0] == 0 ? 65536 : values[0];
    descriptor.FirstMapped = m_data.PixelRepresentation == 1 ? static_cast<int16_t>(values[1]) : values[1];
    descriptor.Bits = values[2] == 8 ? 8 : 16;
}

// Palette colour lookup table data: the colour of each entry, the last entry first. Entries of 8 bits lie one to
// a byte, two to a word of the element's byte order (the first in the low byte), unless the element holds a word
// for every entry; the colour of a 16-bit entry is its high byte.
void DicomWalk::readPalette(std::vector<uint8_t>& table, const PaletteDescriptor& descriptor)
{
    if (!valueInFile())
        return;
    if (m_options.ReadPalettes && m_length > 1) {
        const bool bytes = descriptor.Entries > 0 && descriptor.Bits == 8 && m_length < 2 * int64_t(descriptor.Entries);
        const int64_t entries = bytes ? std::min<int64_t>(m_length, descriptor.Entries) : m_length / 2;
        const int64_t size = bytes ? std::min<int64_t>(m_length, (entries + 1) & ~int64_t{1}) : 2 * entries;
        m_file.readInto(m_buffer, size);
        if (static_cast<int64_t>(m_buffer.size()) != size) {
            m_failed = true; // the file shrank under us
            return;
        }
        table.resize(static_cast<size_t>(entries));
        const auto* b = reinterpret_cast<const uint8_t*>(m_buffer.data());
        const bool little = m_data.LittleEndian == 1;
        for (int64_t k = 0; k < entries; ++k) {
            uint8_t colour;
            if (bytes) {
                const int64_t at = little ? k : k ^ 1;
                colour = at < size ? b[at] : 0;
            } else {
                const uint16_t word = little ? uint16_t(b[2 * k] | b[2 * k + 1] << 8) : uint16_t(b[2 * k] << 8 | b[2 * k + 1]);
                colour = descriptor.Bits == 8 ? static_cast<uint8_t>(std::min<uint16_t>(word, 255)) : uint8_t(word >> 8);
            }
            table[static_cast<size_t>(entries - 1 - k)] = colour;
        }
    }
    skipValue();
    setText("Custom");
}

// An item of the encapsulated pixel data. After the basic offset table (its first item) every fragment is a
// frame of the frame table, in file order, up to ZDim frames; the largest fragment (for RLE the first one)
// becomes CompressedStart and CompressedSize.
void DicomWalk::fragment()
{
    const bool offsetTable = m_firstItem;
    DICOMdata& d = m_data;
    if (!offsetTable && m_options.DecodeCompressed && isEncapsulated(d) && valueFits()) {
        if (m_frameSlots == 0)
            m_frameSlots = std::max(d.ZDim, 1);
        if (m_tables.Frames.FrameCount() < m_frameSlots)
            m_tables.Frames.Entries.push_back({m_valuePos, m_length});
    }
    if (!offsetTable && d.CompressedSize == 0) {
        d.CompressedSize = m_length;
        d.CompressedStart = m_valuePos;
    }
    if (offsetTable || (d.CompressedSize < m_length && !d.RLE))
        d.CompressedStart = m_valuePos;
    if (!offsetTable && d.CompressedSize < m_length)
        d.CompressedSize = m_length;
}

// ---- The rules of the elements ---------------------------------------------------------------------------------
// Each element the reader knows has one rule: what its value sets in the record or in the walk. An element
// without a rule is shown by the tail as it stands.

void DicomWalk::skipShowingLength()
{
    skipValue();
    setLengthText();
}

void DicomWalk::transferSyntax()
{
    DICOMdata& d = m_data;
    m_metaSeen = true;
    if (!valueInFile())
        return;
    m_file.readInto(m_buffer, m_length);
    m_remaining = 0;
    std::string uid = m_buffer;
    for (char& c : uid)
        if (!(c == ' ' || c == '+' || c == '-' || isDigit(c) || isLetter(c)))
            c = '.';
    setText(uid);
    if (uid == kGePrivateSyntax) {
        // GE's implicit little-endian header with big-endian pixels and 16-bit lengths.
        m_shortLengths = m_syntaxSeen = m_bigEndianSyntax = true;
    }
    if (uid.size() < 19)
        return; // implicit little endian, padded or not: the data decides
    const bool deflated = uid.starts_with(kDeflatedSyntax) &&
                          uid.find_first_not_of('.', sizeof kDeflatedSyntax - 1) == std::string::npos;
    if (deflated) {
        // The data set after the meta group is deflated: its bytes are no elements to walk.
        m_messages.information(undecodedSyntaxMessage(kDeflatedSyntax));
        m_imageOk = false;
        m_done = true;
        return;
    }
    switch (uid[18]) {
    case '1':
        m_syntaxSeen = m_explicitVR = true;
        m_bigEndianSyntax = false;
        break;
    case '2':
        m_syntaxSeen = m_explicitVR = m_bigEndianSyntax = true;
        break;
    case '4': {
        // The JPEG process is the number after "1.2.840.10008.1.2.4."; without two digits there it is unknown.
        size_t end = std::min<size_t>(uid.size(), 20);
        while (end < uid.size() && end < 23 && isDigit(uid[end]))
            ++end;
        if (uid.size() >= 21 && !m_options.DecodeCompressed) {
            m_imageOk = false;
        } else if (end < 22) {
            m_messages.information("Unknown Transfer Syntax: JPEG?");
            m_imageOk = false;
        } else {
            const int process = std::stoi(uid.substr(20, end - 20));
            if (process == 90)
                d.Jpeg2000Lossless = true;
            else if (process == 91)
                d.Jpeg2000 = true;
            else if (process == 57 || process == 70)
                d.LosslessJpeg = true;
            else if (process >= 50 && process <= 66)
                d.LossyJpeg = true;
            else {
                m_messages.information(undecodedSyntaxMessage(uid));
                m_imageOk = false;
            }
        }
        break;
    }
    case '5':
        d.RLE = true;
        break;
    default:
        m_messages.information(std::string("Unable to extract unknown data type: ") + uid[18]);
        m_imageOk = false;
    }
}

// The first one met is the data set's own (a sequence's comes later).
void DicomWalk::specificCharacterSet()
{
    if (!valueInFile())
        return;
    m_file.readInto(m_buffer, m_length);
    if (!m_characterSet)
        m_characterSet = m_buffer;
    m_file.seek(m_valuePos); // shown as the tail shows it
}

void DicomWalk::siemensOrderOfSlices()
{
    m_data.SliceOrder = 0;
    if (!valueInFile())
        return;
    m_file.readInto(m_buffer, m_length);
    const auto first = std::find_if(m_buffer.begin(), m_buffer.end(), [](char c) { return isLetter(c) || c == '?'; });
    if (first != m_buffer.end() && (*first == 'I' || *first == 'i'))
        m_data.SliceOrder = 1;
    m_file.seek(m_valuePos); // shown as text by the tail
}

void DicomWalk::samplesPerPixel()
{
    if (m_length > 255)
        m_explicitVR = true; // an explicit element read as implicit: its VR and length made the "length"
    m_data.SamplesPerPixel = readWord();
}

void DicomWalk::photometricInterpretation()
{
    DICOMdata& d = m_data;
    if (!valueInFile())
        return;
    m_file.readInto(m_buffer, m_length);
    m_remaining = 0;
    std::string kept;
    for (char c : m_buffer)
        if (isLetter(c) || isDigit(c))
            kept += c;
    if (kept == "MONOCHROME1")
        d.Photometric = 1;
    else if (kept == "MONOCHROME2")
        d.Photometric = 2;
    else if (!kept.empty() && kept[0] == 'Y')
        d.Photometric = kept.find("422") != std::string::npos && d.YBRflag ? 2 : 4;
    else
        d.Photometric = 3;
    setText(kept);
}

// Rows, then columns; one number serves both.
void DicomWalk::pixelSpacing()
{
    const DecimalPair ds = readDecimal();
    m_data.YMm = ds.first;
    m_data.XMm = ds.secondGiven ? ds.second : ds.first;
}

// The image cannot be shown: the first reason met is told.
void DicomWalk::refuseImage(const std::string& why)
{
    if (m_imageOk)
        m_messages.information(why);
    m_imageOk = false;
}

void DicomWalk::bitsAllocated()
{
    DICOMdata& d = m_data;
    const uint16_t v = readWord();
    if (m_failed)
        return;
    if (v == 8 || v == 12 || v == 16) {
        d.BitsAllocated = v;
    } else if (v == 24) {
        d.BitsAllocated = 8;
        d.SamplesPerPixel = 3;
    } else if (const uint16_t s = swapBytes(v); s == 8 || s == 12 || s == 16 || s == 24) {
        d.BitsAllocated = v;
        m_wrongOrder = true;
    } else {
        refuseImage("This software only reads 8, 12 and 16 bit DICOM files. This file allocates " + std::to_string(v) +
                    " bits per voxel.");
    }
}

void DicomWalk::bitsStored()
{
    DICOMdata& d = m_data;
    const uint16_t v = readWord();
    if (m_failed)
        return;
    if (v <= 8) {
        d.BitsStored = 8;
    } else if (v <= 16) {
        d.BitsStored = 16;
    } else if (v <= 24) {
        d.BitsStored = 24;
        d.SamplesPerPixel = 3;
    } else if (const uint16_t s = swapBytes(v); s == 8 || s == 12 || s == 16) {
        d.BitsStored = v;
        m_wrongOrder = true;
    } else {
        d.BitsStored = v;
        refuseImage("This software can only read 8, 12 and 16 bit DICOM files. This file stores " + std::to_string(v) +
                    " bits per voxel.");
    }
}

// A 32-bit value where the element holds four bytes, else a 16-bit one.
void DicomWalk::largestImagePixelValue()
{
    if (m_remaining == 4) {
        uint32_t v = 0;
        if (!m_file.readLong(m_data.LittleEndian == 1, v))
            m_failed = true;
        m_data.MaxValue = static_cast<int32_t>(v);
        m_lastValue = m_data.MaxValue;
        m_remaining = 0;
    } else {
        m_data.MaxValue = readWord();
    }
}

// Where the segmented table of a colour lies; the palette reader reads it from there.
void DicomWalk::segmentedPalette()
{
    DICOMdata& d = m_data;
    int64_t* pos[] = {&d.RedSegmentPos, &d.GreenSegmentPos, &d.BlueSegmentPos};
    int64_t* size[] = {&d.RedSegmentSize, &d.GreenSegmentSize, &d.BlueSegmentSize};
    const int colour = m_element - tags::SegmentedRedPaletteColorLookupTableData.element;
    *pos[colour] = m_valuePos;
    *size[colour] = m_length;
    m_description = "Color Palette [" + std::to_string(m_valuePos) + "]";
    skipShowingLength();
}

// Within encapsulated pixel data this element closes it; elsewhere (Siemens' CSA header) it is skipped.
void DicomWalk::siemensCsaHeader()
{
    if (m_inPixelData && (m_data.RLE || (isJpegFamily(m_data) && m_data.ZDim <= m_frameSlots)))
        m_done = true;
    skipShowingLength();
}

void DicomWalk::pixelData()
{
    DICOMdata& d = m_data;
    setLengthText();
    if (d.XDim >= 1 && d.XDim < m_saved.XDim) {
        // The pixels of an icon image, narrower than the image around it: its attributes are undone. An image of
        // no columns is none: it is refused with its reason once the walk ends.
        d = m_saved;
        skipValue();
        return;
    }
    if (!isEncapsulated(d)) {
        m_done = true;
        d.ImageBytes = m_length;
    } else {
        m_inPixelData = true;
        m_firstItem = true;
    }
    m_remaining = 0; // the walk goes on into the value: it is where the image starts, or its fragments
}

// An item: a fragment of the encapsulated pixel data, or an item of a sequence.
void DicomWalk::item()
{
    if (m_inPixelData)
        fragment();
    m_firstItem = false;
    m_saved = m_data;
    m_description = "Image Fragment [" + std::to_string(m_valuePos) + "]";
    if (valueEnd() >= m_file.size())
        m_done = true;
    skipShowingLength();
}

void DicomWalk::sequenceDelimitationItem()
{
    DICOMdata& d = m_data;
    if (d.XDim < m_saved.XDim)
        d = m_saved; // the end of an icon image sequence
    else if (d.RLE || (isJpegFamily(d) && d.ZDim <= m_frameSlots))
        m_done = true;
    // An RLE file whose fragments have not come yet: this delimiter closed an earlier sequence.
    if (m_length == 0 && d.CompressedSize == 0 && d.RLE) {
        m_explicitVR = true;
        m_done = false;
    }
    skipShowingLength();
}

DicomWalk::Rule DicomWalk::ruleOf(uint32_t tag)
{
    // A lambda of a row reaches the walk's members as a member function does.
    static const std::unordered_map<uint32_t, Rule> rules = {
        {tags::TransferSyntaxUid, [](DicomWalk& w) { w.transferSyntax(); }},
        {tags::SpecificCharacterSet, [](DicomWalk& w) { w.specificCharacterSet(); }},
        // Texts; two of them keep where their value lies in the file.
        {tags::StudyDate,
         [](DicomWalk& w) {
             w.m_data.StudyDatePos = w.m_valuePos;
             w.readTextField(w.m_data.StudyDate, false);
         }},
        {tags::PatientName,
         [](DicomWalk& w) {
             w.m_data.PatientNamePos = w.m_valuePos;
             w.readTextField(w.m_data.PatientName, false);
         }},
        {tags::AcquisitionTime, [](DicomWalk& w) { w.readTextField(w.m_data.AcquisitionTime, true); }},
        {tags::ContentTime, [](DicomWalk& w) { w.readTextField(w.m_data.ImageTime, true); }},
        {tags::Modality, [](DicomWalk& w) { w.readTextField(w.m_data.Modality, false); }},
        {tags::PatientId, [](DicomWalk& w) { w.readTextField(w.m_data.PatientID, false); }},
        {tags::PatientBirthDate, [](DicomWalk& w) { w.readTextField(w.m_data.BirthDate, false); }},
        {tags::PatientSex, [](DicomWalk& w) { w.readTextField(w.m_data.PatientSex, false); }},
        {tags::PatientAge, [](DicomWalk& w) { w.readTextField(w.m_data.PatientAge, false); }},
        {tags::PatientWeight, [](DicomWalk& w) { w.readTextField(w.m_data.PatientWeight, false, true); }},
        {tags::StudyId, [](DicomWalk& w) { w.readTextField(w.m_data.StudyID, false); }},
        // Decimal numbers.
        {tags::SliceThickness, [](DicomWalk& w) { w.m_data.ZMm = w.readDecimal().first; }},
        {tags::SpacingBetweenSlices, // wins over a thinner or absent slice thickness
         [](DicomWalk& w) {
             if (const double spacing = w.readDecimal().first; spacing > w.m_data.ZMm || w.m_data.ZMm == 1.0)
                 w.m_data.ZMm = spacing;
         }},
        {tags::Kvp, [](DicomWalk& w) { w.m_data.Kvp = ClampToFloat(w.readDecimal().first); }},
        {tags::RepetitionTime, [](DicomWalk& w) { w.m_data.RepetitionTime = ClampToFloat(w.readDecimal().first); }},
        {tags::EchoTime, [](DicomWalk& w) { w.m_data.EchoTime = ClampToFloat(w.readDecimal().first); }},
        {tags::XRayTubeCurrent, [](DicomWalk& w) { w.m_data.TubeCurrent = ClampToFloat(w.readDecimal().first); }},
        {tags::PixelSpacing, [](DicomWalk& w) { w.pixelSpacing(); }},
        {tags::WindowCenter,
         [](DicomWalk& w) {
             if (w.m_length != 0)
                 w.m_data.WindowCenter = RoundToInt32(w.readDecimal().first);
         }},
        {tags::WindowWidth,
         [](DicomWalk& w) {
             if (w.m_length != 0)
                 w.m_data.WindowWidth = RoundToInt32(w.readDecimal().first);
         }},
        {tags::RescaleIntercept, [](DicomWalk& w) { w.m_data.Intercept = ClampToFloat(w.readDecimal().first); }},
        {tags::RescaleSlope,
         [](DicomWalk& w) {
             const double slope = w.readDecimal().first;
             w.m_data.Slope = slope < 0.0001 ? 1.0f : ClampToFloat(slope);
         }},
        // Integer strings.
        {tags::SeriesNumber, [](DicomWalk& w) { w.readInteger(w.m_data.SeriesNumber); }},
        {tags::AcquisitionNumber, [](DicomWalk& w) { w.readInteger(w.m_data.AcquisitionNumber); }},
        {tags::InstanceNumber, [](DicomWalk& w) { w.readInteger(w.m_data.ImageNumber); }},
        {tags::NumberOfFrames,
         [](DicomWalk& w) {
             w.readInteger(w.m_data.ZDim);
             w.m_data.ZDim = std::max(w.m_data.ZDim, 1);
         }},
        // Siemens mosaics: the tiles' matrix, their count and order.
        {tags::AcquisitionMatrix, [](DicomWalk& w) { w.m_mosaicMatrix = static_cast<int32_t>(w.readWordList(false)); }},
        {tags::SiemensMatrix,
         [](DicomWalk& w) {
             const DecimalPair ds = w.readDecimal();
             w.m_mosaicMatrix = RoundToInt32(std::max(ds.first, ds.second));
         }},
        {tags::SiemensMosaicSliceCount, [](DicomWalk& w) { w.readInteger(w.m_data.MosaicSlices); }},
        {tags::SiemensOrderOfSlices, [](DicomWalk& w) { w.siemensOrderOfSlices(); }},
        // The image description.
        {tags::SamplesPerPixel, [](DicomWalk& w) { w.samplesPerPixel(); }},
        {tags::PhotometricInterpretation, [](DicomWalk& w) { w.photometricInterpretation(); }},
        {tags::PlanarConfiguration, [](DicomWalk& w) { w.m_data.PlanarConfig = w.readWord(); }},
        {tags::Rows,
         [](DicomWalk& w) {
             w.m_data.YDim = w.readWord();
             w.m_rowsGiven = true;
         }},
        {tags::Columns,
         [](DicomWalk& w) {
             w.m_data.XDim = w.readWord();
             w.m_columnsGiven = true;
         }},
        {tags::BitsAllocated, [](DicomWalk& w) { w.bitsAllocated(); }},
        {tags::BitsStored, [](DicomWalk& w) { w.bitsStored(); }},
        {tags::HighBit, [](DicomWalk& w) { w.readWord(); }}, // shown only
        {tags::PixelRepresentation, // 1 signed; a file whose numbers are byte-swapped says 0x0100
         [](DicomWalk& w) {
             const uint16_t v = w.readWord();
             w.m_data.PixelRepresentation = v == 1 || v == 0x0100 ? 1 : 0;
         }},
        {tags::SmallestImagePixelValue,
         [](DicomWalk& w) {
             w.m_data.MinValuePresent = true;
             w.m_data.MinValue = w.readWord();
         }},
        {tags::LargestImagePixelValue, [](DicomWalk& w) { w.largestImagePixelValue(); }},
        // Lists of words, shown only.
        {tags::FrameIncrementPointer, [](DicomWalk& w) { w.readWordList(true); }},
        {tags::RedPaletteColorLookupTableDescriptor,
         [](DicomWalk& w) { w.readPaletteDescriptor(w.m_tables.Palettes.RedDescriptor); }},
        {tags::GreenPaletteColorLookupTableDescriptor,
         [](DicomWalk& w) { w.readPaletteDescriptor(w.m_tables.Palettes.GreenDescriptor); }},
        {tags::BluePaletteColorLookupTableDescriptor,
         [](DicomWalk& w) { w.readPaletteDescriptor(w.m_tables.Palettes.BlueDescriptor); }},
        {tags::SliceVector, [](DicomWalk& w) { w.readWordList(false); }},
        // Colour palettes.
        {tags::RedPaletteColorLookupTableData,
         [](DicomWalk& w) { w.readPalette(w.m_tables.Palettes.Red, w.m_tables.Palettes.RedDescriptor); }},
        {tags::GreenPaletteColorLookupTableData,
         [](DicomWalk& w) { w.readPalette(w.m_tables.Palettes.Green, w.m_tables.Palettes.GreenDescriptor); }},
        {tags::BluePaletteColorLookupTableData,
         [](DicomWalk& w) { w.readPalette(w.m_tables.Palettes.Blue, w.m_tables.Palettes.BlueDescriptor); }},
        {tags::SegmentedRedPaletteColorLookupTableData, [](DicomWalk& w) { w.segmentedPalette(); }},
        {tags::SegmentedGreenPaletteColorLookupTableData, [](DicomWalk& w) { w.segmentedPalette(); }},
        {tags::SegmentedBluePaletteColorLookupTableData, [](DicomWalk& w) { w.segmentedPalette(); }},
        // Private elements in the way of the pixels.
        {tags::SiemensCsaHeader, [](DicomWalk& w) { w.siemensCsaHeader(); }},
        {tags::PapyrusIcon, [](DicomWalk& w) { w.skipShowingLength(); }},
        {tags::PapyrusBizarreElement,
         [](DicomWalk& w) {
             if (w.valueEnd() == w.m_file.size())
                 w.m_length = w.m_remaining = 8;
         }},
        // The pixels, their fragments and the ends of sequences.
        {tags::PixelDataGroupLength,
         [](DicomWalk& w) {
             if (!w.m_imageOk)
                 w.m_done = true;
         }},
        {tags::PixelData, [](DicomWalk& w) { w.pixelData(); }},
        {tags::Item, [](DicomWalk& w) { w.item(); }},
        {tags::SequenceDelimitationItem, [](DicomWalk& w) { w.sequenceDelimitationItem(); }},
        {kEndOfWalk, [](DicomWalk& w) { w.m_done = true; }},
    };
    const auto found = rules.find(tag);
    return found == rules.end() ? nullptr : found->second;
}

DicomWalk::Outcome DicomWalk::dispatch()
{
    if (const Rule rule = ruleOf(uint32_t(m_group) << 16 | m_element))
        rule(*this);
    else if (m_group == tags::DataSetTrailingPadding.group)
        skipShowingLength();
    return m_failed ? Outcome::Failed : Outcome::Continue;
}

DicomWalk::Outcome DicomWalk::tail()
{
    if (m_done && !m_imageOk)
        return Outcome::Succeeded;
    // A length that runs past the end of the file was probably a 16-bit one with two bytes of something else.
    if (!valueFits()) {
        m_length &= 0xFFFF;
        m_remaining = std::min(m_remaining, m_length);
    }
    if (!m_done && m_length > 0 && m_remaining > 0) {
        if (!m_file.fits(m_remaining)) {
            // JPEG data may run to the end of the file; a header may not.
            return m_inPixelData && isJpegFamily(m_data) ? Outcome::Succeeded : Outcome::Failed;
        }
        if (m_options.BuildHeaderText) {
            m_file.readInto(m_buffer, m_remaining);
            const std::string& b = m_buffer;
            const auto number = [&] {
                return NumberFromBytes(reinterpret_cast<const uint8_t*>(b.data()), static_cast<int>(b.size()),
                                       m_data.LittleEndian == 1);
            };
            if (!m_textKind && (b.size() == 1 || b.size() == 2)) {
                m_valueText = std::to_string(number());
            } else if (!m_textKind && b.size() == 4) {
                m_valueText = std::to_string(static_cast<int32_t>(number()));
            } else {
                m_valueText.resize(b.size());
                std::transform(b.begin(), b.end(), m_valueText.begin(), [](char c) { return isPlainTextChar(c) ? c : '.'; });
            }
        } else {
            m_file.skip(m_remaining);
        }
        m_remaining = 0;
    } else if (m_options.BuildHeaderText && !m_hasText && m_length > 0) {
        m_valueText = std::to_string(m_lastValue);
    }
    if (m_options.BuildHeaderText)
        appendLine(m_description.empty() ? m_tableDescription : std::string_view(m_description), m_valueText);
    return m_done ? Outcome::Finished : Outcome::Continue;
}

void DicomWalk::appendLine(std::string_view description, std::string_view value)
{
    if (m_headerText.size() > kHeaderTextCap) {
        if (!m_textCapped)
            m_headerText += "Only showing the first " + std::to_string(kHeaderTextCap) + " characters of this LARGE header";
        m_textCapped = true;
        return;
    }
    char tag[11];
    std::snprintf(tag, sizeof tag, "%04X,%04X,", m_group, m_element);
    m_headerText += tag;
    m_headerText += description;
    m_headerText += '=';
    m_headerText += value;
    m_headerText += '\r';
}

void DicomWalk::finish()
{
    DICOMdata& d = m_data;
    d.ImageStart = m_file.position();
    if (m_syntaxSeen)
        d.LittleEndian = m_bigEndianSyntax ? 0 : 1;
    // Bits read byte-swapped: the numbers of the image description all were.
    if (m_wrongOrder) {
        d.XDim = swapBytes(d.XDim);
        d.YDim = swapBytes(d.YDim);
        if (d.ZDim != 1)
            d.ZDim = swapBytes(d.ZDim);
        d.SamplesPerPixel = swapBytes(d.SamplesPerPixel);
        d.BitsAllocated = swapBytes(d.BitsAllocated);
        d.BitsStored = swapBytes(d.BitsStored);
    }
    // A mosaic holds tiles of the acquisition matrix; an ACR-NEMA mosaic gives the spacing of a whole tile.
    if (m_mosaicMatrix > 1 && d.XDim % m_mosaicMatrix == 0 && d.YDim % m_mosaicMatrix == 0) {
        d.MosaicCols = std::max(d.XDim / m_mosaicMatrix, 1);
        d.MosaicRows = std::max(d.YDim / m_mosaicMatrix, 1);
        if (!m_metaSeen) {
            d.XMm *= d.MosaicCols;
            d.YMm *= d.MosaicRows;
        }
    }
}

void DicomWalk::requireImageSize()
{
    if (!m_rowsGiven || !m_columnsGiven || m_data.XDim < 1 || m_data.YDim < 1)
        refuseImage(UiText(9780, "The file gives no image size: its Rows (0028,0010) or Columns (0028,0011) are "
                                 "missing or 0."));
}

} // namespace

void ResetDicomData(DICOMdata& Data, ReaderTables& tables)
{
    ResetDicomData(Data);
    tables.Palettes.reset();
}

void ReadMedicalHeader(const ReadHeaderOptions& options, DICOMdata& Data, bool& HeaderOk, bool& ImageOk,
                       std::string& HeaderText, std::string& FileName, ReaderTables& tables, MessageSink& messages)
{
    HeaderOk = false;
    ImageOk = true;
    HeaderText.clear();
    WindowedFile file;
    if (!file.open(FileName) || (UseCompanionHeader(FileName) && !file.open(FileName))) {
        messages.information("ERROR" + FileName);
        ImageOk = false;
        return;
    }
    ResetDicomData(Data, tables);
    // A table left by an earlier file never describes this one.
    tables.Frames.clear();
    if (file.size() < 1) {
        ImageOk = false;
        return;
    }
    Data.LittleEndian = 1;

    if (RecogniseFormat(file, options, Data, HeaderOk, ImageOk, HeaderText, FileName, tables, messages) ==
        Recognition::Done) {
        if (!HeaderOk)
            ImageOk = false;
        return;
    }

    DicomWalk walk(file, options, Data, tables, HeaderText, ImageOk, messages);
    HeaderOk = walk.run();
    if (!HeaderOk)
        ImageOk = false;
}

std::string TransferSyntaxText(const std::string& uid)
{
    static constexpr std::string_view kJpegFamily = "1.2.840.10008.1.2.4.";
    std::string name;
    if (uid == kDeflatedSyntax) {
        name = "Deflated Explicit VR Little Endian";
    } else if (uid.starts_with(kJpegFamily) && uid.size() > kJpegFamily.size() && isDigit(uid[kJpegFamily.size()])) {
        // The process: the digits after the family's prefix, three at the most.
        int process = 0;
        for (size_t i = kJpegFamily.size(); i < uid.size() && i < kJpegFamily.size() + 3 && isDigit(uid[i]); ++i)
            process = process * 10 + (uid[i] - '0');
        if (process == 80 || process == 81)
            name = process == 80 ? "JPEG-LS Lossless" : "JPEG-LS Near-Lossless";
        else if (process == 92 || process == 93)
            name = "JPEG 2000 Part 2 Multi-component";
        else if (process == 94 || process == 95)
            name = "JPIP Referenced";
        else if (process >= 100 && process <= 108)
            name = "MPEG video";
        else if (process >= 201 && process <= 203)
            name = "High-Throughput JPEG 2000";
    }
    return name.empty() ? uid : name + " (" + uid + ")";
}
