// The image window's commands: the player, wheel paging, zoom, window size, rulers and control panel, and the
// window width and centre track bars with their edits.
#include "frame/core/uMessages.h"
#include "imageview/ui/ImageWindowRules.h"
#include "imageview/ui/PanelStatusBar.h"
#include "imageview/ui/uDicomImage.h"
#include "platform/Numbers.h"

#include <QLineEdit>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

// ---- Player ---------------------------------------------------------------------------------------------

void TDicomImage::GotoSlice(int slice)
{
    if (slice >= 1 && slice <= DCMimageSlices())
        setDCMslice(slice);
    showSliceText();
}

void TDicomImage::PlayerStart()
{
    if (DCMslice() != 1) {
        ClearDrawingLayer();
        setDCMslice(1);
        RedrawDrawingLayer();
    }
    showSliceText();
}

void TDicomImage::PlayerPrevious()
{
    if (DCMslice() > 1) {
        setDCMslice(DCMslice() - 1);
        RedrawDrawingLayer();
    }
    showSliceText();
}

void TDicomImage::PlayerNext()
{
    if (DCMslice() < DCMimageSlices()) {
        setDCMslice(DCMslice() + 1);
        RedrawDrawingLayer();
    }
    showSliceText();
}

void TDicomImage::PlayerEnd()
{
    if (DCMslice() != DCMimageSlices()) {
        ClearDrawingLayer();
        setDCMslice(DCMimageSlices());
        RedrawDrawingLayer();
    }
    showSliceText();
}

void TDicomImage::PlayerStop()
{
    Timer->stop();
    setDCMslice(1);
    DrawObjects();
    showSliceText();
}

void TDicomImage::PlayerPause()
{
    Timer->stop();
    ImageDrawing->show();
    showSliceText();
}

void TDicomImage::PlayerPlay()
{
    ClearDrawingLayer();
    Timer->setInterval(m_cineInterval);
    Timer->start();
    showSliceText();
}

void TDicomImage::SetPlayerSpeed(int speed)
{
    m_cineInterval = CineInterval(speed);
    Timer->setInterval(m_cineInterval);
}

void TDicomImage::TimerTimer()
{
    setDCMslice(NextSliceWrapping(DCMslice(), DCMimageSlices()));
    showSliceText();
}

// Toward the user (delta 0 or less) the previous frame, away from the user the next; both wrap around.
void TDicomImage::wheelStep(int delta)
{
    const int count = DCMimageSlices();
    setDCMslice(delta <= 0 ? PreviousSliceWrapping(DCMslice(), count) : NextSliceWrapping(DCMslice(), count));
    SendMessageToMain(WM_IMAGE_SLICE_CHANGED);
}

void TDicomImage::wheelEvent(QWheelEvent* event)
{
    if (!m_wheelPaging) {
        event->ignore();
        return;
    }
    // Sideways turns and the empty events of a touchpad's scroll phases turn no frame.
    if (const int delta = event->angleDelta().y(); delta != 0)
        wheelStep(delta);
    event->accept();
}

// ---- Zoom and size --------------------------------------------------------------------------------------

void TDicomImage::applyZoomCounter()
{
    m_engine.Zoom(m_zoomCounter.Percent);
    RedrawDrawingLayer();
    StatusBar->setPanelText(1, QString::number(m_zoomCounter.Percent) + "%");
}

void TDicomImage::ZoomIn()
{
    if (m_zoomCounter.zoomIn())
        applyZoomCounter();
}

void TDicomImage::ZoomOut()
{
    if (m_zoomCounter.zoomOut())
        applyZoomCounter();
}

void TDicomImage::ZoomReset()
{
    m_zoomCounter.reset();
    applyZoomCounter();
}

void TDicomImage::ResizeWindow()
{
    const WindowSize size =
        FittedWindowSize(DCMimageWid(), DCMimageHt(), !PanelControls->isHidden(), !btnRulerScale->isHidden());
    outerWindow()->resize(size.width, size.height);
}

void TDicomImage::ToggleRulers()
{
    const bool show = btnRulerScale->isHidden();
    btnRulerScale->setVisible(show);
    GraphicRulerHor->setVisible(show);
    GraphicRulerVer->setVisible(show);
    if (!(outerWindow()->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        ResizeWindow();
}

void TDicomImage::ToggleControlsPanel()
{
    PanelControls->setVisible(PanelControls->isHidden());
}

// ---- Track bars and edits (they act only once a medical file has set them up) -----------------------------

// A bar moved: its edit shows the position and the main window hears of it.
void TDicomImage::trackBarMoved(QSlider* bar, QLineEdit* edit, WindowMessage message)
{
    if (!TrackBarsArmed)
        return;
    edit->setText(QString::number(bar->value()));
    SendMessageToMain(message);
}

// An edit changed: a whole number moves its bar, and the bar's position (within its range) becomes the window
// width or centre; anything else changes nothing.
void TDicomImage::editChanged(QLineEdit* edit, QSlider* bar, void (TDicomImage::*store)(double))
{
    int32_t value = 0;
    if (!TrackBarsArmed || !TryParseInt32(edit->text().toStdString(), value))
        return;
    bar->setValue(value);
    (this->*store)(bar->value());
}

void TDicomImage::ResetWindowLevel()
{
    if (!TrackBarsArmed)
        return;
    setDCMwinWidth(m_loadWidth);
    setDCMwinCenter(m_loadCenter);
    // The bars and edits only show the kept window: their handlers would round it.
    TrackBarsArmed = false;
    TrackBarWindow->setValue(RoundToInt32(m_loadWidth));
    EditWindow->setText(QString::number(RoundToInt32(m_loadWidth)));
    TrackBarLevel->setValue(RoundToInt32(m_loadCenter));
    EditLevel->setText(QString::number(RoundToInt32(m_loadCenter)));
    TrackBarsArmed = true;
}
