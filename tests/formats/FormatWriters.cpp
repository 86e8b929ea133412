/*
 * Builds the small test files the readers are checked against: text headers put together as
 * strings, with decimal numbers made by FormatGeneral, and binary headers put through
 * vendorfiles::Layout, whose chained calls place text and numbers at fixed offsets before the
 * samples and save. Every writer ends by writing the samples it was given through SampleBytes, in
 * the byte order its format uses, so the reader's samples can be compared with the source volume
 * one for one.
 */
#include "tests/formats/FormatWriters.h"

#include "platform/Numbers.h"
#include "tests/common/TestSupport.h"
#include "tests/vendorformats/ByteLayout.h"

namespace formatwriters {

using vendorfiles::SampleBytes;

namespace {

// Every decimal number in a text header goes through here, so one value always gives the same
// text.
std::string number(double v)
{
    return FormatGeneral(v);
}

// The separator goes between each pair only, with none at either end.
std::string three(double a, double b, double c, const char* separator)
{
    return number(a) + separator + number(b) + separator + number(c);
}

} // namespace

void writeAfni(const std::string& base, const Volume& v, bool littleEndian, const std::string& brikExtension,
               const std::vector<double>& origin)
{
    // An AFNI attribute is a blank line, then the type, name and count lines, then the values; the
    // caller passes a count that must match the values.
    auto attribute = [](const char* type, const char* name, int count, const std::string& values) {
        return std::string("\ntype = ") + type + "\nname = " + name + "\ncount = " + std::to_string(count) + "\n" +
               values + "\n";
    };
    std::string head = attribute("integer-attribute", "DATASET_DIMENSIONS", 5,
                                 " " + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + " 0 0");
    // The dimensions give x, y and z, then two zeros.
    head += attribute("integer-attribute", "DATASET_RANK", 8, " 3 1 0 0 0 0 0 0");
    // 1 is AFNI's code for 16-bit signed samples, matching the int16 volume.
    head += attribute("integer-attribute", "BRICK_TYPES", 1, " 1");
    if (littleEndian)
        head += attribute("string-attribute", "BYTEORDER_STRING", 10, "'LSB_FIRST~");
    // ORIGIN is written only when exactly three values are given; any other size leaves it out.
    if (origin.size() == 3)
        head += attribute("float-attribute", "ORIGIN", 3, " " + three(origin[0], origin[1], origin[2], " "));
    // DELTA is written with tabs between its values and the z step negated.
    head += attribute("float-attribute", "DELTA", 3, "\t" + three(v.xMm, v.yMm, -v.zMm, "\t"));
    kxtest::writeFile(base + ".HEAD", head);
    // The BRIK samples use the same byte order the header names.
    kxtest::writeFile(base + brikExtension, SampleBytes(v.samples, littleEndian));
}

void writeVoxBo(const std::string& path, const Volume& v, bool littleEndian, const std::string& dataType)
{
    // The origin line is fixed at 32, 24 and 4 whatever the volume's size.
    const std::string header = "VB98\nCUB1\nVoxDims(XYZ):\t" + std::to_string(v.x) + "\t" + std::to_string(v.y) + "\t" +
                               std::to_string(v.z) + "\nVoxSizes(XYZ):\t" + three(v.xMm, v.yMm, v.zMm, "\t") +
                               "\nOrigin(XYZ):\t32\t24\t4\nDataType:\t" + dataType +
                               "\nByteOrder:\t" + (littleEndian ? "lsbfirst" : "msbfirst") + "\n\f\n";
    kxtest::writeFile(path, header + SampleBytes(v.samples, littleEndian));
}

void writeVff(const std::string& path, const Volume& v)
{
    const std::string header = "ncaa\nrank=3;\ntype=raster;\nformat=slice;\nbits=16;\nsize=" + std::to_string(v.x) + " " +
                               std::to_string(v.y) + " " + std::to_string(v.z) + ";\naspect=" +
                               three(v.xMm, v.yMm, v.zMm, " ") + ";\n\f\n";
    // The VFF header always says 16 bits, and the samples are always big-endian.
    kxtest::writeFile(path, header + SampleBytes(v.samples, false));
}

void writePar(const std::string& base, const Volume& v, const ParOptions& options)
{
    std::string par = "# === DATA DESCRIPTION FILE ======================================================\n"
                      "#\n# Dataset name: C:\\EXPORT\\TEST\n#\n"
                      "# CLINICAL TRYOUT             Research image export tool     " + options.version + "\n#\n"
                      "# === GENERAL INFORMATION ========================================================\n#\n"
                      ".    Patient name                       :   Volume Sixteen\n"
                      ".    Max. number of slices/locations    :   " + std::to_string(v.z) + "\n"
                      ".    Max. number of dynamics            :   1\n"
                      ".    Slice thickness [mm]               :   " + number(options.thickness) + "\n"
                      ".    Slice gap [mm]                     :   " + number(options.gap) + "\n"
                      ".    Recon resolution (x, y)            :   " + std::to_string(v.x) + "  " + std::to_string(v.y) + "\n"
                      ".    Image pixel size [8 or 16 bits]    :   16\n#\n"
                      "# === IMAGE INFORMATION ==========================================================\n"
                      "#  sl ec dyn ph ty idx (re)scale window angulation offcentre info spacing echo dtime ttime diff flip\n";
    // Version 3 rows: slice, echo, dynamic, phase, type, sequence, index, intercept, rescale slope, scale slope,
    // window centre and width, angulation (3), offcentre (3), display and slice orientation, fMRI status,
    // end diastole/systole, pixel spacing (2), echo time, scan begin, trigger time, b factor, flip angle.
    for (int z = 0; z < v.z; ++z) {
        // When slopes are given there must be at least v.z of them, one for each slice.
        const double slope = options.slopes.empty() ? 1.5 : options.slopes[static_cast<size_t>(z)];
        // The slice number counts from 1 and the index from 0; the intercept is 0, the scale slope
        // 0.01, the window 1070 by 1860, the pixel spacing the volume's x and y sizes, the echo
        // time 30 and the flip angle 90.
        par += " " + std::to_string(z + 1) + " 1 1 1 0 2 " + std::to_string(z) + "  0.00000 " + number(slope) +
               " 0.01 1070 1860  0.00 0.00 0.00  0.00 0.00 0.00  1 1 0 2  " + number(v.xMm) + " " + number(v.yMm) +
               "  30.0 0.0 0.0 0.0 90.0\n";
    }
    par += "\n# === END OF DATA DESCRIPTION FILE ===============================================\n";
    kxtest::writeFile(base + ".PAR", par);
    // The REC file is little-endian whatever the PAR version.
    kxtest::writeFile(base + options.recExtension, SampleBytes(v.samples, true));
}

void writeSomatom(const std::string& path, const SiemensImage& s, const std::vector<int16_t>& samples)
{
    vendorfiles::Layout l(false, 6144);
    // Acquisition and image go in as a single text field, "acquisition/image", at 5999.
    l.text(281, "SOMATOM").text(5999, std::to_string(s.acquisition) + "/" + std::to_string(s.image));
    l.text(5792, number(s.zMm)).text(5841, number(s.fieldOfView));
    // The samples start at 6144, just after the header.
    l.samples(6144, samples).save(path);
}

void writeSomatomPlus(const std::string& path, const SiemensImage& s, int columns, int rows,
                      const std::vector<int16_t>& samples)
{
    vendorfiles::Layout l(false, 8192);
    // The numbers here are binary: the slice size as an 8-byte float at 1800, and acquisition and
    // image as 32-bit values at 4100 and 4108.
    l.text(0, "SIEMENS").f64(1800, s.zMm).u32(4100, s.acquisition).u32(4108, s.image);
    // The field of view is written twice, at 4992 and 5000, followed by columns and rows as 32-bit
    // values.
    l.f64(4992, s.fieldOfView).f64(5000, s.fieldOfView).u32(5340, columns).u32(5344, rows);
    l.samples(8192, samples).save(path);
}

void writeSecondPicker(const std::string& path, const PickerImage& p, int columns, int rows,
                       const std::vector<int16_t>& samples)
{
    vendorfiles::Layout l(false, 2048);
    // The two lead bytes 1 and 2 open the file, and the text fields are copied as given, so they
    // must fit before the next field's offset.
    l.u8(0, 1).u8(1, 2).text(2, p.title).text(26, p.patientName).text(48, p.patientId).text(186, p.scanTime);
    // Columns and rows are 16-bit at 322 and 326, and the slice and pixel sizes are text at 462
    // and 594.
    l.u16(322, columns).u16(326, rows).text(462, p.zMm).text(594, p.xMm);
    l.samples(2048, samples).save(path);
}

} // namespace formatwriters
