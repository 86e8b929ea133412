#pragma once
// What the tool controller's tests share: the two-region ultrasound test file loaded in a display engine, its
// regions read from its header as the header editor lists them, a tool controller over the engine whose host
// records what it is told, and the mouse at image pixels shown at a zoom.
#include "archive/core/CalibrationStore.h"
#include "archive/core/DicomEditorModel.h"
#include "imageview/engine/DisplayEngine.h"
#include "imageview/engine/ImageTools.h"
#include "imageview/engine/ToolController.h"
#include "imageview/engine/uCalibration.h"
#include "platform/Numbers.h"
#include "tests/common/ProgramSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tooltest {

inline std::string twoRegions()
{
    return kxtest::fixture("calibration/us-two-regions.dcm");
}

class EngineHostStub final : public EngineHost {
public:
    PictureSize clientSize() const override { return {1024, 1024}; }
    void pictureChanged(const Picture&, PictureSize) override {}
};

// A tool host that keeps the status panels, counts the chronology's rows and records every painting.
class RecordingToolHost final : public ToolHost {
public:
    explicit RecordingToolHost(const DisplayEngine& engine) : m_engine(engine) {}
    int32_t drawingZoom() const override { return m_engine.DCMzoomPct; }
    void paintDrawing(ColorValue pen, const std::function<void(DrawingCanvas&)>& paint) override { paint(canvas); }
    void keepDrawing() override { ++kept; }
    void restoreDrawing() override {}
    void clearDrawing() override { canvas.calls.clear(); }
    PictureSize textExtent(const FontAttributes&, const std::string& text) const override
    {
        return {int(text.size()) * 6, 12};
    }
    void showStatus(int panel, const std::string& text) override { status[panel] = text; }
    void notify(ToolNotice notice) override { notices.push_back(notice); }
    void editTextAt(PixelPoint pointer) override { editAt = pointer; }
    void recordAdded(const std::shared_ptr<TDrawObject>&) override { ++rows; }
    void topRecordRemoved() override { --rows; }
    void recordsCleared() override { rows = 0; }

    RecordingCanvas canvas;
    std::map<int, std::string> status;
    std::vector<ToolNotice> notices;
    PixelPoint editAt{-1, -1};
    int kept = 0;
    int rows = 0;

private:
    const DisplayEngine& m_engine;
};

// The file's regions: the header as the header editor lists it, and a calibration that has heard of them.
struct Regions {
    HeaderTagRows header;
    TCalibration calibration;

    explicit Regions(const std::string& file)
    {
        kxtest::RecordingMessageSink messages;
        DicomEditorModel editor(file, messages);
        EXPECT_TRUE(editor.LoadFile(true)) << file;
        header = HeaderTagRowsOf(editor);
        for (const HeaderTagRow& row : header)
            if (row.group == "0018" && row.element == "6012") {
                int32_t code = 0;
                TryParseInt32(row.value, code);
                calibration.AddRegion(code);
            }
    }
};

// The image window's tools on the two-region file, at a zoom and in a region; the mouse at image pixels.
struct ToolBench {
    ToolBench()
    {
        EXPECT_TRUE(engine.LoadData(twoRegions()));
        EXPECT_TRUE(engine.HeaderOK);
        tools.SetCalibration(&regions.calibration);
        tools.PrepareForLoad();
    }
    // Region n chosen as the main window chooses it: its deltas become the pixel size.
    void region(int n)
    {
        regions.calibration.SelectRegion(n, regions.header);
        engine.Header.XMm = regions.calibration.PhysicalDeltaX;
        engine.Header.YMm = regions.calibration.PhysicalDeltaY;
        tools.CurrentPolygon->SetSx(engine.Header.XMm);
        tools.CurrentPolygon->SetSy(engine.Header.YMm);
        tools.CurrentFreehand->SetSx(engine.Header.XMm);
        tools.CurrentFreehand->SetSy(engine.Header.YMm);
    }
    void zoom(int percent) { engine.DCMzoomPct = percent; }
    // Where the mouse is when it shows image pixel p: the control pixel of p at the zoom.
    ToolPointer at(PixelPoint p) const
    {
        const PixelPoint control{ImageToControlPixel(p.X, engine.DCMzoomPct), ImageToControlPixel(p.Y, engine.DCMzoomPct)};
        return MakeToolPointer(control, engine.DCMzoomPct, control, control);
    }
    void press(PixelPoint p, ToolButton b = ToolButton::Left)
    {
        held = {b == ToolButton::Left || held.left, b == ToolButton::Right || held.right};
        tools.MouseDown(b, held, false, at(p));
    }
    void move(PixelPoint p) { tools.MouseMove(held, at(p)); }
    void release(PixelPoint p, ToolButton b = ToolButton::Left)
    {
        held = {held.left && b != ToolButton::Left, held.right && b != ToolButton::Right};
        tools.MouseUp(b, at(p));
    }
    void click(PixelPoint p, ToolButton b = ToolButton::Left)
    {
        press(p, b);
        release(p, b);
    }
    void stroke(const std::vector<PixelPoint>& points)
    {
        press(points.front());
        for (PixelPoint p : points)
            move(p);
        release(points.back());
    }

    kxtest::ScratchProgram program; // the header editor's folders, the archive
    Regions regions{twoRegions()};
    EngineHostStub engineHost;
    kxtest::RecordingMessageSink messages;
    DisplayEngine engine{engineHost, messages};
    RecordingToolHost host{engine};
    ToolController tools{engine, host, ToolStyle{.records = true}};
    ToolButtons held;
};

} // namespace tooltest
