#pragma once
// The tools that change the view rather than draw: the contrast drag (the window centre and width), the
// magnifier and the pan; and KX_Preview's window of a dragged rectangle.
#include "imageview/engine/MouseTool.h"

// The window of a dragged rectangle: a tool of KX_Preview's control, with no name among the drawing tools.
inline constexpr int32_t kWindowRectangleTool = 2;

// Contrast (1), magnifier (3) and pan (4): each drags while the left button is held. A pan under way goes on
// scrolling whatever the tool has become.
class ViewTools final : public MouseTool {
public:
    explicit ViewTools(ToolController& tools) : MouseTool(tools, {.codes = {itContrast, itMagnifier, itPan}}) {}
    void press(ToolButton button, ToolButtons held, bool ctrl, const ToolPointer& at) override;
    void move(ToolButtons held, const ToolPointer& at) override;
    // The magnifier goes.
    bool release(ToolButton button, const ToolPointer& at) override;

private:
    ContrastDrag m_contrast; // the window when the contrast drag began, in angle form, and its scale
};

// The window of a rectangle: dragged as an inverted frame, it gives the window the values inside it show.
class WindowRectangleTool final : public MouseTool {
public:
    explicit WindowRectangleTool(ToolController& tools) : MouseTool(tools, {.codes = {kWindowRectangleTool}}) {}
    void press(ToolButton button, ToolButtons held, bool ctrl, const ToolPointer& at) override;
    void move(ToolButtons held, const ToolPointer& at) override;
    bool release(ToolButton button, const ToolPointer& at) override;

private:
    void applyWindow();

    PixelPoint m_start;     // on the surface
    PictureRect m_frame;    // the frame shown, surface pixels
    bool m_frameShown = false;
};
