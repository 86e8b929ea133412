// The image's window (width and centre) stays as loaded until the user changes it, for images whose header
// window lies outside their values: focus passing through the boxes, resizing, maximising, frames and zoom leave
// the picture, the boxes and the bars as they were.
#include "tests/imagewindow/ImageWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <ostream>

using namespace kxtest;

namespace {

// What the window shows of its window: the values it draws with, the boxes, the bars and the picture.
struct Shown {
    double width = 0, centre = 0;
    std::string widthText, centreText;
    int widthBar = 0, centreBar = 0;
    QImage picture;
};

Shown shownBy(TDicomImage* image)
{
    QApplication::processEvents();
    return {image->DCMwinWidth(),
            image->DCMwinCenter(),
            image->findChild<QLineEdit*>("EditWindow")->text().toStdString(),
            image->findChild<QLineEdit*>("EditLevel")->text().toStdString(),
            image->findChild<QSlider*>("TrackBarWindow")->value(),
            image->findChild<QSlider*>("TrackBarLevel")->value(),
            image->WholeShownPicture().convertToFormat(QImage::Format_RGB32)};
}

// The window values and the boxes and bars that show them, without the picture (another frame, another zoom).
void expectWindowAsLoaded(TDicomImage* image, const Shown& loaded, const char* after)
{
    const Shown now = shownBy(image);
    EXPECT_EQ(now.width, loaded.width) << after;
    EXPECT_EQ(now.centre, loaded.centre) << after;
    EXPECT_EQ(now.widthText, loaded.widthText) << after;
    EXPECT_EQ(now.centreText, loaded.centreText) << after;
    EXPECT_EQ(now.widthBar, loaded.widthBar) << after;
    EXPECT_EQ(now.centreBar, loaded.centreBar) << after;
}

void expectAsLoaded(TDicomImage* image, const Shown& loaded, const char* after)
{
    expectWindowAsLoaded(image, loaded, after);
    EXPECT_TRUE(shownBy(image).picture == loaded.picture) << after << ": the picture changed";
}

// Clicks into a box and leaves it with Tab, typing nothing.
void passThrough(QLineEdit* edit)
{
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_FALSE(edit->hasFocus());
}

struct Case {
    const char* file;
    int headerWidth, headerCentre;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.file;
}

class WindowHolds : public testing::TestWithParam<Case> {
protected:
    ProgramSettings program;
    RecordingReceiver hub;
    MdiHost host;
};

} // namespace

TEST_P(WindowHolds, UntilTheUserChangesIt)
{
    TDicomImage* image = host.open(fixture(std::string("heldwindow/") + GetParam().file));
    QMdiSubWindow* frame = MdiHost::frameOf(image);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host.area, 60000)); // a minute: only a window never made active fails
    ASSERT_EQ(image->DCMwinWidth(), GetParam().headerWidth);
    ASSERT_EQ(image->DCMwinCenter(), GetParam().headerCentre);
    const Shown loaded = shownBy(image);
    // The header window lies outside the frame's values: beyond the bars' ranges as the values alone give them.
    ASSERT_TRUE(loaded.width > 2.0 * image->DCMsliceMaxBright() || loaded.centre > image->DCMsliceMaxBright() ||
                loaded.centre < image->DCMsliceMinBright());
    EXPECT_EQ(loaded.widthText, std::to_string(GetParam().headerWidth));
    EXPECT_EQ(loaded.centreText, std::to_string(GetParam().headerCentre));
    EXPECT_EQ(loaded.widthBar, GetParam().headerWidth) << "the bar's range holds the window";
    EXPECT_EQ(loaded.centreBar, GetParam().headerCentre);
    hub.received.clear();

    frame->showMaximized();
    expectAsLoaded(image, loaded, "maximise");
    frame->showNormal();
    expectAsLoaded(image, loaded, "restore");
    frame->resize(frame->size() + QSize(150, 90));
    expectAsLoaded(image, loaded, "resize");
    image->ResizeWindow();
    expectAsLoaded(image, loaded, "fit to the image");

    QLineEdit* widthEdit = image->findChild<QLineEdit*>("EditWindow");
    passThrough(widthEdit);
    expectAsLoaded(image, loaded, "focus through the width box");
    passThrough(image->findChild<QLineEdit*>("EditLevel"));
    expectAsLoaded(image, loaded, "focus through the centre box");
    QTest::keyClick(widthEdit, Qt::Key_Return);
    expectAsLoaded(image, loaded, "Enter in the width box");
    widthEdit->setFocus();
    image->ToggleControlsPanel(); // the box loses its focus as the panel goes
    image->ToggleControlsPanel();
    expectAsLoaded(image, loaded, "the control panel hidden and shown");

    image->ZoomIn();
    expectWindowAsLoaded(image, loaded, "zoom in");
    image->ZoomOut();
    expectAsLoaded(image, loaded, "zoom in and out");

    for (int i = 0; i < image->DCMimageSlices(); ++i) {
        image->PlayerNext();
        expectWindowAsLoaded(image, loaded, "next frame");
    }
    image->TimerTimer(); // a tick of the cine
    expectWindowAsLoaded(image, loaded, "cine");
    image->PlayerStart();
    expectAsLoaded(image, loaded, "frames and back to the first");
    for (WindowMessage told : hub.received)
        EXPECT_TRUE(told != WM_WINDOW_CHANGED && told != WM_LEVEL_CHANGED) << "the main window heard of a change";

    // The user's own change still takes.
    auto* widthBar = image->findChild<QSlider*>("TrackBarWindow");
    const int typed = (widthBar->minimum() + widthBar->maximum()) / 2;
    widthEdit->selectAll();
    QTest::keyClicks(widthEdit, QString::number(typed));
    QTest::keyClick(widthEdit, Qt::Key_Tab);
    EXPECT_EQ(image->DCMwinWidth(), typed);
    EXPECT_EQ(widthBar->value(), typed);
    image->ResetWindowLevel();
    expectAsLoaded(image, loaded, "reset");
}

INSTANTIATE_TEST_SUITE_P(HeaderWindowOutsideTheValues, WindowHolds,
        testing::Values(Case{"ct.dcm", 3000, 1500}, Case{"mr.dcm", 5000, -300}, Case{"cr.dcm", 4096, 2048},
                        Case{"ct_frames.dcm", 3000, 1500}),
        [](const testing::TestParamInfo<Case>& info) {
            std::string name = info.param.file;
            return name.substr(0, name.find('.'));
        });
