// MINC 1: a netCDF classic file (big-endian). Its header lists the dimensions (name, size), the global
// attributes and the variables (name, dimension ids, attributes, type, size, data offset). The pixels are
// the variable "image"; each of its dimensions has a variable of the same name whose "step" and "start"
// attributes give the voxel size and the position of the first voxel.
#include "imagefiles/FileFields.h"
#include "platform/UiText.h"
#include "imagefiles/HeaderFields.h"
#include "imagefiles/ReaderSupport.h"
#include "imagefiles/dicom_research.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr uint32_t kSignature = 0x43444601; // "CDF", version 1
// The netCDF tags that open the dimension, variable and attribute lists; kDouble is the only type
// whose first value is taken as a step or start.
constexpr uint32_t kDimensionList = 10, kVariableList = 11, kAttributeList = 12;
constexpr uint32_t kDouble = 6;

// Bytes per value of the netCDF classic types 1 to 6 (byte, char, short, int, float, double); any
// other type gives 0, which attributes() treats as damage.
int64_t typeSize(uint32_t type)
{
    static const int64_t sizes[] = {1, 1, 2, 4, 4, 8};
    return type >= 1 && type <= 6 ? sizes[type - 1] : 0;
}

// Rounds a byte count up to the next multiple of 4, as netCDF pads names and values: 5 gives 8, 8
// stays 8, 0 stays 0.
int64_t padded(int64_t n)
{
    return (n + 3) / 4 * 4;
}

struct Dimension {
    std::string name;
    int64_t size = 0;
};

struct Variable {
    std::string name;
    std::vector<uint32_t> dims; // ids, slowest first
    uint32_t type = 0;
    // File offset of the variable's data; for the variable "image" it becomes ImageStart.
    int64_t begin = 0;
    // Set only when a step or start attribute of type double with at least one value was read.
    bool hasStep = false, hasStart = false;
    double step = 0, start = 0;
};

class NetCdfReader {
public:
    NetCdfReader(WindowedFile& file, MessageSink& messages) : m_file(file), m_messages(messages) {}

    // Walks the header from just after the record count; false when it is damaged (after a message).
    bool read();
    const std::vector<Dimension>& dimensions() const { return m_dimensions; }
    const Variable* variable(std::string_view name) const;

private:
    bool damaged();
    bool number(uint32_t& v);
    bool name(std::string& out);
    // The element count of a list, each element taking at least `minBytes`: a count the rest of the file
    // cannot hold is damage, not a reason to loop for ever.
    bool count(uint32_t& n, int64_t minBytes);
    bool attributes(Variable* owner);
    bool variables();
    bool dimensionList();

    WindowedFile& m_file;
    MessageSink& m_messages;
    // Set once a message about the header went out, so a chain of failing reads reports only once.
    bool m_reported = false;
    std::vector<Dimension> m_dimensions;
    std::vector<Variable> m_variables;
};

// Reports damage on the first call only and always returns false, so a caller can end with `return
// damaged();` or `|| damaged()`.
bool NetCdfReader::damaged()
{
    if (!m_reported)
        m_messages.information(UiText(9578, "Unable to read the netCDF/MINC header: it is damaged or truncated."));
    m_reported = true;
    return false;
}

bool NetCdfReader::number(uint32_t& v)
{
    // Reads a big-endian 32-bit word; a failed read counts as damage.
    return m_file.readLong(false, v) || damaged();
}

bool NetCdfReader::name(std::string& out)
{
    uint32_t length = 0;
    if (!number(length))
        return false;
    // A zero length, or one above the signed 32-bit range, ends the read with its own message and
    // marks it reported, so damaged() stays silent afterwards.
    if (length < 1 || length > 0x7FFFFFFF) {
        m_messages.information("Terminal error reading netCDF/MINC header (String length < 1)");
        m_reported = true;
        return false;
    }
    // The padded name must fit in what remains of the file before any of it is read.
    if (!m_file.fits(padded(length)))
        return damaged();
    m_file.readInto(out, length);
    m_file.skip(padded(length) - length);
    return true;
}

bool NetCdfReader::count(uint32_t& n, int64_t minBytes)
{
    // Example: a variable list claiming 1000 entries needs at least 24000 bytes left, or the
    // header is called damaged.
    return (number(n) && m_file.fits(int64_t(n) * minBytes)) || damaged();
}

bool NetCdfReader::attributes(Variable* owner)
{
    uint32_t tag = 0, n = 0;
    if (!number(tag) || !count(n, 12))
        return false;
    // An absent list is written as tag 0 with count 0; any other tag here is damage.
    if (tag != kAttributeList && !(tag == 0 && n == 0))
        return damaged();
    for (uint32_t i = 0; i < n; ++i) {
        std::string attribute;
        uint32_t type = 0, values = 0;
        if (!name(attribute) || !number(type) || !number(values))
            return false;
        // Values are padded to 4 bytes: three shorts take 6 bytes, stored as 8.
        const int64_t bytes = padded(int64_t(values) * typeSize(type));
        if (typeSize(type) == 0 || !m_file.fits(bytes))
            return damaged();
        // The end of the values is noted so the loop can seek past them whether or not anything
        // was read.
        const int64_t valueEnd = m_file.position() + bytes;
        const bool step = attribute == "step", start = attribute == "start";
        // Only step and start of a variable matter; global attributes, read with a null owner, are
        // skipped.
        if (owner && (step || start)) {
            const bool spatial = owner->name == "xspace" || owner->name == "yspace" || owner->name == "zspace";
            // Only the first double is taken; a step or start of another type on xspace, yspace or
            // zspace is reported and left unset.
            if (type == kDouble && values >= 1) {
                (step ? owner->step : owner->start) = FileFields(m_file, false).float64(m_file.position());
                (step ? owner->hasStep : owner->hasStart) = true;
            } else if (spatial) {
                m_messages.information("Unknown data type: Voxora is unable to determine the voxel size.");
            }
        }
        m_file.seek(valueEnd);
    }
    return true;
}

bool NetCdfReader::variables()
{
    uint32_t n = 0;
    if (!count(n, 24))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        Variable v;
        uint32_t dims = 0, size = 0, begin = 0;
        if (!name(v.name) || !count(dims, 4))
            return false;
        // The dimension ids come before the variable's attributes, as the header lays them out.
        v.dims.resize(dims);
        for (uint32_t& id : v.dims)
            if (!number(id))
                return false;
        // After the attributes come the type, the byte size (read and dropped) and the 32-bit data
        // offset.
        if (!attributes(&v) || !number(v.type) || !number(size) || !number(begin))
            return false;
        v.begin = begin;
        m_variables.push_back(std::move(v));
    }
    return true;
}

bool NetCdfReader::dimensionList()
{
    uint32_t n = 0;
    if (!count(n, 8))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        Dimension d;
        uint32_t size = 0;
        if (!name(d.name) || !number(size))
            return false;
        d.size = size;
        m_dimensions.push_back(std::move(d));
    }
    return true;
}

bool NetCdfReader::read()
{
    // Dimensions, global attributes and variables, in that order; a list may be absent (tag and count 0).
    for (int list = 0; list < 3; ++list) {
        // Each list opens with a tag and a count; they are read here only to spot an absent list.
        const int64_t listStart = m_file.position();
        uint32_t tag = 0, n = 0;
        if (!number(tag) || !number(n))
            return false;
        if (tag == 0 && n == 0)
            continue;
        m_file.seek(listStart + 4); // the count is read again by the list
        if (tag == kDimensionList) {
            if (!dimensionList())
                return false;
        } else if (tag == kVariableList) {
            if (!variables())
                return false;
        } else if (tag == kAttributeList) {
            // The attribute list reads its own tag as well, so it starts again from the list's
            // first byte.
            m_file.seek(listStart);
            if (!attributes(nullptr))
                return false;
        } else {
            // An unknown tag ends the walk without error, keeping what was read so far.
            break;
        }
    }
    return true;
}

const Variable* NetCdfReader::variable(std::string_view name) const
{
    const auto it = std::find_if(m_variables.begin(), m_variables.end(), [&](const Variable& v) { return v.name == name; });
    return it == m_variables.end() ? nullptr : &*it;
}

// Clamps to the int32 range so an oversized dimension cannot wrap to a negative size.
int32_t toInt32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

void ReadMincHeader(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText, const std::string& FileName,
                    MessageSink& messages)
{
    ReaderRun run(Data, HeaderOk, ImageOk, HeaderText, messages);
    if (!run.open(FileName, false))
        return;
    WindowedFile& file = run.file();
    // A file of 76 bytes or fewer ends the read without a message.
    if (file.size() <= 76)
        return;
    uint32_t signature = 0, records = 0;
    file.readLong(false, signature);
    if (signature != kSignature) {
        messages.information("Problem with MINC signature: " + std::to_string(signature));
        return;
    }
    // The record count is read and not used; the header lists follow it.
    file.readLong(false, records);
    NetCdfReader netcdf(file, messages);
    if (!netcdf.read())
        return;
    const Variable* image = netcdf.variable("image");
    // A file without a variable "image", or one whose image has no dimensions, has no picture.
    if (!image || image->dims.empty()) {
        messages.information(UiText(9579, "This MINC file holds no image."));
        return;
    }
    const std::vector<Dimension>& dimensions = netcdf.dimensions();
    // Dimension ids index the dimension list; an id past its end is damage.
    if (std::any_of(image->dims.begin(), image->dims.end(), [&](uint32_t id) { return id >= dimensions.size(); })) {
        messages.information(UiText(9578, "Unable to read the netCDF/MINC header: it is damaged or truncated."));
        return;
    }

    // The image's dimensions, fastest first, are columns, rows and slices; any slower ones make volumes.
    int32_t* dims[] = {&Data.XDim, &Data.YDim, &Data.ZDim};
    double* mm[] = {&Data.XMm, &Data.YMm, &Data.ZMm};
    int32_t* origin[] = {&Data.XOrigin, &Data.YOrigin, &Data.ZOrigin};
    const size_t count = image->dims.size();
    int64_t volumes = 1;
    // Example: an image over dimensions of sizes time 5, z 30, y 256, x 256 gives XDim 256, YDim
    // 256, ZDim 30 and TDim 5.
    for (size_t k = 0; k < count; ++k) {
        const Dimension& dimension = dimensions[image->dims[count - 1 - k]];
        if (k >= 3) {
            // Dimensions beyond the third multiply into the volume count, capped at the int32
            // maximum.
            volumes = std::min<int64_t>(volumes * dimension.size, std::numeric_limits<int32_t>::max());
            continue;
        }
        *dims[k] = toInt32(dimension.size);
        // The voxel size and origin come from the variable named after the dimension; without one,
        // or without a double step, they keep their reset values.
        const Variable* axis = netcdf.variable(dimension.name);
        if (!axis || !axis->hasStep)
            continue;
        // A step may be negative (the axis runs the other way); the distance between voxels is its size.
        *mm[k] = std::fabs(axis->step);
        // The origin is the 1-based voxel at which position 0 falls: start -90 with step 2 gives
        // 45 + 1 = 46, and start 90 with step -2 gives the same.
        if (axis->hasStart && axis->start != 0 && axis->step != 0)
            *origin[k] = toInt32(RoundToInt64(-axis->start / axis->step) + 1);
    }
    Data.TDim = static_cast<int32_t>(volumes);

    // Byte and char read as 8 bits, short as 16, int and float as 32, double as 64; any other type
    // refuses the image but the header is still completed.
    switch (image->type) {
    case 1:
    case 2:
        Data.BitsAllocated = 8;
        break;
    case 3:
        Data.BitsAllocated = 16;
        break;
    case 4:
    case 5:
        Data.BitsAllocated = 32;
        break;
    case 6:
        Data.BitsAllocated = 64;
        break;
    default:
        messages.information(UiText(9580, "Unsupported MINC image data type: %1", {std::to_string(image->type)}));
        ImageOk = false;
    }
    Data.BitsStored = Data.BitsAllocated;
    // Only float and double samples are floating point; int stays a 32-bit integer.
    Data.FloatData = image->type == 5 || image->type == 6;
    Data.ImageStart = image->begin;
    // netCDF classic data are big-endian.
    Data.LittleEndian = 0;

    // HeaderText is replaced here, not appended to.
    HeaderText = "MINC image";
    AddTextLine(HeaderText, "XYZ dim:" + DimsText(Data));
    AddTextLine(HeaderText, "XYZ origin:" + std::to_string(Data.XOrigin) + "/" + std::to_string(Data.YOrigin) + "/" +
                                std::to_string(Data.ZOrigin));
    AddTextLine(HeaderText, "XYZ size [mm or micron]:" + MmText(Data));
    AddTextLine(HeaderText, "Bits per sample/Samples per pixel: " + std::to_string(Data.BitsAllocated) + "/" +
                                std::to_string(Data.SamplesPerPixel));
    AddTextLine(HeaderText, "Data offset:" + std::to_string(Data.ImageStart));
    HeaderOk = true;
    // Only for a supported type does ImageOk become what ImageFitsSize says of these dimensions
    // and bits against the file's size.
    if (ImageOk)
        ImageOk = ImageFitsSize(Data, file.size(), FileName, messages);
}
