#pragma once
// Baseline JPEG encoding through libjpeg (Debian's libjpeg62-turbo): the one encoder of the program, for saved
// pictures, Motion JPEG movie frames and the frames of Flash movies.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Encodes a picture of `channels` bytes per pixel (1 grey, 3 red, green, blue; rows top first, no padding) as a
// baseline JPEG of three components at `quality` (clamped to 1..100) into `out`. False, with the reason in
// `error`, for a picture whose size does not match its bytes or that libjpeg refuses.
bool EncodeJpeg(int width, int height, int channels, std::span<const uint8_t> pixels, int quality,
                std::vector<uint8_t>& out, std::string& error);
