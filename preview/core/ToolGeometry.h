#pragma once
// Where KX_Preview's control tools work: pointer positions over the picture control become pixels of the picture
// as it is (the surface the tools draw on), and picture pixels become image pixels (a smoothed picture is the
// image resampled to the zoom; otherwise the control stretches it).
#include "imageview/engine/iFreehand.h"

#include <cstdint>
#include <memory>

// v × picture / control, toward zero; v itself while the control has no size.
int32_t PointerToPicture(int32_t v, int32_t pictureSize, int32_t controlSize);
// v × 100 div zoom while smoothing, else v; a zoom below 1 counts as 1.
int32_t PictureToImage(int32_t v, int32_t zoomPct, bool smooth);
// The zoom that measuring divides picture pixels by: the zoom while smoothing, else 100.
int32_t MeasuringZoom(int32_t zoomPct, bool smooth);


// The control's freehand curve: its pixel sizes are 0.0 until the control gives it the image's, so that an area
// it measures before then is 0.
std::unique_ptr<TiFreehand> MakePreviewFreehand();
