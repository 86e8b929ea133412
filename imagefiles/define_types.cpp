/*
 * Resets a header record to its defaults but keeps ImageBytes and YBRflag.
 */
#include "imagefiles/define_types.h"

void ResetDicomData(DICOMdata& Data)
{
    // These are saved first because the assignment below overwrites every field.
    const int64_t imageBytes = Data.ImageBytes;
    const bool ybr = Data.YBRflag;
    Data = DICOMdata{};
    Data.ImageBytes = imageBytes;
    Data.YBRflag = ybr;
}
