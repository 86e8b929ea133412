// The main window as the hub of the window messages: one row per message it handles, number -> handler.
// Every handler runs on the GUI thread and returns when it is done; the sender waits for it. A message
// without a row is answered with 0 and changes nothing. The rows written as comments name the window that
// does the work; each is wired when that window exists. The job runner's messages (WM_JOB_FINISHED and the
// output-line messages) go to the window that started the job, never here.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "imageview/qt/PathString.h"
#include "imageview/ui/uDicomImage.h"
#include "imageview/ui/uDrawingChronology.h"
#include "imageview/ui/uPreview.h"

#include <QAction>

struct TMainForm::MessageRow {
    WindowMessage msg;
    void (TMainForm::*handler)();
    void (*withParameter)(TMainForm&, intptr_t wParam) = nullptr; // a handler that needs wParam
};

namespace {

// The drawing tool's button of a drawing kind; none for kinds without one (the text).
const char* toolButtonOfKind(int kind)
{
    switch (kind) {
    case itDefault: return "actToolsStandardNoTool";
    case itLine: return "actToolsStandardLine";
    case itPolygon: return "actToolsStandardPoligon";
    case itFreehand: return "actToolsStandardFreehand";
    case itLineVer: return "actToolsStandardLineVer";
    case itLineHor: return "actToolsStandardLineHor";
    case itLine2: return "actToolsStandardLine2";
    case itShape: return "actToolsStandardMask";
    case itAngle: return "actToolsStandardAngle";
    default: return nullptr;
    }
}

TDrawingChronology* chronologyOf(const TMainForm& form)
{
    return qobject_cast<TDrawingChronology*>(form.FindToolWindow(TMainForm::ToolWindow::DrawingChronology));
}

// The chronology's drawing wParam is highlighted in the active image, its tool's button pressed (no handler
// runs).
void chronologySelect(TMainForm& form, intptr_t index)
{
    TDicomImage* image = form.ActiveImage();
    if (!image)
        return;
    if (TDrawingChronology* chronology = chronologyOf(form))
        if (const char* name = toolButtonOfKind(chronology->GetSelectedKind()))
            form.Action(name)->setChecked(true);
    image->HighlightDrawObject(static_cast<int>(index));
}

// The chronology's drawing wParam goes from the active image, whose last drawing is highlighted then.
void chronologyDelete(TMainForm& form, intptr_t index)
{
    if (TDicomImage* image = form.ActiveImage()) {
        image->DeleteDrawObject(static_cast<int>(index));
        image->HighlightDrawObject(image->GetDrawObjectCount() - 1);
    }
}

} // namespace

const TMainForm::MessageRow TMainForm::kMessageTable[] = {
    {WM_IMAGE_ACTIVATED, &TMainForm::WMImageActivated},
    {WM_IMAGE_DEACTIVATED, &TMainForm::WMImageDeactivated},
    {WM_DICOMDIR_CLOSED, &TMainForm::WMDicomdirClosed},
    {WM_OPEN_DICOMDIR, &TMainForm::WMOpenDicomdir},
    {WM_IMAGE_MOUSE_DOWN, &TMainForm::WMImageMouseDown},
    {WM_IMAGE_MOUSE_UP, &TMainForm::WMImageMouseUp},
    {WM_IMAGE_CLOSED, &TMainForm::WMImageClosed},
    {WM_OPEN_IMAGE_PATH, &TMainForm::WMOpenImagePath},
    {WM_IMAGE_MOUSE_ENTER, &TMainForm::WMImageMouseEnter},
    {WM_IMAGE_MOUSE_LEAVE, &TMainForm::WMImageMouseLeave},
    {WM_IMAGE_SLICE_CHANGED, &TMainForm::WMImageSliceChanged},
    {WM_HEADER_MODALITY, nullptr}, // handled: nothing to do
    {WM_HEADER_US_REGION, nullptr, &TMainForm::WMHeaderUsRegion},
    {WM_OPEN_IN_EDITOR, &TMainForm::WMOpenInEditor},
    {WM_PREVIEW_ADDED, &TMainForm::WMPreviewChanged},
    {WM_PREVIEW_REMOVED, &TMainForm::WMPreviewChanged},
    {WM_CALIBRATION_GET, &TMainForm::WMCalibrationGet},
    {WM_CALIBRATION_APPLIED, &TMainForm::WMCalibrationApplied},
    {WM_CHRONOLOGY_SELECT, nullptr, &chronologySelect},
    {WM_CHRONOLOGY_DELETE, nullptr, &chronologyDelete},
    {WM_PRINT_QUEUE_ADDED, nullptr, &TMainForm::WMPrintQueueAdded},
    {WM_SELECT_NO_TOOL, &TMainForm::SelectNoTool},
    {WM_USER_ACTIVITY, &TMainForm::WMUserActivity},
    {WM_BURN_FINISHED, &TMainForm::WMBurnFinished},
    {WM_BURN_STARTED, nullptr, &TMainForm::WMBurnStarted},
    {WM_BURN_BUTTON_ENABLE, &TMainForm::WMBurnButtonEnable},
    {WM_SHOW_NET_DICOM, &TMainForm::WMShowNetDicom},
    {WM_WINDOW_CHANGED, &TMainForm::WMWindowLevelChanged},
    {WM_LEVEL_CHANGED, &TMainForm::WMWindowLevelChanged},
};

intptr_t TMainForm::handleMessage(WindowMessage msg, intptr_t wParam, intptr_t)
{
    for (const MessageRow& row : kMessageTable)
        if (row.msg == msg) {
            if (row.handler)
                (this->*row.handler)();
            if (row.withParameter)
                row.withParameter(*this, wParam);
            break;
        }
    return 0;
}

// An image window became active: the tools follow it.
void TMainForm::WMImageActivated()
{
    TDicomImage* active = ActiveImage();
    if (!active)
        return;
    FollowActiveHeaderEditor();
    BuildRegionMenu(active->Calibration.RegionNames);
    SetImageToolBarsEnabled(true, active->Calibration.GetRegionCount() > 0);
    FollowActiveCalibration(*active);
    EchoFollowActiveImage(active);
    // Bringing back the image of an echocardiographic view series has activated it: its own activation has
    // done the rest.
    if (ActiveImage() != active)
        return;
    // The image operations follow the active image here.
    const std::string caption = QStringToPath(active->windowTitle());
    if (!caption.empty() && caption != LastActiveImageCaption) {
        GraphicFiltersFollowActiveImage(*active);
        if (TDrawingChronology* chronology = chronologyOf(*this))
            chronology->FillGrid(active->DrawList);
    }
    LastActiveImageCaption = caption;
}

// An image window is closing; the frame still counts it.
void TMainForm::WMImageClosed()
{
    OpenImageCount = static_cast<int32_t>(ImageWindows().size()) - 1;
    CloseActiveHeaderEditor();
    SetImageToolBarsEnabled(false, false);
    if (TDrawingChronology* chronology = chronologyOf(*this))
        chronology->ClearGrid();
    EchoImageClosed();
    GraphicFiltersImageClosed();
}

// No context help while the pointer is over an image.
void TMainForm::WMImageMouseEnter()
{
    SetWhatsThisActive(false);
}

void TMainForm::WMImageMouseLeave()
{
    SetWhatsThisActive(true);
}

void TMainForm::WMOpenImagePath()
{
    OpenImageFile(PreviewOpenPath);
}

// The disc-authoring button follows the basket's contents.
void TMainForm::WMPreviewChanged()
{
    const TPreview* basket = PreviewBasket();
    SetMediaBurnEnabled(basket && !basket->IsEmpty());
}

void TMainForm::WMUserActivity()
{
    ResetIdleTimeout();
}
