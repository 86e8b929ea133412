// The research formats whose headers are text: Interfile, AFNI, VoxBo, Sun VFF and Philips PAR/REC.
// Each header is read line by line; keys are the letters, digits and a few signs of a line's start,
// upper-cased, so that "matrix size [1] :=" reads "MATRIXSIZE[1]".
#include "imagefiles/HeaderFields.h"
#include "platform/UiText.h"
#include "imagefiles/ReaderSupport.h"
#include "imagefiles/dicom_research.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The file that holds the pixels: found whatever the case of its name, else the name as the header gives it.
std::string dataFileName(const std::string& name)
{
    const std::string found = FindFileAnyCase(name);
    return found.empty() ? name : found;
}

// The data file an Interfile header names: a relative name lies in the header's folder; an absolute one is
// taken as it stands, and when it is not there (a pair moved since it was written), its name is looked for
// beside the header.
std::string interfileDataFile(const std::string& headerFolder, const std::string& name)
{
    // A name not starting with '/' is taken as relative to the header's folder; an empty name
    // takes this path too.
    if (name.empty() || name.front() != '/')
        return dataFileName(headerFolder + name);
    const std::string found = FindFileAnyCase(name);
    if (!found.empty())
        return found;
    // The name starts with '/', so the text after its last '/' is the base name; e.g.
    // "/scans/a.img" is looked for as the folder plus "a.img", and when that is missing too the
    // name is returned as given.
    const std::string beside = FindFileAnyCase(headerFolder + name.substr(name.find_last_of('/') + 1));
    return beside.empty() ? name : beside;
}

bool hasDigit(std::string_view s)
{
    return s.find_first_of("0123456789") != std::string_view::npos;
}

// How headerNumbers treats a field that is not a number; each reader chooses its own mix.
struct NumberRule {
    const char* what = "number";  // ends the message "Unable to convert the string X to a ..."
    bool stopAtError = false;     // a field that does not convert ends the list; else it gives 1
    bool noDigitsIsZero = false;  // a field without digits gives 0 without a message
};

// Up to `most` numbers of `text`, fields split at spaces and tabs and kept to their number characters.
std::vector<double> headerNumbers(std::string_view text, size_t most, NumberRule rule, MessageSink& messages)
{
    std::vector<double> out;
    // Stops once `most` values are kept; SIZE_MAX reads every field on the line.
    for (std::string_view field : SplitFields(text)) {
        if (out.size() == most)
            break;
        // Characters that are not number characters are dropped first, so "2.5mm" reads as 2.5.
        const std::string number = NumberChars(field);
        double v = 0;
        // Checked before parsing, so a word such as "none", which keeps only its 'e', gives 0 with
        // no message.
        if (rule.noDigitsIsZero && !hasDigit(number)) {
            out.push_back(0);
            continue;
        }
        if (!TryParseDouble(number, v)) {
            messages.information("Unable to convert the string " + number + " to a " + rule.what);
            if (rule.stopAtError)
                break;
            // A failed field counts as 1, so the fields after it keep their positions in the
            // result.
            v = 1;
        }
        out.push_back(v);
    }
    return out;
}

// The three axes of a "X Y Z" value, as many as are given.
void setDims(DICOMdata& d, const std::vector<double>& v)
{
    int32_t* dims[] = {&d.XDim, &d.YDim, &d.ZDim};
    // Fewer than three values leave the remaining axes unchanged, and values past the third are
    // ignored.
    for (size_t i = 0; i < v.size() && i < 3; ++i)
        *dims[i] = RoundToInt32(v[i]);
}

// Same rule as setDims, with the values kept unrounded.
void setMm(DICOMdata& d, const std::vector<double>& v)
{
    double* mm[] = {&d.XMm, &d.YMm, &d.ZMm};
    for (size_t i = 0; i < v.size() && i < 3; ++i)
        *mm[i] = v[i];
}

// Same rule as setDims: origins are rounded to whole voxels.
void setOrigin(DICOMdata& d, const std::vector<double>& v)
{
    int32_t* origin[] = {&d.XOrigin, &d.YOrigin, &d.ZOrigin};
    for (size_t i = 0; i < v.size() && i < 3; ++i)
        *origin[i] = RoundToInt32(v[i]);
}

std::string_view upTo(std::string_view text, char end)
{
    // The whole text when end is absent, since find then gives npos.
    return text.substr(0, text.find(end));
}

// The readers' results are final only when the image lies inside its data file.
void checkData(DICOMdata& Data, bool HeaderOk, bool& ImageOk, const std::string& dataFile, MessageSink& messages)
{
    // Every reader that ends here treats each sample as filling all its allocated bits.
    Data.BitsStored = Data.BitsAllocated;
    // The file check runs only when the header was read and nothing has refused the image yet, so
    // an earlier refusal keeps its own message.
    if (HeaderOk && ImageOk)
        ImageOk = ImageFitsFile(Data, dataFile, messages);
}

} // namespace

void ReadInterfileHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText, std::string& FileName,
                         MessageSink& messages, const ReaderSwitches& switches)
{
    ReaderRun run(Data, HeaderOk, ImageOk, HeaderText, messages);
    if (!run.open(FileName, false))
        return;
    WindowedFile& file = run.file();
    // Taken before the loop because a data file key replaces FileName while the lines are read.
    const std::string folder = FolderOf(FileName);
    bool unsignedData = false, floatData = false;
    HeaderLines lines(file, messages);
    std::string line;
    // The first line must carry the INTERFILE key; otherwise HeaderOk stays false and reading
    // ends.
    for (bool first = true; lines.next(line); first = false) {
        AddTextLine(HeaderText, line);
        const HeaderKey k = SplitHeaderLine(line, ";=", {}, "INTERFILE");
        if (first) {
            if (k.Key != "INTERFILE")
                break;
            HeaderOk = true;
            // Data is big-endian unless a byte order key later says little endian.
            Data.LittleEndian = 0;
            continue;
        }
        // Anything after a ';' in the value is dropped.
        const std::string_view raw = upTo(k.Value, ';');
        // The value of a key read as a number: its number characters up to a ';'; 1 when they do not convert.
        const auto readNumber = [&] {
            const std::string chars = NumberChars(raw);
            double number = 1;
            if (TryParseDouble(chars, number))
                return number;
            // The message is given only when the switch asks for it; the value is 1 either way.
            if (switches.ReportInterfileNumbers)
                messages.information("Unable to convert the string " + chars + " to a number");
            return 1.0;
        };
        const std::string text = UpperCase(TrimBlanks(raw));
        // Values such as "unsigned integer" compare without their spaces.
        std::string compact;
        for (char c : text)
            if (c != ' ' && c != '\t')
                compact += c;
        const std::string& key = k.Key;
        // Each match overwrites its field, so when a key repeats, the last one wins. DATA STARTING
        // BLOCK counts 2048-byte blocks (3 gives ImageStart 6144), and a byte offset key after it
        // replaces that value. Bytes per pixel are turned into bits (2 gives 16). A data file name
        // is resolved against the header's folder.
        if (key == "DATASTARTINGBLOCK")
            Data.ImageStart = RoundToInt64(readNumber() * 2048);
        else if (key == "DATAOFFSETINBYTES")
            Data.ImageStart = RoundToInt64(readNumber());
        else if (key == "MATRIXSIZE[1]" || key == "MATRIXSIZE[X]")
            Data.XDim = RoundToInt32(readNumber());
        else if (key == "MATRIXSIZE[2]" || key == "MATRIXSIZE[Y]")
            Data.YDim = RoundToInt32(readNumber());
        else if (key == "MATRIXSIZE[3]" || key == "MATRIXSIZE[Z]" || key == "NUMBEROFSLICES" || key == "TOTALNUMBEROFIMAGES")
            Data.ZDim = RoundToInt32(readNumber());
        else if (key == "IMAGEDATABYTEORDER") {
            // Any other byte order value leaves the big-endian order set by the first line.
            if (compact == "LITTLEENDIAN")
                Data.LittleEndian = 1;
        } else if (key == "NUMBERFORMAT") {
            // ASCII and bit data cannot be read as raw samples, so the header is marked unread and
            // reading stops.
            if (compact == "ASCII" || compact == "BIT") {
                messages.information("This software can not convert " + text + " data type.");
                HeaderOk = false;
                break;
            }
            if (compact == "UNSIGNEDINTEGER")
                unsignedData = true;
            // Float types only set FloatData; their size comes from the bytes-per-pixel key.
            if (compact == "FLOAT" || compact == "SHORTFLOAT" || compact == "LONGFLOAT")
                floatData = true;
        } else if (key == "NAMEOFDATAFILE")
            FileName = interfileDataFile(folder, std::string(TrimBlanks(raw)));
        else if (key == "NUMBEROFBYTESPERPIXEL")
            Data.BitsAllocated = RoundToInt32(readNumber() * 8);
        else if (key == "SCALINGFACTOR(MM/PIXEL)[1]" || key == "SCALINGFACTOR(MM/PIXEL)[X]")
            Data.XMm = readNumber();
        else if (key == "SCALINGFACTOR(MM/PIXEL)[2]" || key == "SCALINGFACTOR(MM/PIXEL)[Y]")
            Data.YMm = readNumber();
        else if (key == "SCALINGFACTOR(MM/PIXEL)[3]" || key == "SCALINGFACTOR(MM/PIXEL)[Z]" || key == "SLICETHICKNESS")
            Data.ZMm = readNumber();
        else if (key == "ENDOFINTERFILE")
            break;
    }
    const std::string bits = std::to_string(Data.BitsAllocated);
    // Unsigned 16-bit data is refused with a warning, and so is any integer type wider than 16
    // bits; e.g. 4 bytes per pixel with no float number format gives 32 bits and is refused.
    if (unsignedData && Data.BitsAllocated == 16) {
        messages.information("Warning: this Interfile image uses UNSIGNED 16-bit data [values 0..65535]. Analyze specifies "
                             "SIGNED 16-bit data [-32768..32767]. Some images may not transfer well. [Future versions of "
                             "Voxora should fix this].");
        ImageOk = false;
    } else if (!floatData && Data.BitsAllocated > 16) {
        messages.information("WARNING: The image " + FileName + " is a " + bits +
                             "-bit integer data type. This software may display this as SIGNED data. Bits per voxel: " + bits);
        ImageOk = false;
    }
    Data.FloatData = floatData;
    // checkData skips the file check for an image refused above.
    checkData(Data, HeaderOk, ImageOk, FileName, messages);
}

void ReadAfniHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText, std::string& FileName,
                    MessageSink& messages)
{
    ReaderRun run(Data, HeaderOk, ImageOk, HeaderText, messages);
    // Any extension other than .HEAD returns before a line is read.
    if (!run.open(FileName, false) || UpperExtension(FileName) != ".HEAD")
        return;
    WindowedFile& file = run.file();
    // Fields without digits read as 0, and a field that fails to convert as 1.
    const NumberRule rule{"number", false, true};
    bool originGiven = false;
    double origin[3] = {0, 0, 0};
    // Each attribute takes three lines: its name, a count line that is skipped, then its values.
    // Only the names listed below move past the name line.
    enum class Expect { Key, CountLine, Values } expect = Expect::Key;
    std::string key;
    HeaderLines lines(file, messages);
    std::string line;
    while (lines.next(line)) {
        AddTextLine(HeaderText, line);
        if (expect == Expect::Key) {
            key = SplitHeaderLine(line, {}, "=_").Key;
            if (key == "NAME=DATASET_DIMENSIONS" || key == "NAME=DATASET_RANK" || key == "NAME=BRICK_TYPES" ||
                key == "NAME=BYTEORDER_STRING" || key == "NAME=ORIGIN" || key == "NAME=DELTA")
                expect = Expect::CountLine;
            continue;
        }
        if (expect == Expect::CountLine) {
            expect = Expect::Values;
            continue;
        }
        expect = Expect::Key;
        // Every number on the values line.
        const std::vector<double> v = headerNumbers(line, SIZE_MAX, rule, messages);
        // A missing value reads as 0.
        auto at = [&](size_t i) { return i < v.size() ? v[i] : 0.0; };
        if (key == "NAME=DATASET_DIMENSIONS") {
            // The dimensions are what mark the header as read and the image as showable; FileName
            // becomes the .brik beside the header, found whatever its case.
            HeaderOk = true;
            ImageOk = true;
            FileName = dataFileName(WithoutExtension(FileName) + ".brik");
            setDims(Data, v);
        } else if (key == "NAME=DATASET_RANK") {
            // The second value of the rank attribute is the volume count.
            Data.TDim = RoundToInt32(at(1));
        } else if (key == "NAME=BRICK_TYPES") {
            // Types 0, 1 and 3 give 8-bit, 16-bit and 32-bit float samples; any other type stops
            // the loop with the image refused.
            const int type = RoundToInt32(at(0));
            if (type == 0) {
                Data.BitsAllocated = 8;
            } else if (type == 1) {
                Data.BitsAllocated = 16;
                Data.MaxValue = 65535;
            } else if (type == 3) {
                Data.BitsAllocated = 32;
                Data.FloatData = true;
            } else {
                messages.information("Unsupported AFNI BRICK_TYPES: " + std::to_string(type));
                ImageOk = false; // its samples would be misread as another type
                break;
            }
        } else if (key == "NAME=BYTEORDER_STRING") {
            // Little-endian only when the values line has 'L' at index 1; any other line leaves
            // the order as it was.
            if (line.size() > 1 && line[1] == 'L')
                Data.LittleEndian = 1;
        } else if (key == "NAME=ORIGIN") {
            originGiven = true;
            // Absolute values in millimetres, turned into voxels after the loop.
            for (int i = 0; i < 3; ++i)
                origin[i] = std::fabs(at(i));
        } else if (key == "NAME=DELTA") {
            // Negative step sizes are taken as positive.
            setMm(Data, {std::fabs(at(0)), std::fabs(at(1)), std::fabs(at(2))});
        }
    }
    // Origins in voxels: the header's when it gave one, else the middle of the volume.
    const double mm[3] = {Data.XMm, Data.YMm, Data.ZMm};
    const int32_t dims[3] = {Data.XDim, Data.YDim, Data.ZDim};
    int32_t* out[3] = {&Data.XOrigin, &Data.YOrigin, &Data.ZOrigin};
    for (int i = 0; i < 3; ++i) {
        // With no origin given, the middle voxel is used; e.g. 63 columns give (63 + 1) / 2 = 32.
        if (!originGiven)
            *out[i] = RoundToInt32((double(dims[i]) + 1) / 2);
        else if (mm[i] != 0)
            *out[i] = RoundToInt32(origin[i] / mm[i]);
    }
    checkData(Data, HeaderOk, ImageOk, FileName, messages);
}

void ReadVoxBoHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText, std::string& FileName,
                     MessageSink& messages)
{
    ReaderRun run(Data, HeaderOk, ImageOk, HeaderText, messages);
    if (!run.open(FileName, false))
        return;
    WindowedFile& file = run.file();
    // The header ends at the first form feed followed by a line feed.
    const int64_t headerEnd = FindInFile(file, "\f\n");
    // A field that does not convert ends the list, so the axes after it keep their values.
    const NumberRule rule{"real number", true, false};
    // Lines are read only up to the header's end, or through the whole file when none was found,
    // so the first-line check still runs.
    HeaderLines lines(file, messages, headerEnd < 0 ? file.size() : headerEnd);
    std::string line;
    for (int n = 1; lines.next(line); ++n) {
        AddTextLine(HeaderText, line);
        const HeaderKey k = SplitHeaderLine(line, ":");
        // The first line must be VB98, and a header with no end mark is refused with a message.
        if (n == 1) {
            if (k.Key != "VB98")
                break;
            if (headerEnd < 0) {
                messages.information("Unable to find the end of the VoxBo header.");
                break;
            }
            // The pixels start past the form feed and line feed; e.g. an end mark at 400 gives
            // ImageStart 402.
            Data.ImageStart = headerEnd + 2;
            HeaderOk = true;
            continue;
        }
        // The second line names the layout, and only CUB1 is read.
        if (n == 2 && k.Key != "CUB1") {
            messages.information("This software can not read this kind of VoxBo image. (Type:\"" + k.Key + "\")");
            HeaderOk = false;
            break;
        }
        const std::string value = UpperCase(TrimBlanks(k.Value));
        if (k.Key == "BYTEORDER") {
            if (value == "LSBFIRST")
                Data.LittleEndian = 1;
        } else if (k.Key == "DATATYPE") {
            // Set on every type line, so FloatData follows the last one.
            Data.FloatData = value == "FLOAT" || value == "DOUBLE";
            // An unknown type gives a message but keeps HeaderOk and leaves BitsAllocated as it
            // was.
            if (value == "BYTE")
                Data.BitsAllocated = 8;
            else if (value == "INTEGER" || value == "INT16")
                Data.BitsAllocated = 16;
            else if (value == "LONG" || value == "INT32" || value == "FLOAT")
                Data.BitsAllocated = 32;
            else if (value == "DOUBLE")
                Data.BitsAllocated = 64;
            else
                messages.information("Unknown VoxBo data format: " + value);
        } else if (k.Key == "VOXDIMS(XYZ)") {
            setDims(Data, headerNumbers(value, 3, rule, messages));
        } else if (k.Key == "VOXSIZES(XYZ)") {
            setMm(Data, headerNumbers(value, 3, rule, messages));
        } else if (k.Key == "ORIGIN(XYZ)") {
            setOrigin(Data, headerNumbers(value, 3, rule, messages));
        }
    }
    checkData(Data, HeaderOk, ImageOk, FileName, messages);
}

void ReadVffHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText, std::string& FileName,
                   MessageSink& messages)
{
    ReaderRun run(Data, HeaderOk, ImageOk, HeaderText, messages);
    if (!run.open(FileName, false))
        return;
    WindowedFile& file = run.file();
    // The header ends at the first form feed within its first 2047 bytes, past its first line.
    std::string head;
    file.readInto(head, 2047);
    const size_t formFeed = head.find('\f');
    // No form feed, or one at offset 10 or earlier, returns with no header read.
    if (formFeed == std::string::npos || formFeed <= 10)
        return;
    HeaderText = "Sun VFF Volume File Format";
    // The pixels start two bytes past the form feed; e.g. a form feed at 300 gives ImageStart 302.
    Data.ImageStart = static_cast<int64_t>(formFeed) + 2;
    // 8 bits unless a BITS line says otherwise.
    Data.BitsAllocated = 8;
    const NumberRule rule{"number", true, false};
    // Lines are read only up to the form feed.
    HeaderLines lines(file, messages, static_cast<int64_t>(formFeed));
    std::string line;
    for (bool first = true; lines.next(line); first = false) {
        AddTextLine(HeaderText, line);
        const HeaderKey k = SplitHeaderLine(line, ";=", {}, "NCAA");
        if (first) {
            if (k.Key != "NCAA")
                break;
            HeaderOk = true;
            continue;
        }
        // The other keys (rank, type, format ...) hold words.
        if (k.Key != "BITS" && k.Key != "SIZE" && k.Key != "ASPECT")
            continue;
        const std::vector<double> v = headerNumbers(upTo(k.Value, ';'), 3, rule, messages);
        // BITS takes its first value, while SIZE and ASPECT take up to three axes.
        if (k.Key == "BITS" && !v.empty())
            Data.BitsAllocated = RoundToInt32(v[0]);
        else if (k.Key == "SIZE")
            setDims(Data, v);
        else if (k.Key == "ASPECT")
            setMm(Data, v);
    }
    checkData(Data, HeaderOk, ImageOk, FileName, messages);
}

void ReadParRecHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText, std::string& FileName,
                      MessageSink& messages)
{
    ReaderRun run(Data, HeaderOk, ImageOk, HeaderText, messages);
    if (!run.open(FileName, false))
        return;
    WindowedFile& file = run.file();
    const NumberRule rule{"number", false, false};
    // Thickness 1 and gap 0 stand when the header gives neither, so ZMm is then 1.
    double thickness = 1, gap = 0;
    // The image table may be read only after the resolution line; slopeSeen tells whether a first
    // row has set the slope yet.
    bool resolutionGiven = false, slopeSeen = false;
    double slope = 0;
    // The image rows of other versions of the format put other values where version 3 has its slope and
    // pixel spacing: such files are refused rather than misread.
    auto refuse = [&](const std::string& version) {
        messages.information(version.empty()
            ? UiText(9581, "Unable to read this PAR file: only version 3 PAR/REC files can be read.")
            : UiText(9582, "Unable to read this PAR file: only version 3 PAR/REC files can be read (this file is version %1).", {version}));
        HeaderOk = false;
        ImageOk = false;
    };
    HeaderLines lines(file, messages);
    std::string line;
    while (lines.next(line)) {
        const char lead = line[0];
        // Until the identifying line is found, each line's first character is dropped before
        // splitting. Empty keys are passed over, and the first other key must be DATA DESCRIPTION
        // FILE, or the reader returns with HeaderOk false.
        if (!HeaderOk) {
            const HeaderKey k = SplitHeaderLine(std::string_view(line).substr(1), ":#");
            if (k.Key.empty())
                continue;
            if (k.Key != "DATADESCRIPTIONFILE")
                return;
            HeaderOk = true;
            Data.LittleEndian = 1;
            // The pixels are in the .rec of the same name, found whatever its case.
            FileName = dataFileName(WithoutExtension(FileName) + ".rec");
            continue;
        }
        if (lead == '#') {
            // "# CLINICAL TRYOUT    Research image export tool     V3"
            if (UpperCase(line).find("IMAGE EXPORT TOOL") != std::string::npos) {
                const std::vector<std::string_view> words = SplitFields(line);
                const std::string version = UpperCase(words.back());
                if (version != "V3" && version.rfind("V3.", 0) != 0)
                    return refuse(std::string(words.back()));
            }
            continue;
        }
        if (lead == '.') {
            // Only the values read below are numbers; names, dates and words are passed over.
            static constexpr std::string_view numberKeys[] = {"MAXNUMBEROFSLICES/LOCATIONS", "SLICETHICKNESS[MM]",
                                                              "SLICEGAP[MM]", "RECONRESOLUTION(XY)",
                                                              "MAXNUMBEROFDYNAMICS", "IMAGEPIXELSIZE[8OR16BITS]"};
            const HeaderKey k = SplitHeaderLine(std::string_view(line).substr(1), ":");
            if (std::find(std::begin(numberKeys), std::end(numberKeys), k.Key) == std::end(numberKeys))
                continue;
            // At most two values: the resolution uses both, and the other keys use the first.
            const std::vector<double> v = headerNumbers(k.Value, 2, rule, messages);
            if (v.empty())
                continue;
            if (k.Key == "MAXNUMBEROFSLICES/LOCATIONS")
                Data.ZDim = RoundToInt32(v[0]);
            else if (k.Key == "SLICETHICKNESS[MM]")
                thickness = v[0];
            else if (k.Key == "SLICEGAP[MM]")
                gap = v[0];
            else if (k.Key == "RECONRESOLUTION(XY)") {
                resolutionGiven = true;
                setDims(Data, v);
            } else if (k.Key == "MAXNUMBEROFDYNAMICS")
                Data.TDim = RoundToInt32(v[0]);
            else
                Data.BitsAllocated = RoundToInt32(v[0]);
            continue;
        }
        // A row of the image table.
        const std::vector<double> v = headerNumbers(line, 24, rule, messages);
        if (v.empty())
            continue;
        // A table row before the resolution line refuses the file as not laid out as version 3.
        if (!resolutionGiven)
            return refuse({});
        if (v.size() >= 9) {
            // Column 9 holds the scaling slope; when it changes between rows, the loop ends with
            // the first slope kept and HeaderOk still true.
            if (slopeSeen && v[8] != slope) {
                messages.information("Warning: PAR file conversion is being aborted: scaling slope varies between slices.");
                break;
            }
            slope = v[8];
            slopeSeen = true;
            Data.Slope = ClampToFloat(slope);
        }
        // Columns 23 and 24 give the pixel spacing, so the last full row sets it.
        if (v.size() >= 24) {
            Data.XMm = v[22];
            Data.YMm = v[23];
        }
    }
    if (!HeaderOk)
        return;
    // e.g. thickness 5 and gap 1 give 6 mm between slices.
    Data.ZMm = thickness + gap;
    // The header text is a summary built here, not the raw lines.
    HeaderText = "PAR/REC Format\rXYZ dim: " + DimsText(Data);
    AddTextLine(HeaderText, "Volumes: " + std::to_string(Data.TDim));
    AddTextLine(HeaderText, "XYZ mm: " + MmText(Data));
    checkData(Data, HeaderOk, ImageOk, FileName, messages);
}
