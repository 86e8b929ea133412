#pragma once
// The text of the text tool. Its corner is kept in stored coordinates (image pixels), as the other drawings'
// points are, and drawn at the zoom factor (percent / 100); the text itself keeps its size at every zoom.
#include "imageview/engine/DrawingCanvas.h"
#include "imageview/engine/PointList.h"

#include <string>

class TiAnnotation {
public:
    const std::string& GetText() const { return Text; }
    void SetText(const std::string& value) { Text = value; }
    const FontAttributes& GetFont() const { return Font; }
    void SetFont(const FontAttributes& value) { Font = value; }
    int32_t GetX() const { return X; }
    int32_t GetY() const { return Y; }
    void SetXY(int32_t x, int32_t y)
    {
        X = x;
        Y = y;
    }
    void SetZoom(double percent) { ZoomFactor = percent / 100; }
    double GetZoom() const { return ZoomFactor; }
    void SetZoomFactor(double factor) { ZoomFactor = factor; }
    // The index of the drawing record that holds this annotation in the image's list; -1 for none.
    int32_t GetObjectIndex() const { return ObjectIndex; }
    void SetObjectIndex(int32_t value) { ObjectIndex = value; }

    // The text without background, in its font, with its top-left corner at the canvas position of (X, Y).
    void Draw(DrawingCanvas& canvas) const;
    // Text, corner, zoom, font and record index of the source.
    void Assign(const TiAnnotation& source) { *this = source; }

private:
    std::string Text;
    FontAttributes Font;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t ObjectIndex = -1;
    double ZoomFactor = 1.0;
};
