#pragma once
// Plain picture files as movie frames: JPEG and Windows bitmap files, told apart by their first bytes.
#include "platform/RgbImage.h"

#include <string>

// The picture of the file as red, green, blue. False, with the file and the reason in `error`, for a file
// that cannot be read or is not a JPEG or bitmap picture this program decodes.
bool ReadPictureFile(const std::string& path, RgbImage& picture, std::string& error);
