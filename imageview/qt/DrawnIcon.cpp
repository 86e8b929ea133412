/*
 * Renders a stroke list into a transparent, antialiased 24 by 24 pixmap. The painter is scaled by
 * 1.5, so every command's coordinates lie on the 16-unit grid. DrawnIcon splits the list at ';'
 * and hands each piece to drawCommand, which shares the current colour through a reference, so a
 * 'c' command colours every command that follows it.
 */
#include "imageview/qt/DrawnIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <sstream>
#include <vector>

namespace {

constexpr int kGrid = 16;
constexpr int kPixels = 24;

// An empty piece or an unknown operation draws nothing.
void drawCommand(QPainter& p, const std::string& command, QColor& colour)
{
    std::istringstream in(command);
    std::string op;
    in >> op;
    if (op == "c") {
        std::string name;
        in >> name;
        // QColor parses the name, so both "#rrggbb" and colour names that QColor knows are
        // accepted.
        colour = QColor(QString::fromStdString(name));
        return;
    }
    if (op == "t") {
        std::string text;
        // The text is the rest of the command after leading blanks, and it may contain spaces.
        std::getline(in >> std::ws, text);
        QFont font = p.font();
        font.setBold(true);
        // The sizes are in grid units: 7 for two or more characters and 10 for one, which gives
        // 10.5 and 15 device pixels.
        font.setPixelSize(text.size() > 1 ? 7 : 10);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRectF(0, 0, kGrid, kGrid), Qt::AlignCenter, QString::fromStdString(text));
        return;
    }
    std::vector<double> v;
    // Reading stops at the first token that is not a number; anything after it is ignored.
    for (double x; in >> x;)
        v.push_back(x);
    p.setPen(QPen(colour, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The shapes need exactly four numbers. With any other count they fall through to the point
    // operations, which draw nothing for r, e or E.
    if ((op == "r" || op == "e" || op == "E") && v.size() == 4) {
        if (op == "r")
            p.drawRect(QRectF(v[0], v[1], v[2], v[3]));
        else {
            if (op == "E")
                p.setBrush(colour);
            // The numbers are a centre and two radii: "e 8 8 6 6" is a circle of radius 6 in the
            // middle of the grid.
            p.drawEllipse(QPointF(v[0], v[1]), v[2], v[3]);
        }
        return;
    }
    QPolygonF points;
    // An odd last number is dropped: "l 1 1 5 5 9" gives two points.
    for (size_t i = 0; i + 1 < v.size(); i += 2)
        points << QPointF(v[i], v[i + 1]);
    if (op == "l")
        p.drawPolyline(points);
    else if (op == "p")
        p.drawPolygon(points);
    else if (op == "f") {
        p.setBrush(colour);
        p.drawPolygon(points);
    }
}

} // namespace

QIcon DrawnIcon(std::string_view strokes)
{
    if (strokes.empty())
        return {};
    QPixmap pixmap(kPixels, kPixels);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(double(kPixels) / kGrid, double(kPixels) / kGrid);
    QColor colour(0x30, 0x30, 0x40);
    std::string all(strokes);
    // Because of the <= test, a trailing ';' yields one last empty command, which draws nothing;
    // the loop ends once a passes the string's size.
    for (size_t a = 0; a <= all.size();) {
        size_t b = all.find(';', a);
        if (b == std::string::npos)
            b = all.size();
        drawCommand(p, all.substr(a, b - a), colour);
        a = b + 1;
    }
    // The painter must finish before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}
