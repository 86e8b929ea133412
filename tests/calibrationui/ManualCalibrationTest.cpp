/*
 * Drives the manual calibration window (TCalibrationX) inside a running main window over a scratch
 * archive. Each test opens an image, calls up the window with a toolbar action, enters values as a
 * user would through the widgets, and triggers its actions. Checks then cover the image's pixel
 * size, its calibration, its status text and the archive rows read back with sqlite3. Apply
 * changes the image; Add stores the calibration and links it to the active image's UID. Reset,
 * grid picking and Delete are checked too, as is reopening an image that has a link.
 */
#include "platform/ConversionError.h"
#include "imageview/ui/uCalibrationX.h"
#include "platform/Numbers.h"
#include "tests/calibrationui/CalibrationUiSupport.h"
#include "tests/common/GuiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// The UID pydicom's ultrasound image has, which every ultrasound test file keeps.
const std::string kUsUid = "1.2.840.1136190195280574824680000700.3.0.1.19970424140438";

struct ManualProgram : CalibrationProgram {
    using CalibrationProgram::CalibrationProgram;
    TCalibrationX* window() const
    {
        // qobject_cast gives null if the tool window is not a TCalibrationX.
        return qobject_cast<TCalibrationX*>(form->FindToolWindow(TMainForm::ToolWindow::CalibrationX));
    }
    std::vector<std::string> query(const std::string& sql) const
    {
        kxtest::CommandResult r = kxtest::run({"sqlite3", pf.file("KX_Viewer.s3db"), sql});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> out;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
};

// Chooses a list item by its text, as the user does.
void choose(QComboBox* list, const QString& text)
{
    // A text missing from the list fails the test and returns from this helper without changing
    // the list.
    const int index = list->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    list->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, and the window reacts to activated, so it is
    // emitted here as a user's pick would.
    emit list->activated(index);
}

// The values of a calibration to apply: direction, delta text, unit, spatial format, data type.
void enter(TCalibrationX* w, QRadioButton* direction, const QString& delta, const QString& units)
{
    // The direction is clicked first because the unit choice is applied to the axis that direction
    // selects.
    direction->click();
    w->txtPhysicalDelta->setText(delta);
    choose(w->txtPhysicalUnitsDirection, units);
    choose(w->txtRegionSpatialFormat, "2D (tissue or flow)");
    choose(w->txtRegionDataType, "Tissue");
}

} // namespace

TEST(ManualCalibration, TheDistancesGiveTheDeltaAndApplyCalibratesTheImage)
{
    // false: the region calibration is not applied when the file opens.
    ManualProgram p(false);
    TDicomImage* image = p.open(kxtest::fixture("dicom/ct_explicit_le.dcm"));
    ASSERT_TRUE(image);
    p.run("actToolsCalibration");
    TCalibrationX* w = p.window();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Image(), image);
    EXPECT_EQ(w->windowTitle(), "Calibrazione manuale");
    // -1 before anything is stored or loaded. Copying a region gives 0, and stored rows have ids
    // above 0.
    EXPECT_EQ(w->CalibrationId(), -1);
    EXPECT_FALSE(w->actAddDb->isEnabled());
    EXPECT_FALSE(w->actDelDb->isEnabled());
    // Equal deltas and units: X=Y, with the calibration's delta.
    EXPECT_TRUE(w->btnXY->isChecked());
    // The image's equal 1.0 deltas are shown with seven decimals.
    EXPECT_EQ(w->txtPhysicalDelta->text(), "1.0000000");
    EXPECT_EQ(w->txtPhysicalUnitsDirection->count(), 14);
    EXPECT_EQ(w->txtRegionSpatialFormat->count(), 7);
    EXPECT_EQ(w->txtRegionDataType->count(), 20);
    EXPECT_EQ(w->txtPhysicalUnitsDirection->currentIndex(), -1) << "\"px\" is no unit of the list";

    w->txtDistPixel->setText("200");
    w->txtDistReal->setText("50");
    // 50 / 200 = 0.25. A real distance of 0 then leaves the delta as it is.
    EXPECT_EQ(w->txtPhysicalDelta->text(), "0.2500000");
    w->txtDistReal->setText("0");
    EXPECT_EQ(w->txtPhysicalDelta->text(), "0.2500000");
    w->txtDistReal->setText("12a");
    // The failure names the window whose field it was.
    EXPECT_EQ(p.errors(), (std::vector<std::string>{"Calibrazione manuale: " + std::string(ConversionError::notFloat("12a").what())}));
    EXPECT_EQ(w->txtPhysicalDelta->text(), "0.2500000");
    // Cleared so the later empty check covers only what follows.
    p.messages.messages.clear();
    w->txtDistReal->setText("50");

    w->btnX->click();
    choose(w->txtPhysicalUnitsDirection, "cm");
    EXPECT_EQ(image->Calibration.PhysicalUnitsX, "cm") << "a list choice goes to the calibration";
    choose(w->txtRegionDataType, "Tissue");
    // Applying in X sets the pixel width to 0.25, resets the Y delta to 1 with no unit, and puts
    // the data type in status field 9.
    w->actApply->trigger();
    EXPECT_EQ(image->DCMmmWid(), 0.25);
    EXPECT_EQ(image->Calibration.PhysicalDeltaX, 0.25);
    EXPECT_EQ(image->Calibration.PhysicalDeltaY, 1.0);
    EXPECT_EQ(image->Calibration.PhysicalUnitsY, "");
    EXPECT_EQ(image->StatusText(9), "Tissue") << "WM_CALIBRATION_APPLIED";
    EXPECT_TRUE(w->actAddDb->isEnabled());
    EXPECT_FALSE(w->actDelDb->isEnabled());
    EXPECT_TRUE(p.messages.messages.empty());

    // Reset: the image back to 1 x 1, the calibration's names and deltas kept.
    w->actReset->trigger();
    EXPECT_EQ(image->DCMmmWid(), 1);
    EXPECT_EQ(image->DCMmmHt(), 1);
    EXPECT_EQ(image->Calibration.PhysicalDeltaX, 0.25);
    EXPECT_EQ(image->Calibration.RegionDataType, "Tissue");
    EXPECT_EQ(w->txtPhysicalDelta->text(), "");
    EXPECT_EQ(w->txtPhysicalUnitsDirection->currentIndex(), 0);
    EXPECT_FALSE(w->actAddDb->isEnabled());

    // Nothing to apply, or a delta that is no pixel size: nothing changes and nothing is said.
    image->SetStatusText(9, "kept");
    // An empty, negative or zero delta is ignored without a message, and the status text set just
    // before stays.
    for (const char* delta : {"", "-1", "0"}) {
        w->txtPhysicalDelta->setText(delta);
        w->actApply->trigger();
        EXPECT_EQ(image->DCMmmWid(), 1) << delta;
        EXPECT_EQ(image->StatusText(9), "kept") << delta;
    }
    EXPECT_TRUE(p.messages.messages.empty());
    // Distances that are numbers and a delta that is not: the conversion error, nothing changes.
    w->txtDistPixel->setText("10");
    w->txtDistReal->setText("5");
    w->txtPhysicalDelta->setText("x");
    w->actApply->trigger();
    // The failure names the command by its caption.
    EXPECT_EQ(p.errors(), (std::vector<std::string>{w->actApply->text().toStdString() + ": " + ConversionError::notFloat("x").what()}));
    EXPECT_EQ(image->DCMmmWid(), 1);

    // Get: the active image's measured line becomes the pixel distance.
    image->DCMlineDraw(0, 0, 30, 40);
    ASSERT_GT(image->DCMlineMM(), 0);
    w->actGet->trigger();
    // The pixel distance shows the length in the same seven-decimal format.
    EXPECT_EQ(w->txtDistPixel->text(), QString::fromStdString(FormatSevenDigits(image->DCMlineMM())));
}

TEST(ManualCalibration, StoredCalibrationsAreAddedUpdatedLinkedAndDeleted)
{
    ManualProgram p(false);
    TDicomImage* image = p.open(CalibrationProgram::us("us-regions.dcm"));
    ASSERT_TRUE(image);
    ASSERT_EQ(ActiveSopInstanceUid, kUsUid);
    p.run("actToolsCalibration");
    TCalibrationX* w = p.window();
    ASSERT_TRUE(w);
    const std::string rows = "SELECT id, physical_delta_x, quote(physical_delta_y), physical_units_x, "
                             "quote(physical_units_y), region_spatial_format, region_data_type FROM tbl_calibration";

    enter(w, w->btnXY, "0.5", "cm");
    w->actApply->trigger();
    w->actAddDb->trigger();
    const int32_t first = w->CalibrationId();
    ASSERT_GT(first, 0);
    // Adding the same calibration again creates no second row or link.
    w->actAddDb->trigger(); // the same row again
    const std::string firstRow = std::to_string(first) + "|0.5|0.5|cm|'cm'|2D (tissue or flow)|Tissue";
    EXPECT_EQ(p.query(rows), (std::vector<std::string>{firstRow}));
    EXPECT_EQ(p.query("SELECT id_calibration, sop_instance_uid FROM tbl_calibration_image"),
              (std::vector<std::string>{std::to_string(first) + "|" + kUsUid}));
    EXPECT_EQ(w->CalibrationGrid->rowCount(), 1);

    // After a reset an equal X=Y calibration finds the stored row; an X-only one never does.
    w->actReset->trigger();
    enter(w, w->btnXY, "0.5", "cm");
    w->actApply->trigger();
    w->actAddDb->trigger();
    EXPECT_EQ(w->CalibrationId(), first);
    // Each X-only add inserts a new row, since such rows never match, and relinks the UID to it.
    for (int i = 0; i < 2; ++i) {
        w->actReset->trigger();
        enter(w, w->btnX, "0.5", "cm");
        w->actApply->trigger();
        w->actAddDb->trigger();
        EXPECT_GT(w->CalibrationId(), first);
    }
    const std::vector<std::string> stored = p.query(rows);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1], std::to_string(first + 1) + "|0.5|NULL|cm|NULL|2D (tissue or flow)|Tissue");
    EXPECT_EQ(w->CalibrationGrid->rowCount(), 3);
    EXPECT_EQ(w->CalibrationGrid->item(1, 3)->text(), "") << "no Y delta";
    // Column 3 is the Y delta, empty for X-only rows. Column 6 is hidden.
    EXPECT_TRUE(w->CalibrationGrid->isColumnHidden(6));

    // Picking a row on the second page.
    w->Pages->setCurrentIndex(1);
    w->actReset->trigger();
    // Picking row 0 loads the first calibration and switches back to the first page.
    w->CalibrationGridDblClick(0);
    EXPECT_EQ(w->CalibrationId(), first);
    EXPECT_EQ(w->txtPhysicalDelta->text(), "0.5000000");
    EXPECT_EQ(w->txtPhysicalUnitsDirection->currentText(), "cm");
    EXPECT_EQ(w->Pages->currentIndex(), 0);
    EXPECT_TRUE(w->actDelDb->isEnabled());

    // The image's link now names the last X-only row: opening the image again applies it, Y kept.
    const int32_t last = first + 2;
    EXPECT_EQ(p.query("SELECT id_calibration FROM tbl_calibration_image"), (std::vector<std::string>{std::to_string(last)}));
    // This file has the same UID, so opening it applies the linked X-only row. The width becomes
    // 0.5 and Y stays at 1 in "px".
    TDicomImage* again = p.open(CalibrationProgram::us("us-nodeltay.dcm"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->DCMmmWid(), 0.5);
    EXPECT_EQ(again->DCMmmHt(), 1.0) << "the X-only calibration leaves the pixel height";
    EXPECT_EQ(again->Calibration.PhysicalUnitsX, "cm");
    EXPECT_EQ(again->Calibration.PhysicalUnitsY, "px");
    EXPECT_EQ(again->StatusText(9), "Tissue");

    // Deleting the linked row: the grid no longer lists it and the image keeps its own values.
    w->CalibrationGridDblClick(2);
    ASSERT_EQ(w->CalibrationId(), last);
    w->actDelDb->trigger();
    // After Delete the id is 0 and the grid loses the row, but the image link remains.
    EXPECT_EQ(w->CalibrationId(), 0);
    EXPECT_EQ(w->CalibrationGrid->rowCount(), 2);
    EXPECT_EQ(p.query("SELECT count(*) FROM tbl_calibration_image"), (std::vector<std::string>{"1"}));
    // Switching the active window away and back must not change the image's pixel width, which the
    // link to the deleted row leaves alone.
    again->setDCMmmWid(0.125);
    p.form->mdiArea()->setActiveSubWindow(p.form->mdiArea()->subWindowList().front());
    p.form->mdiArea()->setActiveSubWindow(p.form->mdiArea()->subWindowList().back());
    ASSERT_EQ(p.form->ActiveImage(), again);
    EXPECT_EQ(again->DCMmmWid(), 0.125);
    EXPECT_TRUE(p.messages.messages.empty()) << p.errors().front();
}

TEST(ManualCalibration, AUidHoldingAQuoteIsLinkedAndFoundAsItIs)
{
    ManualProgram p(false);
    TDicomImage* image = p.open(kxtest::fixture("dicom/ct_explicit_le.dcm"));
    ASSERT_TRUE(image);
    p.run("actToolsCalibration");
    TCalibrationX* w = p.window();
    // A Y-only calibration of 0.3 sets only the pixel height.
    enter(w, w->btnY, "0.3", "cm");
    w->actApply->trigger();
    EXPECT_EQ(image->DCMmmHt(), 0.3);
    // The UID holding a quote and SQL text is linked and read back verbatim.
    ActiveSopInstanceUid = "1.2.3'; DROP TABLE tbl_calibration; --";
    w->actAddDb->trigger();
    EXPECT_EQ(p.query("SELECT sop_instance_uid FROM tbl_calibration_image"),
              (std::vector<std::string>{"1.2.3'; DROP TABLE tbl_calibration; --"}));
    EXPECT_EQ(p.query("SELECT quote(physical_delta_x), physical_delta_y FROM tbl_calibration"),
              (std::vector<std::string>{"NULL|0.3"}));
    // The height is reset and the width changed so the load below shows only the Y axis being
    // applied.
    image->setDCMmmHt(1);
    image->setDCMmmWid(0.7);
    image->LoadStoredCalibration("1.2.3'; DROP TABLE tbl_calibration; --");
    EXPECT_EQ(image->DCMmmHt(), 0.3);
    EXPECT_EQ(image->DCMmmWid(), 0.7) << "the Y-only calibration leaves the pixel width";
}

TEST(ManualCalibration, CopyingTheRegionStartsFromTheChosenRegion)
{
    // The default setting applies region calibration at open, so region 2 (the larger) is the
    // chosen one.
    ManualProgram p;
    TDicomImage* image = p.open(CalibrationProgram::us("us-regions.dcm"));
    ASSERT_TRUE(image);
    p.run("actUSRegionCalibrationCopy");
    TCalibrationX* w = p.window();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    // Region 2's X delta 0.01 differs from its Y delta -1.5e-05, so X is chosen.
    EXPECT_TRUE(w->btnX->isChecked()) << "the deltas differ";
    EXPECT_EQ(w->txtPhysicalDelta->text(), "0.0100000");
    EXPECT_EQ(w->txtPhysicalUnitsDirection->currentText(), "seconds");
    EXPECT_EQ(w->txtRegionSpatialFormat->currentText(), "Spectral (CW or PW Doppler)");
    EXPECT_EQ(w->txtRegionDataType->currentText(), "PW Spectral Doppler");
    EXPECT_EQ(w->CalibrationId(), 0);
    w->btnY->click();
    // LoadFromRegion refills the fields from the region for the now-chosen Y axis.
    w->LoadFromRegion();
    EXPECT_EQ(w->txtPhysicalDelta->text(), "-0.0000150");
    EXPECT_EQ(w->txtPhysicalUnitsDirection->currentText(), "cm/sec");

    // The command toggles the one window; closing its image stops it.
    p.run("actToolsCalibration");
    EXPECT_FALSE(w->isVisible());
    p.run("actToolsCalibration");
    EXPECT_TRUE(w->isVisible());
    p.form->mdiArea()->subWindowList().front()->close();
    // Processing deferred deletes lets the window see that its image is gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed frame goes
    ASSERT_EQ(w->Image(), nullptr);
    for (QAction* a : {w->actApply, w->actGet, w->actReset, w->actAddDb, w->actDelDb})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // Closing the image disables the window's actions but keeps the field text.
    EXPECT_EQ(w->txtPhysicalDelta->text(), "-0.0000150");
}
