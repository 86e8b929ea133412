/*
 * Works out the patient and study block: the font size from a mosaic tile's width, the frame total
 * written on tiles, and the eleven lines placed in one corner, using the caller's text-width
 * function.
 */
#include "preview/core/InfoBlock.h"

#include <algorithm>

int BlockFontSize(int pictureWidth, int mosaicCols)
{
    // The division is integer: a 1000-pixel picture in 8 columns gives 125, so 8 points. A column
    // count of 0 or less counts as 1.
    return pictureWidth / std::max(mosaicCols, 1) < 128 ? 8 : 10;
}

int BlockFrameTotal(int fileFrames, int seriesCandidates)
{
    if (fileFrames > 1)
        return fileFrames;
    return seriesCandidates > 1 ? seriesCandidates : 1;
}

std::array<std::string, 8> BlockValues(const DICOMdata& h)
{
    return {h.PatientName, h.PatientID, h.BirthDate, h.PatientAge, h.PatientWeight, h.StudyID, h.StudyDate, h.Modality};
}

std::vector<BlockLine> BlockLines(const DICOMdata& header, int corner, int width, int height, int fontSize,
                                  const std::function<int(std::string_view)>& textWidth)
{
    const int V = fontSize;
    const std::array<std::string, 8> values = BlockValues(header);
    int widest = 0;
    for (const std::string& v : values)
        widest = std::max(widest, textWidth(v));
    int x = 0, y = 0;
    switch (corner) {
    case kTopLeft:
        x = 6;
        y = V + 8;
        break;
    case kBottomLeft:
        x = 6;
        // The bottom corners start 15 font sizes plus 8 pixels above the bottom: at 10 points and
        // height 512, y = 512 − 150 − 8 = 354.
        y = height - 15 * V - 8;
        break;
    case kBottomRight:
        // The right corners stand in by the widest value plus 60: width 512 and widest 80 give x =
        // 372.
        x = width - widest - 60;
        y = height - 15 * V - 8;
        break;
    case kTopRight:
        x = width - widest - 60;
        y = V + 8;
        break;
    default:
        break;
    }
    const auto& [name, id, birth, age, weight, studyId, studyDate, modality] = values;
    return {
        {x, y, "Patient - "},
        {x, y + V + 4, "   Name: " + name},
        {x, y + 2 * V + 7, "   ID: " + id},
        {x, y + 3 * V + 10, "   Birth Date: " + birth},
        {x, y + 4 * V + 13, "   Age: " + age},
        {x, y + 5 * V + 16, "   Weight: " + weight},
        {x, y + 6 * V + 19, " "},
        {x, y + 7 * V + 22, "Study - "},
        {x, y + 8 * V + 26, "   ID: " + studyId},
        {x, y + 9 * V + 29, "   Date: " + studyDate},
        {x, y + 10 * V + 32, "   Modality: " + modality},
    };
}
