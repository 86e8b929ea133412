#pragma once
// User activity on a dockable tool window's own frame. A press of the left button, a double click or a press
// of the right button on the title bar or the frame (outside the window's contents) sends WM_USER_ACTIVITY
// to the main window. The dock handles these presses itself (to drag), so its event() sees them rather than
// the mouse handlers of its contents: call this from there, then let the dock handle the event.
class QDockWidget;
class QEvent;

void ReportFrameActivity(const QDockWidget& window, const QEvent* event);
