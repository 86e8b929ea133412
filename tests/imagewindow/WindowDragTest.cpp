// The contrast tool on real images whose header window lies outside their values: a drag of a few pixels starts
// from the window shown and changes it, and the picture, only a little; the boxes follow.
#include "tests/engine/WindowDragCases.h"
#include "tests/imagewindow/ImageWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace kxtest;

namespace {

// Members are built in declaration order: settings and language first, then the receiver that
// takes main-window messages, then the host. The host's windows are destroyed before the receiver
// and the settings.
class WindowDrag : public testing::TestWithParam<WindowDragCase> {
protected:
    ProgramSettings program;
    RecordingReceiver hub;
    MdiHost host;
};

} // namespace

TEST_P(WindowDrag, ASmallDragMakesASmallChange)
{
    const WindowDragCase& c = GetParam();
    TDicomImage* image = host.open(fixture(std::string("windowdrag/") + c.file));
    ASSERT_EQ(image->DCMwinWidth(), c.width);
    ASSERT_EQ(image->DCMwinCenter(), c.centre);
    // Guards the case's premise: a header centre inside the slice's value range would not exercise
    // this test.
    ASSERT_TRUE(c.centre < image->DCMsliceMinBright() || c.centre > image->DCMsliceMaxBright())
        << "the header's centre lies outside the values";
    QWidget* layer = image->findChild<QWidget*>("ImageDrawing");
    image->SelectContrastTool();
    for (QPoint by : kSmallDrags) {
        SCOPED_TRACE(testing::Message() << "dragged by " << by.x() << "," << by.y());
        // Each drag starts from the header window, not from the previous drag's result.
        image->ResetWindowLevel();
        QApplication::processEvents();
        ASSERT_EQ(image->DCMwinCenter(), c.centre);
        const QImage before = image->WholeShownPicture();
        const QPoint from(12, 12); // inside the smallest picture (32 x 32)
        // Press, move and release on the drawing layer make one drag of the contrast tool, from
        // (12,12) to (12,12)+by.
        QTest::mousePress(layer, Qt::LeftButton, {}, from);
        QTest::mouseMove(layer, from + by);
        QTest::mouseRelease(layer, Qt::LeftButton, {}, from + by);
        QApplication::processEvents();
        EXPECT_TRUE(smallWindowChange(c, image->DCMwinWidth(), image->DCMwinCenter()))
            << "W " << image->DCMwinWidth() << " C " << image->DCMwinCenter();
        EXPECT_LE(meanDifference(image->WholeShownPicture(), before), 3.0) << "the picture changed at a stroke";
        // The boxes show the window rounded to the nearest whole number, for example width 3000.4
        // reads 3000.
        EXPECT_EQ(image->findChild<QLineEdit*>("EditWindow")->text().toDouble(), std::nearbyint(image->DCMwinWidth()));
        EXPECT_EQ(image->findChild<QLineEdit*>("EditLevel")->text().toDouble(), std::nearbyint(image->DCMwinCenter()));
    }
}

INSTANTIATE_TEST_SUITE_P(HeaderWindowOutsideTheValues, WindowDrag, testing::ValuesIn(kWindowDragCases),
                         [](const testing::TestParamInfo<WindowDragCase>& info) {
                             std::string name = info.param.file;
                             // Names each instance by the file name up to its first dot, so ct.dcm
                             // gives ct. A name without a dot stays whole.
                             return name.substr(0, name.find('.'));
                         });
