/*
 * Carries out the drawing calls of DrawingCanvas on a QPainter. PaintOn opens a painter on the
 * picture, lets `place` set up coordinates, sets a 1-pixel solid pen and no brush, then runs
 * `paint` with a QPainterCanvas over that painter. The canvas keeps its own pen position for
 * moveTo and lineTo, and a text colour set by setFont apart from the pen. Whether a brush is set
 * decides if fills and text backgrounds show. A ColorValue of zero or more is packed with red in
 * the low byte; a negative one names a palette role.
 */
#include "imageview/qt/QPainterCanvas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

QColor ToQColor(ColorValue color)
{
    // For example 0x00FF8000 gives red 0, green 0x80 and blue 0xFF.
    if (color >= 0)
        return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    // The system colours a drawing may carry, by their Windows index; any other one reads as window text.
    QPalette::ColorRole role = QPalette::WindowText;
    // Only the low byte of a negative value chooses the role.
    switch (color & 0xFF) {
    case 5: role = QPalette::Base; break;              // window background
    case 13: role = QPalette::Highlight; break;
    case 14: role = QPalette::HighlightedText; break;
    case 15: role = QPalette::Button; break;           // button face
    case 18: role = QPalette::ButtonText; break;
    }
    return QApplication::palette().color(role);
}

bool PaintOn(QImage& picture, ColorValue pen, const std::function<void(DrawingCanvas&)>& paint,
             const std::function<void(QPainter&)>& place)
{
    // With no picture nothing is painted, and false tells the caller there is nothing to update.
    if (picture.isNull())
        return false;
    QPainter painter(&picture);
    // Without `place`, coordinates are picture pixels.
    if (place)
        place(painter);
    painter.setPen(QPen(ToQColor(pen), 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    QPainterCanvas canvas(painter);
    // The painter ends when it leaves scope on return.
    paint(canvas);
    return true;
}

void QPainterCanvas::setPenColor(ColorValue color)
{
    QPen pen = m_painter.pen();
    pen.setColor(ToQColor(color));
    m_painter.setPen(pen);
}

void QPainterCanvas::setBrushColor(ColorValue color)
{
    QBrush brush = m_painter.brush();
    // A cleared brush becomes solid, so setting a colour always makes fills visible.
    if (brush.style() == Qt::NoBrush)
        brush.setStyle(Qt::SolidPattern);
    brush.setColor(ToQColor(color));
    m_painter.setBrush(brush);
}

void QPainterCanvas::setBrushClear()
{
    m_painter.setBrush(Qt::NoBrush);
}

QFont ToQFont(const FontAttributes& font, QFont base)
{
    // An empty name keeps the base family, and a size of zero or less keeps the base size; the
    // four style flags always overwrite the base.
    if (!font.Name.empty())
        base.setFamily(QString::fromStdString(font.Name));
    if (font.Size > 0)
        base.setPointSize(font.Size);
    base.setBold(font.Bold);
    base.setItalic(font.Italic);
    base.setUnderline(font.Underline);
    base.setStrikeOut(font.StrikeOut);
    return base;
}

void QPainterCanvas::setFont(const FontAttributes& font)
{
    m_painter.setFont(ToQFont(font, m_painter.font()));
    // Only the text colour is kept; the pen stays as it is, for lines.
    m_fontColor = ToQColor(font.Color);
}

void QPainterCanvas::moveTo(int32_t x, int32_t y)
{
    m_penPosition = QPoint(x, y);
}

void QPainterCanvas::lineTo(int32_t x, int32_t y)
{
    // QPainter also sets the end pixel; with the copy pen mode the objects use, that shows no difference.
    QPoint to(x, y);
    // The end point becomes the start of the next lineTo.
    m_painter.drawLine(m_penPosition, to);
    m_penPosition = to;
}

void QPainterCanvas::fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Right and bottom are exclusive: (0,0,3,2) fills 3 by 2. An empty or inverted rectangle draws
    // nothing.
    if (right > left && bottom > top)
        m_painter.fillRect(QRect(left, top, right - left, bottom - top), m_painter.brush());
}

// The shapes are filled with the brush alone; the pen comes back afterwards.
template <class Draw>
static void fillWithoutPen(QPainter& painter, int32_t left, int32_t top, int32_t right, int32_t bottom, Draw draw)
{
    if (right <= left || bottom <= top)
        return;
    const QPen pen = painter.pen();
    painter.setPen(Qt::NoPen);
    // Only the current brush shows; with the brush cleared the shape is invisible.
    draw(QRect(left, top, right - left, bottom - top));
    painter.setPen(pen);
}

void QPainterCanvas::fillEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    fillWithoutPen(m_painter, left, top, right, bottom, [this](const QRect& r) { m_painter.drawEllipse(r); });
}

void QPainterCanvas::fillRoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, double radius)
{
    fillWithoutPen(m_painter, left, top, right, bottom,
                   [this, radius](const QRect& r) { m_painter.drawRoundedRect(r, radius, radius); });
}

void QPainterCanvas::dottedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, ColorValue color)
{
    const QPen pen = m_painter.pen();
    // The dotted 1-pixel pen is used for this line only; the previous pen is put back.
    m_painter.setPen(QPen(ToQColor(color), 1, Qt::DotLine));
    m_painter.drawLine(x1, y1, x2, y2);
    m_painter.setPen(pen);
}

void QPainterCanvas::setPixel(int32_t x, int32_t y, ColorValue color)
{
    // A 1 by 1 rectangle in the current coordinates, filled with `color` whatever the pen and
    // brush.
    m_painter.fillRect(QRect(x, y, 1, 1), ToQColor(color));
}

void QPainterCanvas::textOut(int32_t x, int32_t y, std::string_view text)
{
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QFontMetrics metrics(m_painter.font());
    // (x,y) is the top-left corner of the text's box, so the baseline lies at y plus the ascent.
    QRect box(QPoint(x, y), QSize(metrics.horizontalAdvance(s), metrics.height()));
    // The background is filled only when a brush is set, in the brush's colour.
    if (m_painter.brush().style() != Qt::NoBrush)
        m_painter.fillRect(box, m_painter.brush());
    QPen pen = m_painter.pen();
    // The text uses the colour from setFont; the pen is put back afterwards.
    m_painter.setPen(m_fontColor);
    m_painter.drawText(QPoint(x, y + metrics.ascent()), s);
    m_painter.setPen(pen);
}
