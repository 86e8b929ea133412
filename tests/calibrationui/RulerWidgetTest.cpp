/*
 * Tests TGraphicRuler alone: its defaults and painted tick pattern, which setters repaint, how
 * divisions are set by name, and which signals a left-button drag emits. Each test builds its own
 * ruler; the repaint test first waits with serveUntil until the shown ruler has painted once.
 */
#include "imageview/ui/CustomRuler.h"
#include "tests/common/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>

TEST(GraphicRuler, ANewRulerIsAWhiteHorizontalPixelRulerWithBlackTicks)
{
    TGraphicRuler ruler;
    EXPECT_EQ(ruler.size(), QSize(100, 26));
    EXPECT_EQ(ruler.Divisions(), dvPixels);
    EXPECT_EQ(ruler.Direction(), rdHorizontal);
    EXPECT_EQ(ruler.GetDivisionsName(), "Pixels");
    EXPECT_EQ(ruler.Delta(), 0);
    EXPECT_TRUE(ruler.Framed());
    EXPECT_EQ(ruler.Font().family(), "DejaVu Serif");
    EXPECT_EQ(ruler.Font().pointSize(), 7);
    // Grabs the default 100 by 26 ruler. The long tick at x 50 is black from row 10 to 24, the
    // medium tick at 40 starts at row 12, and the short one at 45 covers rows 14 to 22. More than
    // five dark pixels in x 40 to 59 and y 0 to 9 stand for the label.
    const QImage picture = ruler.grab().toImage();
    // The long tick at 50 runs from 10 down to the base line (the edge takes the last row).
    for (int y = 10; y < 25; ++y)
        EXPECT_EQ(picture.pixelColor(50, y), QColor(Qt::black)) << "y " << y;
    EXPECT_EQ(picture.pixelColor(50, 9), QColor(Qt::white)) << "above the tick, beside the label";
    EXPECT_EQ(picture.pixelColor(52, 20), QColor(Qt::white));
    // Medium ticks from 12, short ones from 14 ending 2 short of the base line.
    EXPECT_EQ(picture.pixelColor(40, 11), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(40, 12), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(45, 13), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(45, 14), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(45, 22), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(45, 23), QColor(Qt::white));
    // The label "50" is centred over its tick, at the top.
    int dark = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 40; x < 60; ++x)
            dark += picture.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(dark, 5);
}

TEST(GraphicRuler, ChangesRepaintOnlyWhenTheValueIsNew)
{
    TGraphicRuler ruler;
    ruler.show();
    ASSERT_TRUE(kxtest::serveUntil([&] { return ruler.PaintCount() > 0; })); // shown on the screen
    // Setters compare with the stored value: the same delta, the same divisions and Framed already
    // true cause no repaint, and setX0 only stores. A new delta and new divisions each add exactly
    // one paint.
    ruler.setDelta(0.5);
    const int painted = ruler.PaintCount();
    ruler.setDelta(0.5);
    ruler.setDivisions(dvPixels);
    ruler.setFramed(true);
    ruler.setX0(30); // stored only
    EXPECT_EQ(ruler.PaintCount(), painted);
    EXPECT_EQ(ruler.X0(), 30);
    ruler.setDelta(0.25);
    EXPECT_EQ(ruler.PaintCount(), painted + 1);
    ruler.setDivisions(dvInches);
    EXPECT_EQ(ruler.PaintCount(), painted + 2);

    // Setting divisions by name changes them without repainting. "centimeters" and "Calibrated"
    // leave the ruler on centimeters, while "Calibration" is accepted and read back by name.
    ruler.SetDivisionsByName("Centimeters");
    EXPECT_EQ(ruler.Divisions(), dvCentimeters);
    EXPECT_EQ(ruler.PaintCount(), painted + 2) << "setting by name does not repaint";
    ruler.SetDivisionsByName("centimeters");
    ruler.SetDivisionsByName("Calibrated");
    EXPECT_EQ(ruler.Divisions(), dvCentimeters);
    ruler.SetDivisionsByName("Calibration");
    EXPECT_EQ(ruler.GetDivisionsName(), "Calibration");
}

TEST(GraphicRuler, ADragWithTheLeftButtonTellsItsSteps)
{
    TGraphicRuler ruler;
    QStringList heard;
    QObject::connect(&ruler, &TGraphicRuler::BeginChange, [&] { heard << "begin"; });
    QObject::connect(&ruler, &TGraphicRuler::Changed, [&] { heard << "changed"; });
    QObject::connect(&ruler, &TGraphicRuler::StopChanged, [&] { heard << "stop"; });
    // Events go straight to the ruler with sendEvent at (10,10). A right-button press and release
    // emit nothing, while a left press, a move with the left button held and the release emit
    // begin, changed and stop once each, in that order.
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(10, 10), QPointF(10, 10), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&ruler, &event);
    };
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(heard, QStringList({"begin", "changed", "stop"}));
}
