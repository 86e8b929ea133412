#include "platform/JpegEncoder.h"
#include "platform/UiText.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs size_t and FILE declared before it
#include <cstdlib>

#include <jpeglib.h>

namespace {

// libjpeg ends every error through error_exit; ours jumps back to the caller with the library's text.
struct JpegErrors {
    jpeg_error_mgr pub{};
    std::jmp_buf jump{};
    char text[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void jpegError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->text);
    std::longjmp(err->jump, 1);
}

// One row of the picture as red, green, blue.
void rgbRow(const uint8_t* in, int width, int channels, uint8_t* out)
{
    if (channels == 3) {
        std::copy_n(in, static_cast<size_t>(width) * 3, out);
        return;
    }
    for (int x = 0; x < width; ++x, out += 3)
        out[0] = out[1] = out[2] = in[x];
}

// The stream in a buffer that libjpeg allocates (freed by the caller with std::free).
bool encode(int width, int height, int channels, const uint8_t* pixels, int quality, unsigned char*& buffer,
            unsigned long& size, std::vector<uint8_t>& row, std::string& error)
{
    jpeg_compress_struct cinfo{};
    JpegErrors err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegError;
    // Everything below may jump back here; it keeps no object whose destructor a jump would skip.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        error = UiText(9594, "JPEG encoding error: %1", {err.text});
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(width) * channels;
    while (cinfo.next_scanline < cinfo.image_height) {
        rgbRow(pixels + stride * cinfo.next_scanline, width, channels, row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

bool EncodeJpeg(int width, int height, int channels, std::span<const uint8_t> pixels, int quality,
                std::vector<uint8_t>& out, std::string& error)
{
    const bool usable = width > 0 && height > 0 && (channels == 1 || channels == 3) &&
                        pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * channels;
    if (!usable) {
        error = UiText(9595, "There is no picture to encode.");
        return false;
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    const bool ok = encode(width, height, channels, pixels.data(), std::clamp(quality, 1, 100), buffer, size, row, error);
    if (ok)
        out.assign(buffer, buffer + size);
    std::free(buffer);
    return ok;
}
