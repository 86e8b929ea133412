// The main window's side of the rulers and calibrations: the ultrasound regions an image's header lists, the
// region drop-down and the region commands, the region window, the manual calibration window and the stored
// calibration of the active image.
#include "archive/core/CalibrationStore.h"
#include "archive/ui/uDicomEditor.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "frame/qt/OpenWindowList.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/ui/CustomRuler.h"
#include "imageview/ui/uCalibrationX.h"
#include "imageview/ui/uDicomImage.h"
#include "imageview/ui/uUSRegionCalibrationInfo.h"
#include "platform/MessageSink.h"

namespace {

TUSRegionCalibrationInfo* regionWindowOf(const TMainForm& form)
{
    return qobject_cast<TUSRegionCalibrationInfo*>(form.FindToolWindow(TMainForm::ToolWindow::USRegionInfo));
}

TCalibrationX* calibrationWindowOf(const TMainForm& form)
{
    return qobject_cast<TCalibrationX*>(form.FindToolWindow(TMainForm::ToolWindow::CalibrationX));
}

// The image's pixel size becomes its calibration's deltas.
void takeDeltas(TDicomImage& image)
{
    image.setDCMmmWid(image.Calibration.PhysicalDeltaX);
    image.setDCMmmHt(image.Calibration.PhysicalDeltaY);
}

} // namespace

HeaderTagRows TMainForm::HeaderRowsOf(const TDicomImage& image) const
{
    const TDicomEditor* editor = HeaderEditorOf(image);
    return editor ? HeaderTagRowsOf(editor->Model()) : HeaderTagRows();
}

QWidget* TMainForm::MakeCalibrationWindow(ToolWindow kind)
{
    if (kind == ToolWindow::USRegionInfo) {
        auto* window = new TUSRegionCalibrationInfo(Messages(), this);
        window->SetHeaderSource([this](const TDicomImage& image) { return HeaderRowsOf(image); });
        return window;
    }
    // The manual calibration is made only for an image.
    TDicomImage* image = ActiveImage();
    return image ? new TCalibrationX(Messages(), image, this) : nullptr;
}

// The header editor scans the header of the image being opened (or else of the active one).
void TMainForm::WMHeaderUsRegion(TMainForm& form, intptr_t spatialFormat)
{
    TDicomImage* image = form.m_regionScanTarget ? form.m_regionScanTarget.data() : form.ActiveImage();
    if (image)
        image->Calibration.AddRegion(spatialFormat);
}

void TMainForm::ScanRegionsOf(TDicomImage& image)
{
    m_regionScanTarget = &image;
    try { // the header's ultrasound regions fill the image's region list
        CurrentHeaderEditor()->ScanHeaderTags();
    } catch (const std::exception& e) {
        Messages().warning(e.what());
    }
    m_regionScanTarget = nullptr;
}

void TMainForm::CalibrateOpenedImage(TDicomImage& image, const std::string& path)
{
    if (!ConfFile->GetUSRegionCalibrationOpen() || IsImageFile(path))
        return;
    runGuarded(Messages(), {}, [&] {
        image.Calibration.SelectLargestRegion(HeaderRowsOf(image));
        // A file without a region keeps the pixel size of its header.
        if (image.Calibration.Region > 0)
            takeDeltas(image);
        if (TUSRegionCalibrationInfo* window = regionWindowOf(*this))
            window->SetCalibration(image);
        image.RulerHor()->SetDivisionsByName("Calibration");
        image.RulerVer()->SetDivisionsByName("Calibration");
        image.SetStatusText(9, QString::fromStdString(image.Calibration.RegionSpatialFormat));
        image.SetStatusText(0, image.RulerHor()->GetDivisionsName());
        image.ShowCalibration();
    });
}

// WM_IMAGE_ACTIVATED: the region window shows the active image's chosen region, and the manual calibration
// stored for the image applies again.
void TMainForm::FollowActiveCalibration(TDicomImage& image)
{
    if (image.Calibration.Region > 0)
        if (TUSRegionCalibrationInfo* window = regionWindowOf(*this))
            window->SetCalibration(image);
    if (GetActiveDicomEditor())
        runGuarded(Messages(), {}, [&] { image.LoadStoredCalibration(ActiveSopInstanceUid); });
}

void TMainForm::WMCalibrationGet()
{
    TDicomImage* image = ActiveImage();
    TCalibrationX* window = calibrationWindowOf(*this);
    if (image && window)
        window->SetMeasuredDistance(image->DCMlineMM());
}

// The data type of the calibration the manual calibration window edits.
void TMainForm::WMCalibrationApplied()
{
    TDicomImage* image = ActiveImage();
    TCalibrationX* window = calibrationWindowOf(*this);
    if (image && window && window->Image())
        image->SetStatusText(9, QString::fromStdString(window->Image()->Calibration.RegionDataType));
}

void TMainForm::RegionMenuClick(int position)
{
    TDicomImage* image = ActiveImage();
    if (!image)
        return;
    runGuarded(Messages(), {}, [&] {
        image->Calibration.SelectRegion(position, HeaderRowsOf(*image));
        image->ShowCalibration();
        if (position == 0) {
            image->setDCMmmWid(1);
            image->setDCMmmHt(1);
            image->SetStatusText(9, QString());
            return;
        }
        takeDeltas(*image);
        if (TUSRegionCalibrationInfo* window = regionWindowOf(*this))
            window->SetCalibration(*image);
        image->SetStatusText(9, QString::fromStdString(image->Calibration.RegionSpatialFormat));
    });
}

// Next and previous wrap around the image's regions.
void TMainForm::StepRegion(int step)
{
    TDicomImage* image = ActiveImage();
    if (!image)
        return;
    const int32_t chosen = image->Calibration.Region;
    const int32_t count = image->Calibration.GetRegionCount();
    int32_t region = chosen + step;
    if (step > 0 && region > count)
        region = 1;
    if (step < 0 && chosen <= 1)
        region = count;
    runGuarded(Messages(), {}, [&] {
        image->Calibration.SelectRegion(region, HeaderRowsOf(*image));
        image->ShowCalibration();
        takeDeltas(*image);
        image->SetStatusText(9, QString::fromStdString(image->Calibration.RegionDataType));
        if (TUSRegionCalibrationInfo* window = regionWindowOf(*this); window && image->Calibration.Region > 0)
            window->SetCalibration(*image);
    });
}

void TMainForm::actUSRegionCalibrationNextExecute()
{
    StepRegion(1);
}

void TMainForm::actUSRegionCalibrationPreviousExecute()
{
    StepRegion(-1);
}

// The one region window, shown.
void TMainForm::actUSRegionCalibrationInfoExecute()
{
    auto* window = qobject_cast<TUSRegionCalibrationInfo*>(ShowToolWindow(ToolWindow::USRegionInfo));
    TDicomImage* image = ActiveImage();
    if (window && image && image->Calibration.Region > 0)
        window->SetCalibration(*image);
}

void TMainForm::actUSRegionCalibrationCopyExecute()
{
    if (ActiveImage() && !calibrationWindowOf(*this))
        MakeNamedToolWindow(ToolWindow::CalibrationX);
    if (TCalibrationX* window = calibrationWindowOf(*this)) {
        ShowDocked(window);
        window->LoadFromRegion();
    }
}

void TMainForm::actToolsCalibrationExecute()
{
    ToggleToolWindow(ToolWindow::CalibrationX);
}
