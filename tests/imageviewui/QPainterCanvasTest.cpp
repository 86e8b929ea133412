// The drawing objects painted through QPainter onto an image: colours in the 0x00BBGGRR order, handles,
// edges, arc pixels and text where the objects put them.
#include "imageview/engine/iAnnotation.h"
#include "imageview/engine/iPolygon.h"
#include "imageview/qt/QPainterCanvas.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

constexpr ColorValue kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF;

QImage whiteImage()
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

TEST(QPainterCanvas, ColourValuesKeepRedInTheLowByte)
{
    EXPECT_EQ(ToQColor(kRed), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(kBlue), QColor(0, 0, 255));
    EXPECT_EQ(ToQColor(0x00336699), QColor(0x99, 0x66, 0x33));
}

TEST(QPainterCanvas, PolygonHandlesAndEdgesLandOnTheirPixels)
{
    QImage image = whiteImage();
    TiPolygon polygon;
    for (auto [x, y] : {std::pair{5, 5}, {25, 5}, {25, 25}})
        polygon.AddPoint(x, y);
    polygon.SetLineColor(kRed);
    polygon.SetSpotColor(kGreen);
    polygon.SetActiveColor(kBlue);
    polygon.SetActivePoint(polygon.GetPoint(1));
    {
        QPainter painter(&image);
        QPainterCanvas canvas(painter);
        polygon.Draw(canvas);
    }
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::green)); // handle of vertex 0: (4,4)..(5,5)
    EXPECT_EQ(image.pixelColor(24, 4), QColor(Qt::blue)); // the selected vertex
    EXPECT_EQ(image.pixelColor(26, 26), QColor(Qt::white)); // right and bottom edges of a handle stay out
    EXPECT_EQ(image.pixelColor(15, 5), QColor(Qt::red));  // top edge
    EXPECT_EQ(image.pixelColor(25, 15), QColor(Qt::red)); // right edge
    EXPECT_EQ(image.pixelColor(15, 15), QColor(Qt::red)); // the diagonal back to vertex 0
    EXPECT_EQ(image.pixelColor(20, 10), QColor(Qt::white));
}

TEST(QPainterCanvas, TextIsDrawnFromItsCornerWithoutBackground)
{
    QImage image = whiteImage();
    TiAnnotation text;
    text.SetText("W");
    text.SetFont({.Name = "DejaVu Sans", .Size = 14, .Bold = true, .Color = kYellow});
    text.SetXY(10, 10);
    {
        QPainter painter(&image);
        painter.setBrush(Qt::black); // a solid brush left over from a handle must not paint a background
        QPainterCanvas canvas(painter);
        text.Draw(canvas);
    }
    int yellow = 0, dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            if (c == QColor(Qt::yellow)) {
                ++yellow;
                EXPECT_TRUE(x >= 10 && y >= 10) << x << "," << y;
            }
            dark += c.lightness() < 64;
        }
    EXPECT_GT(yellow, 10);
    EXPECT_EQ(dark, 0); // no black box behind the text
}
