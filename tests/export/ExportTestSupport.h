#pragma once
// Looking at written movies with other tools: ffprobe's view of their streams, one frame decoded by ffmpeg,
// the pictures djpeg decodes, and an SWF file taken apart tag by tag by a reader of the tests' own.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kxtest {

// One stream as ffprobe reports it (key=value, with the frames counted by decoding: nb_read_frames).
using ProbedStream = std::map<std::string, std::string>;
std::vector<ProbedStream> ProbeStreams(const std::string& movie);

// Frame `index` (from 0) of the movie's video, decoded by ffmpeg as red, green, blue bytes; empty on failure.
std::vector<uint8_t> DecodeFrameRgb(const std::string& movie, int index);

// A JPEG decoded by djpeg: its size and red, green, blue bytes (grey pictures as colour).
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};
std::optional<DecodedPicture> DecodeJpegWithDjpeg(const std::vector<uint8_t>& jpeg);

// The mean and largest difference of two pictures' bytes of the same size; a huge mean when they differ in size.
struct PictureDifference {
    double mean = 1e9;
    int largest = 255;
};
PictureDifference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

struct SwfTag {
    int code = 0;
    std::vector<uint8_t> body;
};
struct SwfFile {
    std::string signature;
    int version = 0;
    uint32_t length = 0;   // as the header says
    int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0; // twips
    uint16_t rate = 0;     // 8.8 fixed point
    uint16_t frames = 0;
    std::vector<SwfTag> tags;
};
// Reads an uncompressed SWF file; none, with the reason in `error`, when it is not one or is cut short.
std::optional<SwfFile> ReadSwf(const std::string& path, std::string& error);

} // namespace kxtest
