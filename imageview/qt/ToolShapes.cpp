/*
 * Draws the line tools' shapes and the mask on a QPainter. The line kinds go through a
 * QPainterCanvas so they get its colour handling. The axes and the mask set the painter's pen and
 * brush directly. Whatever the kind, the painter ends with a solid one-pixel pen in `pen` and no
 * brush, so later drawing starts from a known state.
 */
#include "imageview/qt/ToolShapes.h"

#include "imageview/engine/uDrawingObject.h"
#include "imageview/qt/QPainterCanvas.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr ColorValue kTickColor = 0x00FFFF; // yellow
constexpr ColorValue kAxisColor = 0x808080; // grey
constexpr double kMaskCornerRadius = 4.5;   // the rounded mask's corners are 9 x 9 ellipses

} // namespace

void DrawToolShape(QPainter& painter, int kind, const PictureRect& r, ColorValue pen, ColorValue mask, int shape)
{
    QPainterCanvas canvas(painter);
    // Every segment sets its colour before it moves and draws, so each tick is yellow even right
    // after a pen-coloured line.
    auto line = [&canvas](int x1, int y1, int x2, int y2, ColorValue colour) {
        canvas.setPenColor(colour);
        canvas.moveTo(x1, y1);
        canvas.lineTo(x2, y2);
    };
    switch (kind) {
    case itLine:
        line(r.Right, r.Bottom, r.Left, r.Top, pen);
        break;
    case itLineVer:
        line(r.Left, r.Bottom, r.Left, r.Top, pen);
        // The ticks span from 2 pixels before the end to 3 pixels past it, across the line.
        line(r.Left - 2, r.Bottom, r.Left + 3, r.Bottom, kTickColor);
        line(r.Left - 2, r.Top, r.Left + 3, r.Top, kTickColor);
        break;
    case itLineHor:
        line(r.Right, r.Top, r.Left, r.Top, pen);
        line(r.Right, r.Top - 2, r.Right, r.Top + 3, kTickColor);
        line(r.Left, r.Top - 2, r.Left, r.Top + 3, kTickColor);
        break;
    case itLineVerAxis:
    case itLineHorAxis:
        // The axes bypass the canvas to get Qt's dotted pen.
        painter.setPen(QPen(ToQColor(kAxisColor), 1, Qt::DotLine));
        painter.drawLine(r.Left, r.Bottom, r.Right, r.Top);
        break;
    case itShape: {
        // QRect's two-corner form includes both corners, hence the -1. For example, Left 20 and
        // Right 10 give x from 10 to 19, which is 10 pixels wide, the same as the picture
        // rectangle spans.
        const QRect box(QPoint(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom)),
                        QPoint(std::max(r.Left, r.Right) - 1, std::max(r.Top, r.Bottom) - 1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToQColor(mask));
        // Any shape other than 1 or 3 draws a plain rectangle.
        if (shape == 1)
            painter.drawEllipse(box);
        else if (shape == 3)
            painter.drawRoundedRect(box, kMaskCornerRadius, kMaskCornerRadius);
        else
            painter.drawRect(box);
        break;
    }
    }
    // Runs after every case, including unknown kinds that draw nothing.
    painter.setPen(QPen(ToQColor(pen), 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
}

