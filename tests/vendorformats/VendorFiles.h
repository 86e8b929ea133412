#pragma once
// The writer of test files in the vendor and stack formats that have no public writer (GE Genesis, Siemens
// Magnetom Vision, Elscint, Picker, BioRad PIC, Zeiss LSM), field by field from their published layouts
// through Layout, and the reading of samples back from a file. Each writer takes the values it writes in a struct whose defaults the
// tests compare with; the samples come from the caller (a DICOM source's pixels).
#include "tests/vendorformats/ByteLayout.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vendorfiles {

struct Image16 {
    int32_t columns = 0;
    int32_t rows = 0;
    std::vector<uint16_t> samples; // columns x rows (x slices), rows top first
};

// The first `count` samples of `source`, repeated as often as needed.
std::vector<uint16_t> Cycled(const std::vector<uint16_t>& source, size_t count);
// 16-bit samples of a raw file (dcmdump +W), little-endian.
std::vector<uint16_t> RawSamples16(const std::string& path);
// `count` samples read back from `path` at `position`: 16-bit ones in the given byte order, or single bytes.
std::vector<uint16_t> ReadSamples(const std::string& path, int64_t position, size_t count, int bits, bool littleEndian);

// The pixel bytes of a binary PGM or PPM file (dcmj2pnm +op).
std::string PnmPixels(const std::string& path);
// Single bytes (8-bit samples) as samples.
std::vector<uint16_t> ByteSamples(std::string_view bytes);

// `s` in a field of `size` bytes, the rest zero: the fixed-width texts of the layouts.
std::string Padded(std::string_view s, size_t size);

// ---- GE Genesis ----
enum class GenesisKind { LabelAt0, LabelAt3228, LabelAt3240, DatMr, DatCt, Older8432 };
struct GenesisValues {
    int16_t imageNumber = 7;
    float thickness = 5.0f;
    float gap = 1.5f;
    float xMm = 0.75f;
    float yMm = 0.8f;
    std::string suite = "SU01";
    std::string patientName = "GENESIS^JANE";
    std::string patientId = "GE-4711";
    int32_t tr = 500000, tInvert = 150000, te = 20000;
    int16_t echoes = 2, echo = 1;
    std::string coil = "HEAD";
    std::string sequence = "SPIN ECHO";
    int32_t compression = 0;
    int64_t imageStart = 8192; // except the older layout, whose samples start at 8432
    int64_t tablePosition = 6000;
};
int64_t GenesisLabel(GenesisKind kind);
Layout Genesis(GenesisKind kind, const Image16& image, const GenesisValues& v = {});

// ---- Siemens Magnetom Vision ----
struct MagnetomValues {
    std::string institution = "KX HOSPITAL";
    std::string name = "MAG^NETO M";
    std::string id = "PID-12.3/4";
    int32_t year = 1999, month = 12, day = 31, hour = 9, minute = 5, second = 7;
    double thickness = 4.0, fieldStrength = 1.5, tr = 3000.5, te = 90, flipAngle = 70;
    int32_t acquisition = 12;
    int32_t matrix = 128;
    int32_t mosaicSlices = 0;
    double fovRows = 230.4, fovColumns = 256.0;
    double gapFactor = 0.25;
};
Layout Magnetom(const Image16& image, const MagnetomValues& v = {});

// ---- Elscint (the samples begin at 396, where they also hold the window) ----
struct ElscintValues {
    std::string name = "ELSCINT^SHARON";
    std::string id = "EL-99";
    std::string doctor = "DR WHO/WARD 7";
    std::string comments = "NOTHING TO SAY";
    bool male = true;
    uint16_t acquisition = 3;
    uint8_t image = 17;
    uint16_t thicknessTenths = 25;
    uint16_t pixel256 = 192; // pixel size x 256
    uint8_t compression = 0;
};
Layout Elscint(const Image16& image, const ElscintValues& v = {});

// ---- Picker ----
struct PickerRecord {
    std::string name;
    std::string value;
};
// Records of `recordSize` bytes after an 8192-byte directory whose text names the record size and count.
Layout Picker(const Image16& image, const std::vector<PickerRecord>& records, int recordSize = 16);

// ---- BioRad PIC ----
// `samples` holds the raw little-endian bytes of all slices; notes follow them, 96 bytes each.
Layout BioRad(int columns, int rows, int slices, bool eightBit, const std::string& samples,
              const std::vector<std::string>& notes);

// ---- TIFF directories (little-endian): a field's value lies in the entry for one SHORT, else its LONG
// value is the value or the position of the values. ----
struct TiffField {
    uint16_t tag, type;
    uint32_t count, value;
};
void PutTiffDirectory(Layout& l, int64_t at, const std::vector<TiffField>& fields, uint32_t next);
int64_t TiffDirectoryBytes(size_t fields);

// ---- Zeiss LSM: a little-endian TIFF of 16-bit slices, each followed by an 8-bit thumbnail, the first
// directory holding the LSM information block with the voxel size in metres. ----
Layout ZeissLsm(const Image16& image, int slices, double xMetres, double yMetres, double zMetres);

} // namespace vendorfiles
