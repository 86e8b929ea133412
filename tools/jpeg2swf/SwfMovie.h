#pragma once
// A Flash movie of JPEG pictures, one per frame: an uncompressed SWF file ("FWS") whose frames each define
// the picture as a DefineBitsJPEG2 bitmap, a rectangle filled with it (DefineShape), place the rectangle at
// depth 1 (PlaceObject2, replacing the frame before) and show the frame.
#include "platform/RgbImage.h"

#include <cstdint>
#include <string>
#include <vector>

struct SwfSettings {
    int Width = 0;        // the movie's size in pixels
    int Height = 0;
    int Version = 6;      // the SWF version written in the header (3 or later: PlaceObject2)
    int Quality = 80;     // JPEG quality of the pictures, 1 to 100
    double Rate = 1.0;    // frames per second, above 0 and below 256 (8.8 fixed point)
    bool Fit = false;     // pictures scaled to the movie's size; otherwise at their own size, top-left
};

class SwfMovie {
public:
    explicit SwfMovie(const SwfSettings& settings);
    // Adds a frame showing the picture. False, with the reason in `error`, when it cannot be encoded or the
    // movie is full.
    bool AddFrame(const RgbImage& picture, std::string& error);
    int FrameCount() const { return m_frames; }
    // The whole file.
    std::vector<uint8_t> Bytes() const;

private:
    SwfSettings m_settings;
    std::vector<uint8_t> m_tags; // every tag after the header, without the end tag
    int m_frames = 0;
};
