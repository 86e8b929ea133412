/*
 * Hands a picture control's mouse events to a tool controller. Button and held-button flags become
 * the tools' own left/right values, Control is the only key passed on, and each control point goes
 * through the host's Place function. Every handler first checks Enabled. ScrollBy is the pan
 * drag's helper.
 */
#include "imageview/qt/ToolMouse.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {

ToolButton toolButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return ToolButton::Left;
    case Qt::RightButton: return ToolButton::Right;
    // Middle and extra buttons all become Other.
    default: return ToolButton::Other;
    }
}

ToolButtons toolButtons(Qt::MouseButtons held)
{
    // Only the left and right buttons are kept; any other held button is dropped.
    return {held.testFlag(Qt::LeftButton), held.testFlag(Qt::RightButton)};
}

} // namespace

void ToolMouse::ImageMouseDown(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p)
{
    if (Enabled)
        m_tools.MouseDown(toolButton(button), toolButtons(held), keys.testFlag(Qt::ControlModifier), m_place(p));
}

void ToolMouse::ImageMouseMove(Qt::MouseButtons held, Qt::KeyboardModifiers, QPoint p)
{
    if (Enabled)
        m_tools.MouseMove(toolButtons(held), m_place(p));
}

void ToolMouse::ImageMouseUp(Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint p)
{
    if (Enabled)
        m_tools.MouseUp(toolButton(button), m_place(p));
}

void ToolMouse::ImageMouseEnter()
{
    // Each optional hook is called only when the host has set it.
    if (Enabled && OnEnter)
        OnEnter();
}

void ToolMouse::ImageMouseLeave()
{
    if (Enabled && OnLeave)
        OnLeave();
}

void ToolMouse::ImageDblClick(QPoint p)
{
    if (Enabled && OnDoubleClick)
        OnDoubleClick(p);
}

void ScrollBy(QScrollArea& box, int32_t dx, int32_t dy)
{
    // QScrollBar::setValue clamps to the bar's range, so a drag past the end stops there. For
    // example, a value of 90 with a maximum of 100 and dy = 20 gives 100.
    box.verticalScrollBar()->setValue(box.verticalScrollBar()->value() + dy);
    box.horizontalScrollBar()->setValue(box.horizontalScrollBar()->value() + dx);
}
