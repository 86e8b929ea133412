#pragma once
// Where the drawing objects draw: the image window's drawing layer, an off-screen bitmap, or a test that
// records the calls. The Qt layer implements it over a QPainter (imageview/qt/QPainterCanvas.h).
#include <cstdint>
#include <string>
#include <string_view>

// A colour value 0x00BBGGRR; a value with the top bit set names a system colour by its index in the low byte.
using ColorValue = int32_t;

// The attributes of a text: face (empty for the toolkit's default face), size in points, style, colour.
struct FontAttributes {
    std::string Name;
    int32_t Size = 8;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    ColorValue Color = 0;
    bool operator==(const FontAttributes&) const = default;
};

// Pen width and style, and the brush style of fills, stay as the caller set them up: the objects set colours only.
class DrawingCanvas {
public:
    virtual ~DrawingCanvas() = default;
    virtual void setPenColor(ColorValue color) = 0;
    // A solid brush of that colour (a cleared brush becomes solid again).
    virtual void setBrushColor(ColorValue color) = 0;
    // Fills and text backgrounds are left out until the next setBrushColor.
    virtual void setBrushClear() = 0;
    virtual void setFont(const FontAttributes& font) = 0;
    virtual void moveTo(int32_t x, int32_t y) = 0;
    // A pen line from the pen position to (x, y), that last pixel left out; the pen position becomes (x, y).
    virtual void lineTo(int32_t x, int32_t y) = 0;
    // Brush fill of the rectangle; the right and bottom edges are left out.
    virtual void fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // Brush fill of the ellipse in the rectangle, or of the rectangle with rounded corners of that radius;
    // right and bottom edges left out, no outline.
    virtual void fillEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void fillRoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, double radius) = 0;
    // A dotted line in `color` from (x1, y1) to (x2, y2); the pen stays as it was.
    virtual void dottedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, ColorValue color) = 0;
    virtual void setPixel(int32_t x, int32_t y, ColorValue color) = 0;
    // UTF-8 text in the current font, its top-left corner at (x, y), on the brush unless the brush is clear.
    virtual void textOut(int32_t x, int32_t y, std::string_view text) = 0;
};
