/*
 * Exercises ultrasound region calibration through the main window that CalibrationProgram builds:
 * opening a file, moving between regions with the Next and Previous actions or the region menu,
 * and what each choice does to the calibration, the status panels, the rulers and the region
 * outline on the drawing layer. Other tests cover the region info tool window: its rows, which
 * cells can be edited, how Apply and Reset act, what happens when its image closes, and that the
 * command reuses one dock. A last test steps the ruler scale button through its divisions. Each
 * test builds its own CalibrationProgram, so no state passes between tests.
 */
#include "platform/ConversionError.h"
#include "imageview/engine/ImageTools.h"
#include "imageview/ui/uUSRegionCalibrationInfo.h"
#include "tests/calibrationui/CalibrationUiSupport.h"

#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPalette>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// Collects each action's text in menu order, including the leading entry with no region, so a
// whole menu can be compared with one QStringList.
QStringList menuTexts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << a->text();
    return out;
}

// Reads column 1 of the window's first six rows, the values beside the labels in column 0, in the
// label order that the labels test checks: format, data type, units X, units Y, delta X, delta Y.
QStringList regionWindowValues(const TUSRegionCalibrationInfo& w)
{
    QStringList out;
    for (int r = 0; r < 6; ++r)
        out << w.Cells(1, r);
    return out;
}

} // namespace

// With the default CalibrationProgram, region calibration is on and the file opens on region 2,
// the spectral one. Its deltas become the mm per pixel (0.01 wide, -1.5e-05 high), the vertical
// ruler's origin moves to y 25, the region's top, and both rulers switch to custom divisions.
TEST(RegionCalibration, AnUltrasoundFileOpensCalibratedByItsLargestRegion)
{
    CalibrationProgram p;
    TDicomImage* image = p.open(CalibrationProgram::us("us-regions.dcm"));
    ASSERT_TRUE(image);
    EXPECT_TRUE(p.messages.messages.empty());
    const TCalibration& c = image->Calibration;
    EXPECT_EQ(c.RegionNames, (std::vector<std::string>{"2D (tissue or flow)", "Spectral (CW or PW Doppler)"}));
    EXPECT_EQ(c.Region, 2);
    EXPECT_EQ(image->StatusText(0), "Calibration");
    EXPECT_EQ(image->StatusText(9), "Spectral (CW or PW Doppler)");
    EXPECT_EQ(image->StatusText(7), "hor: 0.00 seconds");
    EXPECT_EQ(image->StatusText(8), "ver: 0.00 cm/sec");
    EXPECT_EQ(image->DCMmmWid(), 0.01);
    EXPECT_EQ(image->DCMmmHt(), -1.5e-05);
    EXPECT_EQ(image->RulerHor()->X0(), 0);
    EXPECT_EQ(image->RulerVer()->Y0(), 25);
    EXPECT_EQ(image->RulerHor()->Delta(), 0.01);
    EXPECT_EQ(image->RulerVer()->Delta(), -1.5e-05);
    EXPECT_EQ(image->RulerHor()->Divisions(), dvCustom);
    EXPECT_EQ(image->RulerVer()->Divisions(), dvCustom);
    // The region's rectangle on the drawing layer, which stays above the picture.
    const QImage& layer = CalibrationProgram::layer(image);
    // The outline is drawn in the palette's Link colour on the region's edges: the four corners
    // (0,25), (78,25), (0,58), (78,58) and a point on the top edge at x 40. The interior stays
    // transparent, and so does (79,59), one pixel beyond the outline's far corner.
    const QColor link = image->palette().color(QPalette::Link);
    for (QPoint corner : {QPoint(0, 25), QPoint(78, 25), QPoint(0, 58), QPoint(78, 58), QPoint(40, 25)})
        EXPECT_EQ(layer.pixelColor(corner), link) << corner.x() << "," << corner.y();
    EXPECT_EQ(layer.pixelColor(40, 40).alpha(), 0) << "inside stays clear";
    EXPECT_EQ(layer.pixelColor(79, 59).alpha(), 0) << "the far corner is outside";
    QWidget* drawing = image->findChild<QWidget*>("ImageDrawing");
    QWidget* picture = image->findChild<QWidget*>("Image");
    // Qt paints a later sibling above an earlier one, so a higher index in the shared parent's
    // children list for the drawing layer than for the picture means drawings show on top of the
    // image.
    EXPECT_GT(drawing->parentWidget()->children().indexOf(drawing), drawing->parentWidget()->children().indexOf(picture));
    // The region drop-down and tool bar.
    EXPECT_EQ(menuTexts(p.form->RegionMenu()), QStringList({"nessuna", "2D (tissue or flow)", "Spectral (CW or PW Doppler)"}));
    EXPECT_TRUE(p.form->Action("actUSRegionCalibrationNext")->isEnabled());
}

TEST(RegionCalibration, NextAndPreviousWrapAndTheMenuChoosesARegionOrNone)
{
    CalibrationProgram p;
    TDicomImage* image = p.open(CalibrationProgram::us("us-regions.dcm"));
    ASSERT_TRUE(image);
    // Each row gives an action, the region it must reach, the text of panel 9 and the mm height.
    // The vertical ruler's origin is expected at 0 for region 1 and at 25, region 2's top, for
    // region 2.
    struct Step { const char* action; int region; QString panel9; double mmHt; };
    for (const Step& s : std::initializer_list<Step>{{"actUSRegionCalibrationNext", 1, "Tissue", 0.0271},
             {"actUSRegionCalibrationNext", 2, "PW Spectral Doppler", -1.5e-05},
             {"actUSRegionCalibrationPrevious", 1, "Tissue", 0.0271},
             {"actUSRegionCalibrationPrevious", 2, "PW Spectral Doppler", -1.5e-05}}) {
        // Starting on region 2 of two, the rows trace 2 to 1 (Next wraps past the last), 1 to 2, 2
        // to 1 with Previous, then 1 to 2 (Previous wraps past the first).
        p.run(s.action);
        EXPECT_EQ(image->Calibration.Region, s.region) << s.action;
        EXPECT_EQ(image->StatusText(9), s.panel9) << s.action;
        EXPECT_EQ(image->DCMmmHt(), s.mmHt) << s.action;
        EXPECT_EQ(image->RulerVer()->Y0(), s.region == 1 ? 0 : 25) << s.action;
    }
    // Menu indices equal region numbers because entry 0 is the entry with no region, so
    // actions()[1] selects region 1 and its width delta 0.0271.
    p.form->RegionMenu()->actions()[1]->trigger();
    EXPECT_EQ(image->Calibration.Region, 1);
    EXPECT_EQ(image->StatusText(9), "2D (tissue or flow)");
    EXPECT_EQ(image->DCMmmWid(), 0.0271);

    // Choosing no region drops the calibration: units "px", 1 mm per pixel both ways, an empty
    // panel 9, "Pixels" in panel 0, only the prefixes in panels 7 and 8, pixel rulers with a step
    // of 1, and no outline left on the layer.
    p.form->RegionMenu()->actions()[0]->trigger(); // "nessuna"
    EXPECT_EQ(image->Calibration.Region, 0);
    EXPECT_EQ(image->Calibration.PhysicalUnitsX, "px");
    EXPECT_EQ(image->DCMmmWid(), 1);
    EXPECT_EQ(image->DCMmmHt(), 1);
    EXPECT_EQ(image->StatusText(9), "");
    EXPECT_EQ(image->StatusText(0), "Pixels");
    EXPECT_EQ(image->StatusText(7), "hor: ");
    EXPECT_EQ(image->StatusText(8), "ver: ");
    EXPECT_EQ(image->RulerHor()->Divisions(), dvPixels);
    EXPECT_EQ(image->RulerHor()->Delta(), 1);
    EXPECT_EQ(CalibrationProgram::layer(image).pixelColor(0, 25).alpha(), 0) << "the rectangle went";
}

// Each step below may rebuild or redraw the drawing layer, through zoom, frame changes, window
// geometry or rulers, and the outline is checked after every one of them.
TEST(RegionCalibration, TheRegionsOutlineStaysWhereverTheLayerIsMadeAgain)
{
    CalibrationProgram p;
    TDicomImage* image = p.open(CalibrationProgram::us("us-frames.dcm")); // three frames, region 2 (0,100)-(255,239)
    ASSERT_TRUE(image);
    ASSERT_EQ(image->Calibration.Region, 2);
    ASSERT_EQ(image->DCMimageSlices(), 3);
    const QColor link = image->palette().color(QPalette::Link);
    auto* drawing = image->findChild<ImageControl*>("ImageDrawing");
    // The region's corners on the layer, at the zoom shown; the far corner (255, 239) itself is outside.
    auto expectOutline = [&](const char* after) {
        QApplication::processEvents();
        const QImage& layer = CalibrationProgram::layer(image);
        const int zoom = image->DCMzoomPct();
        const auto at = [&](int x, int y) {
            return QPoint(ImageToControlPixel(x, zoom), ImageToControlPixel(y, zoom)) - drawing->origin();
        };
        const QPoint topLeft = at(0, 100), bottomRight = at(255, 239) - QPoint(1, 1);
        for (QPoint corner : {topLeft, bottomRight, QPoint(bottomRight.x(), topLeft.y()), QPoint(topLeft.x(), bottomRight.y())})
            EXPECT_EQ(layer.pixelColor(corner).name(QColor::HexArgb), link.name(QColor::HexArgb))
                << after << ": " << corner.x() << "," << corner.y() << " at " << zoom;
        EXPECT_EQ(layer.pixelColor((topLeft + bottomRight) / 2).alpha(), 0) << after << ": inside stays clear";
    };
    expectOutline("opened");
    // The sub-window that holds the image, used by the resize, maximise and restore steps.
    QMdiSubWindow* frame = p.form->mdiArea()->subWindowList().front();
    struct Step { const char* name; std::function<void()> run; };
    for (const Step& s : std::initializer_list<Step>{
             {"zoom in", [&] { image->ZoomIn(); }},
             {"zoom out", [&] { image->ZoomOut(); image->ZoomOut(); }},
             {"zoom back", [&] { image->ZoomReset(); }},
             {"fit the window", [&] { image->ResizeWindow(); }},
             {"next frame", [&] { image->PlayerNext(); }},
             {"last frame", [&] { image->PlayerEnd(); }},
             {"a frame by number", [&] { image->GotoSlice(2); }},
             {"a cine tick", [&] { image->TimerTimer(); }},
             {"the first frame", [&] { p.form->Action("actPlayerStart")->trigger(); }},
             {"resize", [&] { frame->resize(frame->size() + QSize(60, 40)); }},
             {"rulers", [&] { image->ToggleRulers(); }},
             {"maximise", [&] { frame->showMaximized(); }},
             {"restore", [&] { frame->showNormal(); }}}) {
        s.run();
        expectOutline(s.name);
    }
    // The cine: each frame it shows keeps the outline.
    image->SetPlayerSpeed(100);
    image->PlayerPlay();
    const int from = image->DCMslice();
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->DCMslice() != from; }, 60000)) << "the cine showed no other frame";
    expectOutline("the cine");
    image->PlayerPause();
    // Without a region no outline is drawn any more, at any zoom.
    p.form->RegionMenu()->actions()[0]->trigger();
    image->ZoomIn();
    QApplication::processEvents();
    EXPECT_EQ(CalibrationProgram::layer(image).pixelColor(0, ImageToControlPixel(100, image->DCMzoomPct())).alpha(), 0);
}

TEST(RegionCalibration, WithoutTheSettingRegionsAreListedButNotChosen)
{
    // The false argument turns the region setting off: regions are still read from the header (two
    // here), but region 0 stays chosen and the rulers stay in pixels.
    CalibrationProgram p(false);
    TDicomImage* image = p.open(CalibrationProgram::us("us-regions.dcm"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Calibration.GetRegionCount(), 2);
    EXPECT_EQ(image->Calibration.Region, 0);
    EXPECT_EQ(image->StatusText(0), "Pixels");
    EXPECT_EQ(image->RulerHor()->Divisions(), dvPixels);
}

TEST(RegionCalibration, AFileWithoutRegionsKeepsItsPixelSpacingWhenTheSettingIsOn)
{
    CalibrationProgram p;
    // A CT file has no ultrasound regions, so region 0 stays chosen while its own pixel spacing
    // keeps DCMmmWid away from 1. Next is disabled since there is no region to step to.
    TDicomImage* image = p.open(kxtest::fixture("dicom/ct_explicit_le.dcm"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Calibration.Region, 0);
    EXPECT_NE(image->DCMmmWid(), 1.0) << "the CT's pixel spacing stays";
    EXPECT_EQ(image->StatusText(0), "Pixels");
    EXPECT_FALSE(p.form->Action("actUSRegionCalibrationNext")->isEnabled());
}

TEST(RegionCalibration, AHeaderValueThatIsNoNumberIsReportedAndTheImageStillOpens)
{
    CalibrationProgram p;
    // The error text carries the raw header value that failed to parse as a float; the file still
    // opens and both regions are counted.
    TDicomImage* image = p.open(CalibrationProgram::us("us-baddelta.dcm"));
    ASSERT_TRUE(image);
    EXPECT_EQ(p.errors(), (std::vector<std::string>{ConversionError::notFloat("0.1\\0.2").what()}));
    EXPECT_EQ(image->Calibration.GetRegionCount(), 2);
}

TEST(RegionWindow, ShowsTheChosenRegionAndAppliesTheDeltasOneAfterTheOther)
{
    CalibrationProgram p;
    TDicomImage* image = p.open(CalibrationProgram::us("us-regions.dcm"));
    ASSERT_TRUE(image);
    // The command opens the tool window bound to the active image. Only rows 4 and 5, the deltas,
    // are editable, and delta Y is written in fixed notation as "-0.000015".
    p.run("actUSRegionCalibrationInfo");
    auto* window = qobject_cast<TUSRegionCalibrationInfo*>(p.form->FindToolWindow(TMainForm::ToolWindow::USRegionInfo));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "US Region Calibration");
    EXPECT_EQ(window->Image(), image);
    QStringList labels;
    for (int r = 0; r < 6; ++r)
        labels << window->Cells(0, r);
    EXPECT_EQ(labels, QStringList({"Region Spatial Format", "Region Data Type", "Physical Units X", "Physical Units Y",
                          "Physical Delta X", "Physical Delta Y"}));
    EXPECT_EQ(regionWindowValues(*window), QStringList({"Spectral (CW or PW Doppler)", "PW Spectral Doppler", "seconds",
                                               "cm/sec", "0.01", "-0.000015"}));
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(window->RowEditable(r), r >= 4) << r;

    // A wrong Y cell keeps the new X.
    window->SetCell(4, "0.5");
    window->SetCell(5, "abc");
    window->actApply->trigger();
    EXPECT_EQ(image->Calibration.PhysicalDeltaX, 0.5);
    EXPECT_EQ(image->Calibration.PhysicalDeltaY, -1.5e-05);
    EXPECT_EQ(p.errors(), (std::vector<std::string>{ConversionError::notFloat("abc").what()}));
    // Reset reads the region from the header again.
    window->actReset->trigger();
    EXPECT_EQ(image->Calibration.PhysicalDeltaX, 0.01);
    EXPECT_EQ(regionWindowValues(*window)[4], "0.01");
    // Next shows the new region in the window.
    p.run("actUSRegionCalibrationNext");
    EXPECT_EQ(regionWindowValues(*window)[0], "2D (tissue or flow)");
    // A second use of the command shows the one window again: no second dock joins the first.
    p.form->HideDocked(window);
    p.run("actUSRegionCalibrationInfo");
    EXPECT_EQ(p.form->FindToolWindow(TMainForm::ToolWindow::USRegionInfo), window);
    EXPECT_TRUE(window->isVisible());
    p.run("actUSRegionCalibrationInfo");
    int docks = 0;
    for (QDockWidget* dock : p.form->findChildren<QDockWidget*>())
        docks += dock->widget() == window || dock == window;
    EXPECT_EQ(docks, 1);
}

TEST(RegionWindow, KeepsItsValuesAndStopsActingWhenItsImageCloses)
{
    CalibrationProgram p;
    TDicomImage* image = p.open(CalibrationProgram::us("us-regions.dcm"));
    ASSERT_TRUE(image);
    p.run("actUSRegionCalibrationInfo");
    auto* window = qobject_cast<TUSRegionCalibrationInfo*>(p.form->FindToolWindow(TMainForm::ToolWindow::USRegionInfo));
    ASSERT_TRUE(window);
    const QStringList shown = regionWindowValues(*window);
    QMdiSubWindow* frame = p.form->mdiArea()->subWindowList().front();
    frame->close();
    // Runs deferred deletions so the closed frame is destroyed before the window is checked; its
    // image link must then be null, while the values it showed stay in place and Apply and Reset
    // are disabled.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed frame goes
    ASSERT_EQ(window->Image(), nullptr);
    EXPECT_EQ(regionWindowValues(*window), shown);
    EXPECT_FALSE(window->actApply->isEnabled());
    EXPECT_FALSE(window->actReset->isEnabled());
    window->actApply->trigger();
    EXPECT_TRUE(p.messages.messages.empty());
}

TEST(RulerScale, TheButtonStepsBothRulersThroughTheDivisions)
{
    // The region setting is off and the deltas are set straight on the calibration (0.5 and 0.25),
    // so the Calibration division has deltas to use.
    CalibrationProgram p(false);
    TDicomImage* image = p.open(kxtest::fixture("dicom/ct_explicit_le.dcm"));
    ASSERT_TRUE(image);
    auto* button = image->findChild<QToolButton*>("btnRulerScale");
    ASSERT_TRUE(button);
    image->Calibration.PhysicalDeltaX = 0.5;
    image->Calibration.PhysicalDeltaY = 0.25;
    QStringList shown;
    // Starting from Pixels, five clicks cycle Inches, Centimeters, Picas, Calibration and back to
    // Pixels, each click keeping both rulers on the same division.
    for (int i = 0; i < 5; ++i) {
        button->click();
        EXPECT_EQ(image->RulerVer()->Divisions(), image->RulerHor()->Divisions());
        shown << image->StatusText(0);
    }
    EXPECT_EQ(shown, QStringList({"Inches", "Centimeters", "Picas", "Calibration", "Pixels"}));
    // Leaving picas the rulers took the calibration's deltas.
    EXPECT_EQ(image->RulerHor()->Delta(), 0.5);
    EXPECT_EQ(image->RulerVer()->Delta(), 0.25);
    // Without a delta X the calibration is no division: after picas come pixels.
    image->Calibration.PhysicalDeltaX = 0;
    for (int i = 0; i < 4; ++i)
        button->click();
    EXPECT_EQ(image->StatusText(0), "Pixels");
    EXPECT_EQ(image->RulerVer()->GetDivisionsName(), "Pixels");
}
