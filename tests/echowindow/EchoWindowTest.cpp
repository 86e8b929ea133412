// The echocardiography window in the main window over real image windows, driven with real mouse events on a
// file of five frames of 0.5 mm pixels: contours drawn as circles give the volumes of spheres, the complete
// B-mode goes from one frame to another with the window's frame slider, closing the image stops the
// measurement, and the report is saved as UTF-8 text equal to what the window shows.
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/FileDialogs.h"
#include "frame/ui/MAIN.h"
#include "imageview/qt/ImageControl.h"
#include "imageview/ui/uDicomImage.h"
#include "imageview/ui/uEchocardiographic.h"
#include "tests/common/TestSupport.h"
#include "tests/mainwindow/MainWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollBar>
#include <QMdiArea>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>
#include <numbers>

using kxtest::fixture;

namespace {

struct Program : MainProgram {
    std::unique_ptr<TMainForm> form = start();
    Program() { form->show(); }
    ~Program()
    {
        SetFileDialogAnswer({});
        form->close();
        form.reset();
        LogFile::instance().stop();
    }

    TEchocardiographic* openEcho()
    {
        form->Action("actToolsEchocardiographic")->trigger();
        return form->Echocardiographic();
    }
};

std::string text(int id)
{
    return ConfFile->LangText(id);
}

// A circle drawn with the freehand tool, the button held from its first point round to the same point.
void drawCircle(TDicomImage* image, QPoint centre, int radius)
{
    auto* layer = image->findChild<ImageControl*>("ImageDrawing");
    auto at = [&](int degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return centre + QPoint(int(std::lround(radius * std::cos(a))), int(std::lround(radius * std::sin(a))));
    };
    QTest::mousePress(layer, Qt::LeftButton, {}, at(0));
    for (int d = 3; d <= 360; d += 3)
        QTest::mouseMove(layer, at(d));
    QTest::mouseRelease(layer, Qt::LeftButton, {}, at(360));
}

// The number of the report's last line that starts with the text of `id`.
double reported(TEchocardiographic* echo, int id)
{
    const QStringList lines = echo->Report()->toPlainText().split('\n');
    const QString head = QString::fromStdString(text(id)) + ": ";
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->startsWith(head))
            return it->mid(head.size()).section(' ', 0, 0).toDouble();
    ADD_FAILURE() << "no line " << text(id);
    return -1;
}

template <class W>
W* child(TEchocardiographic* echo, const char* name)
{
    W* w = echo->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The main window with frames5.dcm open and an echocardiography window made for it.
class EchocardiographyWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(p.form->OpenImageFile(fixture("imagetools/frames5.dcm")), 0);
        image = p.form->ActiveImage();
        echo = p.openEcho();
        ASSERT_NE(echo, nullptr);
    }
    Program p;
    TDicomImage* image = nullptr;
    TEchocardiographic* echo = nullptr;
};

double sphere(double r)
{
    return 4.0 / 3.0 * std::numbers::pi * r * r * r;
}

} // namespace

TEST_F(EchocardiographyWindow, AContourDrawnAsACircleGivesTheVolumeOfTheSphere)
{
    EXPECT_EQ(echo->BoundImage(), image);
    EXPECT_EQ(echo->windowTitle(), "frames5.dcm");
    EXPECT_TRUE(ConfFile->GetLoadEchocardiographic());
    ASSERT_EQ(image->DCMzoomPct(), 100);

    child<QPushButton>(echo, "btnBModeVTD")->click();
    EXPECT_EQ(image->DCMtool(), itFreehand);
    EXPECT_FALSE(image->WheelPaging());
    EXPECT_FALSE(child<QScrollBar>(echo, "hscrollSlices2")->isEnabled());
    EXPECT_EQ(child<QLabel>(echo, "StatusPanel0")->text(), "VTD");

    // 40 pixels of 0.5 mm: a radius of 20 mm, a long axis of 40 mm across the circle.
    drawCircle(image, {64, 64}, 40);
    EXPECT_NEAR(reported(echo, 3120), std::numbers::pi * 400, 0.02 * std::numbers::pi * 400);
    EXPECT_NEAR(reported(echo, 3121), 40, 0.5);
    EXPECT_NEAR(reported(echo, 3118), sphere(20), 0.02 * sphere(20)); // 8A² / 3πL of a circle: the sphere
    EXPECT_NEAR(reported(echo, 3119), sphere(20), 0.02 * sphere(20));
    EXPECT_EQ(echo->Steps().Step(), 2);
    EXPECT_EQ(image->DCMtool(), itLine2);
    const QStringList lines = echo->Report()->toPlainText().split('\n');
    EXPECT_EQ(lines.front().toStdString(), text(2701) + ": frames5.dcm");
    EXPECT_EQ(lines.back().toStdString(), text(2702) + ": frames5.dcm");
    // In the units of the image's calibration, squared for the area and cubed for the volumes.
    const std::string unit = image->Calibration.PhysicalUnitsX;
    EXPECT_TRUE(lines[1].endsWith(QString::fromStdString(" (" + unit + "²)"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QString::fromStdString(" (" + unit + ")"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[4].endsWith(QString::fromStdString(" (" + unit + "³)"))) << lines[4].toStdString();

    // The results are bold, the prompts are not.
    QTextCursor cursor(echo->Report()->document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    cursor = QTextCursor(echo->Report()->document()->findBlockByNumber(0));
    cursor.movePosition(QTextCursor::EndOfBlock);
    EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);

    // Stop frees the image's wheel and the slider.
    echo->findChild<QAction*>("actStop")->trigger();
    EXPECT_EQ(echo->Steps().Kind(), 0);
    EXPECT_EQ(image->DCMtool(), itDefault);
    EXPECT_TRUE(image->WheelPaging());
    EXPECT_TRUE(child<QScrollBar>(echo, "hscrollSlices2")->isEnabled());
}

TEST_F(EchocardiographyWindow, CompleteBModeGoesFromTheDiastolicToTheSystolicFrame)
{
    auto* slider = child<QScrollBar>(echo, "hscrollSlices2");
    EXPECT_EQ(slider->maximum(), 5);
    child<QComboBox>(echo, "cmbModality")->setCurrentIndex(1);
    child<QPushButton>(echo, "btnBMode")->click();
    drawCircle(image, {64, 64}, 40);
    EXPECT_EQ(echo->Steps().Step(), 2);

    // Another image opened between the two frames: the measured image comes back in front.
    ASSERT_EQ(p.form->OpenImageFile(fixture("imagetools/spacing05.dcm")), 0);
    QApplication::processEvents();
    EXPECT_EQ(p.form->ActiveImage(), image);
    EXPECT_EQ(echo->BoundImage(), image);
    EXPECT_EQ(echo->Steps().Step(), 2);
    EXPECT_EQ(echo->windowTitle(), "frames5.dcm");

    slider->setValue(3);
    EXPECT_EQ(image->DCMslice(), 3);
    EXPECT_EQ(child<QLabel>(echo, "lblSliceNumber")->text(), "3");
    EXPECT_EQ(echo->Report()->toPlainText().split('\n').back().toStdString(), text(2801) + ": frames5.dcm");
    EXPECT_EQ(image->DCMtool(), itFreehand);

    // 30 pixels: 15 mm; the ejection fractions 1 - (15 / 20)³ = 57.8 %.
    drawCircle(image, {64, 64}, 30);
    EXPECT_NEAR(reported(echo, 3123), sphere(15), 0.02 * sphere(15));
    EXPECT_NEAR(reported(echo, 3124), 58, 2);
    EXPECT_NEAR(reported(echo, 3125), 58, 2);
    EXPECT_NEAR(reported(echo, 3119), sphere(20), 0.02 * sphere(20)); // the diastolic lines stay above
    EXPECT_EQ(echo->Steps().Step(), 4);
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(image->WheelPaging());
    EXPECT_EQ(image->DCMslice(), 3);
}

TEST_F(EchocardiographyWindow, ClosingTheImageStopsTheMeasurementAndTheNextImageIsBound)
{
    child<QPushButton>(echo, "btnBModeVTD")->click();
    ASSERT_EQ(echo->Steps().Kind(), 3);

    p.form->mdiArea()->activeSubWindow()->close();
    QApplication::processEvents();
    EXPECT_EQ(echo->Steps().Kind(), 0);
    EXPECT_EQ(echo->BoundImage(), nullptr);
    EXPECT_EQ(echo->windowTitle().toStdString(), text(2405));
    EXPECT_FALSE(echo->findChild<QWidget*>("PanelUpper")->isEnabled());
    EXPECT_TRUE(echo->Steps().SliderEnabled());

    ASSERT_EQ(p.form->OpenImageFile(fixture("imagetools/spacing05.dcm")), 0);
    TDicomImage* next = p.form->ActiveImage();
    EXPECT_EQ(echo->BoundImage(), next);
    EXPECT_EQ(echo->windowTitle(), "spacing05.dcm");
    EXPECT_TRUE(echo->findChild<QWidget*>("PanelUpper")->isEnabled());
    child<QPushButton>(echo, "btnMModeSX")->click();
    EXPECT_EQ(next->DCMtool(), itLineVerAxis);
}

TEST_F(EchocardiographyWindow, TheSavedReportIsItsPlainTextInUtf8)
{
    child<QPushButton>(echo, "btnBModeVTD")->click();
    drawCircle(image, {64, 64}, 40);

    kxtest::TempDir dir;
    QList<FileDialogRequest> asked;
    SetFileDialogAnswer([&](const FileDialogRequest& r) {
        asked.push_back(r);
        return QStringList{QString::fromStdString(dir.path() + "/report")};
    });
    echo->findChild<QAction*>("actSave")->trigger();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].mode, FileDialogRequest::Mode::Save);
    EXPECT_EQ(asked[0].defaultSuffix, "txt");
    EXPECT_TRUE(asked[0].filters.front().startsWith("Text file (*.txt"));
    QFile saved(QString::fromStdString(dir.path() + "/report.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_EQ(bytes, (echo->Report()->toPlainText() + "\n").toUtf8());
    EXPECT_TRUE(bytes.contains("\xC2\xB2)\n")); // "²" and "³" in UTF-8
    EXPECT_TRUE(bytes.contains("\xC2\xB3)\n"));

    // Printed: the report's pages.
    QPdfWriter pdf(QString::fromStdString(dir.file("report.pdf")));
    echo->PrintReport(pdf);
    QFile printed(QString::fromStdString(dir.file("report.pdf")));
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.readAll().startsWith("%PDF"));

    // Align moves the upper panel to the left and back to the top.
    auto* upper = echo->findChild<QWidget*>("PanelUpper");
    echo->findChild<QAction*>("actAlign")->trigger();
    EXPECT_FALSE(echo->UpperPanelOnTop());
    EXPECT_EQ(upper->maximumWidth(), 253);
    echo->findChild<QAction*>("actAlign")->trigger();
    EXPECT_TRUE(echo->UpperPanelOnTop());
    EXPECT_EQ(upper->maximumHeight(), 133);

    // Trash empties the report and the image's drawings.
    echo->findChild<QAction*>("actTrash")->trigger();
    EXPECT_TRUE(echo->Report()->toPlainText().isEmpty());
    EXPECT_EQ(image->DCMarea(), 0);
}

TEST_F(EchocardiographyWindow, TheMainWindowMakesANewWindowEachTimeAndItFollowsTheFrames)
{
    TEchocardiographic* first = echo;
    echo = p.openEcho();
    EXPECT_NE(echo, first);
    EXPECT_EQ(echo->objectName(), "Echocardiographic2");
    EXPECT_EQ(echo->BoundImage(), image);
    EXPECT_EQ(echo->windowTitle(), "frames5.dcm");

    // The player's frame buttons and the image's own frame changes move the slider.
    auto* label = child<QLabel>(echo, "lblSliceNumber");
    p.form->Action("actPlayerNext")->trigger();
    EXPECT_EQ(image->DCMslice(), 2);
    EXPECT_EQ(echo->Steps().SliderValue(), 2);
    EXPECT_EQ(label->text(), "2");
    p.form->Action("actPlayerEnd")->trigger();
    EXPECT_EQ(echo->Steps().SliderValue(), 5);
    image->GotoSlice(3);
    QApplication::processEvents();
    SendMessageToMain(WM_IMAGE_SLICE_CHANGED);
    EXPECT_EQ(label->text(), "3");

    // A press on the image redraws the long axis over the discs while they are shown.
    child<QPushButton>(echo, "btnBModeVTD")->click();
    child<QCheckBox>(echo, "chkSimpson")->setChecked(true);
    drawCircle(image, {64, 64}, 40);
    EXPECT_GT(image->DCMline2x1(), 0);
    SendMessageToMain(WM_IMAGE_MOUSE_DOWN);
    EXPECT_GT(image->DCMlineMM(), 0);

    // Closed by the user: not reopened at the next start.
    echo->close();
    QApplication::processEvents();
    EXPECT_FALSE(ConfFile->GetLoadEchocardiographic());
}

TEST_F(EchocardiographyWindow, TheLayerShowsTheDrawingsOfTheFrameShownAndNoOther)
{
    // A distance line on frame 1 from (10, 10) to (40, 50); (25, 30) lies on it.
    auto* layer = image->findChild<ImageControl*>("ImageDrawing");
    auto onTheLine = [&] { return qAlpha(layer->picture().pixel(25, 30)) != 0; };
    p.form->Action("actToolsStandardLine")->trigger();
    QTest::mousePress(layer, Qt::LeftButton, {}, {10, 10});
    QTest::mouseMove(layer, {40, 50});
    QTest::mouseRelease(layer, Qt::LeftButton, {}, {40, 50});
    ASSERT_TRUE(onTheLine());

    // The player goes on to frame 4 and is paused there; the "AO" step begins with the M-mode axis, drawn as the
    // pointer moves over the picture.
    image->SetPlayerSpeed(100);
    p.form->Action("actPlayerPlay")->trigger();
    QElapsedTimer guard; // only against a player that never moves
    guard.start();
    while (image->DCMslice() != 4 && guard.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    p.form->Action("actPlayerPause")->trigger();
    ASSERT_EQ(image->DCMslice(), 4);
    EXPECT_FALSE(onTheLine());
    child<QPushButton>(echo, "btnMModeSX")->click();
    ASSERT_EQ(image->DCMtool(), itLineVerAxis);
    QMouseEvent move(QEvent::MouseMove, QPointF(70, 20), layer->mapToGlobal(QPointF(70, 20)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(layer, &move);
    int axis = 0; // dotted
    for (int y = 0; y < 20; ++y)
        axis += qAlpha(layer->picture().pixel(70, y)) != 0;
    EXPECT_GT(axis, 0) << "the axis is drawn";
    EXPECT_FALSE(onTheLine()) << "frame 1's line came back on frame 4";

    // Stepped or played back to frame 1, the line shows again with it.
    p.form->Action("actPlayerStart")->trigger();
    EXPECT_TRUE(onTheLine());
}
