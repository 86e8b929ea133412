#pragma once
// Windows bitmap files shown as plain pictures: 1, 4 and 8 bits with their colour table become indexed
// pictures; 16, 24 and 32 bits (plain or with bit-field masks) become RGB. Compressed bitmaps are refused.
#include "imageview/engine/Picture.h"

#include <cstdint>
#include <span>

// False when the bytes are not such a bitmap or end before its pixels; `picture` is then left alone.
bool DecodeBmpPicture(std::span<const uint8_t> file, Picture& picture);
