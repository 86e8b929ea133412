/*
 * Saves pictures as files and writes DICOM header listings. RasterOf turns a Picture into
 * interleaved bytes, one grey or three RGB channels. WritePictureFile picks bitmap, JPEG or JPEG
 * 2000 from the path's extension, and each writer checks the raster with usable before encoding.
 * Every file, the header listing included, goes to disk through WriteFileAtomically. JPEG 2000 is
 * encoded into memory by OpenJPEG through three stream callbacks over an OutputStream.
 */
#include "imageview/ui/ImageWindowFiles.h"
#include "platform/UiText.h"

#include "imagefiles/OpenJpegCoding.h"
#include "imagefiles/dicom.h"
#include "imageview/ui/ImageWindowRules.h"
#include "platform/FileIo.h"
#include "platform/JpegEncoder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>


namespace fs = std::filesystem;

namespace {

// One byte row of a picture as red, green, blue.
void rgbRow(const RasterImage& image, int y, uint8_t* out)
{
    // Rows are packed with no padding, so row y starts at y × width × channels.
    const uint8_t* in = image.pixels.data() + static_cast<size_t>(y) * image.width * image.channels;
    for (int x = 0; x < image.width; ++x, out += 3)
        if (image.channels == 3)
            std::copy_n(in + 3 * x, 3, out);
        else
            out[0] = out[1] = out[2] = in[x];
}

bool usable(const RasterImage& image, std::string& error)
{
    // The byte count must match exactly, so a raster whose pixel buffer does not fit its size is
    // refused before any encoding.
    const bool ok = image.width > 0 && image.height > 0 && (image.channels == 1 || image.channels == 3) &&
                    image.pixels.size() == static_cast<size_t>(image.width) * image.height * image.channels;
    if (!ok)
        error = UiText(9588, "There is no picture to save.");
    return ok;
}

void putLE(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    // Least significant byte first. For example, 54 in 4 bytes gives 36 00 00 00 (hex).
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// ---- JPEG 2000 through OpenJPEG ----------------------------------------------------------------------------

struct OutputStream {
    // The encoder writes at pos, which a seek or skip can move back into bytes already written.
    // Writing there overwrites them, and writing past the end grows the buffer.
    std::vector<uint8_t> bytes;
    size_t pos = 0;
};

OPJ_SIZE_T streamWrite(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* s = static_cast<OutputStream*>(user);
    // The buffer grows to cover pos + n before the copy. The call never reports a short write.
    if (s->pos + n > s->bytes.size())
        s->bytes.resize(s->pos + n);
    std::memcpy(s->bytes.data() + s->pos, buffer, n);
    s->pos += n;
    return n;
}

OPJ_OFF_T streamSkip(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<OutputStream*>(user);
    // A backward skip past the first byte fails with -1 and leaves pos where it was.
    if (n < 0 && static_cast<size_t>(-n) > s->pos)
        return -1;
    s->pos = static_cast<size_t>(static_cast<OPJ_OFF_T>(s->pos) + n);
    // A forward skip past the end pads with zero bytes, so pos never points beyond the buffer.
    if (s->pos > s->bytes.size())
        s->bytes.resize(s->pos);
    return n;
}

OPJ_BOOL streamSeek(OPJ_OFF_T position, void* user)
{
    auto* s = static_cast<OutputStream*>(user);
    // Negative positions are refused. A seek past the end grows the buffer with zeros, as a skip
    // does.
    if (position < 0)
        return OPJ_FALSE;
    s->pos = static_cast<size_t>(position);
    if (s->pos > s->bytes.size())
        s->bytes.resize(s->pos);
    return OPJ_TRUE;
}

// Resolution levels that the smaller side of the picture can carry (OpenJPEG refuses more), at most 6.
int resolutionsFor(int width, int height)
{
    // For example, a smaller side of 100 halves through 100, 50, 25, 12 and 6, reaching the cap of
    // 6. A side of 4 gives 3, and a side of 1 gives 1.
    int levels = 1;
    for (int side = std::min(width, height); side >= 2 && levels < 6; side /= 2)
        ++levels;
    return levels;
}

bool encodeJpeg2000(const RasterImage& image, int quality, std::vector<uint8_t>& out, std::string& error)
{
    const auto width = static_cast<OPJ_UINT32>(image.width);
    const auto height = static_cast<OPJ_UINT32>(image.height);
    // All three parameter sets are filled, but opj_image_create uses only the first `channels` of
    // them.
    opj_image_cmptparm_t parts[3] = {};
    for (opj_image_cmptparm_t& p : parts) {
        p.dx = p.dy = 1;
        p.w = width;
        p.h = height;
        p.prec = 8;
    }
    OpenJpegCoding e;
    e.image = opj_image_create(static_cast<OPJ_UINT32>(image.channels), parts,
                               image.channels == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    if (!e.image) {
        error = UiText(9589, "JPEG 2000 encoding error: out of memory.");
        return false;
    }
    e.image->x1 = width;
    e.image->y1 = height;
    const size_t pixels = static_cast<size_t>(width) * height;
    // The raster is interleaved and OpenJPEG wants planes, so sample c of pixel i sits at i ×
    // channels + c.
    for (int c = 0; c < image.channels; ++c)
        for (size_t i = 0; i < pixels; ++i)
            e.image->comps[c].data[i] = image.pixels[i * image.channels + c];

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.cp_disto_alloc = 1;
    // Quality 100 asks for rate 0 with the reversible transform (irreversible 0). Lower quality
    // asks for the ratio 100/quality with the irreversible one; quality 50 gives 2, and quality 10
    // gives 10.
    parameters.tcp_rates[0] = quality >= 100 ? 0.0f : 100.0f / static_cast<float>(quality);
    parameters.irreversible = quality >= 100 ? 0 : 1;
    // The multi-component transform applies only to three-channel colour.
    parameters.tcp_mct = image.channels == 3 ? 1 : 0;
    parameters.numresolution = resolutionsFor(image.width, image.height);

    OutputStream stream;
    e.codec = opj_create_compress(OPJ_CODEC_JP2);
    // OPJ_FALSE makes this an output stream.
    e.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    if (!e.codec || !e.stream) {
        error = UiText(9589, "JPEG 2000 encoding error: out of memory.");
        return false;
    }
    e.keepFirstError(error);
    // No free function is given, since `stream` is a local that outlives the encoding.
    opj_stream_set_user_data(e.stream, &stream, nullptr);
    opj_stream_set_write_function(e.stream, streamWrite);
    opj_stream_set_skip_function(e.stream, streamSkip);
    opj_stream_set_seek_function(e.stream, streamSeek);
    // The steps short-circuit, so a failing setup skips the rest.
    const bool ok = opj_setup_encoder(e.codec, &parameters, e.image) &&
                    opj_start_compress(e.codec, e.image, e.stream) && opj_encode(e.codec, e.stream) &&
                    opj_end_compress(e.codec, e.stream);
    if (!ok) {
        // A message the library gave is wrapped; with none, a generic reason is used.
        error = UiText(9590, "JPEG 2000 encoding error: %1.", {error.empty() ? UiText(9591, "the picture cannot be encoded") : error});
        return false;
    }
    // The bytes are moved out only on success, so `out` is left untouched on failure.
    out = std::move(stream.bytes);
    return true;
}

} // namespace

RasterImage RasterOf(const Picture& picture)
{
    RasterImage raster;
    // An empty picture gives a default raster, which usable then refuses.
    if (picture.empty())
        return raster;
    raster.width = picture.width;
    raster.height = picture.height;
    if (picture.rgb) {
        raster.channels = 3;
        // An RGB picture's bytes are copied as they are, three channels per pixel.
        raster.pixels = picture.pixels;
        return raster;
    }
    // The table counts as grey only when every entry has three equal bytes. For example, 0x404040
    // passes and 0xFF0000 fails.
    const bool grey = std::all_of(picture.table.begin(), picture.table.end(), [](uint32_t c) {
        return (c >> 16 & 0xFF) == (c & 0xFF) && (c >> 8 & 0xFF) == (c & 0xFF);
    });
    raster.channels = grey ? 1 : 3;
    raster.pixels.reserve(picture.pixels.size() * raster.channels);
    for (uint8_t index : picture.pixels) {
        const uint32_t c = picture.table[index];
        if (grey) {
            raster.pixels.push_back(static_cast<uint8_t>(c));
        } else {
            // The byte at bit 16 comes first, then bits 8 and 0.
            raster.pixels.push_back(static_cast<uint8_t>(c >> 16));
            raster.pixels.push_back(static_cast<uint8_t>(c >> 8));
            raster.pixels.push_back(static_cast<uint8_t>(c));
        }
    }
    return raster;
}

bool WriteBitmapFile(const std::string& path, const RasterImage& image, std::string& error)
{
    if (!usable(image, error))
        return false;
    // Each row is padded to a multiple of 4 bytes. For example, width 5 gives 15 bytes of pixels,
    // rounded to 16.
    const uint32_t stride = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = stride * static_cast<uint32_t>(image.height);
    constexpr uint32_t kHeaders = 14 + 40;
    std::vector<uint8_t> file;
    file.reserve(kHeaders + pixelBytes);
    file.push_back('B');
    file.push_back('M');
    putLE(file, kHeaders + pixelBytes, 4); // file size
    putLE(file, 0, 4);                     // reserved
    putLE(file, kHeaders, 4);              // pixel data offset
    putLE(file, 40, 4);                    // BITMAPINFOHEADER
    putLE(file, static_cast<uint32_t>(image.width), 4);
    putLE(file, static_cast<uint32_t>(image.height), 4); // positive: rows bottom up
    putLE(file, 1, 2);                                   // planes
    putLE(file, 24, 2);                                  // bits per pixel
    putLE(file, 0, 4);                                   // no compression
    putLE(file, pixelBytes, 4);
    putLE(file, 0, 4); // resolution not given
    putLE(file, 0, 4);
    putLE(file, 0, 4); // no colour table
    putLE(file, 0, 4);
    std::vector<uint8_t> rgb(static_cast<size_t>(image.width) * 3);
    // A positive height means rows are stored bottom-up, so the last row of the picture is written
    // first.
    for (int y = image.height - 1; y >= 0; --y) {
        rgbRow(image, y, rgb.data());
        for (int x = 0; x < image.width; ++x) { // blue, green, red
            file.push_back(rgb[3 * x + 2]);
            file.push_back(rgb[3 * x + 1]);
            file.push_back(rgb[3 * x]);
        }
        // Pads the row with zeros up to the stride: 1 byte in the width-5 example.
        file.resize(file.size() + (stride - static_cast<uint32_t>(image.width) * 3), 0);
    }
    return WriteFileAtomically(path, file, error);
}

bool WriteJpegFile(const std::string& path, const RasterImage& image, int quality, std::string& error)
{
    if (!usable(image, error))
        return false;
    std::vector<uint8_t> bytes;
    return EncodeJpeg(image.width, image.height, image.channels, image.pixels, quality, bytes, error) &&
           WriteFileAtomically(path, bytes, error);
}

bool WriteJpeg2000File(const std::string& path, const RasterImage& image, int quality, std::string& error)
{
    std::vector<uint8_t> bytes;
    // Quality is clamped to 1..100 here, because the encoder divides by it.
    return usable(image, error) && encodeJpeg2000(image, std::clamp(quality, 1, 100), bytes, error) &&
           WriteFileAtomically(path, bytes, error);
}

bool WritePictureFile(const std::string& path, const RasterImage& image, int quality, std::string& error)
{
    switch (SavedFormatOf(path)) {
    case SavedFormat::Jpeg:
        return WriteJpegFile(path, image, quality, error);
    case SavedFormat::Jpeg2000:
        return WriteJpeg2000File(path, image, quality, error);
    case SavedFormat::Bitmap:
        break;
    }
    // Bitmap and any unrecognised extension both end here.
    return WriteBitmapFile(path, image, error);
}

bool WriteHeaderListing(const std::string& imageFile, const std::string& textFile, MessageSink& messages)
{
    std::error_code ec;
    if (!fs::is_regular_file(imageFile, ec)) {
        messages.information("Unable to find the DICOM file: " + imageFile);
        return false;
    }
    DICOMdata header;
    ReaderTables tables;
    bool headerOk = false, imageOk = false;
    std::string text, name = imageFile;
    // Only the header text is wanted: compressed pixel data is not decoded, and no slice table or
    // palettes are read.
    const ReadHeaderOptions textOnly{
        .DecodeCompressed = false, .BuildHeaderText = true, .AllowSliceTable = false, .ReadPalettes = false};
    ReadMedicalHeader(textOnly, header, headerOk, imageOk, text, name, tables, messages);
    if (!headerOk) {
        messages.information("Unable to read: " + imageFile + " is this really a DICOM image?");
        return false;
    }
    if (text.empty()) {
        messages.information("No header information in the file: " + imageFile);
        return false;
    }
    // An existing text file is replaced only after the user confirms. A refusal returns false
    // without a message.
    if (fs::exists(textFile, ec) && !messages.confirm("Overwrite " + textFile + " with a text file of the DICOM data?"))
        return false;
    // The whole header becomes a single line; see HeaderListingLine.
    const std::string line = HeaderListingLine(text);
    std::string error;
    if (!WriteFileAtomically(textFile, {reinterpret_cast<const uint8_t*>(line.data()), line.size()}, error)) {
        messages.error(error);
        return false;
    }
    return true;
}
