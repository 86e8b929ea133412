#pragma once
// Operation records: every image operation applied with recording on becomes a TFilterObject in the image
// window's operation list, which the archive stores and which is replayed frame by frame.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The operation codes; the name of operation n is text 7000 + n.
enum TFilterOperation : int32_t {
    foGaussianBlur = 1,
    foGaussianBlurMore = 2,
    foSharpen = 3,
    foSharpenMore = 4,
    foEdgeDetectLoG = 5,
    foEdgeDetectHorSobel = 6,
    foEdgeDetectHorPrewitt = 7,
    foEdgeDetectHorKirsh = 8,
    foEdgeDetectVerSobel = 9,
    foEdgeDetectVerPrewitt = 10,
    foEdgeDetectVerKirsh = 11,
    foEdgeEnhance = 12,
    foEmboss = 13,
    foGlow = 14,
    foMedian3x3 = 15,
    foMedian5x5 = 16,
    foMin3x3 = 17,
    foMin5x5 = 18,
    foMax3x3 = 19,
    foMax5x5 = 20,
    foClock90 = 21, // rotations by -90, -180, -270 degrees
    foClock180 = 22,
    foClock270 = 23,
    foClockwise90 = 24, // rotations by +90, +180, +270 degrees
    foClockwise180 = 25,
    foClockwise270 = 26,
    foFlip = 27,
    foMirror = 28,
    foRedBlue = 29,
    foRedGreen = 30,
    foGreenBlue = 31,
    foInvertColor = 32,
    foThresholding = 33,
    foGammaUp = 34, // gamma above 1.0
    foGammaDown = 35,
    foContrastUp = 36,
    foContrastDown = 37,
    foBrightnessUp = 38,
    foBrightnessDown = 39,
    foStretchHisto = 40,
    foEqualizeLuminance = 41,
    foEqualizeColor = 42,
};

// The text id of an operation's name.
constexpr int32_t FilterOperationTextId(int32_t code)
{
    return 7000 + code;
}

// An operation's name in English, beside its text id; empty for a code outside 1 .. 42.
constexpr const char* FilterOperationEnglish(int32_t code)
{
    constexpr const char* kNames[] = {"",
        "Gaussian blur", "Strong Gaussian blur", "Sharpen", "Strong sharpen", "Edges (LoG)",
        "Horizontal edges (Sobel)", "Horizontal edges (Prewitt)", "Horizontal edges (Kirsch)",
        "Vertical edges (Sobel)", "Vertical edges (Prewitt)", "Vertical edges (Kirsch)", "Edge enhancement",
        "Emboss", "Glow", "Median 3x3", "Median 5x5", "Minimum 3x3", "Minimum 5x5", "Maximum 3x3", "Maximum 5x5",
        "Rotate by -90°", "Rotate by -180°", "Rotate by -270°", "Rotate by +90°", "Rotate by +180°",
        "Rotate by +270°", "Flip", "Mirror", "Red and blue", "Red and green", "Green and blue", "Invert the colours",
        "Threshold", "Gamma (above 1)", "Gamma (below 1)", "Contrast +", "Contrast -", "Brightness +",
        "Brightness -", "Histogram stretch", "Luminance equalization", "Colour equalization"};
    return code >= foGaussianBlur && code <= foEqualizeColor ? kNames[code] : "";
}

struct TFilterObject {
    int32_t Code = 0;  // TFilterOperation
    int32_t Frame = 0; // from 1
    std::string Text;  // the operation's name when it was recorded
    float Value = 0;   // the operation's parameter
    int32_t Channel = 0; // 0 all channels
};

// The image window's operation list, in the order the operations were applied, holds the records; the
// operation window's rows refer to them without owning them.
using FilterObjectList = std::vector<std::shared_ptr<TFilterObject>>;

// The records of one frame, in list order.
inline FilterObjectList FilterObjectsOfFrame(const FilterObjectList& list, int32_t frame)
{
    FilterObjectList records;
    for (const auto& record : list)
        if (record && record->Frame == frame)
            records.push_back(record);
    return records;
}
