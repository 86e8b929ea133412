/*
 * Reports presses on a dock's frame to the main window; it is called from the dock's event()
 * before the dock handles the press.
 */
#include "imageview/ui/ToolWindowActivity.h"

#include "frame/core/uMessages.h"

#include <QDockWidget>
#include <QMouseEvent>

void ReportFrameActivity(const QDockWidget& window, const QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    // A left double click counts; a right double click does not, only a right press.
    const bool counts = mouse->button() == Qt::LeftButton ||
                        (mouse->button() == Qt::RightButton && event->type() == QEvent::MouseButtonPress);
    // Dock events carry dock coordinates, the same as the contents widget's geometry, so a press
    // inside the contents is not reported.
    if (counts && window.widget() && !window.widget()->geometry().contains(mouse->position().toPoint()))
        SendMessageToMain(WM_USER_ACTIVITY);
}
