#pragma once
// The M-mode axes (11 vertical, 12 horizontal): a dotted line across the whole image follows the pointer, and a
// release records it. Choosing the M-mode tool unpins the axes the line tools stand on (ResetMModeAxes).
#include "imageview/engine/MouseTool.h"

class EchoAxisTool final : public LiveRectTool {
public:
    explicit EchoAxisTool(ToolController& tools)
        : LiveRectTool(tools, {.codes = {itLineVerAxis, itLineHorAxis}, .followsPointer = true})
    {
    }
    void move(ToolButtons held, const ToolPointer& at) override;
    // A quarter turn makes a vertical axis horizontal and back.
    void turnRecord(TDrawObject& record, const DrawRect& was, const ImageTurn& turn) const override;
};
