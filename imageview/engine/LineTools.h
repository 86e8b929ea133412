#pragma once
// The line tools: the distance, vertical and horizontal lines, dragged from a press to a release, and the
// two-point line, clicked point by point.
#include "imageview/engine/MouseTool.h"

// The distance line (5), the vertical line (8) and the horizontal line (9), dragged with the left button. The
// drag keeps the engine's live rectangle (the start in Right and Bottom); with the M-mode axes fixed, vertical
// lines stand on the vertical axis and horizontal ones on the horizontal axis.
class LineTools final : public LiveRectTool {
public:
    explicit LineTools(ToolController& tools)
        : LiveRectTool(tools, {.codes = {itLine, itLineVer, itLineHor}, .draws = true, .keepsOnRelease = true})
    {
    }
    void press(ToolButton button, ToolButtons held, bool ctrl, const ToolPointer& at) override;
    void move(ToolButtons held, const ToolPointer& at) override;
    // A vertical line becomes a horizontal one on a quarter turn (and back), so that it still draws the segment
    // it stood for.
    void turnRecord(TDrawObject& record, const DrawRect& was, const ImageTurn& turn) const override;
};

// The two-point line (10): a left click adds a point, a right click picks the nearest point and the right button
// drags it. It is recorded once it has both points.
class TwoPointLineTool final : public ObjectTool<TiLine> {
public:
    explicit TwoPointLineTool(ToolController& tools);
    void press(ToolButton button, ToolButtons held, bool ctrl, const ToolPointer& at) override;
    void move(ToolButtons held, const ToolPointer& at) override;
    bool recordable() const override { return object().GetPointCount() == 2; }
    // None while the line lacks its second point.
    std::optional<double> measuredValue() const override;
    bool takeRecord(const TDrawObject& record) override;

private:
    double measure() const override { return tools().LineMM(); }
};
