// The main window and the echocardiography window: making it for the active image, the image messages it
// needs, and the frame it follows.
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "imageview/ui/uDicomImage.h"
#include "imageview/ui/uEchocardiographic.h"

TEchocardiographic* TMainForm::Echocardiographic() const
{
    return qobject_cast<TEchocardiographic*>(FindToolWindow(ToolWindow::Echocardiographic));
}

void TMainForm::WMImageMouseDown()
{
    if (TEchocardiographic* echo = Echocardiographic())
        echo->RedrawSimpsonAxis();
}

void TMainForm::WMImageMouseUp()
{
    if (TEchocardiographic* echo = Echocardiographic())
        echo->HandleMouseUp();
}

void TMainForm::WMImageSliceChanged()
{
    EchoFollowFrame();
}

void TMainForm::EchoFollowActiveImage(TDicomImage* active)
{
    TEchocardiographic* echo = Echocardiographic();
    if (!echo || !active)
        return;
    if (echo->BoundImage() && echo->BoundImage() != active) {
        echo->ImageActivated(active);
    } else if (!echo->BoundImage()) {
        echo->BindImage(active->windowTitle(), active);
        echo->SetCaption(active->windowTitle());
    }
}

void TMainForm::EchoImageClosed()
{
    if (TEchocardiographic* echo = Echocardiographic()) {
        echo->ImageClosed();
        echo->SetMainPanelEnabled(OpenImageCount > 0);
    }
}

// The activation of the new image has bound the window already, or has brought back the image of a view
// series under way, which stays bound.
void TMainForm::EchoImageOpened(TDicomImage* image)
{
    TEchocardiographic* echo = Echocardiographic();
    if (!echo)
        return;
    if (!echo->BoundImage()) {
        echo->BindImage(image->windowTitle(), image);
        echo->SetCaption(image->windowTitle());
    }
    echo->SetMainPanelEnabled(OpenImageCount > 0);
}

void TMainForm::EchoFollowFrame()
{
    TEchocardiographic* echo = Echocardiographic();
    TDicomImage* image = ActiveImage();
    if (echo && image)
        echo->SetSlice(image->DCMslice());
}
