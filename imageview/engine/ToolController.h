#pragma once
// The mouse tools of an image host, without a window. The image window (TDicomImage) and KX_Preview's control
// (TkaDicom) forward the picture's mouse and the Delete key here and paint what they are told to; everything a
// tool decides lives here: window and level by dragging, pan, magnifier, the window of a rectangle, the
// distance, vertical and horizontal lines, the M-mode axes, the mask, the polygon, the freehand curve, the
// two-point line, the angle and the text; the drawing records those leave (optionally on every frame), their
// highlighting, deletion and redrawing; the readings of the status bar; the Simpson volume.
//
// Coordinates. Every drawing is kept in image pixels together with the zoom it was drawn at, so that it stays
// on its anatomy at every zoom and in the archive. The host says where the pointer is in four ways
// (ToolPointer); the tools work in image pixels and draw on the host's drawing surface, whose pixels show image
// pixels at the host's drawing zoom (ToolHost::drawingZoom).
//
// Measurements. A segment measures |dx| x |pixel width| and |dy| x |pixel height| (the header's pixel size, or
// the deltas of the chosen ultrasound region), so that a region whose delta is negative (a Doppler velocity
// axis) reads magnitudes; areas are read as magnitudes too. Positions count from the region's origin.
//
// The host's differences (ToolStyle): only the image window keeps drawing records, tells the main window of
// presses and releases, and shows readings in its status bar; only KX_Preview writes a line's length beside it.
//
// Each tool is a small class of its own (MouseTool.h lists them): the controller hands it the mouse of the current
// tool code and the records of its kind, and keeps what the tools share.
#include "imageview/engine/DisplayEngine.h"
#include "imageview/engine/ImageTools.h"
#include "imageview/engine/iAngle.h"
#include "imageview/engine/iAnnotation.h"
#include "imageview/engine/uCalibration.h"
#include "imageview/engine/uDrawingObject.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MouseTool;

// Where the pointer is.
struct ToolPointer {
    PixelPoint image;   // the image pixel under it
    PixelPoint canvas;  // on the host's drawing surface
    PixelPoint pointer; // on the picture control (DCMgetX, the magnifier, the contrast drag)
    PixelPoint screen;  // on the screen (the pan)
};
// A pointer over a drawing surface that shows image pixels at `drawingZoom` percent: the image pixel is the
// canvas position / the zoom, rounded half to even (the drawing objects' own conversion).
ToolPointer MakeToolPointer(PixelPoint canvas, int32_t drawingZoom, PixelPoint pointer, PixelPoint screen);

enum class ToolButton { Left, Right, Other };
struct ToolButtons {
    bool left = false;
    bool right = false;
};

// What the main window hears of the mouse (WM_IMAGE_MOUSE_DOWN, WM_IMAGE_MOUSE_UP).
enum class ToolNotice { MouseDown, MouseUp };
// The readings of the status bar: a length ("L: ", panel 5), an area ("A: ", panel 6), an angle ("V: ", panel 5).
enum class Reading { Length, Area, Angle };

// The drawing surface's cursors: the sight, the contrast drag, the pan hand, a text, a text being dragged.
enum class ToolCursor { Sight, Contrast, Pan, Text, TextDrag };

// What differs between the hosts; the defaults do nothing.
class ToolHost {
public:
    virtual ~ToolHost() = default;

    // ---- The drawing surface: the image window's transparent layer, KX_Preview's picture itself.
    // The zoom percent at which the surface shows image pixels.
    virtual int32_t drawingZoom() const = 0;
    // Paints on the surface, the pen solid in `pen` and the brush clear.
    virtual void paintDrawing(ColorValue pen, const std::function<void(DrawingCanvas&)>& paint) = 0;
    // The surface as it is now becomes the one the tools start again from (DCMSaveImage); it comes back; it
    // is emptied of every drawing.
    virtual void keepDrawing() = 0;
    virtual void restoreDrawing() = 0;
    virtual void clearDrawing() = 0;
    // A frame drawn inverted (drawn twice it is gone), corners included, in surface pixels.
    virtual void invertFrame(const PictureRect& corners) {}
    // The box a text takes in its font, in surface pixels.
    virtual PictureSize textExtent(const FontAttributes& font, const std::string& text) const { return {}; }
    virtual void setToolCursor(ToolCursor cursor) {}

    // ---- What the host shows.
    virtual void showStatus(int panel, const std::string& text) {}
    virtual void notify(ToolNotice notice) {}
    // The text tool asks for a text where the pointer is: the host shows its edit there.
    virtual void editTextAt(PixelPoint pointer) {}
    // The frame of a highlighted drawing is shown.
    virtual void showFrame(int32_t frame) {}
    // The drawing chronology follows the records: one added at the top, the top one removed, the selected
    // one's value changed, all gone.
    virtual void recordAdded(const std::shared_ptr<TDrawObject>& record) {}
    virtual void topRecordRemoved() {}
    virtual void selectedValueChanged(double value) {}
    virtual void recordsCleared() {}

    // ---- The drags that change the view.
    virtual void scrollBy(int32_t dx, int32_t dy) {}
    // The magnifier at a pointer position, and gone again.
    virtual void magnify(PixelPoint pointer) {}
    virtual void endMagnifier() {}
    // Runs a change of the window centre and width on the engine, and shows it.
    virtual void changeWindow(const std::function<void()>& change) { change(); }
};

// The drag under way, which every tool's move and release see.
struct ToolDrag {
    bool active = false;        // a drag runs
    PixelPoint panFrom{-1, -1}; // the pan's last screen position; x -1: no pan
    PixelPoint contrastFrom;    // where the last contrast drag started on the picture control
};

struct ToolStyle {
    bool records = false;       // drawing records, the chronology and the main window's messages
    bool lengthLabels = false;  // the measured length written beside a line's end
    ColorValue spotColor = 0x00FFFF;   // handles of the polygon, two-point line and angle
    ColorValue activeColor = 0xFFFFFF; // the picked handle
};

class ToolController {
public:
    ToolController(DisplayEngine& engine, ToolHost& host, ToolStyle style);
    ~ToolController();
    ToolController(const ToolController&) = delete;
    ToolController& operator=(const ToolController&) = delete;

    // The calibration whose origin and units the readings use; none: no origin, pixel units.
    void SetCalibration(const TCalibration* calibration) { m_calibration = calibration; }

    // ---- The tool -------------------------------------------------------------------------------------------
    int32_t Tool() const { return m_engine.DCMtool; }
    // DCMtool write: a new tool forgets the magnifier's area and the line being drawn; the polygon, freehand,
    // two-point line and angle tools start with an empty object of their kind (a fresh one: the old one may be
    // a record's own).
    void SetTool(int32_t tool);
    // The tool commands: the tool, the surface's cursor and, for the drawing tools, a drawing pending and the
    // surface kept as it is.
    void SelectNoTool();
    void SelectContrastTool();
    void SelectPanTool();
    void SelectMagnifyTool();
    void SelectLineTool();
    void SelectLineVerTool();
    void SelectLineHorTool();
    void SelectLine2Tool();
    void SelectPolygonTool();
    void SelectFreehandTool();
    void SelectAngleTool();
    void SelectMaskTool();
    void SelectTextTool();
    // The vertical M-mode axis tool, then no fixed axes and tool 0.
    void SelectMModeTool();
    void ResetMModeAxes();
    // New tool objects, empty, in the colours of a load, with the header's pixel size; the load's defaults of
    // the colours, the mask and the Simpson discs.
    void PrepareForLoad();

    // ---- The mouse and the keys ----------------------------------------------------------------------------
    void MouseDown(ToolButton button, ToolButtons held, bool ctrl, const ToolPointer& at);
    void MouseMove(ToolButtons held, const ToolPointer& at);
    void MouseUp(ToolButton button, const ToolPointer& at);
    // Delete: the polygon's picked vertex goes.
    void DeleteKey();
    // The text typed where the text tool asked for it (its corner on the surface): a text drawing.
    void TextEntered(const std::string& text, PixelPoint canvas);
    // A drag is under way (the host's picture is not the starting point of the tools while the magnifier shows).
    bool Dragging() const { return m_drag.active; }

    // ---- Drawing ------------------------------------------------------------------------------------------
    // The segment between two image pixels measured, and drawn on the surface (nothing without a picture).
    void LineDraw(PixelPoint a, PixelPoint b);
    // The two-point line tool with a line between two image pixels: measured, drawn and recorded.
    void Line2Draw(PixelPoint a, PixelPoint b);
    // The current frame's records drawn on the surface.
    void DrawObjects();
    // A frame's records drawn on a canvas of the surface's size, as saved pictures show them.
    void DrawRecords(DrawingCanvas& canvas, int32_t frame) const;
    // After a zoom change: the surface emptied and the current frame's records drawn again.
    void RedrawDrawingLayer();
    // The records' surface cleared, the current objects empty, no record and no measured line (DCMClear but
    // for the picture, which is the host's).
    void Clear();
    // Readings of the last measured line: "hor: ", "ver: " with the calibration's units (or millimetres, or
    // pixels).
    void ShowLineExtents();

    // ---- Records --------------------------------------------------------------------------------------------
    // Records the current tool's drawing when one is pending (or `force`), on the frame shown and, with the
    // all-frames layer, on every other frame; then the selected record takes the new measurement.
    void AddDrawObject(bool force);
    // Shows a record's frame with its drawings and selects it: its tool becomes the current one and its object
    // the tool's current object. An index outside the list only clears the surface.
    void HighlightDrawObject(int32_t index);
    void DeleteDrawObject(int32_t index);
    int32_t GetDrawObjectCount() const { return static_cast<int32_t>(DrawList.size()); }
    int32_t CountDrawObjectsOfFrame(int32_t frame) const;
    // The image of a frame turned or reflected by operation `code` (rotations and reflections; other codes do
    // nothing) while it was width x height pixels: its records and the current objects follow it.
    void TransformDrawings(int32_t frame, int32_t code, int32_t width, int32_t height);

    // ---- Measurements ---------------------------------------------------------------------------------------
    double LineMM() const { return m_engine.DCMlineMM; }
    // The signed area of the polygon (tool 6) or the freehand curve (tool 7); 0 for other tools.
    double Area() const;
    ToolObjects Objects() const { return {Tool(), *CurrentPolygon, *CurrentFreehand, *CurrentLine}; }
    // With the freehand tool, the curve's point farthest from (x, y) (image pixels); none otherwise.
    const TiPoint* MoreDistant(int32_t x, int32_t y) const;
    // The Simpson volume of the freehand contour along the two-point line (the long axis), in cubic units of
    // the pixel size; 0 without an axis. The discs are drawn with DCMshowSimpson.
    double VolumeSimpson();
    const SimpsonDiscs& Discs() const { return m_simpson; }
    // The last pointer position on the picture control.
    PixelPoint Pointer() const { return m_pointer; }

    // ---- State, under the names of the image window's published properties and fields ----------------------
    double LastLineHor = 0; // the last measured line's horizontal and vertical extent
    double LastLineVer = 0;
    std::shared_ptr<TiAnnotation> CurrentAnnotation;
    std::shared_ptr<TiPolygon> CurrentPolygon;
    std::shared_ptr<TiAngle> CurrentAngle;
    std::shared_ptr<TiLine> CurrentLine;
    std::shared_ptr<TiFreehand> CurrentFreehand;
    PictureRect MaskRect;       // the mask being drawn, image pixels; Left -666 while only its start is known
    FontAttributes AnnotationFont;
    bool DrawPending = false;   // the next finished drawing is recorded
    bool PolygonFirst = false;  // the polygon's first click makes its record; later clicks replace it
    bool AngleFirst = false;
    bool AllFramesLayer = false;
    ColorValue DCMColor = 0xFFFFFF;      // drawing colour
    ColorValue DCMshapeColor = 0xFFFFFF; // mask colour
    int32_t DCMshapeType = 2;            // 1 ellipse, 2 rectangle, 3 rounded rectangle
    bool DCMshowSimpson = false;
    bool DCMsights = false;
    int32_t DCMxAxis = 0; // above 0: the y of horizontal lines, in surface pixels
    int32_t DCMyAxis = 0; // above 0: the x of vertical lines, in surface pixels
    DrawObjectList DrawList; // the records of all frames, in creation order
    int32_t SelectedDraw = -1;

private:
    friend class MouseTool; // the tools work with the shared state and the surface below

    // The tool that serves a tool code (the no-tool for a code no tool serves), and the current one.
    MouseTool& toolOf(int32_t code) const;
    MouseTool& current() const { return toolOf(Tool()); }

    // Image pixels of the surface and back, at the drawing zoom.
    int32_t zoom() const { return m_host.drawingZoom(); }
    PictureRect rectToCanvas(const PictureRect& image) const;
    PixelPoint toCanvas(PixelPoint image) const;
    int32_t canvasToImage(int32_t canvas) const;
    double pixelWidth() const;
    double pixelHeight() const;

    void selectDrawingTool(int32_t tool);
    void measureSegment(PixelPoint a, PixelPoint b);
    void measureCurrentLine();
    // A reading in its unit: a length in that of its parts, an area in the square of the one unit of both
    // directions, an angle in degrees.
    void showReading(Reading reading, double value);
    // The units of the horizontal and vertical directions: the calibration's, or millimetres of the header's
    // pixel spacing, or pixels when the spacing is 1.
    std::string unitX() const;
    std::string unitY() const;
    // ShowLineExtents with the units worked out already.
    void ShowLineExtents(const std::string& unitX, const std::string& unitY);
    // The unit of a record's value, the image's units across and down being unitX and unitY.
    static std::string valueUnit(const TDrawObject& record, const std::string& unitX, const std::string& unitY);
    void showPointerTexts(PixelPoint image);

    // Paints with the drawing colour.
    void paint(const std::function<void(DrawingCanvas&)>& paint);
    // A tool's current object drawn on the surface (and, with length labels, a line's length beside it).
    template <class Object>
    void drawCurrent(Object& object);
    void drawLive(int32_t kind, const PictureRect& image);
    void lengthLabel(DrawingCanvas& canvas, PixelPoint imageEnd) const;
    // A record drawn as DrawObjects draws it, by the tool of its kind: with the objects' own drawing on the
    // surface, their off-screen drawing on a saved picture; at the surface's zoom and in the drawing colour, the
    // objects themselves unchanged.
    void drawRecord(DrawingCanvas& canvas, const TDrawObject& record, bool offscreen) const;

    void appendRecord(const std::shared_ptr<TDrawObject>& record);
    // Removes the records the last click of a growing polygon or angle added.
    void dropGrowingGroup();
    void updateSelectedValue();
    void newCurrentObjects();

    DisplayEngine& m_engine;
    ToolHost& m_host;
    ToolStyle m_style;
    const TCalibration* m_calibration = nullptr;

    std::vector<std::unique_ptr<MouseTool>> m_toolSet;
    std::map<int32_t, MouseTool*> m_toolOfCode;
    MouseTool* m_noTool = nullptr;

    PixelPoint m_pointer;
    SimpsonDiscs m_simpson;
    std::vector<std::weak_ptr<TDrawObject>> m_growingGroup;
    ToolDrag m_drag;
};
