/*
 * Decides, before a file is walked as DICOM, whether it is one of the other formats, by signatures
 * at fixed offsets and by file extension. RecogniseFormat builds a Recogniser over the caller's
 * outputs and calls run. run tries the vendor group, then the other-formats group, refuses files
 * of 300 bytes or less, and then tries the later formats. A match either closes the file and calls
 * that format's reader through handOff, or fills Data here for a fixed layout and ends in
 * inlineDone. word(pos) reads in the order Data.LittleEndian holds, which the tests set as they
 * go.
 */
#include "imagefiles/dicom_recognition.h"

#include "imagefiles/FileFields.h"
#include "imagefiles/HeaderFields.h"
#include "imagefiles/dicom_research.h"
#include "imagefiles/vendor_formats.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace {

// Holds references to every output of RecogniseFormat, so its tests and inline readers write
// straight into the caller's Data, flags, header text and file name; it lives for a single call of
// run.
class Recogniser {
public:
    // The file size is taken once here, and every size threshold and the second Picker slice count
    // compare against that value.
    Recogniser(WindowedFile& file, const ReadHeaderOptions& switches, DICOMdata& data, bool& headerOk, bool& imageOk,
               std::string& headerText, std::string& fileName, ReaderTables& tables, MessageSink& messages)
        : m_file(file), m_fields(file, true), m_size(file.size()), m_switches(switches), m_data(data), m_headerOk(headerOk),
          m_imageOk(imageOk), m_text(headerText), m_fileName(fileName), m_tables(tables), m_messages(messages)
    {}

    Recognition run();

private:
    // Bytes at a position (fewer at the end of the file); their byte order does not matter.
    std::string at(int64_t pos, int64_t count) { return m_fields.bytes(pos, count); }
    bool holds(int64_t pos, std::string_view signature) { return m_fields.holds(pos, signature); }
    // A 16-bit word in the given byte order; 0 past the end.
    uint16_t word(int64_t pos, bool littleEndian);
    // Reads in whatever order Data.LittleEndian holds at the time of the call, so a test that sets
    // it changes what every later word(pos) reads.
    uint16_t word(int64_t pos) { return word(pos, m_data.LittleEndian == 1); }
    // Of the bytes at 1 to 19, those `collect` takes, upper-cased, read `wanted` at some point.
    bool spellsNearStart(std::string_view wanted, bool (*collect)(char));

    // Groups of tests that run calls in turn: each returns Done on a match and NotRecognised
    // otherwise, which lets the next group try.
    Recognition vendorFormats();
    Recognition otherFormats();
    Recognition laterFormats();
    // Hands the file to another format's reader, which opens it itself.
    template <class Reader>
    Recognition handOff(Reader read);
    // Ends an inline layout: the image must lie inside the file.
    Recognition inlineDone();

    // Readers for the layouts read here, not handed off: each fills m_data and ends with
    // inlineDone.
    Recognition bmp();
    Recognition somatom();
    Recognition somatomPlus();
    Recognition secondPicker(uint16_t columns, uint16_t rows);
    std::string somatomNumber(int64_t& pos);
    void addDimensionLines();

    WindowedFile& m_file;
    // Little-endian reader over the same file, used by at() and holds(), which read bytes and
    // signatures.
    FileFields m_fields;
    const int64_t m_size;
    const ReadHeaderOptions& m_switches;
    DICOMdata& m_data;
    // The caller's flags: a Done result leaves them final.
    bool& m_headerOk;
    bool& m_imageOk;
    std::string& m_text;
    // The caller's file name, which a handed-off reader may replace by its data file's name.
    std::string& m_fileName;
    ReaderTables& m_tables;
    MessageSink& m_messages;
};

uint16_t Recogniser::word(int64_t pos, bool littleEndian)
{
    // A fresh FileFields for each call, so one word can be read in a fixed order whatever
    // Data.LittleEndian holds; the two-byte-signature vendor test reads its words at 370 and 372
    // little-endian this way.
    return FileFields(m_file, littleEndian).word(pos);
}

bool Recogniser::spellsNearStart(std::string_view wanted, bool (*collect)(char))
{
    std::string collected;
    // Byte 0 is skipped, and a file shorter than 20 bytes gives fewer bytes to scan. Example: a
    // file beginning "# Data description file" drops '#' at byte 0; with the letter filter the
    // kept letters spell DATADESC after "Data desc", so the test matches.
    for (char c : at(1, 19)) {
        if (!collect(c))
            continue;
        // Only ASCII a to z are upper-cased, so the comparison ignores the case of letters and
        // nothing else.
        collected += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        // Compared after every kept character, so a prefix of the kept text is enough, and wanted
        // must begin at the first kept byte.
        if (collected == wanted)
            return true;
    }
    return false;
}

template <class Reader>
Recognition Recogniser::handOff(Reader read)
{
    // The file is closed before the reader runs because the reader opens the file again itself;
    // the result is Done whatever the reader decided.
    m_file.close();
    read();
    return Recognition::Done;
}

Recognition Recogniser::inlineDone()
{
    m_headerOk = true;
    // For the inline layouts the header is always taken as read; the only refusal is an image that
    // does not fit within m_size.
    m_imageOk = ImageFitsSize(m_data, m_size, m_fileName, m_messages);
    return Recognition::Done;
}

Recognition Recogniser::run()
{
    // Small files skip the vendor tests, whose signatures and words lie far into the file.
    if (m_switches.RecogniseVendorFormats && m_size > 5820)
        if (const Recognition r = vendorFormats(); r == Recognition::Done)
            return r;
    if (m_switches.RecogniseOtherFormats && m_size >= 31)
        if (const Recognition r = otherFormats(); r == Recognition::Done)
            return r;
    // A file that no test took and that is at most 300 bytes long is refused rather than walked as
    // DICOM; e.g. a 200-byte file returns Done with both flags false.
    if (m_size <= 300) {
        m_headerOk = false;
        m_imageOk = false;
        return Recognition::Done;
    }
    // The only path that can return NotRecognised, so the caller walks the file as DICOM.
    return laterFormats();
}

Recognition Recogniser::vendorFormats()
{
    // True when v is one of the listed values.
    const auto is = [](uint16_t v, std::initializer_list<uint16_t> values) {
        return std::find(values.begin(), values.end(), v) != values.end();
    };
    if (holds(0, "VB98"))
        return handOff([&] { ReadVoxBoHeader(m_data, m_headerOk, m_imageOk, m_text, m_fileName, m_messages); });
    // The signature at 0 alone is not enough: the words at 370 and 372, read little-endian, must
    // also be among the listed sizes.
    if (holds(0, "\xCE\xFA") && is(word(370, true), {256, 340, 512, 640}) && is(word(372, true), {256, 340, 512}))
        return handOff([&] { ReadElscintHeader(m_data, m_headerOk, m_imageOk, m_text, m_fileName, m_messages); });
    bool genesis = holds(0, "IMGF");
    // The signature at 0 counts at any size; the four further offsets are tried only when the file
    // is larger than 3252 bytes, and || skips the remaining reads once one matches.
    for (int64_t pos : {3240, 3178, 3180, 3228})
        genesis = genesis || (m_size > 3252 && holds(pos, "IMGF"));
    if (genesis)
        return handOff([&] { ReadGenesisHeader(m_data, m_headerOk, m_imageOk, m_text, m_fileName, m_messages); });
    return Recognition::NotRecognised;
}

Recognition Recogniser::otherFormats()
{
    // TIFF's byte order mark sets the order of the tests that follow, TIFF or not. A DICOM Part 10 file
    // ("DICM" at 128) may keep a TIFF header in its preamble, which the DICOM standard leaves free for
    // that: it is still read as DICOM.
    const std::string mark = at(0, 2);
    if ((mark == "MM" || mark == "II") && !holds(128, "DICM")) {
        // The order is set from the mark even when the next word is not 42, so the BMP and PIC
        // tests below read their words in that order.
        m_data.LittleEndian = mark == "II" ? 1 : 0;
        if (word(2) == 42) {
            return handOff([&] {
                bool allowSliceTable = m_switches.AllowSliceTable;
                ReadTiffStackHeader(m_data, allowSliceTable, m_headerOk, m_imageOk, m_text, m_fileName, m_tables, m_messages);
            });
        }
    }
    // The BMP and PIC tests need both the extension and words at fixed offsets; .HEAD needs only
    // its extension.
    const std::string extension = UpperExtension(m_fileName);
    // The word at 28 must be 8, so only 8-bit bitmaps are read here; any other depth falls through
    // to the later tests.
    if (extension == ".BMP" && word(0) == 19778 && word(28) == 8)
        return bmp();
    if (extension == ".PIC" && word(54) == 12345)
        return handOff([&] { ReadBioRadHeader(m_data, m_headerOk, m_imageOk, m_text, m_fileName, m_messages); });
    if (extension == ".HEAD")
        return handOff([&] { ReadAfniHeader(m_data, m_headerOk, m_imageOk, m_text, m_fileName, m_messages); });
    if (holds(0, "ncaa"))
        return handOff([&] { ReadVffHeader(m_data, m_headerOk, m_imageOk, m_text, m_fileName, m_messages); });
    // The filter keeps only the letters of INTERFILE, in either case, so signs, spaces and other
    // letters between them are dropped; e.g. a file starting "!INTERFILE :=" matches because '!'
    // is byte 0.
    if (spellsNearStart("INTERFILE", [](char c) { return std::string_view("EFILNRTefilnrt").find(c) != std::string_view::npos; }))
        return handOff([&] { ReadInterfileHeader(m_data, m_headerOk, m_imageOk, m_text, m_fileName, m_messages, m_tables.Switches); });
    // Any letter is kept here, so spaces and signs between the words are dropped.
    if (spellsNearStart("DATADESC", [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }))
        return handOff([&] { ReadParRecHeader(m_data, m_headerOk, m_imageOk, m_text, m_fileName, m_messages); });
    return Recognition::NotRecognised;
}

Recognition Recogniser::laterFormats()
{
    // 530432 is the 6144-byte header plus 512 x 512 two-byte samples that somatom() sets, so only
    // a file of exactly that size is tried.
    if (m_size == 530432 && holds(281, "SOMATOM"))
        return somatom();
    // Tested before the signature at 0, so a file that holds it at both offsets goes to the
    // handed-off reader.
    if (holds(96, "SIEMENS"))
        return handOff([&] { ReadMagnetomHeader(m_data, m_headerOk, m_imageOk, m_text, m_fileName, m_messages); });
    if (holds(0, "SIEMENS"))
        return somatomPlus();
    if (holds(0, std::string_view("CDF\x01", 4)))
        return handOff([&] { ReadMincHeader(m_data, m_headerOk, m_imageOk, m_text, m_fileName, m_messages); });
    if (m_switches.RecogniseEcat && holds(0, "MATRIX")) {
        return handOff([&] {
            ReadEcatHeader(m_data, m_switches, m_headerOk, m_imageOk, m_text, m_fileName, m_tables, m_messages);
        });
    }
    if (holds(0, "*** "))
        return handOff([&] { ReadPickerHeader(m_switches.BuildHeaderText, m_data, m_headerOk, m_imageOk, m_text, m_fileName, m_messages); });
    // The second Picker test reads its two words big-endian.
    m_data.LittleEndian = 0;
    const uint16_t columns = word(322), rows = word(326);
    // Widened to 64 bits before multiplying, so 65535 x 65535 cannot overflow; the product is 0
    // when either word is 0, which the next test rejects.
    const int64_t slice = int64_t(columns) * rows;
    // The bytes after the 2048-byte header must be a whole number of slice areas; e.g. 256 x 256
    // gives 65536, and a file of 2048 + 131072 = 133120 bytes leaves remainder 0.
    if (holds(0, "\x01\x02") && slice != 0 && (m_size - 2048) % slice == 0)
        return secondPicker(columns, rows);
    // Resets the order to little-endian, undoing the big-endian setting above and any order set by
    // the TIFF mark, so every NotRecognised result leaves LittleEndian 1 for the DICOM walk.
    m_data.LittleEndian = 1;
    return Recognition::NotRecognised;
}

// 8-bit Windows bitmaps. The palette is not read.
Recognition Recogniser::bmp()
{
    // Bitmap header fields are little-endian whatever Data.LittleEndian holds; pixel offset, width
    // and height sit at 10, 18 and 22.
    FileFields header(m_file, true);
    m_data.ImageStart = header.uint32(10);
    m_data.XDim = header.int32(18);
    m_data.YDim = header.int32(22);
    m_data.ZDim = 1;
    m_data.BitsAllocated = m_data.BitsStored = 8;
    return inlineDone();
}

// Appends the dimension and voxel-size lines to header text already started by an inline layout.
void Recogniser::addDimensionLines()
{
    AddTextLine(m_text, "XYZ dim:" + DimsText(m_data));
    AddTextLine(m_text, "XYZ mm:" + MmText(m_data));
}

// A number written as text in the Somatom header, from `pos` on: only + - . E e and digits are taken,
// and the text ends after a NUL or a "/", or when 64 characters are taken. `pos` moves past what was read.
std::string Recogniser::somatomNumber(int64_t& pos)
{
    std::string taken;
    // The scan uses the file's own position, not m_fields, so the position it reaches can be
    // handed back through pos.
    m_file.seek(pos);
    char c = 0;
    // The 64-character limit counts kept characters only, so skipped bytes do not end the scan;
    // the end of the file does.
    while (taken.size() < 64 && m_file.read(&c, 1) == 1) {
        // The terminator is consumed, so pos ends one past it and the next number starts right
        // after the separator.
        if (c == '\0' || c == '/')
            break;
        taken += NumberChars(std::string_view(&c, 1));
    }
    pos = m_file.position();
    return taken;
}

// Siemens Somatom images of 512 x 512 16-bit big-endian samples after a 6144-byte header.
Recognition Recogniser::somatom()
{
    DICOMdata& d = m_data;
    d.ImageStart = 6144;
    d.BitsAllocated = d.BitsStored = 16;
    d.LittleEndian = 0;
    d.XDim = d.YDim = 512;
    d.ZDim = 1;
    // A field that does not parse reads as 0.
    auto number = [&](int64_t& pos) {
        double v = 0;
        return TryParseDouble(somatomNumber(pos), v) ? v : 0.0;
    };
    // Truncates, then clamps to the int32 range, so a very large number gives the int32 maximum
    // instead of wrapping.
    auto integer = [](double v) {
        return static_cast<int32_t>(std::clamp<int64_t>(TruncToInt64(v), std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    // The two numbers are read back to back from 5999: the second starts where the first left pos,
    // just past its terminator.
    int64_t pos = 5999;
    d.AcquisitionNumber = integer(number(pos));
    d.ImageNumber = integer(number(pos));
    // Each field with its own offset resets pos first.
    pos = 5792;
    d.ZMm = number(pos);
    pos = 5841;
    const double fieldOfView = number(pos);
    // The field of view is divided by 512 for both axes; e.g. 250 gives 0.48828125 mm per pixel.
    d.YMm = fieldOfView / d.YDim;
    d.XMm = fieldOfView / d.XDim;
    if (m_switches.BuildHeaderText) {
        m_text = "Siemens Somatom Format\rImage Series/Number: " + std::to_string(d.AcquisitionNumber) + "/" +
                 std::to_string(d.ImageNumber);
        addDimensionLines();
    }
    return inlineDone();
}

// Siemens Somatom Plus: an 8192-byte big-endian header with binary numbers.
Recognition Recogniser::somatomPlus()
{
    DICOMdata& d = m_data;
    // Big-endian fields, whatever m_data held before.
    FileFields header(m_file, false);
    d.ImageStart = 8192;
    d.BitsAllocated = d.BitsStored = 16;
    d.LittleEndian = 0;
    d.ZDim = 1;
    d.ZMm = header.float64(1800);
    d.AcquisitionNumber = header.int32(4100);
    d.ImageNumber = header.int32(4108);
    d.XDim = header.int32(5340);
    d.YDim = header.int32(5344);
    // Divided only when the count is positive, so a zero or negative dimension leaves the voxel
    // size unchanged and avoids division by zero.
    if (d.XDim > 0)
        d.XMm = header.float64(4992) / d.XDim;
    if (d.YDim > 0)
        d.YMm = header.float64(5000) / d.YDim;
    if (m_switches.BuildHeaderText) {
        m_text = "Siemens Somatom Plus Format\rImage Series/Number: " + std::to_string(d.AcquisitionNumber) + "/" +
                 std::to_string(d.ImageNumber);
        addDimensionLines();
    }
    return inlineDone();
}

// The second Picker layout: a 2048-byte big-endian header, then whole 16-bit slices.
Recognition Recogniser::secondPicker(uint16_t columns, uint16_t rows)
{
    DICOMdata& d = m_data;
    d.XDim = columns;
    d.YDim = rows;
    // The bytes after the header divided by the bytes of one 16-bit slice, capped at the int32
    // maximum; e.g. 256 x 256 with 133120 bytes gives (133120 - 2048) / 131072 = 1.
    d.ZDim = static_cast<int32_t>(std::min<int64_t>((m_size - 2048) / (2 * int64_t(columns) * rows),
                                                     std::numeric_limits<int32_t>::max()));
    d.BitsAllocated = d.BitsStored = 16;
    d.ImageStart = 2048;
    d.LittleEndian = 0;
    // The digits and points of a 12-byte field, as a number, when there are any.
    auto millimetres = [&](int64_t pos, double& out) {
        std::string number;
        for (char c : at(pos, 12))
            if ((c >= '0' && c <= '9') || c == '.')
                number += c;
        // A field with no digits or points leaves the Data value untouched.
        if (!number.empty())
            TryParseDouble(number, out);
    };
    millimetres(462, d.ZMm);
    millimetres(594, d.XMm);
    // One in-plane size serves both axes.
    d.YMm = d.XMm;
    // A text of at most `count` bytes, ended early by a NUL.
    auto text = [&](int64_t pos, int64_t count) {
        const std::string bytes = at(pos, count);
        // With no NUL, find gives npos and all count bytes are kept.
        return bytes.substr(0, bytes.find('\0'));
    };
    d.PatientName = text(26, 22);
    d.PatientID = text(48, 15);
    if (m_switches.BuildHeaderText) {
        m_text = "Picker Format " + text(2, 25);
        AddTextLine(m_text, "Patient Name: " + d.PatientName);
        AddTextLine(m_text, "Patient ID: " + d.PatientID);
        AddTextLine(m_text, "Scan Time: " + text(186, 25));
        addDimensionLines();
    }
    return inlineDone();
}

} // namespace

bool UseCompanionHeader(std::string& FileName)
{
    const std::string extension = UpperExtension(FileName);
    // Only these two extensions have companions; any other returns false with FileName unchanged.
    const char* companion = extension == ".REC" ? ".par" : extension == ".BRIK" ? ".HEAD" : nullptr;
    if (!companion)
        return false;
    // The extension is appended in the case shown and then found whatever its case on disk; when
    // nothing is found FileName stays as it was.
    const std::string found = FindFileAnyCase(WithoutExtension(FileName) + companion);
    if (found.empty())
        return false;
    FileName = found;
    return true;
}

Recognition RecogniseFormat(WindowedFile& file, const ReadHeaderOptions& switches, DICOMdata& Data, bool& HeaderOk,
                            bool& ImageOk, std::string& HeaderText, std::string& FileName, ReaderTables& tables,
                            MessageSink& messages)
{
    // The Recogniser is a temporary whose references end with this call.
    return Recogniser(file, switches, Data, HeaderOk, ImageOk, HeaderText, FileName, tables, messages).run();
}
