/*
 * Checks DrawGridCellText by painting one QTableWidget cell into an offscreen white image with a
 * yellow brush and a black pen. The test then measures the box of pixels that differ clearly from
 * the fill. An empty cell is only filled, alignment codes 0, 1 and 2 put the text left, right and
 * centre, and wrapping spreads long text over lines.
 */
#include "frame/ui/uGridText.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTableWidget>

namespace {

// -1 in every field means no ink was found.
struct Ink {
    int left = -1, right = -1, top = -1, bottom = -1;
};

// Where the text landed: the box around every pixel that is neither the fill colour nor close to it.
Ink inkOf(const QImage& img, QColor fill)
{
    Ink ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QColor c = img.pixelColor(x, y);
            // Channel differences are summed, and under 200 counts as fill. Black text on yellow
            // differs by 510 and counts as ink; antialiased edges close to yellow are skipped.
            if (std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue()) < 200)
                continue;
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = ink.top < 0 ? y : std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

// The cell rectangle covers the whole image, so the fill must reach the corner (0, 0).
QImage draw(const QTableWidget& grid, int column, int row, bool wrap, int alignment, QSize size = {200, 40})
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setBrush(QColor(Qt::yellow));
    p.setPen(Qt::black);
    // Column comes before the wrap and alignment arguments; row comes last.
    DrawGridCellText(p, grid, QRect(QPoint(0, 0), size), column, wrap, alignment, row);
    return img;
}

} // namespace

TEST(GridText, FillsTheCellAndAlignsTheText)
{
    QTableWidget grid(2, 3);
    grid.setItem(0, 1, new QTableWidgetItem("WWW"));
    grid.setItem(1, 2, new QTableWidgetItem("lorem ipsum dolor sit amet consectetur"));

    QImage empty = draw(grid, 0, 0, false, 0);
    EXPECT_EQ(empty.pixelColor(0, 0), QColor(Qt::yellow));
    EXPECT_EQ(inkOf(empty, Qt::yellow).left, -1) << "a cell without text is only filled";

    Ink left = inkOf(draw(grid, 1, 0, false, 0), Qt::yellow);
    Ink right = inkOf(draw(grid, 1, 0, false, 1), Qt::yellow);
    Ink centre = inkOf(draw(grid, 1, 0, false, 2), Qt::yellow);
    ASSERT_GE(left.left, 0);
    EXPECT_LT(left.left, 10);
    EXPECT_GT(right.right, 190);
    // The middle of the ink must lie within 4 pixels of 100, the middle of the 200-pixel-wide
    // cell.
    EXPECT_NEAR((centre.left + centre.right) / 2, 100, 4);

    QSize narrow(80, 120);
    Ink wrapped = inkOf(draw(grid, 2, 1, true, 0, narrow), Qt::yellow);
    Ink single = inkOf(draw(grid, 2, 1, false, 0, narrow), Qt::yellow);
    // Wrapped text must be more than twice as tall as the single-line drawing, so it spans several
    // lines.
    EXPECT_GT(wrapped.bottom - wrapped.top, 2 * (single.bottom - single.top)) << "the text wraps over lines";
}
