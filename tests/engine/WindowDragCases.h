#pragma once
// Images whose header window lies outside their values (the windowdrag test files), for a drag of a few pixels
// with the contrast tool: the window it starts from is the one shown, so the window and the picture change only
// a little, however far outside the values the header put the window.
#include <QImage>
#include <QPoint>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>

namespace kxtest {

struct WindowDragCase {
    const char* file; // in windowdrag/
    double width, centre;
};

inline void PrintTo(const WindowDragCase& c, std::ostream* out)
{
    *out << c.file << " W " << c.width << " C " << c.centre;
}

inline constexpr WindowDragCase kWindowDragCases[] = {
    {"scout.dcm", 1500, -600},  // 16 bits, values -196 .. 406
    {"ctlow.dcm", 500, 50},     // 16 bits, values 65 .. 243
    {"ct.dcm", 3000, 1500},     // 16 bits, values -896 .. 1167
    {"mr.dcm", 5000, -300},     // 16 bits, values 127 .. 2145
    {"cr.dcm", 4096, 2048},     // 12 bits, MONOCHROME1, dim values
    {"grey8.dcm", 200, 300},    // 8 bits, values 30 .. 220
};

// A few pixels right, left, down and up.
inline constexpr QPoint kSmallDrags[] = {{3, 0}, {-3, 0}, {0, 3}, {0, -3}};

// After a small drag the window moved by a few of the drag's steps: the centre by at most 2 % of the width, the
// width by at most 5 % (8-bit images step by 0.35 degrees of the window's slope, 16-bit ones by 0.09).
inline bool smallWindowChange(const WindowDragCase& c, double width, double centre)
{
    return std::abs(centre - c.centre) <= 0.02 * c.width && std::abs(width - c.width) <= 0.05 * c.width;
}

// The mean difference of one colour byte between two pictures of one size; 255 when the sizes differ.
inline double meanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

} // namespace kxtest
