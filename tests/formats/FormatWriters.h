#pragma once
// Writers of the formats that no tool on this system writes (AFNI, VoxBo, Sun VFF, Philips PAR/REC and the
// Siemens Somatom, Somatom Plus and second Picker layouts), each after the format's published layout and
// kept as small as a valid file allows; binary layouts are put with the vendor writers' Layout. They write
// the samples they are given, so that a test compares what the reader finds with the source the samples
// came from.
#include <cstdint>
#include <string>
#include <vector>

namespace formatwriters {

struct Volume {
    int x = 1, y = 1, z = 1;
    double xMm = 1, yMm = 1, zMm = 1;
    std::vector<int16_t> samples; // x fastest, then y, then z
};

// BASE.HEAD with the data file BASE + brikExtension beside it. Without `littleEndian` the header names no
// byte order (AFNI's default is big-endian); `origin` in millimetres, written when given.
void writeAfni(const std::string& base, const Volume& v, bool littleEndian, const std::string& brikExtension,
               const std::vector<double>& origin = {});
// A VoxBo CUB1 file: "VB98", the text header, a form feed and a line feed, then the samples.
void writeVoxBo(const std::string& path, const Volume& v, bool littleEndian, const std::string& dataType = "Integer");
// A Sun VFF raster: "ncaa", the header lines, a form feed and a line feed, big-endian samples.
void writeVff(const std::string& path, const Volume& v);

struct ParOptions {
    std::string version = "V3";        // on the "Research image export tool" line
    std::vector<double> slopes;         // rescale slope of each row (one row per slice); 1.5 when empty
    double thickness = 2.0, gap = 0.5;  // the slice distance is their sum
    std::string recExtension = ".REC";
};
// BASE.PAR (version 3 layout unless said) and the little-endian samples in BASE + recExtension.
void writePar(const std::string& base, const Volume& v, const ParOptions& options = {});

struct SiemensImage {
    int acquisition = 0, image = 0;
    double zMm = 1, fieldOfView = 1; // field of view in millimetres
};
// A Somatom file: 6144 header bytes with "SOMATOM" at 281 and numbers as text, then 512 x 512 big-endian
// samples (530432 bytes in all).
void writeSomatom(const std::string& path, const SiemensImage& s, const std::vector<int16_t>& samples);
// A Somatom Plus file: "SIEMENS" at 0, binary big-endian numbers, samples from 8192.
void writeSomatomPlus(const std::string& path, const SiemensImage& s, int columns, int rows,
                      const std::vector<int16_t>& samples);

struct PickerImage {
    std::string title, patientName, patientId, scanTime;
    std::string zMm, xMm; // as the 12-byte text fields hold them
};
// The second Picker layout: bytes 1 and 2, a 2048-byte big-endian header, then slices of 16-bit samples.
void writeSecondPicker(const std::string& path, const PickerImage& p, int columns, int rows,
                       const std::vector<int16_t>& samples);

} // namespace formatwriters
