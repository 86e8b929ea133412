#pragma once
// The patient and study block that KX_Preview writes over its picture: eleven lines in one of the picture's
// corners, and "frame:number" on every tile of a mosaic. Positions are picture pixels, each line's top-left
// corner; the font is "MS Sans Serif" (or the system's) of 8 or 10 points, whose text widths the caller measures.
#include "imagefiles/define_types.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct BlockLine {
    int x = 0;
    int y = 0;
    std::string text;
    bool operator==(const BlockLine&) const = default;
};

// The corners of OverlayPosition; any other value puts the block at (0, 0).
enum BlockCorner { kTopLeft = 0, kBottomLeft = 1, kBottomRight = 2, kTopRight = 3 };

// 8 points while a tile of the picture (its width over the mosaic's columns) is narrower than 128 pixels, else 10.
int BlockFontSize(int pictureWidth, int mosaicCols);

// The number after each tile's frame: the file's frames when above 1, else the series candidates when above
// 1, else 1.
int BlockFrameTotal(int fileFrames, int seriesCandidates);

// Patient's Name, Patient ID, Birth Date, Age, Weight, Study ID, Study Date and Modality, in that order.
std::array<std::string, 8> BlockValues(const DICOMdata& header);

// The eleven lines in corner `corner` of a picture control of width x height pixels, in a font of `fontSize`
// points whose text width `textWidth` gives (the widest of the eight values sets how far the right corners
// stand in). The sex is not shown.
std::vector<BlockLine> BlockLines(const DICOMdata& header, int corner, int width, int height, int fontSize,
                                  const std::function<int(std::string_view)>& textWidth);
