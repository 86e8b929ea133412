// The image-operation window in the main window: it follows the active image, its frames and its window
// changes; archived images bring back their operations and drawings when they open.
#include "archive/core/uLocalDB.h"
#include "archive/ui/uDicomEditor.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "imagefiles/HeaderFields.h"
#include "imageview/ui/uDicomImage.h"
#include "imageview/ui/uDrawingChronology.h"
#include "imageview/ui/uGraphicFilters.h"
#include "platform/MessageSink.h"


TGraphicFilters* TMainForm::GraphicFiltersWindow() const
{
    return qobject_cast<TGraphicFilters*>(FindToolWindow(ToolWindow::GraphicFilters));
}

std::string TMainForm::CurrentSopInstanceUid() const
{
    const TDicomEditor* editor = CurrentHeaderEditor();
    return editor ? editor->GetTagValue(tags::SopInstanceUid) : std::string();
}

int32_t TMainForm::RestoreArchivedImage(TDicomImage& image, const std::string& path)
{
    // Only an image file lying directly in the local archive's images folder is looked up; without
    // a database or a current header editor it returns 0, as it does for an unknown image or any
    // thrown error.
    if (!m_localDb || !CurrentHeaderEditor() || FolderOf(path) != m_localDb->GetImagesFolderPath())
        return 0;
    try {
        // The UID comes from the current header editor, not from `image`, so that editor must
        // already be made current for this file; an id of 0 or below means the archive has no such
        // image.
        const int32_t id = m_localDb->FindImageBySopInstanceUid(CurrentSopInstanceUid());
        if (id <= 0)
            return 0;
        // An image with operations shows the operation window (open already, it stays so).
        if (m_localDb->LoadGraphicFilters(id, image.FilterList)) {
            ShowToolWindow(ToolWindow::GraphicFilters);
            ConfFile->SetLoadGraphicFilters(true);
        }
        // The drawings are loaded into the image's list whether or not it has operations, and the
        // layer is redrawn so the loaded drawings show.
        m_localDb->LoadDrawObjects(id, image.DrawList);
        image.RedrawDrawingLayer();
        // The chronology lists them at once: the image told its activation before they were there.
        if (auto* chronology = qobject_cast<TDrawingChronology*>(FindToolWindow(ToolWindow::DrawingChronology)))
            chronology->FillGrid(image.DrawList);
        return id;
    } catch (const std::exception& e) {
        Messages().error(e.what());
        return 0;
    }
}

void TMainForm::BindGraphicFilters(TDicomImage& image)
{
    TGraphicFilters* filters = GraphicFiltersWindow();
    if (!filters)
        return;
    // The histogram calculation is switched on and run after the window is bound, so the
    // histograms drawn next come from this image.
    image.setDCMCalculateHistogram(true);
    filters->Set_dicomImage(&image);
    image.CalculateHistogram();
    filters->DrawHistograms();
}

// Unlike BindGraphicFilters, this does nothing while GraphicFiltersOpen is false, and it also
// selects the image's shown frame.
void TMainForm::GraphicFiltersFollowActiveImage(TDicomImage& active)
{
    TGraphicFilters* filters = GraphicFiltersWindow();
    if (!GraphicFiltersOpen || !filters)
        return;
    active.setDCMCalculateHistogram(true);
    filters->Set_dicomImage(&active);
    active.CalculateHistogram();
    filters->SelectFrame(active.DCMslice());
    filters->DrawHistograms();
}

void TMainForm::GraphicFiltersImageClosed()
{
    if (TGraphicFilters* filters = GraphicFiltersWindow()) {
        // The closed image is unbound and its chronology rows cleared, so the window keeps nothing
        // of it.
        filters->Set_dicomImage(nullptr);
        filters->ClearChronoGrid();
        filters->EnablePages();
    }
}

void TMainForm::WMWindowLevelChanged()
{
    if (TGraphicFilters* filters = GraphicFiltersWindow())
        filters->DrawHistograms();
}

void TMainForm::PlayerFrameStep(void (TDicomImage::*command)())
{
    TDicomImage* image = ActiveImage();
    if (!image)
        return;
    ImageCommand(command, true);
    // DCMslice is read after the command has run, so the operation window moves to the frame the
    // step reached.
    if (TGraphicFilters* filters = GraphicFiltersWindow(); filters && GraphicFiltersOpen)
        filters->SelectFrame(image->DCMslice());
}
