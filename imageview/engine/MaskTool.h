#pragma once
// The mask (13): a rectangle dragged from a press with the left button and filled in the mask colour as an
// ellipse, a rectangle or a rounded rectangle (DCMshapeType); its record keeps the two corners.
#include "imageview/engine/MouseTool.h"

class MaskTool final : public MouseTool {
public:
    explicit MaskTool(ToolController& tools)
        : MouseTool(tools, {.codes = {itShape}, .eitherButton = true, .draws = true, .keepsOnRelease = true})
    {
    }
    void press(ToolButton button, ToolButtons held, bool ctrl, const ToolPointer& at) override;
    void move(ToolButtons held, const ToolPointer& at) override;

    bool recordable() const override { return true; }
    bool fillRecord(TDrawObject& record) override;
    bool takeRecord(const TDrawObject& record) override;
    // Shown as a rectangle: a record keeps no shape.
    void drawRecord(DrawingCanvas& canvas, const TDrawObject& record, bool offscreen) const override;
    void turnRecord(TDrawObject& record, const DrawRect& was, const ImageTurn& turn) const override;
};
