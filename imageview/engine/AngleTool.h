#pragma once
// The angle (14): three left clicks give the legs' ends and the vertex between them; a right click picks the
// nearest point and the right button drags it. Every click records the angle again; the reading (V:) is in
// degrees.
#include "imageview/engine/MouseTool.h"

class AngleTool final : public ObjectTool<TiAngle> {
public:
    explicit AngleTool(ToolController& tools);
    void press(ToolButton button, ToolButtons held, bool ctrl, const ToolPointer& at) override;
    // On a saved picture with the angle's off-screen drawing.
    void drawRecord(DrawingCanvas& canvas, const TDrawObject& record, bool offscreen) const override;

private:
    double measure() const override { return object().GetAngle(); }
};
