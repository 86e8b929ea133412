#pragma once
// One mouse tool of the tool controller (or a family of tools that share their handling): what a press, a move
// and a release do with it, what its drawing record holds and how a record of its kind is shown, picked up again
// and turned with its image. The controller keeps what the tools share (the engine, the host and its drawing
// surface at the drawing zoom, the calibration, the current objects, the colours, the records, the drag under
// way) and hands each event to the tool of the current tool code; a record goes to the tool of its kind.
//
// The tools, each in a pair of files named after it:
//   NoTool (here)       -1 the sight cursor, 0 the state after a load, and any code no tool serves
//   ViewTools           1 contrast, 3 magnifier, 4 pan: the drags that change the view
//   WindowRectangleTool 2 the window of a dragged rectangle (KX_Preview's control)
//   LineTools           5 distance, 8 vertical and 9 horizontal lines; TwoPointLineTool 10
//   AreaTools           6 polygon (PolygonTool), 7 freehand curve (FreehandTool)
//   EchoAxisTool        11, 12 the M-mode axes
//   MaskTool            13 the mask
//   AngleTool           14 the angle
//   TextTool            15 the text
// Two families share their records' handling here: the line kinds (LiveRectTool: 5, 8, 9, 11, 12) and the tools
// of one object with points (ObjectTool: 6, 7, 10, 14).
//
// A new tool is a class derived from MouseTool that names its codes in its traits; the controller's constructor
// lists it.
#include "imageview/engine/ImageTools.h"
#include "imageview/engine/ToolController.h"
#include "imageview/engine/uDrawingObject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// Where a pixel of an image width x height goes when image operation `code` turns or reflects the image. A
// pixel index runs from 0 to size - 1; an edge (a mask's exclusive right or bottom) from 0 to size.
struct ImageTurn {
    int32_t code;
    int32_t width;
    int32_t height;

    // True for the operations that turn or reflect an image; the others leave its drawings where they are.
    static bool Turns(int32_t code);
    // A quarter turn either way: widths become heights.
    bool quarter() const;
    PixelPoint operator()(PixelPoint p, bool edge = false) const;
};

// A drawing object shown at another zoom and colour than its own for as long as this lives; the object keeps
// the zoom it was drawn at and its colour.
template <class Object>
class ShownAt {
public:
    ShownAt(Object& object, int32_t zoomPct, ColorValue color)
        : m_object(object), m_zoom(object.GetZoom()), m_color(object.GetLineColor())
    {
        object.SetZoom(zoomPct);
        object.SetLineColor(color);
    }
    ~ShownAt()
    {
        m_object.SetZoomFactor(m_zoom);
        m_object.SetLineColor(m_color);
    }
    ShownAt(const ShownAt&) = delete;
    ShownAt& operator=(const ShownAt&) = delete;

private:
    Object& m_object;
    double m_zoom;
    ColorValue m_color;
};
// A text shown at another zoom than its own.
class TextShownAt {
public:
    TextShownAt(TiAnnotation& text, int32_t zoomPct) : m_text(text), m_zoom(text.GetZoom()) { text.SetZoom(zoomPct); }
    ~TextShownAt() { m_text.SetZoomFactor(m_zoom); }
    TextShownAt(const TextShownAt&) = delete;
    TextShownAt& operator=(const TextShownAt&) = delete;

private:
    TiAnnotation& m_text;
    double m_zoom;
};

// What the controller reads of a tool before it hands it the mouse.
struct MouseToolTraits {
    std::vector<int32_t> codes;  // the tool codes it serves
    bool eitherButton = false;   // presses of either button reach it; others only presses with the left one held
    bool draws = false;          // a drawing tool: its presses are its own, the main window hears of none
    bool followsPointer = false; // it follows the pointer also while no drag runs
    bool keepsOnRelease = false; // a drag that ends keeps the drawing on the surface the tool starts again from
};

class MouseTool {
public:
    MouseTool(ToolController& tools, MouseToolTraits traits) : m_controller(tools), m_traits(std::move(traits)) {}
    virtual ~MouseTool() = default;
    MouseTool(const MouseTool&) = delete;
    MouseTool& operator=(const MouseTool&) = delete;

    const MouseToolTraits& traits() const { return m_traits; }

    // ---- Choosing and the mouse -----------------------------------------------------------------------------
    // The tool has just been set (SetTool): a tool with an object of its own starts with an empty one (a fresh
    // one: the old one may be a record's own).
    virtual void chosen() {}
    virtual void press(ToolButton button, ToolButtons held, bool ctrl, const ToolPointer& at) {}
    virtual void move(ToolButtons held, const ToolPointer& at) {}
    // A button is released (after a pending drawing was recorded): the drag ends. True when the main window is
    // told of the release.
    virtual bool release(ToolButton button, const ToolPointer& at);

    // ---- Records ------------------------------------------------------------------------------------------
    // It has a drawing to record now.
    virtual bool recordable() const { return false; }
    // Fills a new record of the tool's kind (frame, colour and kind are set) with its drawing. True while the
    // drawing grows (a polygon or an angle: its next click replaces this record and its copies).
    virtual bool fillRecord(TDrawObject& record) { return false; }
    // The value the selected record takes from the tool's drawing now; none: the record keeps its own.
    virtual std::optional<double> measuredValue() const { return std::nullopt; }
    // A record of the tool's kind is highlighted (the tool is already set): its drawing becomes the tool's
    // current one, so that editing it changes the record. True when the record, drawn, belongs to the surface
    // the tool starts again from.
    virtual bool takeRecord(const TDrawObject& record) { return false; }
    // A record of the tool's kind drawn on a canvas of the surface, at the surface's zoom and in the drawing
    // colour (the objects themselves unchanged); `offscreen` for a saved picture.
    virtual void drawRecord(DrawingCanvas& canvas, const TDrawObject& record, bool offscreen) const;
    // A record of a line kind or of the mask, whose four integers were `was`, turned with its image.
    virtual void turnRecord(TDrawObject& record, const DrawRect& was, const ImageTurn& turn) const {}

protected:
    // ---- What every tool works with: the controller's shared state and its surface ---------------------------
    ToolController& tools() const { return m_controller; }
    DisplayEngine& engine() const { return m_controller.m_engine; }
    ToolHost& host() const { return m_controller.m_host; }
    ToolDrag& drag() const { return m_controller.m_drag; }
    // The zoom at which the surface shows image pixels, and positions between the two.
    int32_t zoom() const { return m_controller.zoom(); }
    PixelPoint toCanvas(PixelPoint image) const { return m_controller.toCanvas(image); }
    int32_t canvasToImage(int32_t canvas) const { return m_controller.canvasToImage(canvas); }
    // A current object drawn on the surface (with length labels, a line's length beside it).
    template <class Object>
    void drawCurrent(Object& object) const
    {
        m_controller.drawCurrent(object);
    }
    // A line kind or the mask being dragged, from its rectangle of image pixels.
    void drawLive(int32_t kind, const PictureRect& image) const { m_controller.drawLive(kind, image); }
    // The segment measured: its extents and length kept and shown.
    void measureSegment(PixelPoint a, PixelPoint b) const { m_controller.measureSegment(a, b); }
    void measureCurrentLine() const { m_controller.measureCurrentLine(); }
    void showReading(Reading reading, double value) const { m_controller.showReading(reading, value); }

    // A right click on an object with points picks the point nearest to the pointer and moves it there.
    template <class Object>
    static void pickAndMove(Object& object, PixelPoint p)
    {
        TiPoint* nearest = object.NearestStoredPoint(p.X, p.Y);
        object.SetActivePoint(nearest);
        object.MoveStoredPoint(nearest, p.X, p.Y);
    }
    // The right button held drags the point a right click picked: the surface restored and the point moved.
    // False when there is nothing to drag.
    template <class Object>
    bool dragPicked(Object& object, ToolButtons held, PixelPoint p) const
    {
        if (!held.right || object.GetPointCount() == 0)
            return false;
        host().restoreDrawing();
        object.MoveStoredPoint(object.GetActivePoint(), p.X, p.Y);
        return true;
    }
    // A growing drawing recorded again: its first record starts it (`first` goes off), every later one replaces
    // the records of the click before.
    void grow(bool& first) const;
    // A line kind's or the mask's record drawn as its shape in `pen` (masks as rectangles: a record keeps no
    // shape); the pen stays `pen`.
    void drawShapeRecord(DrawingCanvas& canvas, const TDrawObject& record, ColorValue pen) const;
    // An object's record drawn at the surface's zoom in the drawing colour; the pen back in the drawing colour
    // and the brush clear afterwards.
    template <class Object>
    void drawObjectRecord(DrawingCanvas& canvas, const std::shared_ptr<Object>& object) const
    {
        if (object) {
            const ShownAt shown(*object, zoom(), tools().DCMColor);
            object->Draw(canvas);
        }
        endRecord(canvas);
    }
    void endRecord(DrawingCanvas& canvas) const;

private:
    ToolController& m_controller;
    MouseToolTraits m_traits;
};

// The sight cursor, the state after a load and every code no tool serves: nothing is drawn or recorded; a right
// press and every release reach the main window.
class NoTool final : public MouseTool {
public:
    explicit NoTool(ToolController& tools) : MouseTool(tools, {.codes = {itNoTool, itDefault}}) {}
};

// The tools whose drawing is the engine's live rectangle, the line kinds: the distance, vertical and horizontal
// lines and the M-mode axes. A record keeps the rectangle and the measured length; a highlighted one gives the
// rectangle back, and a distance line stays on the surface, under the next one.
class LiveRectTool : public MouseTool {
public:
    using MouseTool::MouseTool;
    bool recordable() const override { return true; }
    bool fillRecord(TDrawObject& record) override;
    std::optional<double> measuredValue() const override { return tools().LineMM(); }
    bool takeRecord(const TDrawObject& record) override;
    // The distance line in the colour it was drawn in, the others in the drawing colour.
    void drawRecord(DrawingCanvas& canvas, const TDrawObject& record, bool offscreen) const override;
};

// The tools that draw one object with points: the two-point line, the polygon, the freehand curve and the angle.
// Each takes presses of either button, draws, and follows the pointer; its current object is a member of the
// controller (`current`) and its record's payload a member of the record (`payload`). Choosing the tool gives it
// an empty object; a highlighted record's object becomes the current one, so that editing it edits the record.
//
// A record takes a copy of the object and what it measures. A drawing that grows (the polygon, the angle) is
// recorded at every click, and the controller's flag `firstClick` tells its first record from those that replace
// the click before; any other drawing is recorded once, when it is finished (no drawing pending any more). The
// right button held drags the point a right click picked, and a status-bar panel shows the reading.
template <class Object>
struct ObjectToolParts {
    int32_t code;
    std::shared_ptr<Object> ToolController::*current;
    std::shared_ptr<Object> TDrawObject::*payload;
    Reading reading; // what its status-bar reading is
    bool ToolController::*firstClick = nullptr;
};

template <class Object>
class ObjectTool : public MouseTool {
public:
    ObjectTool(ToolController& tools, const ObjectToolParts<Object>& parts)
        : MouseTool(tools, {.codes = {parts.code}, .eitherButton = true, .draws = true, .followsPointer = true}),
          m_parts(parts)
    {
    }

    void chosen() override { slot() = EmptyLike(object()); }
    // The picked point dragged (the freehand curve, which has no picked point, moves on its own).
    void move(ToolButtons held, const ToolPointer& at) override
    {
        if constexpr (std::is_base_of_v<PickablePointObject, Object>)
            if (dragPicked(object(), held, at.image)) {
                drawCurrent(object());
                showReading();
            }
    }
    bool recordable() const override { return true; }
    bool fillRecord(TDrawObject& record) override
    {
        if (m_parts.firstClick)
            grow(tools().*m_parts.firstClick);
        else
            tools().DrawPending = false;
        record.*m_parts.payload = CopyOf(slot());
        record.Value = measure();
        return m_parts.firstClick != nullptr;
    }
    std::optional<double> measuredValue() const override { return measure(); }
    bool takeRecord(const TDrawObject& record) override
    {
        if (record.*m_parts.payload)
            slot() = record.*m_parts.payload;
        return false;
    }
    void drawRecord(DrawingCanvas& canvas, const TDrawObject& record, bool) const override
    {
        drawObjectRecord(canvas, record.*m_parts.payload);
    }

protected:
    // What the drawing measures: its length, area (a magnitude) or angle.
    virtual double measure() const = 0;
    void showReading() const { MouseTool::showReading(m_parts.reading, measure()); }
    std::shared_ptr<Object>& slot() const { return tools().*m_parts.current; }
    Object& object() const { return *slot(); }

private:
    ObjectToolParts<Object> m_parts;
};
