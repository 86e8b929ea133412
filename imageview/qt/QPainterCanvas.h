#pragma once
// The drawing objects' canvas over a QPainter: the image window's drawing layer and off-screen bitmaps.
// Pen width and style and the brush style stay as the caller set them on the painter; only colours change.
#include "imageview/engine/DrawingCanvas.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>

#include <functional>

class QPainter;

// 0x00BBGGRR, or a system colour (top bit set, index in the low byte) taken from the application's palette.
QColor ToQColor(ColorValue color);
// The font of a text's attributes, over `base` for what they leave open (an empty face, a size of 0).
QFont ToQFont(const FontAttributes& font, QFont base = QFont());

// Paints on a picture through a canvas, the pen solid in `pen` and the brush clear; false (nothing painted) for
// a null picture. `place`, when given, sets the painter's coordinates first.
bool PaintOn(QImage& picture, ColorValue pen, const std::function<void(DrawingCanvas&)>& paint,
             const std::function<void(QPainter&)>& place = {});

class QPainterCanvas final : public DrawingCanvas {
public:
    explicit QPainterCanvas(QPainter& painter) : m_painter(painter) {}

    void setPenColor(ColorValue color) override;
    void setBrushColor(ColorValue color) override;
    void setBrushClear() override;
    void setFont(const FontAttributes& font) override;
    void moveTo(int32_t x, int32_t y) override;
    void lineTo(int32_t x, int32_t y) override;
    void fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void fillEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void fillRoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, double radius) override;
    void dottedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, ColorValue color) override;
    void setPixel(int32_t x, int32_t y, ColorValue color) override;
    void textOut(int32_t x, int32_t y, std::string_view text) override;

private:
    QPainter& m_painter;
    QPoint m_penPosition;
    QColor m_fontColor{Qt::black};
};
