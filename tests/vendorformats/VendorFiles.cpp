/*
 * Builds the byte layouts of the vendor test files and turns fixture files into sample vectors.
 * Each format function creates a Layout with a byte order, writes header values at fixed offsets
 * through chained u8, u16, u32, f32, f64, text and samples calls, and returns the Layout for a
 * test to save or take as bytes. PutTiffDirectory and TiffDirectoryBytes write and size TIFF
 * directories, both for ZeissLsm and for tests that build TIFF files by hand. RawSamples16,
 * ReadSamples, PnmPixels and ByteSamples give uint16_t vectors, so samples of any width compare
 * against one type.
 */
#include "tests/vendorformats/VendorFiles.h"

#include "tests/common/TestSupport.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace vendorfiles {

// Repeats source until count values are filled: a source of 3 and a count of 7 give s0 s1 s2 s0 s1
// s2 s0. source must not be empty when count is above 0.
std::vector<uint16_t> Cycled(const std::vector<uint16_t>& source, size_t count)
{
    std::vector<uint16_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = source[i % source.size()];
    return out;
}

// Reads little-endian 16-bit pairs; an odd last byte is dropped.
std::vector<uint16_t> RawSamples16(const std::string& path)
{
    const std::string bytes = kxtest::readFile(path);
    std::vector<uint16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint16_t>(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
    return out;
}

std::vector<uint16_t> ReadSamples(const std::string& path, int64_t position, size_t count, int bits, bool littleEndian)
{
    const std::string bytes = kxtest::readFile(path);
    // Any width other than 8 bits is read as two bytes.
    const size_t width = bits == 8 ? 1 : 2;
    // Throws when the range runs past the file. For example, 3072 16-bit samples at position 100
    // need at least 6244 bytes.
    if (position < 0 || static_cast<size_t>(position) + count * width > bytes.size())
        throw std::runtime_error("samples past the end of " + path);
    std::vector<uint16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data() + position + width * i);
        out[i] = width == 1 ? b[0] : littleEndian ? uint16_t(b[0] | b[1] << 8) : uint16_t(b[0] << 8 | b[1]);
    }
    return out;
}

// Returns the pixel bytes of a binary PGM or PPM fixture.
std::string PnmPixels(const std::string& path)
{
    // "P5" or "P6", width, height and maximum, each ended by one white-space byte.
    const std::string bytes = kxtest::readFile(path);
    std::istringstream in(bytes);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    // tellg stands just after the maximum, and + 1 skips the single white-space byte that ends it.
    return bytes.substr(static_cast<size_t>(in.tellg()) + 1);
}

std::vector<uint16_t> ByteSamples(std::string_view bytes)
{
    std::vector<uint16_t> out(bytes.size());
    // Going through uint8_t turns bytes of 0x80 and above into 128 to 255, not negative values.
    std::transform(bytes.begin(), bytes.end(), out.begin(), [](char c) { return static_cast<uint8_t>(c); });
    return out;
}

// Cuts s to size or pads it with NUL bytes: "DOE" padded to 7 gives DOE and four NULs.
std::string Padded(std::string_view s, size_t size)
{
    std::string out(s.substr(0, size));
    out.resize(size, '\0');
    return out;
}

// ---- GE Genesis ----

int64_t GenesisLabel(GenesisKind kind)
{
    // Gives the label's offset for each kind; LabelAt0 and any kind not listed use 0.
    switch (kind) {
    case GenesisKind::LabelAt3228: return 3228;
    case GenesisKind::LabelAt3240: return 3240;
    case GenesisKind::DatMr: return 3180;
    case GenesisKind::DatCt: return 3178;
    default: return 0;
    }
}

Layout Genesis(GenesisKind kind, const Image16& image, const GenesisValues& v)
{
    const bool dat = kind == GenesisKind::DatMr || kind == GenesisKind::DatCt;
    const bool older = kind == GenesisKind::Older8432;
    const int64_t label = GenesisLabel(kind);
    // Older8432 places its samples at 8432, whatever v.imageStart holds.
    const int64_t imageStart = older ? 8432 : v.imageStart;
    // The image header: found through the label's pointer, or at its fixed place.
    int64_t imageHeader = 3400;
    if (kind == GenesisKind::LabelAt3228 || kind == GenesisKind::LabelAt3240)
        imageHeader = 2186;
    else if (dat)
        imageHeader = 2158;
    else if (older)
        imageHeader = 2310;

    Layout l(false, 3300);
    l.text(label, "IMGF")
        .u32(label + 4, static_cast<uint32_t>(imageStart - label - (dat ? 4 : 0)))
        .u32(label + 8, image.columns)
        .u32(label + 12, image.rows)
        .u32(label + 16, 16)
        .u32(label + 20, v.compression)
        .u32(label + 64, v.compression == 2 || v.compression == 4 ? v.tablePosition : 0)
        .u32(label + 148, static_cast<uint32_t>(imageHeader))
        .u32(label + 152, older ? 0 : 1044);
    // Only LabelAt0 gets the exam block at 3600, pointed to from label + 132, holding the patient
    // name and id.
    if (kind == GenesisKind::LabelAt0) {
        const int64_t exam = 3600;
        l.u32(label + 132, exam).u32(label + 136, 1040);
        l.text(exam + 97, Padded(v.patientName, 25)).text(exam + 84, Padded(v.patientId, 13));
    }
    // Image header values go at offsets from imageHeader, which was chosen above for each kind.
    l.u16(imageHeader + 10, v.imageNumber)
        .f32(imageHeader + 26, v.thickness)
        .f32(imageHeader + 50, v.xMm)
        .f32(imageHeader + 54, v.yMm)
        .f32(imageHeader + 118, v.gap);
    // The DAT kinds also carry text and timing values at absolute offsets, plus the two-letter
    // type at 419 that the signature test places.
    if (dat) {
        l.text(114, v.suite).text(211, Padded(v.patientName, 25)).text(198, Padded(v.patientId, 13));
        l.text(419, kind == GenesisKind::DatMr ? "MR" : "CT");
        l.u32(2352, v.tr).u32(2356, v.tInvert).u32(2360, v.te).u16(2366, v.echoes).u16(2368, v.echo);
        l.text(2520, Padded(v.coil, 17)).text(2466, Padded(v.sequence, 33));
    }
    l.samples(imageStart, image.samples);
    return l;
}

// ---- Siemens Magnetom Vision ----

Layout Magnetom(const Image16& image, const MagnetomValues& v)
{
    // The header fills 6144 bytes and the samples follow at 6144; the text at 96 is the one the
    // signature test places.
    Layout l(false, 6144);
    l.text(96, "SIEMENS").text(105, Padded(v.institution, 25)).text(768, Padded(v.name, 25)).text(795, Padded(v.id, 12));
    l.u32(0, v.year).u32(4, v.month).u32(8, v.day).u32(68, v.hour).u32(72, v.minute).u32(76, v.second);
    l.f64(1544, v.thickness).f64(2560, v.fieldStrength).f64(1560, v.tr).f64(1568, v.te).f64(2112, v.flipAngle);
    l.u32(3212, v.acquisition).u32(2864, v.matrix).u32(4004, v.mosaicSlices);
    l.f64(3744, v.fovRows).f64(3752, v.fovColumns).f64(4136, v.gapFactor);
    l.samples(6144, image.samples);
    return l;
}

// ---- Elscint ----

Layout Elscint(const Image16& image, const ElscintValues& v)
{
    // Width, height and compression sit at 370 to 376; the samples start at 396.
    Layout l(true, 3240);
    l.u16(0, 0xFACE);
    l.text(4, Padded(v.name, 20)).text(24, Padded(v.id, 13)).text(100, Padded(v.doctor, 20)).text(120, Padded(v.comments, 40));
    l.u8(163, v.male ? 1 : 2).u16(38, v.acquisition).u8(40, v.image).u16(200, v.thicknessTenths);
    l.u16(370, image.columns).u16(372, image.rows).u16(374, v.pixel256).u8(376, v.compression);
    l.samples(396, image.samples);
    return l;
}

// ---- Picker ----

Layout Picker(const Image16& image, const std::vector<PickerRecord>& records, int recordSize)
{
    Layout l(false, 8192);
    l.text(0, "*** ");
    // The first line gives the record size and the count. Records start at 280, and their values
    // follow tableEnd, the table's last byte, with one byte between values. With record size 12
    // and the records RCNFSIZ=250 and PATNAME=DOE, the table ends at 303, the first value lies at
    // 304 and the second at 308.
    l.text(4, "dbrec header; recsz = " + std::to_string(recordSize) + ", nrecs = " + std::to_string(records.size()) + ";");
    const int64_t tableEnd = 279 + int64_t{recordSize} * static_cast<int64_t>(records.size());
    int64_t offset = 1;
    for (size_t i = 0; i < records.size(); ++i) {
        const int64_t record = 280 + static_cast<int64_t>(i) * recordSize;
        l.text(record, Padded(records[i].name, 7));
        // Each record stores its value's offset from tableEnd and its length as 16-bit values,
        // after a 7-byte name.
        l.u16(record + 8, static_cast<uint16_t>(offset)).u16(record + 10, static_cast<uint16_t>(records[i].value.size()));
        l.text(tableEnd + offset, records[i].value);
        offset += static_cast<int64_t>(records[i].value.size()) + 1;
    }
    l.samples(8192, image.samples);
    return l;
}

// ---- BioRad PIC ----

Layout BioRad(int columns, int rows, int slices, bool eightBit, const std::string& samples,
              const std::vector<std::string>& notes)
{
    Layout l(true, 76);
    // The u32 at 10 is 1 when notes follow the samples; the u16 at 14 flags 8-bit samples.
    l.u16(0, columns).u16(2, rows).u16(4, slices).u32(10, notes.empty() ? 0 : 1).u16(14, eightBit ? 1 : 0).u16(54, 12345);
    l.text(76, samples);
    // Notes start right after the samples and take 96 bytes each, with their text at +16 padded to
    // 80 bytes. The u32 at +2 is 1 for every note but the last.
    int64_t note = 76 + static_cast<int64_t>(samples.size());
    for (size_t i = 0; i < notes.size(); ++i, note += 96) {
        l.u32(note + 2, i + 1 < notes.size() ? 1 : 0);
        l.text(note + 16, Padded(notes[i], 80));
    }
    return l;
}

// ---- Zeiss LSM ----

void PutTiffDirectory(Layout& l, int64_t at, const std::vector<TiffField>& fields, uint32_t next)
{
    // Entries are 12 bytes: tag, type, count and value.
    l.u16(at, static_cast<uint16_t>(fields.size()));
    int64_t e = at + 2;
    for (const TiffField& f : fields) {
        l.u16(e, f.tag).u16(e + 2, f.type).u32(e + 4, f.count);
        // A single SHORT fills only the first two bytes of the value field, as TIFF puts short
        // values at the start of the field. Other values are written as 32 bits.
        if (f.type == 3 && f.count == 1)
            l.u16(e + 8, static_cast<uint16_t>(f.value));
        else
            l.u32(e + 8, f.value);
        e += 12;
    }
    // The next-directory offset follows the last entry; 0 ends the chain.
    l.u32(e, next);
}

int64_t TiffDirectoryBytes(size_t fields)
{
    // For example, 8 fields take 2 + 96 + 4 = 102 bytes.
    return 2 + 12 * static_cast<int64_t>(fields) + 4;
}

Layout ZeissLsm(const Image16& image, int slices, double xMetres, double yMetres, double zMetres)
{
    Layout l(true);
    const int64_t info = 8, infoSize = 512;
    // The first directory starts right after the 512-byte info block that begins at 8, so at byte
    // 520.
    l.text(0, "II").u16(2, 42).u32(4, info + infoSize);
    l.u32(info, 0x0400494C).f64(info + 40, xMetres).f64(info + 48, yMetres).f64(info + 56, zMetres);
    l.u32(info + infoSize - 4, 0); // the block is infoSize bytes long

    // Each slice holds columns x rows 16-bit samples, and image.samples must hold at least slices
    // of them.
    const uint32_t sliceBytes = static_cast<uint32_t>(image.columns * image.rows * 2);
    // Thumbnails take a quarter of the width and height, with one byte per sample, filled with
    // 0x80.
    const uint32_t thumbColumns = image.columns / 4, thumbRows = image.rows / 4;
    int64_t at = info + infoSize;
    for (int k = 0; k < slices; ++k) {
        std::vector<TiffField> fields{{256, 3, 1, uint32_t(image.columns)}, {257, 3, 1, uint32_t(image.rows)},
                                      {258, 3, 1, 16}, {259, 3, 1, 1}, {262, 3, 1, 1}, {273, 4, 1, 0},
                                      {277, 3, 1, 1}, {279, 4, 1, sliceBytes}};
        // Only the first directory gets the field whose count is the info block's size and whose
        // value is its offset.
        if (k == 0)
            fields.push_back({34412, 1, uint32_t(infoSize), uint32_t(info)});
        const int64_t data = at + TiffDirectoryBytes(fields.size());
        // fields[5] is the StripOffsets entry; it is set once the directory's size fixes where the
        // data starts.
        fields[5].value = static_cast<uint32_t>(data);
        const int64_t thumbDirectory = data + sliceBytes;
        // Each slice's directory points to its thumbnail's directory, which in turn points to the
        // next slice's directory.
        PutTiffDirectory(l, at, fields, static_cast<uint32_t>(thumbDirectory));
        const std::vector<uint16_t> slice(image.samples.begin() + static_cast<ptrdiff_t>(k) * sliceBytes / 2,
                                          image.samples.begin() + static_cast<ptrdiff_t>(k + 1) * sliceBytes / 2);
        l.samples(data, slice);

        std::vector<TiffField> thumb{{256, 3, 1, thumbColumns}, {257, 3, 1, thumbRows}, {258, 3, 1, 8},
                                     {259, 3, 1, 1}, {262, 3, 1, 1}, {273, 4, 1, 0},
                                     {277, 3, 1, 1}, {279, 4, 1, thumbColumns * thumbRows}};
        const int64_t thumbData = thumbDirectory + TiffDirectoryBytes(thumb.size());
        thumb[5].value = static_cast<uint32_t>(thumbData);
        // For 64 x 48, the first directory at 520 takes 114 bytes and the slice fills 634 to 6777.
        // The thumbnail directory starts at 6778, its 192 bytes at 6880, and the next slice's
        // directory at 7072.
        at = thumbData + thumbColumns * thumbRows;
        // The last thumbnail's next pointer is 0, which ends the chain.
        PutTiffDirectory(l, thumbDirectory, thumb, k + 1 < slices ? static_cast<uint32_t>(at) : 0);
        l.text(thumbData, std::string(thumbColumns * thumbRows, '\x80'));
    }
    return l;
}

} // namespace vendorfiles
