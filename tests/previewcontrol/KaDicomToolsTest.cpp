// The image control's mouse tools on a real CT (128 x 128, pixel spacing 0.661468 mm), for a host that connects
// them; KX_Preview's window connects none.
#include "imageview/engine/iFreehand.h"
#include "imageview/engine/iLine.h"
#include "imageview/engine/iPolygon.h"
#include "preview/ui/kaDicom.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/WindowDragCases.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <fstream>

namespace {

constexpr double kSpacing = 0.661468;
const QRgb kWhite = qRgb(255, 255, 255);

class KaDicomToolsTest : public testing::Test {
protected:
    kxtest::RecordingMessageSink messages;
    TkaDicom control{messages};

    void SetUp() override
    {
        control.resize(783, 556);
        control.show();
        control.setDCMYBRflag(true);
        control.setDCMoverlayOn(false);
        control.OpenDicom(QString::fromStdString(kxtest::fixture("preview/texts.dcm")));
        ASSERT_TRUE(control.ImageLoaded());
        // A window so wide that no pixel of the CT shows white: white is what the tools draw.
        control.setDCMwinWidth(8000);
        control.setDCMwinCenter(0);
        control.ConnectImageMouse(true);
    }
    void press(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers keys = {})
    {
        control.ImageMouseDown(b, b, keys, p);
    }
    void drag(QPoint p, Qt::MouseButtons held = Qt::LeftButton) { control.ImageMouseMove(held, {}, p); }
    void release(QPoint p, Qt::MouseButton b = Qt::LeftButton) { control.ImageMouseUp(b, {}, {}, p); }
    void click(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers keys = {})
    {
        press(p, b, keys);
        release(p, b);
    }
    QRgb at(int x, int y) const { return control.ShownPicture().pixel(x, y) | 0xFF000000u; }
};

TEST_F(KaDicomToolsTest, WindowFromARectangleTakesTheRangeOfItsValues)
{
    // The lowest and highest rescaled value over columns 20..60 and rows 30..70, by pydicom.
    std::ifstream reference(kxtest::fixture("preview/ct_rect_20_30_60_70.txt"));
    int lowest = 0, highest = 0;
    reference >> lowest >> highest;
    ASSERT_LT(lowest, highest);
    struct Case {
        int zoom;
        bool smooth;
        QPoint from, to; // pointer positions over the picture control
    };
    for (const Case& c : std::initializer_list<Case>{{100, true, {20, 30}, {60, 70}},
                                                     {100, true, {60, 70}, {20, 30}},
                                                     {200, true, {40, 60}, {120, 140}},
                                                     {200, false, {40, 60}, {120, 140}}}) {
        SCOPED_TRACE(std::to_string(c.zoom) + (c.smooth ? " smoothed" : " stretched"));
        control.setDCMsmoothOn(c.smooth);
        control.Zoom(c.zoom);
        control.setDCMwinWidth(400);
        control.setDCMwinCenter(40);
        control.setDCMtool(2);
        const QImage before = control.ShownPicture();
        press(c.from);
        drag(c.to);
        EXPECT_NE(control.ShownPicture(), before); // the rectangle shows
        release(c.to);
        EXPECT_EQ(control.DCMwinWidth(), highest - lowest);
        EXPECT_EQ(control.DCMwinCenter(), lowest + (highest - lowest) / 2);
        EXPECT_EQ(control.Engine().ContrastCentre, lowest + (highest - lowest) / 2);
    }
    // A click, or a rectangle without height, changes nothing and leaves no rectangle behind.
    control.setDCMwinWidth(400);
    const QImage plain = control.ShownPicture();
    click({30, 30});
    press({30, 30});
    drag({50, 30});
    release({50, 30});
    EXPECT_EQ(control.DCMwinWidth(), 400);
    EXPECT_EQ(control.ShownPicture(), plain);
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(KaDicomToolsTest, LinesMeasureInTheHeadersPixelSize)
{
    struct Case {
        int tool;
        QPoint from, to;
        double length;
        QPoint onLine;
    };
    for (const Case& c : std::initializer_list<Case>{
             {5, {10, 10}, {40, 50}, 50 * kSpacing, {25, 30}},   // distance
             {8, {10, 10}, {40, 50}, 40 * kSpacing, {40, 30}},   // vertical: the vertical part alone
             {9, {10, 10}, {40, 50}, 30 * kSpacing, {25, 50}}}) { // horizontal
        SCOPED_TRACE(c.tool);
        control.setDCMtool(c.tool);
        press(c.from);
        drag(c.to);
        release(c.to);
        EXPECT_NEAR(control.DCMlineMM(), c.length, 1e-6);
        EXPECT_EQ(at(c.onLine.x(), c.onLine.y()), kWhite);
    }
    // The two-point line: two clicks.
    control.setDCMtool(10);
    click({10, 10});
    EXPECT_EQ(control.DCMline2x2(), -1);
    click({40, 50});
    EXPECT_EQ((std::array{control.DCMline2x1(), control.DCMline2y1(), control.DCMline2x2(), control.DCMline2y2()}),
              (std::array{10, 10, 40, 50}));
    EXPECT_NEAR(control.DCMlineMM(), 50 * kSpacing, 1e-6);
    // A vertical line pinned by DCMyAxis stands at that x wherever the pointer is.
    control.setDCMyAxis(30);
    control.setDCMtool(8);
    press({50, 10});
    drag({60, 40});
    release({60, 40});
    EXPECT_EQ(at(30, 25), kWhite);
    EXPECT_NEAR(control.DCMlineMM(), 30 * kSpacing, 1e-6);
}

TEST_F(KaDicomToolsTest, PolygonFreehandAndTheDeleteKey)
{
    const QImage clean = control.ShownPicture();
    control.setDCMtool(6);
    for (QPoint p : {QPoint(10, 10), QPoint(40, 10), QPoint(40, 40), QPoint(10, 40)})
        click(p);
    EXPECT_NEAR(control.DCMarea(), 900 * kSpacing * kSpacing, 1e-6);
    EXPECT_EQ(control.DCMxMostLeft(), 10);
    EXPECT_EQ(control.DCMxMostRight(), 40);
    EXPECT_EQ(control.DCMyMax(), 40);
    EXPECT_EQ(control.DCMxFirstPoint(), 10);
    EXPECT_EQ(control.DCMyLastPoint(), 40);
    EXPECT_EQ(at(25, 10), kWhite);
    // A right click picks the nearest vertex and moves it; Delete removes it.
    click({38, 38}, Qt::RightButton);
    EXPECT_NEAR(control.DCMarea(), 840 * kSpacing * kSpacing, 1e-6); // (10, 10) (40, 10) (38, 38) (10, 40)
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&control, &del);
    EXPECT_EQ(control.Polygon().GetPointCount(), 4); // three vertices and the closing entry
    EXPECT_NEAR(std::abs(control.DCMarea()), 450 * kSpacing * kSpacing, 1e-6);
    EXPECT_EQ(at(25, 10), kWhite);
    EXPECT_EQ(at(39, 25), clean.pixel(39, 25) | 0xFF000000u); // the old edge is gone from the picture

    control.setDCMtool(7);
    press({10, 10});
    for (QPoint p : {QPoint(40, 10), QPoint(40, 40), QPoint(10, 40)})
        drag(p);
    release({10, 40});
    EXPECT_NEAR(std::abs(control.DCMarea()), 450 * kSpacing * kSpacing, 1e-6);
    EXPECT_EQ(control.DCMxBetween(), 25);
    control.setDCMtool(5);
    EXPECT_EQ(control.DCMarea(), 0);
    EXPECT_EQ(control.DCMxMostLeft(), 0);
}

TEST_F(KaDicomToolsTest, MaskMagnifierContrastPanAndAxes)
{
    // The mask in its colour (0x00BBGGRR), black after the load.
    EXPECT_EQ(control.DCMshapeColor(), 0);
    control.setDCMshapeColor(0x0000FF);
    control.setDCMtool(13);
    press({10, 10});
    drag({30, 30});
    release({30, 30});
    EXPECT_EQ(at(20, 20), qRgb(255, 0, 0));

    // The magnifier goes with the release, and the picture is as it was.
    const QImage before = control.ShownPicture();
    control.setDCMtool(3);
    press({64, 64});
    EXPECT_NE(control.ShownPicture(), before);
    release({64, 64});
    EXPECT_EQ(control.ShownPicture(), before);

    // Contrast: dragging right narrows the window.
    const double width = control.DCMwinWidth();
    control.setDCMtool(1);
    press({50, 50});
    drag({80, 50});
    release({80, 50});
    EXPECT_LT(control.DCMwinWidth(), width);

    // The M-mode axis follows the pointer in dotted grey.
    control.RedrawSlice();
    control.setDCMtool(11);
    drag({70, 20}, {});
    int grey = 0;
    for (int y = 0; y < 128; ++y)
        grey += at(70, y) == qRgb(0x80, 0x80, 0x80);
    EXPECT_GT(grey, 30);

    // Pan: the scroll box follows the drag.
    control.Zoom(800);
    control.setDCMtool(4);
    press({400, 400});
    drag({300, 350});
    release({300, 350});
    EXPECT_EQ(control.DCMhorzScrollPosition(), 100);
    EXPECT_EQ(control.DCMvertScrollPosition(), 50);
}

TEST_F(KaDicomToolsTest, WithoutAConnectionThePictureTakesNoMouse)
{
    control.ConnectImageMouse(false);
    control.setDCMtool(13);
    control.setDCMshapeColor(0x0000FF);
    const QImage before = control.ShownPicture();
    QTest::mousePress(control.Image, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(control.Image, QPoint(30, 30));
    QTest::mouseRelease(control.Image, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(control.ShownPicture(), before);
    control.ConnectImageMouse(true);
    QTest::mousePress(control.Image, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(control.Image, Qt::LeftButton, {}, QPoint(10, 10));
    control.setDCMtool(0);
    click({50, 50});
    EXPECT_EQ(control.ShownPicture(), before); // tool 0 does nothing
}

// The contrast drag of a host that connects the tools starts from the window shown, as the image window's does.
TEST(KaDicomWindowDrag, ASmallDragMakesASmallChangeWhereverTheHeaderPutTheWindow)
{
    for (const kxtest::WindowDragCase& c : kxtest::kWindowDragCases) {
        SCOPED_TRACE(c.file);
        kxtest::RecordingMessageSink messages;
        TkaDicom control{messages};
        control.resize(600, 500);
        control.show();
        control.setDCMYBRflag(true);
        control.setDCMoverlayOn(false);
        ASSERT_TRUE(control.OpenDicom(QString::fromStdString(kxtest::fixture(std::string("windowdrag/") + c.file))));
        ASSERT_EQ(control.DCMwinWidth(), c.width);
        ASSERT_EQ(control.DCMwinCenter(), c.centre);
        control.ConnectImageMouse(true);
        control.setDCMtool(1);
        for (QPoint by : kxtest::kSmallDrags) {
            SCOPED_TRACE(testing::Message() << "dragged by " << by.x() << "," << by.y());
            control.setDCMwinWidth(c.width);
            control.setDCMwinCenter(c.centre);
            const QImage before = control.ShownPicture();
            const QPoint from(12, 12); // inside the smallest picture (32 x 32)
            control.ImageMouseDown(Qt::LeftButton, Qt::LeftButton, {}, from);
            control.ImageMouseMove(Qt::LeftButton, {}, from + by);
            control.ImageMouseUp(Qt::LeftButton, {}, {}, from + by);
            EXPECT_TRUE(kxtest::smallWindowChange(c, control.DCMwinWidth(), control.DCMwinCenter()))
                << "W " << control.DCMwinWidth() << " C " << control.DCMwinCenter();
            EXPECT_LE(kxtest::meanDifference(control.ShownPicture(), before), 3.0) << "the picture changed at a stroke";
        }
        EXPECT_TRUE(messages.messages.empty());
    }
}

} // namespace
