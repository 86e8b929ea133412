// The image window's commands: the player, wheel paging, zoom, window size, rulers and control panel, and the
// window width and centre track bars with their edits.
#include "frame/core/uMessages.h"
#include "imageview/qt/CineTimer.h"
#include "imageview/ui/CustomRuler.h"
#include "imageview/ui/OperationProgressDialog.h"
#include "imageview/engine/ImageWindowRules.h"
#include "imageview/ui/PanelStatusBar.h"
#include "imageview/ui/uDicomImage.h"
#include "platform/Numbers.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

// ---- Player ---------------------------------------------------------------------------------------------

void TDicomImage::GotoSlice(int slice)
{
    if (slice >= 1 && slice <= DCMimageSlices())
        setDCMslice(slice);
    showSliceText();
}

// The frames' drawings come with them (setDCMslice).
void TDicomImage::PlayerStart()
{
    if (DCMslice() != 1)
        setDCMslice(1);
    showSliceText();
}

void TDicomImage::PlayerPrevious()
{
    if (DCMslice() > 1)
        setDCMslice(DCMslice() - 1);
    showSliceText();
}

void TDicomImage::PlayerNext()
{
    if (DCMslice() < DCMimageSlices())
        setDCMslice(DCMslice() + 1);
    showSliceText();
}

void TDicomImage::PlayerEnd()
{
    if (DCMslice() != DCMimageSlices())
        setDCMslice(DCMimageSlices());
    showSliceText();
}

void TDicomImage::PlayerStop()
{
    m_player->Pause();
    setDCMslice(1);
    showSliceText();
}

void TDicomImage::PlayerPause()
{
    m_player->Pause();
    ImageDrawing->show();
    showSliceText();
}

// Each frame shows its own drawings as it goes by.
void TDicomImage::PlayerPlay()
{
    m_player->SetInterval(m_cineInterval);
    m_player->Play();
    showSliceText();
}

void TDicomImage::SetPlayerSpeed(int speed)
{
    m_cineInterval = CineInterval(speed);
    m_player->SetInterval(m_cineInterval);
}

bool TDicomImage::Playing() const
{
    return m_player->Playing();
}

void TDicomImage::SetPauseAction(QAction* pause)
{
    m_waiter->PauseAction = pause;
}

// A frame that cannot be shown stops the player (CinePlayer): the drawing layer shows again, as after a pause.
void TDicomImage::TimerTimer()
{
    m_player->Tick([this] {
        setDCMslice(NextSliceWrapping(DCMslice(), DCMimageSlices()));
        showSliceText();
        if (m_engine.SliceFailed)
            ImageDrawing->show();
        return !m_engine.SliceFailed;
    });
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
    m_engine.Zoom(m_zoomCounter.Percent); // the layer follows with the picture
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

// The window fits its image, but never beyond the room it has (the frame's area, or the screen), and lies inside it:
// a larger picture scrolls in the scroll box while the control panel and the status bar stay in reach. A maximised
// or minimised window keeps the size its state gives it.
// A window maximised or minimised (one opened while another is maximised comes maximised) is fitted once it is
// shown at its own size again: restored, it has the size it would have had.
void TDicomImage::ResizeWindow()
{
    QWidget* outer = outerWindow();
    m_fitOwed = (outer->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) != 0;
    if (m_fitOwed)
        return;
    const WindowSize fitted =
        FittedWindowSize(DCMimageWid(), DCMimageHt(), !PanelControls->isHidden(), !btnRulerScale->isHidden());
    // A small image's window still has the room its controls need.
    const QSize size = QSize(fitted.width, fitted.height).expandedTo(outer->minimumSizeHint());
    QRect room;
    if (QMdiSubWindow* f = frame(); f && f->mdiArea())
        room = f->mdiArea()->viewport()->rect();
    else if (const QScreen* screen = outer->screen())
        room = screen->availableGeometry();
    if (room.isEmpty()) {
        outer->resize(size);
        return;
    }
    outer->resize(size.boundedTo(room.size()));
    // The frame around a window of its own counts too.
    const QSize frameExtra = outer->isWindow() ? outer->frameGeometry().size() - outer->size() : QSize();
    const QRect placed(outer->isWindow() ? outer->frameGeometry().topLeft() : outer->pos(), outer->size() + frameExtra);
    const int x = std::max(room.left(), std::min(placed.left(), room.right() + 1 - placed.width()));
    const int y = std::max(room.top(), std::min(placed.top(), room.bottom() + 1 - placed.height()));
    if (x != placed.left() || y != placed.top())
        outer->move(x, y);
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

// A bar moved: its edit shows the position, which becomes the window width or centre, and the main window
// hears of it.
void TDicomImage::trackBarMoved(const WindowEdit& e)
{
    if (!TrackBarsArmed)
        return;
    e.edit->setText(QString::number(e.bar->value()));
    (m_engine.*e.store)(e.bar->value());
    SendMessageToMain(e.message);
}

TDicomImage::WindowEdit TDicomImage::windowEditOf(const QLineEdit* edit) const
{
    if (edit == EditWindow)
        return {EditWindow, TrackBarWindow, &DisplayEngine::SetWinWidth, WM_WINDOW_CHANGED};
    return {EditLevel, TrackBarLevel, &DisplayEngine::SetWinCenter, WM_LEVEL_CHANGED};
}

// The edit's text is the user's while it is typed: a whole number within the bar's range is applied as it
// stands, anything else waits for the end of the edit.
void TDicomImage::editTyped(const WindowEdit& e)
{
    int32_t value = 0;
    if (TrackBarsArmed && TryParseInt32(e.edit->text().toStdString(), value) && value >= e.bar->minimum() &&
        value <= e.bar->maximum())
        applyEditValue(e, value);
}

// Enter, or leaving the edit, after the user typed in it: a whole number is applied within the bar's range and
// shown as applied; anything else gives the edit back the value in force. An edit the user did not type in
// shows the window in force already (rounded): passing through it changes nothing.
void TDicomImage::editFinished(const WindowEdit& e)
{
    if (!TrackBarsArmed)
        return;
    int32_t value = 0;
    if (e.edit->isModified() && TryParseInt32(e.edit->text().toStdString(), value))
        applyEditValue(e, std::clamp(value, e.bar->minimum(), e.bar->maximum()));
    showWindowValues();
}

void TDicomImage::applyEditValue(const WindowEdit& e, int value)
{
    TrackBarsArmed = false;
    e.bar->setValue(value);
    TrackBarsArmed = true;
    (m_engine.*e.store)(value);
    showWindowValues(e.edit);
    SendMessageToMain(e.message);
}

// The one place the bars and edits take the window in force, wherever it came from: each bar's range widens to
// hold it, so that no bar ever shows (or hands back) a window other than the one the picture is drawn with.
void TDicomImage::showWindowValues(const QLineEdit* typing)
{
    if (!TrackBarsArmed)
        return;
    TrackBarsArmed = false; // the bars' handlers would write their positions back while they move
    const int width = RoundToInt32(m_engine.DCMwinWidth), centre = RoundToInt32(m_engine.DCMwinCenter);
    for (const auto& [bar, value] : {std::pair{TrackBarWindow, width}, std::pair{TrackBarLevel, centre}}) {
        const SliderRange range = Holding({bar->minimum(), bar->maximum()}, value);
        bar->setRange(range.min, range.max);
        bar->setValue(value);
    }
    if (typing != EditWindow)
        EditWindow->setText(QString::number(width));
    if (typing != EditLevel)
        EditLevel->setText(QString::number(centre));
    TrackBarsArmed = true;
}

void TDicomImage::ResetWindowLevel()
{
    if (!TrackBarsArmed)
        return;
    m_engine.SetWinWidth(m_loadWidth);
    m_engine.SetWinCenter(m_loadCenter);
    showWindowValues();
}
