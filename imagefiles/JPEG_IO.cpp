#include "imagefiles/JPEG_IO.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs size_t and FILE declared before it
#include <string>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// The largest picture decoded without a size the caller asked for: a damaged header cannot ask for more.
constexpr size_t kMostPixels = size_t{1} << 28;

// libjpeg ends every error through error_exit; ours jumps back to the caller instead of ending the process,
// and keeps warnings quiet but remembers a stream that ended early.
struct ErrorManager {
    jpeg_error_mgr pub{};
    std::jmp_buf jump{};
    char text[JMSG_LENGTH_MAX] = {};
    bool endedEarly = false;
};

[[noreturn]] void onError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->text);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        err->endedEarly = true;
}

void quiet(j_common_ptr) {}

} // namespace

bool DecodeJpegToBitmap(JpegBitmap& bitmap, std::span<const uint8_t> jpeg, int channels, int scale,
                        size_t expectedPixels, std::string& error)
{
    bitmap = JpegBitmap{};
    if (jpeg.empty() || scale < 0 || scale > 3 || (channels != 0 && channels != 1 && channels != 3)) {
        error = "no JPEG data";
        return false;
    }
    jpeg_decompress_struct cinfo{};
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    err.pub.output_message = quiet;
    // Everything below may jump back here; it keeps no object whose destructor a jump would skip.
    if (setjmp(err.jump)) {
        if (err.pub.msg_code == JERR_BAD_PRECISION)
            error = std::to_string(cinfo.data_precision) + "-bit JPEG data cannot be decoded into 8-bit samples";
        else
            error = err.text;
        jpeg_destroy_decompress(&cinfo);
        bitmap = JpegBitmap{};
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.num_components != 1 && cinfo.num_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        error = "the JPEG image has " + std::to_string(cinfo.num_components) + " components; only 1 or 3 are supported";
        return false;
    }
    int out = channels ? channels : cinfo.num_components;
    cinfo.out_color_space = out == 1 ? JCS_GRAYSCALE : JCS_RGB;
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1u << scale;
    jpeg_calc_output_dimensions(&cinfo);
    size_t pixels = static_cast<size_t>(cinfo.output_width) * cinfo.output_height;
    if (expectedPixels > 0 ? pixels != expectedPixels : pixels > kMostPixels) {
        error = "the JPEG image of " + std::to_string(cinfo.output_width) + " x " +
                std::to_string(cinfo.output_height) + " pixels does not match the image";
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    bitmap.width = static_cast<int>(cinfo.output_width);
    bitmap.height = static_cast<int>(cinfo.output_height);
    bitmap.channels = cinfo.output_components;
    const size_t rowBytes = static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.channels);
    bitmap.pixels.resize(rowBytes * static_cast<size_t>(bitmap.height));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = bitmap.pixels.data() + rowBytes * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (err.endedEarly) {
        error = "the JPEG data ends before the image is complete";
        bitmap = JpegBitmap{};
        return false;
    }
    return true;
}
