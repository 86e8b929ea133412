// ECAT 6 and ECAT 7 (CTI/Siemens PET). A 512-byte main header, then a chain of matrix directory blocks
// listing the matrices (one plane each for ECAT 6, a volume each for ECAT 7), each a 512-byte subheader
// followed by its pixels. Blocks are numbered from 1: block n starts at byte (n - 1) * 512.
#include "imagefiles/FileFields.h"
#include "platform/UiText.h"
#include "imagefiles/HeaderFields.h"
#include "imagefiles/dicom_research.h"
#include "platform/Numbers.h"

#include <bit>
#include <vector>

namespace {

constexpr int64_t kBlock = 512;
constexpr size_t kMaxSlices = 6000;
constexpr int kEntriesPerBlock = 31;

// ECAT 6 numbers are VAX F floats: two little-endian words, the first holding sign, exponent and the high
// fraction bits. The VAX exponent is biased two above IEEE's, so IEEE's high word is the first word with
// one taken from bit 8.
double vaxFloat(FileFields& f, int64_t pos)
{
    const uint16_t high = static_cast<uint16_t>(f.byte(pos) | f.byte(pos + 1) << 8);
    const uint16_t low = static_cast<uint16_t>(f.byte(pos + 2) | f.byte(pos + 3) << 8);
    // Both zero is zero; an exponent of 0 or 1 has no IEEE counterpart but is as good as zero.
    if (((high >> 7) & 0xFF) < 2)
        return 0.0;
    return std::bit_cast<float>(static_cast<uint32_t>(static_cast<uint16_t>(high - 0x100)) << 16 | low);
}

// A text field of n bytes: of its first n - 1 bytes only space + - . / digits letters [ \ ] and ~.
std::string ecatText(FileFields& f, int64_t pos, int64_t n)
{
    std::string out;
    for (char c : f.bytes(pos, n - 1))
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
            std::string_view(" +-./[\\]~").find(c) != std::string_view::npos)
            out += c;
    return out;
}

std::string fileTypeText(int type)
{
    switch (type) {
    case 1: return "File type: Scan File";
    case 2: return "File type: Image File";
    case 3: return "File type: Attn File";
    case 4: return "File type: Norm File";
    default: return "File type: Volume 16";
    }
}

std::string acquisitionTypeText(int type)
{
    static const char* const names[] = {"Blank", "Transmission", "Static Emission", "Dynamic Emission",
                                        "Gated Emission", "Transmission Rect", "Emission Rect", "Whole Body Transm",
                                        "Whole Body Static"};
    return std::string("Acquisition type: ") + (type >= 1 && type <= 9 ? names[type - 1] : "Undefined");
}

class EcatReader {
public:
    EcatReader(WindowedFile& file, DICOMdata& data, bool buildText, std::string& text, MessageSink& messages)
        : m_file(file), m_fields(file, true), m_data(data), m_buildText(buildText), m_text(text), m_messages(messages)
    {}

    // Main header checks; false ends the read.
    bool readMainHeader();
    // Walks the matrix directory; false when a matrix made the header unusable.
    bool readDirectory();
    bool truncated() const { return m_truncated; }
    bool littleEndian() const { return m_fields.littleEndian(); }
    bool ecat7() const { return m_ecat7; }
    int matrices() const { return m_matrices; }
    int64_t bytesPerSlice() const { return int64_t(m_data.XDim) * m_data.YDim * 2; }
    const std::vector<int64_t>& slices() const { return m_slices; }

private:
    bool readMatrix(int64_t firstBlock);

    WindowedFile& m_file;
    FileFields m_fields; // in the byte order of the file's numbers
    DICOMdata& m_data;
    bool m_buildText;
    std::string& m_text;
    MessageSink& m_messages;

    bool m_ecat7 = false;
    bool m_imageFile = false;
    bool m_truncated = false; // a matrix of the directory lies (partly) beyond the end of the file
    int m_matrices = 0;
    std::vector<int64_t> m_slices;
};

bool EcatReader::readMainHeader()
{
    FileFields& main = m_fields;
    std::string magic;
    for (char c : main.bytes(0, 6))
        magic += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : (c >= 'A' && c <= 'Z') ? c : ' ';
    m_ecat7 = magic == "MATRIX";
    main.setLittleEndian(!m_ecat7);
    const int64_t fileTypeAt = m_ecat7 ? 50 : 54;
    // A file type that reads above 255 was written in the other byte order.
    if (main.word(fileTypeAt) > 255)
        main.setLittleEndian(!main.littleEndian());
    int fileType = main.int16(fileTypeAt);
    const int acquisitionType = main.int16(m_ecat7 ? 328 : 350);
    const int planes = main.int16(m_ecat7 ? 352 : 376);
    const int frames = main.int16(m_ecat7 ? 354 : 378);
    const int gates = main.int16(m_ecat7 ? 356 : 380);
    const int year = main.int16(70);
    const std::string counts = std::to_string(planes) + "/" + std::to_string(frames) + "/" + std::to_string(gates);

    if (planes == 0 || frames < 1 || gates == 0) {
        const std::string text = m_ecat7
            ? "Warning: on of the planes/frames/gates values is less than 1 [" + counts +
                  "]. Is this file really ECAT 7 format? Press abort to cancel conversion. "
            : "Warning: one of the planes/frames/gates values is less than 1 [" + counts +
                  "]. Is this file really ECAT 6 format? Press abort to cancel conversion. ";
        if (!m_messages.confirm(text))
            return false;
    }
    if (!m_ecat7 && (year < 1940 || year > 3000) &&
        !m_messages.confirm("Warning: the year value appears invalid [" + std::to_string(year) +
                            "]. Is this file really ECAT 6 format? Press abort to cancel conversion. "))
        return false;

    if (m_buildText) {
        if (m_ecat7) {
            AddTextLine(m_text, "ECAT 7 format");
            AddTextLine(m_text, "Serial Number:" + ecatText(main, 52, 10));
            AddTextLine(m_text, "Patient Name:" + ecatText(main, 182, 32));
            AddTextLine(m_text, "Patient ID:" + ecatText(main, 166, 16));
            AddTextLine(m_text, "Study Desc:" + ecatText(main, 296, 32));
            AddTextLine(m_text, "Facility: " + ecatText(main, 332, 20));
            AddTextLine(m_text, "Scanner: " + std::to_string(main.int16(48)));
        } else {
            AddTextLine(m_text, "ECAT6 data");
            AddTextLine(m_text, "Patient Name:" + ecatText(main, 190, 32));
            AddTextLine(m_text, "Patient ID:" + ecatText(main, 174, 16));
            AddTextLine(m_text, "Study Desc:" + ecatText(main, 318, 32));
            AddTextLine(m_text, "Facility: " + ecatText(main, 356, 20));
        }
        AddTextLine(m_text, "Planes: " + std::to_string(planes));
        AddTextLine(m_text, "Frames: " + std::to_string(frames));
        AddTextLine(m_text, "Gates: " + std::to_string(gates));
        if (m_ecat7)
            AddTextLine(m_text, "Calibration: " + FormatGeneral(main.float32(144), 7));
        else
            AddTextLine(m_text, "Date DD/MM/YY: " + std::to_string(main.int16(66)) + "/" + std::to_string(main.int16(68)) +
                                    "/" + std::to_string(year));
    }

    if (fileType == 9)
        fileType = 7;
    if (!(fileType >= 1 && fileType <= 4) && fileType != 7) {
        m_messages.information("This software does not recognize the ECAT file type. Selected filetype: " +
                               std::to_string(fileType));
        return false;
    }
    AddTextLine(m_text, fileTypeText(fileType));
    AddTextLine(m_text, acquisitionTypeText(acquisitionType));
    // Only images of 16-bit samples are read: the 32-bit attenuation files (type 3) are among those refused.
    m_imageFile = (!m_ecat7 && fileType == 2) || fileType == 7;
    if (!m_imageFile)
        m_messages.information("Unusual ECAT filetype. Please contact the author.");
    return m_imageFile;
}

bool EcatReader::readDirectory()
{
    const int64_t size = m_file.size();
    int64_t directory = kBlock;
    bool atEnd = false; // a matrix reached the end of the file: the scan ends with this block
    for (;;) {
        for (int e = 0; e < kEntriesPerBlock; ++e) {
            const int64_t entry = directory + 16 + 16 * e;
            const int64_t first = m_fields.uint32(entry + 4), last = m_fields.uint32(entry + 8);
            if (m_fields.int32(entry + 12) != 1 || first < 1)
                continue;
            // A matrix listed beyond the end, even after one that ends there, was cut off.
            if (first * kBlock >= size || last * kBlock > size) {
                m_truncated = true;
                continue;
            }
            if (atEnd)
                continue;
            if (!readMatrix(first))
                return false;
            atEnd = last * kBlock >= size;
        }
        // Directory blocks chain forward only, which also ends a chain that points back.
        const int64_t next = (int64_t(m_fields.uint32(directory + 4)) - 1) * kBlock;
        if (atEnd || next <= directory || next >= size)
            return true;
        directory = next;
    }
}

bool EcatReader::readMatrix(int64_t firstBlock)
{
    DICOMdata& d = m_data;
    FileFields& f = m_fields;
    const int64_t sub = (firstBlock - 1) * kBlock; // the matrix's subheader
    ++m_matrices;
    int columns, rows, planes;
    double xMm, yMm, zMm;
    if (m_ecat7) {
        columns = f.int16(sub + 4);
        rows = f.int16(sub + 6);
        planes = f.int16(sub + 8);
        xMm = f.float32(sub + 34) * 10.0;
        yMm = f.float32(sub + 38) * 10.0;
        zMm = f.float32(sub + 42) * 10.0;
        AddTextLine(m_text, "Volume: " + std::to_string(m_matrices) + " Scale Factor: " + FormatGeneral(f.float32(sub + 26), 7));
    } else {
        columns = f.int16(sub + 132);
        rows = f.int16(sub + 134);
        planes = 1;
        xMm = yMm = vaxFloat(f, sub + 184) * 10.0;
        zMm = vaxFloat(f, sub + 188) * 10.0;
        AddTextLine(m_text, "Plane " + std::to_string(m_matrices) + " Calibration/Scale Factor: " +
                                FormatGeneral(vaxFloat(f, sub + 388), 7) + "/" + FormatGeneral(vaxFloat(f, sub + 172), 7));
    }
    if (planes < 1)
        return false;
    // Slices of one volume share one size: a matrix of another size cannot join the list of slices.
    if (m_matrices > 1 && (columns != d.XDim || rows != d.YDim)) {
        m_messages.information("Error: different slices in this volume have different slice sizes. Please contact the author.");
        return false;
    }
    if (m_matrices == 1 || m_ecat7) {
        d.XDim = columns;
        d.YDim = rows;
        d.ZDim = planes;
        d.XMm = xMm;
        d.YMm = yMm;
        d.ZMm = zMm;
        d.BitsAllocated = 16;
    }
    for (int p = 0; p < planes; ++p) {
        if (m_slices.size() == kMaxSlices)
            return false;
        const int64_t position = firstBlock * kBlock + (m_ecat7 ? p * bytesPerSlice() : 0);
        if (position + bytesPerSlice() > m_file.size())
            m_truncated = true;
        m_slices.push_back(position);
    }
    return true;
}

} // namespace

void ReadEcatHeader(DICOMdata& Data, const ReadHeaderOptions& options, bool& HeaderOk, bool& ImageOk,
                    std::string& HeaderText, const std::string& FileName, ReaderTables& tables, MessageSink& messages)
{
    HeaderOk = false;
    ImageOk = false;
    tables.Frames.clear();
    ResetDicomData(Data, tables);
    HeaderText.clear();
    WindowedFile file;
    if (!file.open(FileName)) {
        messages.information("Unable to find the image " + FileName);
        return;
    }
    if (file.size() <= 2047) {
        messages.information("This file is to small to be a ECAT format image.");
        return;
    }
    EcatReader ecat(file, Data, options.BuildHeaderText, HeaderText, messages);
    if (!ecat.readMainHeader())
        return;
    HeaderOk = true;
    ImageOk = true;
    HeaderOk = ecat.readDirectory();

    const std::vector<int64_t>& slices = ecat.slices();
    Data.ZDim = static_cast<int32_t>(slices.size());
    Data.TDim = ecat.ecat7() ? ecat.matrices() : 1;
    Data.LittleEndian = ecat.littleEndian() ? 1 : 0;
    Data.BitsStored = Data.BitsAllocated;
    if (!HeaderOk)
        return;
    // A volume that the file does not hold whole is refused rather than shown with slices missing.
    if (ecat.truncated() || slices.empty() || Data.XDim < 1 || Data.YDim < 1) {
        messages.information(ecat.truncated()
                                 ? UiText(9576, "This ECAT file is shorter than its matrix directory says: it may be truncated.")
                                 : UiText(9577, "This ECAT file holds no image."));
        ImageOk = false;
        return;
    }
    Data.ImageStart = slices.front();
    bool staggered = false;
    for (size_t i = 0; i < slices.size(); ++i)
        staggered = staggered || slices[i] != Data.ImageStart + int64_t(i) * ecat.bytesPerSlice();
    if (staggered) {
        if (options.AllowSliceTable)
            for (int64_t position : slices)
                tables.Frames.Entries.push_back({position, 0});
        else
            ImageOk = false;
    }
    AddTextLine(HeaderText, "XYZdim:" + DimsText(Data));
    AddTextLine(HeaderText, "XYZmm: " + MmText(Data, 7));
    AddTextLine(HeaderText, "Bits per voxel: " + std::to_string(Data.BitsAllocated));
    AddTextLine(HeaderText, "Image Start: " + std::to_string(Data.ImageStart));
    if (staggered)
        AddTextLine(HeaderText, "Note: staggered slice offsets");
}
