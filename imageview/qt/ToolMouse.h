#pragma once
// The mouse over a picture control handed to a tool controller: Qt's buttons and keys as the tools know them,
// and each pointer position placed by the host (image, surface, control and screen pixels). Entering, leaving
// and double clicks go to the host's own handlers.
#include "imageview/engine/ToolController.h"
#include "imageview/qt/ImageControl.h"

#include <functional>

class QScrollArea;

// The pan tool's drag: the scroll box's bars moved by (dx, dy).
void ScrollBy(QScrollArea& box, int32_t dx, int32_t dy);

class ToolMouse final : public ImageMouseHandler {
public:
    using Place = std::function<ToolPointer(QPoint control)>;
    ToolMouse(ToolController& tools, Place place) : m_tools(tools), m_place(std::move(place)) {}

    // Off, the events go nowhere (KX_Preview's picture takes no mouse).
    bool Enabled = true;
    std::function<void()> OnEnter;
    std::function<void()> OnLeave;
    std::function<void(QPoint)> OnDoubleClick;

    void ImageMouseDown(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p) override;
    void ImageMouseMove(Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p) override;
    void ImageMouseUp(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p) override;
    void ImageMouseEnter() override;
    void ImageMouseLeave() override;
    void ImageDblClick(QPoint p) override;

private:
    ToolController& m_tools;
    Place m_place;
};
