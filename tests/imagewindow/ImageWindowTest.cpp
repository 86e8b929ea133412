// A real image window on real files: sizes, frames, the player, the wheel, limits of its properties, the
// track bars, the clipboard and what it shows.
#include "platform/UiText.h"
#include "imageview/engine/DisplayEngine.h"
#include "imageview/qt/ImageControl.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/imagewindow/ImageWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <set>

using namespace kxtest;

namespace {

// Sends one vertical wheel event of the given size to the scroll box's viewport at (5, 5). In Qt,
// 120 is one notch; the sign gives the direction.
void turnWheel(TDicomImage* image, int delta)
{
    QWidget* viewport = image->findChild<QScrollArea*>("ScrollBox")->viewport();
    QWheelEvent wheel(QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

// Renders a file the way the image window does, through the engine alone.
struct EngineRender final : EngineHost {
    RecordingMessageSink messages;
    DisplayEngine engine{*this, messages};
    PictureSize clientSize() const override { return {1024, 1024}; }
    void pictureChanged(const Picture&, PictureSize) override {}
};

// Each test opens its files in a fresh MDI host, and the hub records the messages the image
// windows send.
class ImageWindow : public testing::Test {
protected:
    ProgramSettings program;
    RecordingReceiver hub;
    MdiHost host;
    const std::string ct = fixture("dicom/ct_explicit_le.dcm");          // 128 x 128, 16 bits
    const std::string frames = fixture("dicom/mf_source.dcm");          // 10 frames of 128 x 128
    const std::string wide = fixture("dicom/pydicom/liver_1frame.dcm"); // 512 x 512
};

} // namespace

TEST_F(ImageWindow, WindowSizeFollowsTheImageRulersAndControlPanel)
{
    TDicomImage* small = host.open(ct);
    TDicomImage* big = host.open(wide);
    // The window width is the image width plus 30, and the height adds 66 and 23 to the image
    // height.
    EXPECT_EQ(big->WindowWidth(), 542);
    EXPECT_EQ(big->WindowHeight(), 512 + 66 + 23);
    EXPECT_EQ(small->WindowWidth(), 158);
    struct Step { void (TDicomImage::*command)(); QSize small, big; };
    // Loading fits the window without rulers, the control panel shown.
    EXPECT_EQ(MdiHost::frameOf(small)->size(), QSize(434, 128 + 66 + 23 - 15));
    EXPECT_EQ(MdiHost::frameOf(big)->size(), QSize(526, 512 + 66 + 23 - 15));
    // The steps build on each other, with both windows given the same commands. Rulers on adds 16
    // × 16. Toggling the panel leaves the size alone. ResizeWindow takes 23 off the height. Rulers
    // off takes the 16 × 16 away again.
    for (auto s : std::initializer_list<Step>{{&TDicomImage::ToggleRulers, {450, 217}, {542, 601}},
                                              {&TDicomImage::ToggleControlsPanel, {450, 217}, {542, 601}},
                                              {&TDicomImage::ResizeWindow, {450, 194}, {542, 578}},
                                              {&TDicomImage::ToggleRulers, {434, 179}, {526, 563}}}) {
        (small->*s.command)();
        (big->*s.command)();
        EXPECT_EQ(MdiHost::frameOf(small)->size(), s.small);
        EXPECT_EQ(MdiHost::frameOf(big)->size(), s.big);
    }
    // A maximised window keeps its size when the rulers come and go.
    MdiHost::frameOf(small)->showMaximized();
    const QSize maximised = MdiHost::frameOf(small)->size();
    // Toggling the rulers must not resize a window that is maximised.
    small->ToggleRulers();
    EXPECT_EQ(MdiHost::frameOf(small)->size(), maximised);
}

TEST_F(ImageWindow, LoadingShowsTheFirstFrameAndTheFileProperties)
{
    TDicomImage* image = host.open(frames);
    EXPECT_EQ(image->DCMfilename().toStdString(), frames);
    EXPECT_EQ(image->windowTitle().toStdString(), frames);
    EXPECT_EQ(image->DCMimageSlices(), 10);
    EXPECT_EQ(image->DCMslice(), 1);
    EXPECT_EQ(image->DCMimageWid(), 128);
    EXPECT_EQ(image->DCMimageHt(), 128);
    EXPECT_EQ(image->DCMversionInfo(), "kaDicom Component - Version 01.00.00");
    // The three status fields are the units, the zoom and the frame shown out of the total.
    EXPECT_EQ(statusText(image, 0), "Pixels");
    EXPECT_EQ(statusText(image, 1), "100%");
    EXPECT_EQ(statusText(image, 2), "1/10");
    EXPECT_EQ(image->DCMtool(), 0);
    EXPECT_TRUE(image->DCMYBRflag());
    EXPECT_EQ(image->DCMColor(), 0xFFFFFF);
    EXPECT_EQ(image->DCMshapeType(), 2);
    EXPECT_EQ(image->Calibration.PhysicalUnitsX, "px");
    EXPECT_EQ(image->SelectedDraw, -1);
    EXPECT_TRUE(image->DrawList.empty());
    EXPECT_TRUE(host.messages.messages.empty());
}

// Each TimerTimer call advances one frame, and after the last frame it wraps round. Starting at 8,
// the frames shown are 9, 10, 1 and then 2.
TEST_F(ImageWindow, TheTimerPlaysFramesRoundAndRound)
{
    TDicomImage* image = host.open(frames);
    image->setDCMslice(8);
    std::vector<int> shown;
    for (int tick = 0; tick < 4; ++tick) {
        image->TimerTimer();
        shown.push_back(image->DCMslice());
    }
    EXPECT_EQ(shown, (std::vector<int>{9, 10, 1, 2}));
    EXPECT_EQ(statusText(image, 2), "2/10");

    // Played for real: each tick of the timer shows the next frame, until paused.
    image->SetPlayerSpeed(100);
    EXPECT_EQ(image->findChild<QTimer*>("Timer")->interval(), 16); // a window timer's pace, not the 1 ms asked for
    std::vector<int> played{image->DCMslice()};
    // This slot is connected after the window's own timer handler, and Qt calls slots in
    // connection order. So each entry records the frame after that tick's step. After the fifth
    // entry the player is paused.
    QObject::connect(image->findChild<QTimer*>("Timer"), &QTimer::timeout, image, [&] {
        played.push_back(image->DCMslice());
        if (played.size() == 5)
            image->PlayerPause();
    });
    image->PlayerPlay();
    QElapsedTimer guard; // only against a timer that never fires
    guard.start();
    // Waits for events at most 50 ms at a time. The 20-second guard only ends a loop whose timer
    // never fires.
    while (played.size() < 5 && guard.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(played.size(), 5u);
    for (size_t i = 1; i < played.size(); ++i)
        EXPECT_EQ(played[i], played[i - 1] % 10 + 1) << "step " << i;
    const int paused = image->DCMslice();
    // After the pause, the events still pending must not advance the frame.
    QApplication::processEvents();
    EXPECT_EQ(image->DCMslice(), paused);
}

// Unlike the timer, these commands stop at the ends: Previous at frame 1 stays at 1, and Next at
// frame 10 stays at 10. Stop returns to frame 1. The status field follows each step.
TEST_F(ImageWindow, PlayerCommandsStepWithinTheFrames)
{
    TDicomImage* image = host.open(frames);
    struct Step { void (TDicomImage::*command)(); int slice; };
    for (auto s : std::initializer_list<Step>{{&TDicomImage::PlayerPrevious, 1},
                                              {&TDicomImage::PlayerNext, 2},
                                              {&TDicomImage::PlayerEnd, 10},
                                              {&TDicomImage::PlayerNext, 10},
                                              {&TDicomImage::PlayerPrevious, 9},
                                              {&TDicomImage::PlayerStart, 1},
                                              {&TDicomImage::PlayerEnd, 10},
                                              {&TDicomImage::PlayerStop, 1}}) {
        (image->*s.command)();
        EXPECT_EQ(image->DCMslice(), s.slice);
        EXPECT_EQ(statusText(image, 2).toStdString(), std::to_string(s.slice) + "/10");
    }
    // Frame numbers outside 1 to 10 are ignored, so the frame stays at 1.
    for (int n : {0, 11, -3})
        image->GotoSlice(n);
    EXPECT_EQ(image->DCMslice(), 1);
    image->GotoSlice(7);
    EXPECT_EQ(image->DCMslice(), 7);
}

TEST_F(ImageWindow, TheWheelPagesFramesWithWrapAndTellsTheMainWindow)
{
    TDicomImage* image = host.open(frames);
    hub.received.clear();
    struct Turn { int delta, slice; };
    // The wheel does wrap: going back from frame 1 gives 10, and going forward from 10 gives 1.
    // Each turn sends one slice message, and the view itself does not scroll.
    for (auto t : std::initializer_list<Turn>{{-120, 10}, {-120, 9}, {120, 10}, {120, 1}, {120, 2}}) {
        turnWheel(image, t.delta);
        EXPECT_EQ(image->DCMslice(), t.slice) << t.delta;
    }
    EXPECT_EQ(hub.received, std::vector<WindowMessage>(5, WM_IMAGE_SLICE_CHANGED));
    EXPECT_EQ(image->DCMvertScrollPosition(), 0);
}

TEST_F(ImageWindow, PropertiesKeepTheirLimits)
{
    TDicomImage* image = host.open(frames);
    image->setDCMslice(4);
    // A frame past the last is ignored and frame 4 stays. A frame of 0 gives frame 1, and the
    // status field shows it.
    image->setDCMslice(11);
    EXPECT_EQ(image->DCMslice(), 4);
    image->setDCMslice(0);
    EXPECT_EQ(image->DCMslice(), 1);
    EXPECT_EQ(statusText(image, 2), "1/10");
    // Only the shape types 2 and 3 are accepted here; 4 and 0 leave the previous value.
    image->setDCMshapeType(4);
    EXPECT_EQ(image->DCMshapeType(), 2);
    image->setDCMshapeType(3);
    EXPECT_EQ(image->DCMshapeType(), 3);
    image->setDCMshapeType(0);
    EXPECT_EQ(image->DCMshapeType(), 3);

    // Zoom commands step by 10 between 10 and 500 percent.
    image->ZoomIn();
    image->ZoomIn();
    EXPECT_EQ(image->DCMzoomPct(), 120);
    EXPECT_EQ(statusText(image, 1), "120%");
    for (int i = 0; i < 60; ++i)
        image->ZoomIn();
    EXPECT_EQ(image->DCMzoomPct(), 500);
    for (int i = 0; i < 60; ++i)
        image->ZoomOut();
    EXPECT_EQ(image->DCMzoomPct(), 10);
    EXPECT_EQ(statusText(image, 1), "10%");
    image->ZoomReset();
    EXPECT_EQ(image->DCMzoomPct(), 100);

    // A new tool forgets the magnifier's area; the flags that are only kept stay as written.
    image->setDCMtool(3);
    EXPECT_EQ(image->DCMtool(), 3);
    image->setDCMloadMultipleFiles(true);
    EXPECT_TRUE(image->DCMloadMultipleFiles());
    image->setDCMmmWid(0.5);
    EXPECT_EQ(image->DCMmmWid(), 0.5);
}

TEST_F(ImageWindow, TrackBarsSetTheWindowAndTellTheMainWindow)
{
    TDicomImage* image = host.open(ct);
    auto* width = image->findChild<QSlider*>("TrackBarWindow");
    auto* centre = image->findChild<QSlider*>("TrackBarLevel");
    auto* widthEdit = image->findChild<QLineEdit*>("EditWindow");
    auto* centreEdit = image->findChild<QLineEdit*>("EditLevel");
    // Set up from the slice's range, widened to hold the window the file loaded with (402 over values up to 72).
    const double loadWidth = image->DCMwinWidth(), loadCentre = image->DCMwinCenter();
    // The width the file loaded with is more than twice the brightest sample. The width bar's
    // maximum is therefore raised to that loaded width instead of twice the maximum, and the bar
    // starts at its top.
    ASSERT_GT(loadWidth, 2 * image->DCMsliceMaxBright());
    // The width bar's minimum is twice the lowest sample, and the centre bar spans the slice's
    // lowest to highest sample.
    EXPECT_EQ(width->minimum(), 2 * image->DCMsliceMinBright());
    EXPECT_EQ(width->maximum(), static_cast<int>(std::nearbyint(loadWidth)));
    EXPECT_EQ(width->value(), width->maximum());
    EXPECT_EQ(centre->minimum(), image->DCMsliceMinBright());
    EXPECT_EQ(centre->maximum(), image->DCMsliceMaxBright());
    EXPECT_EQ(widthEdit->text().toInt(), static_cast<int>(std::nearbyint(loadWidth)));
    hub.received.clear();

    // Moving a bar updates its edit and the engine's window. Each bar sends one message to the
    // main window.
    width->setValue(100);
    EXPECT_EQ(widthEdit->text(), "100");
    EXPECT_EQ(image->DCMwinWidth(), 100);
    centre->setValue(30);
    EXPECT_EQ(centreEdit->text(), "30");
    EXPECT_EQ(image->DCMwinCenter(), 30);
    EXPECT_EQ(hub.received, (std::vector<WindowMessage>{WM_WINDOW_CHANGED, WM_LEVEL_CHANGED}));

    // Set by the property or reset: the bars and edits show the window in force.
    image->setDCMwinWidth(110);
    EXPECT_EQ(widthEdit->text(), "110");
    EXPECT_EQ(width->value(), 110);
    // Reset returns to exactly the window the file loaded with, and the edits show it rounded.
    image->ResetWindowLevel();
    EXPECT_EQ(image->DCMwinWidth(), loadWidth);
    EXPECT_EQ(image->DCMwinCenter(), loadCentre);
    EXPECT_EQ(centreEdit->text().toInt(), static_cast<int>(std::nearbyint(loadCentre)));
    EXPECT_EQ(widthEdit->text().toInt(), static_cast<int>(std::nearbyint(loadWidth)));
}

TEST_F(ImageWindow, WidthAndCentreAreTypedAsTheUserMeansThem)
{
    // The MR's samples run from 127 to 2145: the width bar from 254 to 4290, the centre bar from 127 to 2145.
    TDicomImage* image = host.open(fixture("dicom/pydicom/MR_small.dcm"));
    auto* widthEdit = image->findChild<QLineEdit*>("EditWindow");
    auto* centreEdit = image->findChild<QLineEdit*>("EditLevel");
    auto* width = image->findChild<QSlider*>("TrackBarWindow");
    ASSERT_EQ(width->minimum(), 254);
    ASSERT_EQ(width->maximum(), 4290);
    // Clears the edit and types the text one key at a time, so the edit passes through each
    // prefix. For "400" those are "4" and "40", both below 254 and so not applied.
    auto type = [](QLineEdit* edit, const char* text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    };
    // Sends a focus-out event to the edit without moving the real focus, the same as leaving the
    // edit.
    auto leave = [](QLineEdit* edit) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    };

    // Applied as typed once the number lies in the range; the keystrokes before it change nothing.
    hub.received.clear();
    type(widthEdit, "400");
    EXPECT_EQ(widthEdit->text(), "400");
    EXPECT_EQ(image->DCMwinWidth(), 400);
    EXPECT_EQ(width->value(), 400);
    type(centreEdit, "600");
    EXPECT_EQ(centreEdit->text(), "600");
    EXPECT_EQ(image->DCMwinCenter(), 600);
    // Only one message of each kind arrives, which shows that the shorter prefixes typed first
    // were not applied.
    EXPECT_EQ(hub.received, (std::vector<WindowMessage>{WM_WINDOW_CHANGED, WM_LEVEL_CHANGED}));
    // Enter on a number already in range leaves both the text and the width unchanged.
    QTest::keyClick(widthEdit, Qt::Key_Return);
    EXPECT_EQ(widthEdit->text(), "400");
    EXPECT_EQ(image->DCMwinWidth(), 400);

    // Out of the range: Enter, or leaving the edit, applies the range's end and shows it.
    type(widthEdit, "-7");
    EXPECT_EQ(image->DCMwinWidth(), 400) << "not applied while typed";
    EXPECT_EQ(widthEdit->text(), "-7");
    // Enter clamps the number to the nearer end of the range: −7 gives 254 and 9999 gives 4290.
    // Leaving the centre edit at 5 gives 127.
    QTest::keyClick(widthEdit, Qt::Key_Return);
    EXPECT_EQ(image->DCMwinWidth(), 254);
    EXPECT_EQ(widthEdit->text(), "254");
    type(widthEdit, "9999");
    QTest::keyClick(widthEdit, Qt::Key_Return);
    EXPECT_EQ(image->DCMwinWidth(), 4290);
    EXPECT_EQ(widthEdit->text(), "4290");
    type(centreEdit, "5");
    leave(centreEdit);
    EXPECT_EQ(image->DCMwinCenter(), 127);
    EXPECT_EQ(centreEdit->text(), "127");

    // Anything else gives the edit back the value in force.
    type(widthEdit, "abc");
    EXPECT_EQ(widthEdit->text(), "abc");
    // Text that is not a number is replaced by the width in force, 4290. An empty centre edit is
    // likewise given back 127.
    QTest::keyClick(widthEdit, Qt::Key_Return);
    EXPECT_EQ(image->DCMwinWidth(), 4290);
    EXPECT_EQ(widthEdit->text(), "4290");
    type(centreEdit, "");
    leave(centreEdit);
    EXPECT_EQ(centreEdit->text(), "127");
}

TEST_F(ImageWindow, TheEditsFollowTheContrastTool)
{
    TDicomImage* image = host.open(fixture("dicom/pydicom/MR_small.dcm"));
    auto* widthEdit = image->findChild<QLineEdit*>("EditWindow");
    auto* centreEdit = image->findChild<QLineEdit*>("EditLevel");
    auto* layer = image->findChild<QWidget*>("ImageDrawing");
    image->SelectContrastTool();
    // Drags from (20, 20) to (40, 35) with the contrast tool. The edits must then show the
    // resulting width and centre, rounded.
    QTest::mousePress(layer, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(layer, QPoint(40, 35));
    QTest::mouseRelease(layer, Qt::LeftButton, {}, QPoint(40, 35));
    EXPECT_EQ(widthEdit->text().toInt(), static_cast<int>(std::nearbyint(image->DCMwinWidth())));
    EXPECT_EQ(centreEdit->text().toInt(), static_cast<int>(std::nearbyint(image->DCMwinCenter())));
    EXPECT_NE(widthEdit->text(), "1600") << "the drag changed the window";
}

TEST_F(ImageWindow, AFrameThatCannotBeDecodedStopsThePlayerWithOneMessage)
{
    // The first 30,000 bytes of 96 frames of baseline JPEG: the first frames are there, the others not.
    const std::string cut = fixture("dicom/mf96_jpeg_cut.dcm");
    // Opening must succeed silently, because the first frames of the cut file can be decoded.
    TDicomImage* image = host.open(cut);
    ASSERT_TRUE(host.messages.messages.empty());
    ASSERT_EQ(image->DCMimageSlices(), 96);
    auto* timer = image->findChild<QTimer*>("Timer");
    image->SetPlayerSpeed(100);
    image->PlayerPlay();
    QElapsedTimer guard; // only against a player that never stops
    guard.start();
    // Waits until the player's timer stops by itself on the first frame it cannot decode. The
    // guard only ends a player that never stops.
    while (timer->isActive() && guard.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(timer->isActive());
    // Extra turns of the event loop show that no second message arrives from ticks still queued.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    ASSERT_EQ(host.messages.messages.size(), 1u);
    const std::string noData = UiText(9553, "The file has no data for frame %1");
    // Only the text before the frame number is compared, since the number of the failing frame
    // depends on where the file is cut.
    EXPECT_TRUE(host.messages.messages[0].text.starts_with(noData.substr(0, noData.find("%1"))))
        << host.messages.messages[0].text;
    // The user goes on: stop shows frame 1 again.
    image->PlayerStop();
    EXPECT_EQ(image->DCMslice(), 1);
    EXPECT_EQ(host.messages.messages.size(), 1u);
}

TEST_F(ImageWindow, ClearingTheDrawingsKeepsTheZoom)
{
    TDicomImage* image = host.open(ct);
    auto* picture = image->findChild<ImageControl*>("Image");
    // Zoom-in steps of 10 reach exactly 300 %, so the control is 3 × 128 = 384 pixels each way.
    while (image->DCMzoomPct() < 300)
        image->ZoomIn();
    ASSERT_EQ(image->DCMzoomPct(), 300);
    const QImage zoomed = picture->picture();
    ASSERT_EQ(picture->size(), QSize(3 * 128, 3 * 128));
    image->SelectLineTool();
    image->DCMline2Draw(10, 10, 200, 200);
    // Clearing the drawings removes the line but must neither re-fit the picture nor change the
    // zoom: the size, pixels and status field stay as they were.
    image->DCMClear();
    EXPECT_EQ(picture->size(), QSize(3 * 128, 3 * 128));
    EXPECT_EQ(picture->picture(), zoomed);
    EXPECT_EQ(statusText(image, 1), "300%");
    EXPECT_EQ(image->GetDrawObjectCount(), 0);
}

TEST_F(ImageWindow, TheScreenShowsThePictureTheEngineRenders)
{
    const std::string file = fixture("engine/ct.dcm"); // the CT the engine is tested on against dcmj2pnm
    TDicomImage* image = host.open(file);
    image->setDCMwinCenter(40);
    image->setDCMwinWidth(400);
    QApplication::processEvents();
    // A grab of the whole window, converted to one format so its pixels compare directly with RGB
    // values.
    const QImage shot = image->grab().toImage().convertToFormat(QImage::Format_RGB32);

    EngineRender reference;
    ASSERT_TRUE(reference.engine.LoadData(file));
    // The reference engine gets the same centre and width as the window before its picture is
    // read.
    reference.engine.DCMwinCenter = 40;
    reference.engine.SetWinWidth(400);
    const Picture& picture = reference.engine.picture();
    ASSERT_EQ(picture.width, 128);
    ASSERT_EQ(picture.height, 128);

    // The picture sits at the top left of the scroll box, below the control panel; black around it.
    const QPoint at = image->findChild<QWidget*>("Image")->mapTo(image, QPoint(0, 0));
    EXPECT_EQ(at, image->findChild<QScrollArea*>("ScrollBox")->mapTo(image, QPoint(0, 0)));
    int differing = 0;
    std::set<int> greys;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // colourAt gives the colour with no alpha byte, while the grab's pixels are opaque.
            // The alpha byte is therefore set before the two are compared.
            const QRgb want = 0xFF000000u | picture.colourAt(x, y);
            differing += shot.pixel(at.x() + x, at.y() + y) != want;
            greys.insert(qGray(want));
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(greys.size(), 50u); // a picture, not a flat field
    // The point 200 pixels right of the picture's corner lies past its 128-pixel width, in the
    // black background.
    EXPECT_EQ(shot.pixel(at.x() + 200, at.y() + 50), qRgb(0, 0, 0));
}

TEST_F(ImageWindow, TheClipboardReceivesThePictureAtItsSize)
{
    TDicomImage* image = host.open(ct);
    EXPECT_TRUE(image->DCMcopyImage2Clipboard());
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(128, 128));
    // At 200 % the copy is the shown picture, 256 pixels each way.
    image->setDCMzoomPct(200); // the picture as shown, resampled
    EXPECT_TRUE(image->DCMcopyImage2Clipboard());
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(256, 256));
}

TEST_F(ImageWindow, DisplayPropertiesRedrawThePicture)
{
    TDicomImage* image = host.open(frames);
    auto shown = [image] {
        EXPECT_TRUE(image->DCMcopyImage2Clipboard());
        return QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    };
    const QImage grey = shown();
    // Colour scheme −1 inverts the grey picture, so each tested pixel's grey is 255 minus the
    // original.
    image->setDCMcolorScheme(-1);
    const QImage inverted = shown();
    ASSERT_EQ(inverted.size(), grey.size());
    for (QPoint p : {QPoint(3, 4), QPoint(60, 70), QPoint(127, 127)})
        EXPECT_EQ(qGray(inverted.pixel(p)), 255 - qGray(grey.pixel(p))) << p.x() << "," << p.y();

    // A mosaic of 2 x 2 frames: tiles framed by two pixels, each labelled "slice:10" in white.
    image->setDCMcolorScheme(1);
    image->Set_DCMmosaicX(2, 2, 1, 10);
    EXPECT_EQ(image->DCMmosaicCols(), 2);
    const QImage mosaic = shown();
    // Each 128-pixel tile gets 2 pixels of border, plus 2 at the edge: 2 × 130 + 2 = 262.
    EXPECT_EQ(mosaic.size(), QSize(2 * 130 + 2, 2 * 130 + 2));
    int white = 0;
    // The region near the first tile's top left corner must hold white pixels, which belong to the
    // label.
    for (int y = 6; y < 20; ++y)
        for (int x = 6; x < 40; ++x)
            white += mosaic.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_GT(white, 10); // the first tile's label
    image->setDCMmosaicRows(1); // kept only
    EXPECT_EQ(shown().size(), mosaic.size());
    image->setDCMmosaicCols(1); // redisplays
    EXPECT_EQ(shown().size(), QSize(128, 128));
}

TEST_F(ImageWindow, UnloadingShowsAGreyRampAndForgetsTheFile)
{
    TDicomImage* image = host.open(ct);
    // Unloading forgets the file name and goes back to frame 1. The picture becomes a ramp in
    // which the grey at column 40 equals the row number: 0, 64 and 127.
    image->Set_DCMunloadImages();
    EXPECT_TRUE(image->DCMfilename().isEmpty());
    EXPECT_EQ(image->DCMslice(), 1);
    ASSERT_TRUE(image->DCMcopyImage2Clipboard());
    const QImage ramp = QApplication::clipboard()->image();
    ASSERT_EQ(ramp.size(), QSize(128, 128));
    for (int row : {0, 64, 127})
        EXPECT_EQ(qGray(ramp.pixel(40, row)), row);
    // With nothing loaded, asking for frame 2 leaves frame 1.
    image->setDCMslice(2); // nothing is loaded: nothing to show
    EXPECT_EQ(image->DCMslice(), 1);
}

TEST_F(ImageWindow, AFileThatCannotBeReadShowsTheEnginesMessage)
{
    TempDir dir;
    writeFile(dir.file("noise.dcm"), std::string(5000, '\x33'));
    // The file of 5000 equal bytes is opened through the host, so the engine's read error reaches
    // the message sink.
    TDicomImage* image = host.open(dir.file("noise.dcm"));
    ASSERT_FALSE(host.messages.messages.empty());
    EXPECT_EQ(host.messages.messages.back().text, "Error reading image.");
    EXPECT_EQ(image->DCMerrorRead(), false);

    // A quiet try says nothing and clears the flag.
    host.messages.messages.clear();
    // The flag set before the load suppresses the message. The failed load clears the flag again.
    image->setDCMerrorRead(true);
    image->setDCMfilename(QString::fromStdString(dir.file("noise.dcm")));
    EXPECT_TRUE(host.messages.messages.empty());
    EXPECT_FALSE(image->DCMerrorRead());
}

TEST_F(ImageWindow, SignedSamplesOfAnUnsignedJpeg2000StreamShowAsPydicomReadsThem)
{
    TDicomImage* image = host.open(fixture("decoders/signedj2k_ct.dcm"));
    ASSERT_TRUE(host.messages.messages.empty());
    // The samples are read as signed, which gives a range from −2000 to 1896 and the stored window
    // of 40 and 400.
    EXPECT_EQ(image->DCMsliceMinBright(), -2000);
    EXPECT_EQ(image->DCMsliceMaxBright(), 1896);
    EXPECT_EQ(image->DCMwinCenter(), 40);
    EXPECT_EQ(image->DCMwinWidth(), 400);
    const QImage shown = image->findChild<ImageControl*>("Image")->picture().convertToFormat(QImage::Format_RGB888);
    // The shown picture is copied row by row into three-byte RGB, leaving out any padding at the
    // end of each scan line.
    enginetest::RgbImage rgb{shown.width(), shown.height(), {}};
    for (int y = 0; y < shown.height(); ++y)
        rgb.rgb.insert(rgb.rgb.end(), shown.constScanLine(y), shown.constScanLine(y) + 3 * shown.width());
    const auto reference = enginetest::windowedSamples(fixture("decoders/signedj2k_ct.ref.raw"), 144, 128, 40, 400);
    // Each channel may differ from the windowed reference samples by at most 3.
    EXPECT_LE(enginetest::maxDifference(rgb, reference), 3);
}

TEST_F(ImageWindow, AHeaderThatLiesAboutItsSizeIsRefusedWithAMessage)
{
    const long before = PeakMemoryKb();
    TDicomImage* image = host.open(fixture("engine/lying_ct_j2k.dcm"));
    ASSERT_FALSE(host.messages.messages.empty());
    const std::string tooLarge = UiText(9303, "The image is too large to show: a frame of %1");
    // The message starts with the general read error, then the too-large text up to the frame
    // size.
    EXPECT_TRUE(host.messages.messages[0].text.starts_with("Error reading image.\n\n" + tooLarge.substr(0, tooLarge.find("%1"))))
        << host.messages.messages[0].text;
    // The peak memory, measured in kilobytes, must not grow by 256 MiB or more, so the frame the
    // header claims is never allocated.
    EXPECT_LT(PeakMemoryKb() - before, 256 * 1024);
    // The window goes on: another file opens in it.
    host.messages.messages.clear();
    // A failed load leaves the window usable: a normal file loads into it with no message.
    image->setDCMfilename(QString::fromStdString(ct));
    EXPECT_TRUE(host.messages.messages.empty());
    EXPECT_EQ(image->DCMimageWid(), 128);
}

TEST_F(ImageWindow, APictureZoomedFarIsMadeOnlyWhereItIsSeen)
{
    // 8000 x 8000 samples at 400 %: a control of 32000 x 32000 pixels, of which the window shows a few.
    TDicomImage* image = host.open(fixture("engine/huge8000.dcm"));
    MdiHost::frameOf(image)->resize(700, 600);
    image->setDCMzoomPct(400);
    QApplication::processEvents();
    auto* picture = image->findChild<ImageControl*>("Image");
    auto* layer = image->findChild<ImageControl*>("ImageDrawing");
    auto* box = image->findChild<QScrollArea*>("ScrollBox");
    // 8000 samples at 400 % give a control of 8000 × 4 = 32000 pixels each way.
    ASSERT_EQ(picture->size(), QSize(32000, 32000));
    const QSize view = box->viewport()->size();
    // What is made: the part in view and half a view around it, as the engine makes it there; the layer over it.
    auto seen = [&] { return QRect(-box->widget()->pos(), view); };
    auto showsWhatIsSeen = [&] {
        // The made area must cover what is seen and be no more than twice the view in each
        // direction. The drawing layer must cover the same area.
        const QRect made = picture->area();
        EXPECT_TRUE(made.contains(seen())) << made.x() << "," << made.y();
        EXPECT_LE(made.width(), 2 * view.width());
        EXPECT_LE(made.height(), 2 * view.height());
        EXPECT_EQ(layer->area(), made);
        // The engine renders the same area for comparison. Its right and bottom edges are
        // exclusive, hence the +1.
        const Picture reference = image->Engine().ShownArea({made.left(), made.top(), made.right() + 1, made.bottom() + 1});
        for (QPoint p : {seen().topLeft(), seen().center(), seen().bottomRight()}) {
            const QPoint local = p - made.topLeft();
            ASSERT_EQ(picture->picture().pixel(local) & 0xFFFFFF, reference.colourAt(local.x(), local.y()))
                << p.x() << "," << p.y();
        }
    };
    showsWhatIsSeen();
    // Scrolling far away must make a new area around the new view.
    box->horizontalScrollBar()->setValue(20000);
    box->verticalScrollBar()->setValue(12000);
    showsWhatIsSeen();

    // A drawing made there comes back with the part it lies on.
    image->SelectLineTool();
    auto* surface = layer;
    const QPoint from = seen().topLeft() + QPoint(40, 40), to = from + QPoint(120, 80);
    QTest::mousePress(surface, Qt::LeftButton, {}, from);
    QTest::mouseMove(surface, to);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
    ASSERT_EQ(image->GetDrawObjectCount(), 1);
    const QPoint onTheLine = (from + to) / 2;
    // The line's midpoint is taken in the layer's picture by subtracting the layer's origin. A
    // non-zero alpha there means the line was drawn.
    auto drawn = [&] { return qAlpha(layer->picture().pixel(onTheLine - layer->origin())) != 0; };
    EXPECT_TRUE(drawn());
    // Scrolling away and back rebuilds the area. The line must be drawn again with it, and no
    // message may appear.
    box->horizontalScrollBar()->setValue(5000);
    showsWhatIsSeen();
    box->horizontalScrollBar()->setValue(20000);
    showsWhatIsSeen();
    EXPECT_TRUE(drawn());
    EXPECT_TRUE(host.messages.messages.empty());
}
