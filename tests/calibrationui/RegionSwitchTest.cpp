// Switching the ultrasound region of an image with an image operation and a drawing, in the main window: the
// picture keeps its operation, the list keeps its record, the drawings go from the layer for good, the status
// bar reads the new region's units, and what the archive stores and gives back is what was shown.
#include "archive/core/uLocalDB.h"
#include "imageview/ui/PanelStatusBar.h"
#include "imageview/ui/uGraphicFilters.h"
#include "tests/calibrationui/CalibrationUiSupport.h"

#include <QApplication>
#include <QMdiArea>
#include <QTest>

namespace {

QImage shown(TDicomImage* image)
{
    return image->findChild<ImageControl*>("Image")->picture().copy();
}

// A drag with the left button on the drawing layer, at control pixels (the window is at 100 %).
void drag(TDicomImage* image, QPoint from, QPoint to)
{
    QWidget* layer = image->findChild<QWidget*>("ImageDrawing");
    QTest::mousePress(layer, Qt::LeftButton, {}, from);
    QTest::mouseMove(layer, to);
    QTest::mouseRelease(layer, Qt::LeftButton, {}, to);
}

} // namespace

TEST(RegionSwitch, PictureOperationsDrawingsAndTheArchiveStayInStep)
{
    CalibrationProgram p;
    const std::string file = CalibrationProgram::us("us-two-regions.dcm");
    TDicomImage* image = p.open(file);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->Calibration.Region, 2) << "the Doppler region is the larger";
    TGraphicFilters* filters = p.form->GraphicFiltersWindow();
    ASSERT_TRUE(filters);
    filters->ApplyFilterOperation(foInvertColor, true, 0, 0);
    const QImage processed = shown(image);

    // A vertical line of 40 pixels in the Doppler region reads a positive velocity.
    image->SelectLineVerTool();
    drag(image, {30, 120}, {30, 160});
    EXPECT_EQ(image->StatusText(8), "ver: 10.00 cm/sec");
    EXPECT_EQ(image->StatusText(5), "L: 10.00 cm/sec") << "a vertical line's length is a velocity";
    auto* bar = image->findChild<PanelStatusBar*>("StatusBar");
    ASSERT_NE(bar, nullptr);
    for (int panel : {3, 4, 5, 7, 8})
        EXPECT_TRUE(bar->showsWhole(panel)) << panel << ": \"" << image->StatusText(panel).toStdString() << "\" is cut";
    ASSERT_EQ(image->GetDrawObjectCount(), 1);
    const QImage& layer = CalibrationProgram::layer(image);
    ASSERT_GT(layer.pixelColor(30, 140).alpha(), 0) << "the line on the layer";

    p.run("actUSRegionCalibrationPrevious"); // the 2D region
    ASSERT_EQ(image->Calibration.Region, 1);
    EXPECT_EQ(shown(image), processed) << "the picture keeps its operation";
    ASSERT_EQ(image->FilterList.size(), 1u);
    EXPECT_EQ(image->GetDrawObjectCount(), 0);
    EXPECT_EQ(CalibrationProgram::layer(image).pixelColor(30, 140).alpha(), 0);
    EXPECT_EQ(image->StatusText(7), "hor: 0.00 cm");
    EXPECT_EQ(image->StatusText(8), "ver: 0.00 cm");
    EXPECT_EQ(image->DCMlineMM(), 0);

    // The next line comes alone: the cleared one does not come back with it.
    image->SelectLineTool();
    drag(image, {100, 20}, {140, 50});
    EXPECT_EQ(CalibrationProgram::layer(image).pixelColor(30, 140).alpha(), 0);
    EXPECT_GT(CalibrationProgram::layer(image).pixelColor(120, 35).alpha(), 0);
    ASSERT_EQ(image->GetDrawObjectCount(), 1);
    EXPECT_DOUBLE_EQ(image->DrawList[0]->Value, 2.5); // 40 x 30 pixels of 0.05 cm

    // The archive keeps what is shown, and gives it back.
    p.run("actToolsInsDB");
    const std::string archived = p.form->LocalDB()->GetImagesFolderPath() + "us-two-regions.dcm";
    p.form->mdiArea()->closeAllSubWindows();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TDicomImage* reopened = p.open(archived);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->FilterList.size(), 1u);
    EXPECT_EQ(reopened->FilterList[0]->Code, foInvertColor);
    ASSERT_EQ(reopened->GetDrawObjectCount(), 1);
    EXPECT_EQ(reopened->DrawList[0]->Kind, itLine);
    EXPECT_EQ(reopened->DrawList[0]->Line, (DrawRect{140, 50, 100, 20}));
    EXPECT_EQ(shown(reopened), processed);
    EXPECT_TRUE(p.messages.messages.empty());
}
