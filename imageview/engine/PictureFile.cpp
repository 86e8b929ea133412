/*
 * Loads a JPEG or bitmap file as red, green, blue bytes, choosing the decoder by the first two
 * bytes: FF D8 for JPEG and "BM" for a bitmap. A decoded bitmap is converted pixel by pixel, and
 * anything else becomes an error message.
 */
#include "imageview/engine/PictureFile.h"
#include "platform/UiText.h"

#include "imagefiles/JPEG_IO.h"
#include "imageview/engine/BmpPicture.h"
#include "platform/FileIo.h"

#include <optional>

bool ReadPictureFile(const std::string& path, RgbImage& picture, std::string& error)
{
    const std::optional<std::string> file = ReadWholeFile(path);
    if (!file) {
        error = UiText(9585, "Cannot read the picture \"%1\".", {path});
        return false;
    }
    // A view of the string's bytes, made without copying them.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(file->data()), file->size());
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        JpegBitmap bitmap;
        std::string why;
        if (!DecodeJpegToBitmap(bitmap, bytes, 3, 0, 0, why)) {
            error = UiText(9586, "The picture \"%1\" cannot be decoded: %2", {path, why});
            return false;
        }
        // The decoder's pixels are moved into the picture.
        picture = {bitmap.width, bitmap.height, std::move(bitmap.pixels)};
        return true;
    }
    Picture decoded;
    // A bitmap that fails to decode or decodes as empty falls through to the "not a JPEG or
    // bitmap" error.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M' && DecodeBmpPicture(bytes, decoded) && !decoded.empty()) {
        picture = {decoded.width, decoded.height, {}};
        picture.pixels.reserve(static_cast<size_t>(decoded.width) * decoded.height * 3);
        for (int y = 0; y < decoded.height; ++y)
            for (int x = 0; x < decoded.width; ++x) {
                // colourAt gives the same 0x00RRGGBB for indexed and RGB bitmaps, so both end up
                // as three bytes per pixel.
                const uint32_t c = decoded.colourAt(x, y);
                picture.pixels.insert(picture.pixels.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                                             static_cast<uint8_t>(c)});
            }
        return true;
    }
    error = UiText(9587, "The file \"%1\" is not a JPEG or bitmap picture.", {path});
    return false;
}
