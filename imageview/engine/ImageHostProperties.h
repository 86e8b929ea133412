#pragma once
// What the image window (TDicomImage) and KX_Preview's control (TkaDicom) have in common below their widgets:
// a display engine, a tool controller over it, and the published DCM properties that only read those (and the
// ones that only store a value). A property that redraws is the host's own.
//
// `Interface` is what a host offers through these members besides (the image window's view for the
// echocardiography steps, EchoImage): a member here of the same name and signature as one of its virtual
// members implements it.
#include "imageview/engine/DisplayEngine.h"
#include "imageview/engine/ToolController.h"
#include "platform/MessageSink.h"

struct NoHostInterface {};

template <class Interface = NoHostInterface>
class ImageHostProperties : public Interface {
public:
    // ---- The file and its image -------------------------------------------------------------------------
    // Set before loading for a quiet try: a file that cannot be shown then clears it instead of a message.
    bool DCMerrorRead() const { return m_engine.DCMerrorRead; }
    void setDCMerrorRead(bool on) { m_engine.DCMerrorRead = on; }
    int DCMimageWid() const { return m_engine.Header.XDim; }
    int DCMimageHt() const { return m_engine.Header.YDim; }
    // The file's frames when above 1, else the joined series' files when 2 or more, else 1.
    int DCMimageSlices() const { return m_engine.ImageSlices(); }
    // The frame shown, from 1.
    int DCMslice() const { return m_engine.DCMslice; }
    // The pixel width and height (millimetres, or the units of a chosen calibration).
    double DCMmmWid() const { return m_engine.Header.XMm; }
    double DCMmmHt() const { return m_engine.Header.YMm; }
    // Lowest and highest value of the frame shown (real values for 16-bit images).
    int DCMsliceMinBright() const { return m_engine.SliceMin; }
    int DCMsliceMaxBright() const { return m_engine.SliceMax; }
    // YBR 4:2:2 data read as grey-compatible.
    bool DCMYBRflag() const { return m_engine.Header.YBRflag; }
    void setDCMYBRflag(bool on) { m_engine.Header.YBRflag = on; }
    // Join the folder's series at the next load (KX_Preview); kept only by the image window.
    bool DCMloadMultipleFiles() const { return m_engine.DCMloadMultipleFiles; }
    void setDCMloadMultipleFiles(bool on) { m_engine.DCMloadMultipleFiles = on; }

    // ---- The view -----------------------------------------------------------------------------------------
    double DCMwinCenter() const { return m_engine.DCMwinCenter; }
    double DCMwinWidth() const { return m_engine.DCMwinWidth; }
    bool DCMuseRecommendedContrast() const { return m_engine.DCMuseRecommendedContrast; }
    int DCMzoomPct() const { return m_engine.DCMzoomPct; }
    bool DCMbestFitZoom() const { return m_engine.DCMbestFitZoom; }
    bool DCMsmoothOn() const { return m_engine.DCMsmoothOn; }
    int DCMcolorScheme() const { return m_engine.DCMcolorScheme; }
    bool DCMoverlayOn() const { return m_engine.DCMoverlayOn; }
    int DCMoverlayColor() const { return m_engine.DCMoverlayColor; }
    // Rows, first and last frame are stored for the next display.
    int DCMmosaicRows() const { return m_engine.DCMmosaicRows; }
    void setDCMmosaicRows(int rows) { m_engine.DCMmosaicRows = rows; }
    int DCMmosaicCols() const { return m_engine.DCMmosaicCols; }
    int DCMmosaicFirstSlice() const { return m_engine.DCMmosaicFirstSlice; }
    int DCMmosaicLastSlice() const { return m_engine.DCMmosaicLastSlice; }

    // ---- The tools (ToolController) -------------------------------------------------------------------------
    // The tool code; writing it has the effects of ToolController::SetTool.
    int DCMtool() const { return m_tools.Tool(); }
    void setDCMtool(int tool) { m_tools.SetTool(tool); }
    // Mask shape: 1 ellipse, 2 rectangle, 3 rounded rectangle; other values are ignored.
    ColorValue DCMshapeColor() const { return m_tools.DCMshapeColor; }
    int DCMshapeType() const { return m_tools.DCMshapeType; }
    void setDCMshapeType(int shape)
    {
        if (shape >= 1 && shape <= 3)
            m_tools.DCMshapeType = shape;
    }
    bool DCMshowSimpson() const { return m_tools.DCMshowSimpson; }
    void setDCMshowSimpson(bool on) { m_tools.DCMshowSimpson = on; }
    bool DCMsights() const { return m_tools.DCMsights; }
    // Fixed positions of the line tools (surface pixels): above 0, the x of vertical lines and the y of
    // horizontal ones.
    int DCMxAxis() const { return m_tools.DCMxAxis; }
    void setDCMxAxis(int y) { m_tools.DCMxAxis = y; }
    int DCMyAxis() const { return m_tools.DCMyAxis; }
    void setDCMyAxis(int x) { m_tools.DCMyAxis = x; }
    // The last pointer position over the picture control.
    int DCMgetX() const { return m_tools.Pointer().X; }
    int DCMgetY() const { return m_tools.Pointer().Y; }

    // ---- Measurements, in image pixels and the units of the pixel size ---------------------------------------
    // The last measured length.
    double DCMlineMM() const { return m_tools.LineMM(); }
    // The signed area of the polygon (tool 6) or of the freehand curve (tool 7); 0 for other tools.
    double DCMarea() const { return m_tools.Area(); }
    // X and Y of that object's topmost, bottommost, leftmost and rightmost point; 0 for other tools and while it
    // has no point.
    int DCMxMin() const { return CurveCoordinate(m_tools.Objects(), CurvePick::MinY, false); }
    int DCMyMin() const { return CurveCoordinate(m_tools.Objects(), CurvePick::MinY, true); }
    int DCMxMax() const { return CurveCoordinate(m_tools.Objects(), CurvePick::MaxY, false); }
    int DCMyMax() const { return CurveCoordinate(m_tools.Objects(), CurvePick::MaxY, true); }
    int DCMxMostLeft() const { return CurveCoordinate(m_tools.Objects(), CurvePick::MinX, false); }
    int DCMxMostRight() const { return CurveCoordinate(m_tools.Objects(), CurvePick::MaxX, false); }
    int DCMyMostRight() const { return CurveCoordinate(m_tools.Objects(), CurvePick::MaxX, true); }
    // Its first and last point; -1 while it has no point, 0 for other tools.
    double DCMxFirstPoint() const { return CurveEndCoordinate(m_tools.Objects(), CurvePick::First, false); }
    double DCMxLastPoint() const { return CurveEndCoordinate(m_tools.Objects(), CurvePick::Last, false); }
    double DCMyLastPoint() const { return CurveEndCoordinate(m_tools.Objects(), CurvePick::Last, true); }
    // The midpoint between the freehand curve's first and last point; -1 while it has no point.
    int DCMxBetween() const { return m_tools.CurrentFreehand->MidX(); }
    int DCMyBetween() const { return m_tools.CurrentFreehand->MidY(); }
    // With the freehand tool, X or Y of the curve's point farthest from (x, y); else 0, and 0 while the curve
    // has no point.
    int DCMxMoreDistant(int x, int y) const
    {
        const TiPoint* far = m_tools.MoreDistant(x, y);
        return far ? far->GetX() : 0;
    }
    int DCMyMoreDistant(int x, int y) const
    {
        const TiPoint* far = m_tools.MoreDistant(x, y);
        return far ? far->GetY() : 0;
    }
    // The two-point line's end points; -1 for an end point it does not have yet.
    int DCMline2x1() const { return LineEndCoordinate(*m_tools.CurrentLine, 0, false); }
    int DCMline2y1() const { return LineEndCoordinate(*m_tools.CurrentLine, 0, true); }
    int DCMline2x2() const { return LineEndCoordinate(*m_tools.CurrentLine, 1, false); }
    int DCMline2y2() const { return LineEndCoordinate(*m_tools.CurrentLine, 1, true); }
    // The segment between two image pixels measured and drawn; the two-point line tool with that line.
    void DCMlineDraw(int x1, int y1, int x2, int y2) { m_tools.LineDraw({x1, y1}, {x2, y2}); }
    void DCMline2Draw(int x1, int y1, int x2, int y2) { m_tools.Line2Draw({x1, y1}, {x2, y2}); }
    // The Simpson volume of the freehand contour along the two-point line (the long axis); 0 without an axis.
    // Reading it computes the discs (and draws them with DCMshowSimpson).
    double DCMvolumeSimpson() { return m_tools.VolumeSimpson(); }
    // Disc i (0 .. 19) of the last Simpson volume: its radius, and its chord's start and end point (Y when `y`
    // is set, else X); -1 for another i.
    double DCMsegSimpson(int i) const { return validDisc(i) ? m_tools.Discs().Radius[size_t(i)] : -1; }
    int DCMsegSimpson1(int i, bool y) const { return validDisc(i) ? coordinate(m_tools.Discs().Start[size_t(i)], y) : -1; }
    int DCMsegSimpson2(int i, bool y) const { return validDisc(i) ? coordinate(m_tools.Discs().End[size_t(i)], y) : -1; }

    // The engine, for what the properties do not reach (tests, probes, the tool windows).
    const DisplayEngine& Engine() const { return m_engine; }

protected:
    // The engine tells `engineHost` of its pictures, the tools draw through `toolHost`; messages go to `messages`.
    ImageHostProperties(EngineHost& engineHost, ToolHost& toolHost, MessageSink& messages, ToolStyle style)
        : m_engine(engineHost, messages), m_tools(m_engine, toolHost, style)
    {
    }

    DisplayEngine m_engine;
    ToolController m_tools;

private:
    static bool validDisc(int i) { return i >= 0 && i < kSimpsonDiscs; }
    static int coordinate(PixelPoint p, bool y) { return y ? p.Y : p.X; }
};
