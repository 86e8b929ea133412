/*
 * Reads the headers of GE Genesis, Siemens Magnetom Vision, Elscint, Picker and BioRad PIC files
 * into a DICOMdata record and a header text. Each reader follows the same order. A ReaderRun opens
 * the file, its second argument matching the format's little-endian byte order, and hands out the
 * FileFields used to read values at fixed offsets. Size and signature checks end the read through
 * run.stop with a message. The fields found then fill Data and add text lines, and run.finish
 * closes the read. The helpers in the anonymous namespaces format numbers, clean vendor text and
 * pull digits out of Picker's text directory.
 */
#include "imagefiles/vendor_formats.h"

#include "imagefiles/FileFields.h"
#include "imagefiles/HeaderFields.h"
#include "imagefiles/ReaderSupport.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

// Plain decimal text with no padding or grouping, used for integer header fields.
std::string number(int64_t v)
{
    return std::to_string(v);
}

// Single-precision header values other than lengths, with the digits a float holds.
std::string floatText(float v)
{
    return FormatGeneral(v, 7);
}

// Double header values such as field strength, TR and TE, at FormatGeneral's default digits.
std::string doubleText(double v)
{
    return FormatGeneral(v);
}

// ---- GE Genesis ---------------------------------------------------------------------------------------

// The slice thickness and the gap to the next slice, as the header text shows them; the image header's other
// fields go straight into the record. Both stay 0 when no image header is read.
struct GenesisImageValues {
    float thickness = 0;
    float gap = 0;
};

// Reads the image number (int16 at +10), the pixel spacing (+50, +54), the thickness (+26) and the
// gap (+118). ZMm gets the thickness alone; the caller adds the gap only when the gap is positive.
GenesisImageValues readGenesisImageHeader(FileFields& f, int64_t header, DICOMdata& d)
{
    d.ImageNumber = f.int16(header + 10);
    d.XMm = f.float32(header + 50);
    d.YMm = f.float32(header + 54);
    GenesisImageValues v{f.float32(header + 26), f.float32(header + 118)};
    d.ZMm = v.thickness;
    return v;
}

// The DAT tape layout and the older layout whose pixels start at 8432 keep the image header's fields at fixed
// places: from 2158 and from 2310 on.
constexpr int64_t kDatImageHeader = 2158;
constexpr int64_t kOlderImageHeader = 2310;

} // namespace

void ReadGenesisHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText,
                       const std::string& FileName, MessageSink& messages)
{
    ReaderRun run(Data, HeaderOk, ImageOk, HeaderText, messages);
    if (!run.open(FileName, false))
        return;
    FileFields& f = run.fields();
    // The size checked equals the largest label place tried below.
    if (f.size() < 3240)
        return run.stop("This file is too small to be a Genesis DAT format image.");

    // The places 3228, 3240 and 0 are tried in that order and the first holding "IMGF" becomes the
    // label; if none holds it, the file is read as the DAT tape layout.
    int64_t label = -1;
    for (int64_t at : {3228, 3240, 0}) {
        if (f.holds(at, "IMGF")) {
            label = at;
            break;
        }
    }
    const bool dat = label < 0;
    GenesisImageValues values;
    if (dat) {
        HeaderText = "GE Genesis Signa DAT tape format";
        AddTextLine(HeaderText, "Suite: " + f.bytes(114, 4));
        AddTextLine(HeaderText, "Patient Name: " + f.bytes(211, 25));
        AddTextLine(HeaderText, "Patient ID: " + f.bytes(198, 13));
        const std::string modality = f.bytes(419, 3);
        const bool mr = modality.starts_with("MR");
        if (!mr && !modality.starts_with("CT"))
            return run.stop("Is this a Genesis DAT image? The modality is " + modality + ". Expected 'MR' or 'CT'.");
        // In DAT files the label place depends on the modality: 3180 for MR and 3178 for CT.
        label = mr ? 3180 : 3178;
        if (!f.holds(label, "IMGF"))
            return run.stop("This image does not have the required label 'IMGF'. This is not a Genesis DAT image.");
        values = readGenesisImageHeader(f, kDatImageHeader, Data);
        if (mr) {
            AddTextLine(HeaderText, "TR[usec]: " + number(f.int32(2352)));
            AddTextLine(HeaderText, "TInvert[usec]: " + number(f.int32(2356)));
            AddTextLine(HeaderText, "TE[usec]: " + number(f.int32(2360)));
            AddTextLine(HeaderText, "Number of echoes: " + number(f.int16(2366)));
            AddTextLine(HeaderText, "Echo: " + number(f.int16(2368)));
            AddTextLine(HeaderText, "NEX: " + floatText(f.float32(2208)));
            AddTextLine(HeaderText, "Coil: " + f.bytes(2520, 17));
            AddTextLine(HeaderText, "Sequence: " + f.bytes(2466, 33));
        }
    }

    // The pixel offset at label+4 counts from the label, and DAT files add 4 more. Example: label
    // 0 with an offset of 8432 gives ImageStart 8432, the value that selects the older layout
    // below.
    Data.ImageStart = int64_t{f.int32(label + 4)} + label + (dat ? 4 : 0);
    Data.XDim = f.int32(label + 8);
    Data.YDim = f.int32(label + 12);
    Data.BitsAllocated = Data.BitsStored = f.int32(label + 16);
    const int32_t compression = f.int32(label + 20);
    // A zero here together with pixels at 8432 marks the older layout, whose image header sits at
    // the fixed place 2310.
    const int32_t imageHeaderGiven = f.int32(label + 152);

    // This branch can also replace the values read from 2158 for a DAT file; when it runs, the
    // non-DAT branch below is skipped.
    if (imageHeaderGiven == 0 && Data.ImageStart == 8432) {
        values = readGenesisImageHeader(f, kOlderImageHeader, Data);
    } else if (!dat) {
        AddTextLine(HeaderText, "GE Genesis Signa format");
        // Only a label at 0 carries a pointer to the exam fields (uint32 at +132), and it is used
        // only when the value at +136 is nonzero.
        if (label == 0 && f.int32(label + 136) != 0) {
            const int64_t exam = f.uint32(label + 132);
            AddTextLine(HeaderText, "Patient Name: " + f.bytes(exam + 97, 25));
            AddTextLine(HeaderText, "Patient ID: " + f.bytes(exam + 84, 13));
        }
        // Labels 3228 and 3240 keep the image header at 2186; a label at 0 takes its place from
        // the pointer at +148. The header is read only while its fields up to +58 lie inside the
        // file.
        const int64_t imageHeader = (label == 3228 || label == 3240) ? 2186 : int64_t{f.uint32(label + 148)};
        if (imageHeader + 58 < f.size() && imageHeaderGiven != 0)
            values = readGenesisImageHeader(f, imageHeader, Data);
    }
    // The slice distance is thickness plus gap. Example: thickness 5 and gap 1.5 give a ZMm of
    // 6.5; a gap of 0 or less leaves the thickness alone.
    if (values.gap > 0)
        Data.ZMm = double{values.thickness} + values.gap;

    // Code 4 is both compressed and packed, 3 only compressed and 2 only packed; any other code is
    // neither.
    const bool compressed = compression == 3 || compression == 4;
    const bool packed = compression == 2 || compression == 4;
    if (compressed) {
        Data.GenesisCompressed = true;
        AddTextLine(HeaderText, "Compressed data");
    }
    if (packed) {
        // The packed-row table position (uint32 at label+64) is read only for packed data.
        Data.GenesisTablePos = f.uint32(label + 64);
        AddTextLine(HeaderText, "Packed data");
    }
    AddTextLine(HeaderText, "Image Number: " + number(Data.ImageNumber));
    AddTextLine(HeaderText, "Slice Thickness/Gap: " + FormatMm(values.thickness) + "/" + FormatMm(values.gap));
    AddTextLine(HeaderText, "XYZ dim: " + DimsText(Data));
    AddTextLine(HeaderText, "XYZ mm: " + MmText(Data));
    // Packed and compressed rows have lengths of their own: only their start can be checked here.
    run.finish(compressed || packed);
}

// ---- Siemens Magnetom Vision ------------------------------------------------------------------------------

namespace {

// The characters a Magnetom text keeps; the others are dropped.
std::string magnetomText(std::string bytes)
{
    // Drops every character other than ASCII letters, digits and the seven marks space, plus,
    // comma, hyphen, point, slash and backslash.
    std::erase_if(bytes, [](char c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        return !(letter || digit || std::string_view(" +,-./\\").find(c) != std::string_view::npos);
    });
    return bytes;
}

// Zero-pads to two digits: 7 becomes "07", while 123 prints in full.
std::string twoDigits(int32_t v)
{
    char s[16];
    std::snprintf(s, sizeof s, "%02d", v);
    return s;
}

constexpr int64_t kMagnetomHeader = 6144;

} // namespace

void ReadMagnetomHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText,
                        const std::string& FileName, MessageSink& messages)
{
    ReaderRun run(Data, HeaderOk, ImageOk, HeaderText, messages);
    if (!run.open(FileName, false))
        return;
    FileFields& f = run.fields();
    // A file of exactly 6144 bytes passes this check, with no pixel bytes at all.
    if (f.size() <= 6143)
        return run.stop("This file is to small to be a Siemens Magnetom Vision image.");
    // Only the first four letters of the manufacturer field are compared.
    if (!f.holds(96, "SIEM"))
        return run.stop("Is this a Siemens Magnetom Vision image [Manufacturer tag should be 'SIEMENS'].");

    const std::string institution = magnetomText(f.bytes(105, 25));
    const std::string name = magnetomText(f.bytes(768, 25));
    const std::string id = magnetomText(f.bytes(795, 12));
    Data.ImageStart = kMagnetomHeader;
    Data.BitsAllocated = Data.BitsStored = 16;
    // The date is three int32 fields at 0, 4 and 8, and the time three more at 68, 72 and 76.
    const int32_t year = f.int32(0), month = f.int32(4), day = f.int32(8);
    const int32_t hour = f.int32(68), minute = f.int32(72), second = f.int32(76);
    const double thickness = f.float64(1544);
    Data.ZMm = thickness;
    const double fieldStrength = f.float64(2560);
    const double tr = f.float64(1560), te = f.float64(1568);
    const double flipAngle = f.float64(2112);
    Data.AcquisitionNumber = f.int32(3212);
    const int32_t matrix = f.int32(2864);
    Data.MosaicSlices = f.int32(4004);

    // A mosaic of k x k tiles of matrix x matrix samples fills the rest of the file exactly.
    Data.XDim = Data.YDim = matrix;
    // The tile size is 2 bytes times matrix squared. The loop tries k from 2 to 8 but stops at
    // once when the pixel bytes are not a whole number of tiles. Example: matrix 64 gives
    // 8192-byte tiles, so 131072 pixel bytes hold 16 tiles, k is 4 and XDim is 256. A single tile
    // keeps XDim at matrix.
    const int64_t pixelBytes = f.size() - kMagnetomHeader;
    if (matrix > 0 && matrix <= 65536) {
        const int64_t tile = 2 * int64_t{matrix} * matrix;
        for (int k = 2; k <= 8 && pixelBytes % tile == 0; ++k) {
            if (pixelBytes / tile == k * k)
                Data.XDim = Data.YDim = matrix * k;
        }
    }
    // The fields of view at 3744 (rows) and 3752 (columns) are divided by the tile matrix.
    // MosaicCols and MosaicRows count the tiles per side, at least 1 each.
    if (matrix != 0) {
        Data.YMm = f.float64(3744) / matrix;
        Data.XMm = f.float64(3752) / matrix;
        if (Data.XDim % matrix == 0)
            Data.MosaicCols = std::max(Data.XDim / matrix, 1);
        if (Data.YDim % matrix == 0)
            Data.MosaicRows = std::max(Data.YDim / matrix, 1);
    }
    // The gap is given as a fraction of the thickness; -1 and -19222 stand for none.
    const double factor = f.float64(4136);
    // For the two sentinel values the gap shown is the raw factor and ZMm stays the thickness.
    // Example: thickness 3 and factor 0.2 give a gap of 0.6 and a ZMm of 3.6.
    double gap = factor;
    if (factor != -1 && factor != -19222) {
        gap = factor * thickness;
        Data.ZMm = std::fabs(thickness + gap);
    }

    HeaderText = "Siemens Magnetom Vision Format";
    AddTextLine(HeaderText, "Name: " + name);
    AddTextLine(HeaderText, "ID: " + id);
    AddTextLine(HeaderText, "Institution: " + institution);
    AddTextLine(HeaderText, "Study DD/MM/YYYY: " + number(day) + "/" + number(month) + "/" + number(year));
    AddTextLine(HeaderText, "Image Hour/Min/Sec: " + number(hour) + ":" + twoDigits(minute) + ":" + twoDigits(second));
    AddTextLine(HeaderText, "Magnetic Field Strength: " + doubleText(fieldStrength));
    AddTextLine(HeaderText, "Image index: " + number(Data.AcquisitionNumber));
    AddTextLine(HeaderText, "Time Repitition/Echo [TR/TE]: " + doubleText(tr) + "/" + doubleText(te));
    AddTextLine(HeaderText, "Flip Angle: " + doubleText(flipAngle));
    AddTextLine(HeaderText, "Slice Thickness/Gap: " + FormatMm(thickness) + "/" + FormatMm(gap));
    AddTextLine(HeaderText, "XYZ dim:" + DimsText(Data));
    AddTextLine(HeaderText, "XY matrix:" + number(Data.MosaicCols) + "/" + number(Data.MosaicRows));
    AddTextLine(HeaderText, "XYZ mm:" + MmText(Data));
    run.finish(false);
}

// ---- Elscint ----------------------------------------------------------------------------------------------

void ReadElscintHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText,
                       const std::string& FileName, MessageSink& messages)
{
    ReaderRun run(Data, HeaderOk, ImageOk, HeaderText, messages);
    if (!run.open(FileName, true))
        return;
    FileFields& f = run.fields();
    if (f.size() < 3240)
        return run.stop("This file is too small to be a Elscint format image.");
    // The first little-endian word must equal 64206.
    if (f.word(0) != 64206)
        return run.stop("Unable to read this file: it does start with the Elscint signature.");

    HeaderText = "Elscint Format";
    AddTextLine(HeaderText, "Patient Name: " + f.bytes(4, 20));
    AddTextLine(HeaderText, "Patient ID: " + f.bytes(24, 13));
    AddTextLine(HeaderText, "Doctor & Ward: " + f.bytes(100, 20));
    AddTextLine(HeaderText, "Comments: " + f.bytes(120, 40));
    // A 1 at byte 163 shows "M"; every other value shows "F".
    AddTextLine(HeaderText, f.byte(163) == 1 ? "Sex: M" : "Sex: F");

    Data.AcquisitionNumber = f.word(38);
    Data.ImageNumber = f.byte(40);
    // The thickness is stored in tenths: 50 gives 5.0 mm.
    Data.ZMm = f.word(200) * 0.1;
    Data.XDim = f.word(370);
    Data.YDim = f.word(372);
    // The spacing is stored in 256ths: 192 gives 0.75 mm for both axes.
    Data.XMm = Data.YMm = f.word(374) / 256.0;
    Data.WindowWidth = f.word(400);
    Data.WindowCenter = f.word(398);
    Data.ImageStart = 396;
    Data.BitsAllocated = Data.BitsStored = 16;

    const uint8_t compression = f.byte(376);
    switch (compression) {
    case 0: AddTextLine(HeaderText, "Compression: None"); break;
    case 1: AddTextLine(HeaderText, "Compression: Old"); break;
    case 2: AddTextLine(HeaderText, "Compression: 2400 Elite"); break;
    case 22: AddTextLine(HeaderText, "Compression: Twin"); break;
    default: AddTextLine(HeaderText, "Compression: Unknown " + number(compression)); break;
    }
    // Every nonzero code, listed or not, marks the data compressed, so finish then checks only
    // where the image starts.
    Data.ElscintCompressed = compression != 0;

    AddTextLine(HeaderText, "Image/Study Number: " + number(Data.ImageNumber) + "/" + number(Data.AcquisitionNumber));
    AddTextLine(HeaderText, "XYZ dim: " + DimsText(Data));
    AddTextLine(HeaderText, "Window Center/Width: " + number(Data.WindowCenter) + "/" + number(Data.WindowWidth));
    AddTextLine(HeaderText, "XYZ mm: " + MmText(Data));
    run.finish(Data.ElscintCompressed);
}

// ---- Picker -----------------------------------------------------------------------------------------------

namespace {

// The text directory's length, which is also where the samples begin.
constexpr int64_t kPickerDirectory = 8192;

// The number formed by the digits of a text, other characters skipped; saturates far above any use.
int64_t digitsOf(std::string_view text)
{
    // Example: "3.5 mm" gives 35, because the point is skipped and the digits join. The cap at
    // 2^40 keeps v * 10 from overflowing.
    int64_t v = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            v = std::min<int64_t>(v * 10 + (c - '0'), int64_t{1} << 40);
    }
    return v;
}

// The digits that follow `from` in the directory, after any other characters.
int64_t numberAfter(std::string_view directory, size_t from)
{
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Skips to the first digit, then takes the run of digits: "recsz = 24;" read from just past
    // "recsz" gives 24. No digits at all give 0.
    size_t begin = from;
    while (begin < directory.size() && !isDigit(directory[begin]))
        ++begin;
    size_t end = begin;
    while (end < directory.size() && isDigit(directory[end]))
        ++end;
    return digitsOf(directory.substr(begin, end - begin));
}

} // namespace

void ReadPickerHeader(bool BuildHeaderText, DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText,
                      const std::string& FileName, MessageSink& messages)
{
    ReaderRun run(Data, HeaderOk, ImageOk, HeaderText, messages);
    if (!run.open(FileName, false))
        return;
    FileFields& f = run.fields();
    if (f.size() <= 8191)
        return run.stop("This file is to small to be a Picker image.");
    if (!f.holds(0, "*** "))
        return run.stop("Is this a Picker image? Expected '*** ' at the start of the file.");
    int32_t matrix = 0;
    // The size must be exactly 8192 plus 2 x matrix squared: for 512, 8192 + 524288 = 532480.
    switch (f.size()) {
    case 2105344: matrix = 1024; break;
    case 532480: matrix = 512; break;
    case 139264: matrix = 256; break;
    default: return run.stop("This file is the incorrect size to be a Picker image.");
    }
    Data.XDim = Data.YDim = matrix;
    Data.ZDim = 1;
    Data.ImageStart = kPickerDirectory;
    Data.BitsAllocated = Data.BitsStored = 16;

    const std::string directory = f.bytes(0, kPickerDirectory);
    const size_t dbrec = directory.find("dbrec");
    // Both keys are searched only after "dbrec"; when it is absent, no record is read and only the
    // fixed fields above are set.
    const size_t recsz = dbrec == std::string::npos ? dbrec : directory.find("recsz", dbrec + 5);
    const size_t nrecs = dbrec == std::string::npos ? dbrec : directory.find("nrecs", dbrec + 5);
    if (recsz != std::string::npos && nrecs != std::string::npos) {
        const int64_t recordSize = numberAfter(directory, recsz + 5);
        const int64_t records = numberAfter(directory, nrecs + 5);
        // A record size of 0 would let any count pass the bound of the table; each number alone is bounded first
        // so that their product cannot overflow.
        if (recordSize > 0 && records > 0 && recordSize <= kPickerDirectory && records <= kPickerDirectory &&
            279 + recordSize * records <= kPickerDirectory) {
            HeaderText = "Picker Format";
            // Example: a record size of 32 with 10 records puts the table end at 599. Record 3
            // then starts at 344; its name is 7 bytes, and its value lies at the word at +8
            // (counted from the table end) for the length in the word at +10.
            const int64_t tableEnd = 279 + recordSize * records;
            int64_t fieldOfView = 0, thicknessM = 0, thicknessN = 0;
            for (int64_t i = 1; i <= records; ++i) {
                const int64_t record = 280 + (i - 1) * recordSize;
                std::string name = f.bytes(record, 7);
                std::erase(name, '\0');
                const bool wanted = name == "RCNFSIZ" || name == "SCNTHKM" || name == "SCNTHKN";
                // Without BuildHeaderText only the three records that give spacing and thickness
                // are read.
                if (!BuildHeaderText && !wanted)
                    continue;
                const std::string value = f.bytes(tableEnd + f.word(record + 8), f.word(record + 10));
                if (BuildHeaderText)
                    AddTextLine(HeaderText, name + ": " + value);
                if (name == "RCNFSIZ")
                    fieldOfView = digitsOf(value);
                else if (name == "SCNTHKM")
                    thicknessM = digitsOf(value);
                else if (name == "SCNTHKN")
                    thicknessN = digitsOf(value);
            }
            if (fieldOfView != 0) {
                // Example: a field of view of 250 over 512 columns gives about 0.488 mm.
                Data.XMm = double(fieldOfView) / Data.XDim;
                Data.YMm = double(fieldOfView) / Data.YDim;
                AddTextLine(HeaderText, "Voxel Size: " + FormatMm(Data.XMm) + "x" + FormatMm(Data.YMm));
            }
            if (thicknessM != 0 && thicknessN != 0) {
                // The thickness is the ratio N / M, so N 5 and M 2 give 2.5.
                Data.ZMm = double(thicknessN) / thicknessM;
                AddTextLine(HeaderText, "Slice Thickness: " + FormatMm(Data.ZMm));
            }
        }
    }
    run.finish(false);
}

// ---- BioRad PIC -------------------------------------------------------------------------------------------

namespace {

constexpr int64_t kBioRadHeader = 76;
// Each note is 96 bytes, with its 80-character text starting 16 bytes in.
constexpr int64_t kBioRadNote = 96;

// A note such as "AXIS_2 001 0.000000e+00 2.514000e-01 microns" gives the distance between samples along
// axis 2 (columns), 3 (rows) or 4 (slices) in its fourth field.
void readBioRadNote(const std::string& text, DICOMdata& d)
{
    // The first six characters, uppercased, pick the axis. The text is split at spaces and the
    // fourth field is parsed: "2.514000e-01" on AXIS_2 sets XMm to 0.2514.
    if (text.size() <= 6)
        return;
    const std::string head = UpperCase(std::string_view(text).substr(0, 6));
    double* target = head == "AXIS_2" ? &d.XMm : head == "AXIS_3" ? &d.YMm : head == "AXIS_4" ? &d.ZMm : nullptr;
    const std::vector<std::string_view> fields = SplitFields(text, " ");
    if (target && fields.size() >= 4)
        TryParseDouble(fields[3], *target);
}

} // namespace

void ReadBioRadHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText,
                      const std::string& FileName, MessageSink& messages)
{
    ReaderRun run(Data, HeaderOk, ImageOk, HeaderText, messages);
    if (!run.open(FileName, true))
        return;
    FileFields& f = run.fields();
    // Files of 76 bytes or fewer stop without a message.
    if (f.size() <= kBioRadHeader)
        return run.stop({});
    // Only the word 12345 at 54 marks a PIC file; other files get the header text and stop without
    // a message.
    const bool pic = f.word(54) == 12345;
    if (pic) {
        Data.XDim = f.word(0);
        Data.YDim = f.word(2);
        Data.ZDim = f.word(4);
        // A word of 1 at 14 means 8 bits; any other value means 16.
        Data.BitsAllocated = Data.BitsStored = f.word(14) == 1 ? 8 : 16;
        Data.ImageStart = kBioRadHeader;
        // The notes follow the samples. Example: 512 x 512 x 10 at 16 bits puts the first note at
        // 76 + 5242880 = 5242956.
        int64_t note = kBioRadHeader + int64_t{Data.XDim} * Data.YDim * Data.ZDim * (Data.BitsAllocated / 8);
        // The int32 at 10 says whether notes exist, and each note's int32 at +2 says whether
        // another follows. The walk also stops at the first note that does not fit in the file.
        for (int32_t flag = f.int32(10); flag > 0 && f.contains(note, kBioRadNote); note += kBioRadNote) {
            std::string text = f.bytes(note + 16, 80);
            // The text is cut at its first character outside printable ASCII, which drops trailing
            // padding.
            text.resize(std::find_if(text.begin(), text.end(), [](char c) { return c < 32 || c > 126; }) - text.begin());
            readBioRadNote(text, Data);
            flag = f.int32(note + 2);
        }
    }
    HeaderText = StackText("BioRad image", Data);
    if (!pic)
        return run.stop({});
    run.finish(false);
}
