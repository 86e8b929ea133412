#pragma once
// What every coding through OpenJPEG shares: its stream, codec and image, freed together, and the library's
// messages kept quiet except for its first error text.
#include <openjpeg.h>

#include <string>

struct OpenJpegCoding {
    opj_stream_t* stream = nullptr;
    opj_codec_t* codec = nullptr;
    opj_image_t* image = nullptr;

    OpenJpegCoding() = default;
    OpenJpegCoding(const OpenJpegCoding&) = delete;
    OpenJpegCoding& operator=(const OpenJpegCoding&) = delete;
    ~OpenJpegCoding()
    {
        if (image)
            opj_image_destroy(image);
        if (codec)
            opj_destroy_codec(codec);
        if (stream)
            opj_stream_destroy(stream);
    }

    // Information and warnings go nowhere; the first error's text, without its line end, goes to `error`.
    void keepFirstError(std::string& error)
    {
        opj_set_info_handler(codec, quiet, nullptr);
        opj_set_warning_handler(codec, quiet, nullptr);
        opj_set_error_handler(codec, keepError, &error);
    }

private:
    static void quiet(const char*, void*) {}
    static void keepError(const char* text, void* user)
    {
        auto* error = static_cast<std::string*>(user);
        if (!error->empty())
            return;
        *error = text;
        while (!error->empty() && (error->back() == '\n' || error->back() == ' '))
            error->pop_back();
    }
};
