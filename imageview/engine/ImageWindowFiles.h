#pragma once
// The files an image window writes: a shown picture as a Windows bitmap, JPEG or JPEG 2000 file, and the
// header listing of an image file as one line of text.
//
// Every file is written whole under a temporary name in the target's folder and then renamed over the
// target, so the target is either the complete new file or left as it was; nothing is left behind when
// writing fails.
#include "imageview/engine/Picture.h"
#include "platform/FileIo.h"
#include "platform/MessageSink.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A picture to write: `channels` bytes per pixel (1 grey, 3 red, green, blue), rows top first, no padding.
struct RasterImage {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<uint8_t> pixels;
};

// The engine's picture: an indexed picture whose colours are all grey as grey, anything else as colour.
RasterImage RasterOf(const Picture& picture);

// Each gives false with the reason in `error` ("Cannot create file ..." with the system's reason); each is
// written through WriteFileAtomically.
// A 24-bit Windows bitmap (grey pictures are written as colour).
bool WriteBitmapFile(const std::string& path, const RasterImage& image, std::string& error);
// A baseline JPEG of three components at the given quality (1..100).
bool WriteJpegFile(const std::string& path, const RasterImage& image, int quality, std::string& error);
// A JP2 file with one or three components: lossless at quality 100, otherwise compressed 100 / quality times.
bool WriteJpeg2000File(const std::string& path, const RasterImage& image, int quality, std::string& error);
// One of the three by the upper-case extension of the name (SavedFormatOf): ".JPG" and ".JPEG" as JPEG and ".JP2"
// as JPEG 2000 at `quality`, anything else as a Windows bitmap under the name as it stands.
bool WritePictureFile(const std::string& path, const RasterImage& image, int quality, std::string& error);

// Writes the header listing of `imageFile` to `textFile` as one line (HeaderListingLine), after asking before
// replacing an existing text file. Reports through `messages` a missing image file, a file whose header
// cannot be read, a header without a listing and a text file that cannot be written; false then and when the
// user keeps the existing file.
bool WriteHeaderListing(const std::string& imageFile, const std::string& textFile, MessageSink& messages);
