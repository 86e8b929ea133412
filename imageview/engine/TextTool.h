#pragma once
// The text (15): a click beside the current text asks the host for a text there (the host's edit; Enter gives it
// to TextEntered, which records it); a press with the left button on the text drags it, and the release moves
// its record along. Moving a text tells the main window nothing.
#include "imageview/engine/MouseTool.h"

class TextTool final : public MouseTool {
public:
    explicit TextTool(ToolController& tools) : MouseTool(tools, {.codes = {itText}, .followsPointer = true}) {}
    void press(ToolButton button, ToolButtons held, bool ctrl, const ToolPointer& at) override;
    // The cursor shows whether the pointer is on the text.
    void move(ToolButtons held, const ToolPointer& at) override;
    bool release(ToolButton button, const ToolPointer& at) override;

    bool recordable() const override { return true; }
    bool fillRecord(TDrawObject& record) override;
    bool takeRecord(const TDrawObject& record) override;
    void drawRecord(DrawingCanvas& canvas, const TDrawObject& record, bool offscreen) const override;

private:
    // The pointer (on the surface) is on the current text's box.
    bool onText(PixelPoint canvas) const;

    PixelPoint m_grab; // the pointer's offset from the dragged text's corner, image pixels
};
