#pragma once
// Where KX_Preview's control tools work: pointer positions over the picture control become pixels of the picture
// as it is (the drawing objects keep and draw those), and picture pixels become image pixels for measuring and
// for reading values (a smoothed picture is the image resampled to the zoom; otherwise the control stretches it).
#include "imageview/engine/DisplayEngine.h"
#include "imageview/engine/iFreehand.h"

#include <cstdint>
#include <memory>

// v × picture / control, toward zero; v itself while the control has no size.
int32_t PointerToPicture(int32_t v, int32_t pictureSize, int32_t controlSize);
// v × 100 div zoom while smoothing, else v; a zoom below 1 counts as 1.
int32_t PictureToImage(int32_t v, int32_t zoomPct, bool smooth);
// The zoom that measuring divides picture pixels by: the zoom while smoothing, else 100.
int32_t MeasuringZoom(int32_t zoomPct, bool smooth);

// The window a rectangle of image pixels gives ("window from a rectangle"): its edges are clamped into the
// image, and the lowest and highest value over it, edges included (colour images by their green channel),
// make the width (highest - lowest) and the centre (lowest + width div 2).
struct RectangleWindow {
    int32_t Lowest = 0;
    int32_t Highest = 0;
    int32_t Width = 0;
    int32_t Centre = 0;
    bool operator==(const RectangleWindow&) const = default;
};
RectangleWindow WindowOfRectangle(const DisplayEngine& engine, PictureRect imageRect);

// The control's freehand curve: its pixel sizes are 0.0 until the control gives it the image's, so that an area
// it measures before then is 0.
std::unique_ptr<TiFreehand> MakePreviewFreehand();
