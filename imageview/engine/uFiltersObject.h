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
