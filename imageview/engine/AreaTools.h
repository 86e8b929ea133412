#pragma once
// The area tools: the polygon, clicked vertex by vertex, and the freehand curve, drawn with the button held.
// Both read their area (A:) in the units of the pixel size, as a magnitude.
#include "imageview/engine/MouseTool.h"

// The polygon (6): a left click adds a vertex (with Ctrl, inserts it), a right click picks the nearest vertex and
// the right button drags it; Delete removes the picked one. Every click records the polygon again.
class PolygonTool final : public ObjectTool<TiPolygon> {
public:
    explicit PolygonTool(ToolController& tools);
    void press(ToolButton button, ToolButtons held, bool ctrl, const ToolPointer& at) override;
    // None for the first click's record, which holds no edit yet.
    std::optional<double> measuredValue() const override;

private:
    double measure() const override;
};

// The freehand curve (7): a left press starts a new curve and every image pixel the held button passes adds a
// point. A release of the right button tells the main window nothing.
class FreehandTool final : public ObjectTool<TiFreehand> {
public:
    explicit FreehandTool(ToolController& tools);
    void press(ToolButton button, ToolButtons held, bool ctrl, const ToolPointer& at) override;
    void move(ToolButtons held, const ToolPointer& at) override;
    bool release(ToolButton button, const ToolPointer& at) override;

private:
    double measure() const override;

    PixelPoint m_last{-1, -1}; // the last image pixel added to the curve
};
