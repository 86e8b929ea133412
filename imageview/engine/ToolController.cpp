#include "imageview/engine/ToolController.h"

#include "imageview/engine/ToolShapes.h"
#include "imageview/engine/uFiltersObject.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

constexpr ColorValue kWhite = 0xFFFFFF;
constexpr ColorValue kYellow = 0x00FFFF;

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

template <class Object>
void colourLikeALoad(Object& object, const ToolStyle& style)
{
    object.SetLineColor(kWhite);
    object.SetSpotColor(style.spotColor);
    object.SetActiveColor(style.activeColor);
}

bool isDrawingTool(int32_t tool)
{
    switch (tool) {
    case itLine:
    case itPolygon:
    case itFreehand:
    case itLineVer:
    case itLineHor:
    case itLine2:
    case itShape:
    case itAngle:
        return true;
    default:
        return false;
    }
}

// The window of a dragged rectangle: a tool of KX_Preview's control, with no name among the drawing tools.
constexpr int32_t kWindowRectangle = 2;

// Where a pixel of an image width x height goes when operation `code` turns or reflects the image. A pixel
// index runs from 0 to size - 1; an edge (a mask's exclusive right or bottom) from 0 to size.
struct Turn {
    int32_t code;
    int32_t width;
    int32_t height;

    bool quarter() const
    {
        return code == foClock90 || code == foClockwise270 || code == foClock270 || code == foClockwise90;
    }
    PixelPoint operator()(PixelPoint p, bool edge = false) const
    {
        const int32_t w = edge ? width : width - 1, h = edge ? height : height - 1;
        switch (code) {
        case foClock90: // a quarter clockwise
        case foClockwise270: return {h - p.Y, p.X};
        case foClock270: // a quarter counter-clockwise
        case foClockwise90: return {p.Y, w - p.X};
        case foClock180:
        case foClockwise180: return {w - p.X, h - p.Y};
        case foFlip: return {p.X, h - p.Y};
        case foMirror: return {w - p.X, p.Y};
        default: return p;
        }
    }
};

bool turnsTheImage(int32_t code)
{
    return code >= foClock90 && code <= foMirror;
}

// A record of a line kind or of the mask turned with its image. Vertical lines become horizontal ones (and
// the M-mode axes swap) on a quarter turn, so that each still draws the segment it stood for.
void turnRect(TDrawObject& record, const Turn& turn)
{
    const DrawRect d = *record.KindRect();
    *record.KindRect() = {};
    const auto at = [&turn](int32_t x, int32_t y) { return turn({x, y}); };
    switch (record.Kind) {
    case itLine: {
        const PixelPoint end = at(d.Left, d.Top), start = at(d.Right, d.Bottom);
        record.Line = {end.X, end.Y, start.X, start.Y};
        break;
    }
    case itLineVer:
    case itLineHor: {
        // The two ends it draws: (Left, Bottom) to (Left, Top), or (Right, Top) to (Left, Top).
        const bool vertical = record.Kind == itLineVer;
        const PixelPoint a = vertical ? at(d.Left, d.Bottom) : at(d.Right, d.Top), b = at(d.Left, d.Top);
        if (vertical != turn.quarter())
            record.Kind = itLineVer;
        else
            record.Kind = itLineHor;
        if (record.Kind == itLineVer)
            record.LineVer = {a.X, b.Y, a.X, a.Y};
        else
            record.LineHor = {b.X, a.Y, a.X, a.Y};
        break;
    }
    case itLineVerAxis:
    case itLineHorAxis: {
        const PixelPoint a = at(d.Left, d.Bottom), b = at(d.Right, d.Top);
        if (turn.quarter())
            record.Kind = record.Kind == itLineVerAxis ? itLineHorAxis : itLineVerAxis;
        *record.KindRect() = {a.X, b.Y, b.X, a.Y};
        break;
    }
    case itShape: {
        const PixelPoint a = turn({d.Left, d.Top}, true), b = turn({d.Right, d.Bottom}, true);
        record.Shape = {a.X, a.Y, b.X, b.Y};
        break;
    }
    }
}

} // namespace

ToolPointer MakeToolPointer(PixelPoint canvas, int32_t drawingZoom, PixelPoint pointer, PixelPoint screen)
{
    const double factor = std::max(drawingZoom, 1) / 100.0;
    return {{canvasToStored(canvas.X, factor), canvasToStored(canvas.Y, factor)}, canvas, pointer, screen};
}

ToolController::ToolController(DisplayEngine& engine, ToolHost& host, ToolStyle style)
    : m_engine(engine), m_host(host), m_style(style)
{
    newCurrentObjects();
    AnnotationFont.Color = kYellow;
    CurrentAnnotation = std::make_shared<TiAnnotation>();
    CurrentAnnotation->SetFont(AnnotationFont);
}

// ---- Coordinates ------------------------------------------------------------------------------------------

PixelPoint ToolController::toCanvas(PixelPoint image) const
{
    return {ImageToControlPixel(image.X, zoom()), ImageToControlPixel(image.Y, zoom())};
}

PictureRect ToolController::rectToCanvas(const PictureRect& r) const
{
    return ImageRectToScreen({r.Left, r.Top, r.Right, r.Bottom}, zoom());
}

int32_t ToolController::canvasToImage(int32_t canvas) const
{
    return canvasToStored(canvas, std::max(zoom(), 1) / 100.0);
}

double ToolController::pixelWidth() const
{
    return std::abs(m_engine.Header.XMm);
}

double ToolController::pixelHeight() const
{
    return std::abs(m_engine.Header.YMm);
}

// ---- The tool and its commands ----------------------------------------------------------------------------

void ToolController::newCurrentObjects()
{
    CurrentLine = std::make_shared<TiLine>();
    CurrentPolygon = std::make_shared<TiPolygon>();
    CurrentAngle = std::make_shared<TiAngle>();
    CurrentFreehand = std::make_shared<TiFreehand>();
    colourLikeALoad(*CurrentLine, m_style);
    colourLikeALoad(*CurrentPolygon, m_style);
    colourLikeALoad(*CurrentAngle, m_style);
    CurrentFreehand->SetLineColor(kWhite);
    for (PointObject* curve : {static_cast<PointObject*>(CurrentPolygon.get()), static_cast<PointObject*>(CurrentFreehand.get())}) {
        curve->SetSx(m_engine.Header.XMm);
        curve->SetSy(m_engine.Header.YMm);
    }
}

void ToolController::PrepareForLoad()
{
    DCMColor = kWhite;
    DCMshapeColor = m_style.records ? kWhite : 0; // KX_Preview's mask is black after a load
    DCMshapeType = 2;
    DCMsights = false;
    MaskRect = {};
    m_simpson = {};
    m_engine.MagnifierRect = {};
    m_engine.LiveRect = {};
    newCurrentObjects();
}

void ToolController::SetTool(int32_t tool)
{
    if (tool != m_engine.DCMtool) {
        m_engine.MagnifierRect = {};
        m_engine.LiveRect = {};
    }
    m_engine.DCMtool = tool;
    switch (tool) {
    case itPolygon: CurrentPolygon = EmptyLike(*CurrentPolygon); break;
    case itFreehand: CurrentFreehand = EmptyLike(*CurrentFreehand); break;
    case itLine2: CurrentLine = EmptyLike(*CurrentLine); break;
    case itAngle: CurrentAngle = EmptyLike(*CurrentAngle); break;
    }
}

void ToolController::selectDrawingTool(int32_t tool)
{
    SetTool(tool);
    m_host.keepDrawing();
    DrawPending = true;
    m_host.setToolCursor(ToolCursor::Sight);
}

void ToolController::SelectNoTool()
{
    SetTool(itNoTool);
    m_host.setToolCursor(ToolCursor::Sight);
}

void ToolController::SelectContrastTool()
{
    SetTool(itContrast);
    m_host.setToolCursor(ToolCursor::Contrast);
}

void ToolController::SelectPanTool()
{
    SetTool(itPan);
    m_host.setToolCursor(ToolCursor::Pan);
}

void ToolController::SelectMagnifyTool()
{
    SetTool(itMagnifier);
}

void ToolController::SelectLineTool()
{
    selectDrawingTool(itLine);
}

void ToolController::SelectLineVerTool()
{
    DCMyAxis = -1;
    selectDrawingTool(itLineVer);
}

void ToolController::SelectLineHorTool()
{
    DCMxAxis = -1;
    selectDrawingTool(itLineHor);
}

void ToolController::SelectLine2Tool()
{
    selectDrawingTool(itLine2);
}

void ToolController::SelectPolygonTool()
{
    selectDrawingTool(itPolygon);
    PolygonFirst = true;
}

void ToolController::SelectFreehandTool()
{
    selectDrawingTool(itFreehand);
}

void ToolController::SelectAngleTool()
{
    selectDrawingTool(itAngle);
    AngleFirst = true;
}

void ToolController::SelectMaskTool()
{
    selectDrawingTool(itShape);
}

// Texts are recorded by the edit's Enter alone, never by a release of the mouse.
void ToolController::SelectTextTool()
{
    SetTool(itText);
    DrawPending = false;
    m_host.setToolCursor(ToolCursor::Text);
}

void ToolController::SelectMModeTool()
{
    SetTool(itLineVerAxis);
    ResetMModeAxes();
    m_host.keepDrawing();
    m_host.setToolCursor(ToolCursor::Sight);
}

void ToolController::ResetMModeAxes()
{
    DCMxAxis = -1;
    DCMyAxis = -1;
    SetTool(itDefault);
}

// ---- Measuring and readings ----------------------------------------------------------------------------

void ToolController::measureSegment(PixelPoint a, PixelPoint b)
{
    const SegmentLength s = MeasureSegment(a.X, a.Y, b.X, b.Y, 100, pixelWidth(), pixelHeight());
    LastLineHor = s.Hor;
    LastLineVer = s.Ver;
    m_engine.DCMlineMM = s.Length;
    ShowLineExtents();
}

void ToolController::measureCurrentLine()
{
    measureSegment({CurrentLine->GetX1(), CurrentLine->GetY1()}, {CurrentLine->GetX2(), CurrentLine->GetY2()});
}

// In the unit of the numbers: the calibration's, else millimetres of the header's pixel spacing, or pixels when
// the spacing is 1.
void ToolController::ShowLineExtents()
{
    const std::string unitX = LengthUnit(m_calibration ? m_calibration->PhysicalUnitsX : "", pixelWidth());
    const std::string unitY = LengthUnit(m_calibration ? m_calibration->PhysicalUnitsY : "", pixelHeight());
    m_host.showStatus(7, MeasuredText("hor: ", LastLineHor, unitX));
    m_host.showStatus(8, MeasuredText("ver: ", LastLineVer, unitY));
}

void ToolController::showMeasured(int panel, const char* label, double value)
{
    m_host.showStatus(panel, MeasuredText(label, value));
}

// The position counts from the calibration's origin.
void ToolController::showPointerTexts(PixelPoint image)
{
    const double x0 = m_calibration ? m_calibration->RegionMinX0 : 0;
    const double y0 = m_calibration ? m_calibration->RegionMinY0 : 0;
    m_host.showStatus(3, MeasuredText("x: ", pixelWidth() * (image.X - x0)));
    m_host.showStatus(4, MeasuredText("y: ", pixelHeight() * (image.Y - y0)));
    ShowLineExtents();
}

// ---- Painting -----------------------------------------------------------------------------------------------

void ToolController::paint(const std::function<void(DrawingCanvas&)>& paint)
{
    m_host.paintDrawing(DCMColor, paint);
}

template <class Object>
void ToolController::drawCurrent(Object& object)
{
    paint([this, &object](DrawingCanvas& canvas) {
        if constexpr (std::is_same_v<Object, TiAnnotation>) {
            const TextShownAt shown(object, zoom());
            object.Draw(canvas);
        } else {
            const ShownAt shown(object, zoom(), object.GetLineColor());
            object.Draw(canvas);
            if constexpr (std::is_same_v<Object, TiLine>)
                if (m_style.lengthLabels && object.GetPointCount() == 2)
                    lengthLabel(canvas, {object.GetX2(), object.GetY2()});
        }
    });
}

void ToolController::drawLive(int32_t kind, const PictureRect& image)
{
    paint([this, kind, &image](DrawingCanvas& canvas) {
        DrawToolShape(canvas, kind, rectToCanvas(image), DCMColor, DCMshapeColor, DCMshapeType);
        if (m_style.lengthLabels && (kind == itLine || kind == itLineVer || kind == itLineHor))
            lengthLabel(canvas, {image.Left, image.Top});
    });
}

// The measured length beside the end the pointer holds, in the colour of KX_Preview's patient block.
void ToolController::lengthLabel(DrawingCanvas& canvas, PixelPoint imageEnd) const
{
    const PixelPoint end = toCanvas(imageEnd);
    FontAttributes font;
    font.Size = 0; // the surface's own size
    font.Color = m_engine.DCMoverlayColor;
    canvas.setBrushClear();
    canvas.setFont(font);
    canvas.textOut(end.X + 4, end.Y + 4, FormatMeasuredValue(m_engine.DCMlineMM));
}

// The distance line keeps the colour it was drawn in; masks always show as rectangles (a record keeps no
// shape); the objects show in the drawing colour.
void ToolController::drawRecord(DrawingCanvas& canvas, const TDrawObject& record, bool offscreen) const
{
    const int32_t z = zoom();
    if (const DrawRect* rect = record.KindRect()) {
        const ColorValue pen = record.Kind == itLine ? record.Color : DCMColor;
        DrawToolShape(canvas, record.Kind, ImageRectToScreen(*rect, z), pen, DCMshapeColor, 2);
        return;
    }
    auto draw = [&](auto& object) {
        const ShownAt shown(object, z, DCMColor);
        object.Draw(canvas);
    };
    switch (record.Kind) {
    case itPolygon:
        if (record.Polygon)
            draw(*record.Polygon);
        break;
    case itFreehand:
        if (record.Freehand)
            draw(*record.Freehand);
        break;
    case itLine2:
        if (record.Line2)
            draw(*record.Line2);
        break;
    case itAngle:
        if (record.Angle) {
            const ShownAt shown(*record.Angle, z, DCMColor);
            if (offscreen)
                record.Angle->DrawOffscreen(canvas);
            else
                record.Angle->Draw(canvas);
        }
        break;
    case itText:
        if (record.Annotation) {
            const TextShownAt shown(*record.Annotation, z);
            record.Annotation->Draw(canvas);
        }
        break;
    }
    canvas.setPenColor(DCMColor);
    canvas.setBrushClear();
}

void ToolController::DrawObjects()
{
    paint([this](DrawingCanvas& canvas) {
        for (const auto& record : DrawList)
            if (record->Frame == m_engine.DCMslice)
                drawRecord(canvas, *record, false);
    });
}

void ToolController::DrawRecords(DrawingCanvas& canvas, int32_t frame) const
{
    for (const auto& record : DrawList)
        if (record->Frame == frame)
            drawRecord(canvas, *record, true);
}

void ToolController::RedrawDrawingLayer()
{
    m_host.clearDrawing();
    DrawObjects();
}

void ToolController::LineDraw(PixelPoint a, PixelPoint b)
{
    if (m_engine.picture().empty())
        return;
    measureSegment(a, b);
    paint([this, a, b](DrawingCanvas& canvas) {
        const PixelPoint from = toCanvas(a), to = toCanvas(b);
        canvas.moveTo(from.X, from.Y);
        canvas.lineTo(to.X, to.Y);
    });
}

void ToolController::Line2Draw(PixelPoint a, PixelPoint b)
{
    SetTool(itLine2);
    measureSegment(a, b);
    CurrentLine->AddPoint(a.X, a.Y);
    CurrentLine->AddPoint(b.X, b.Y);
    CurrentLine->SetLineColor(DCMColor);
    CurrentLine->SetZoom(m_engine.DCMzoomPct);
    drawCurrent(*CurrentLine);
    AddDrawObject(true);
}

// ---- The mouse ---------------------------------------------------------------------------------------------

void ToolController::MouseDown(ToolButton button, ToolButtons held, bool ctrl, const ToolPointer& at)
{
    m_pointer = at.pointer;
    const int32_t tool = Tool();
    // The polygon, freehand, two-point line, mask and angle use both buttons; every other tool needs the left.
    const bool eitherButton =
        tool == itPolygon || tool == itFreehand || tool == itLine2 || tool == itShape || tool == itAngle;
    if (!eitherButton && !held.left)
        return;
    if (isDrawingTool(tool)) {
        drawingMouseDown(button, held, ctrl, at);
        return; // the drawing tools tell the main window nothing here
    }
    switch (tool) {
    case itPan:
        PanStart = at.screen;
        DragActive = true;
        break;
    case itMagnifier:
        PanStart = {-1, -1};
        DragActive = true;
        m_host.magnify(at.pointer);
        break;
    case itContrast:
        contrastMouseDown(at);
        break;
    case itText:
        textMouseDown(button, at);
        break;
    case kWindowRectangle:
        rectangleMouseDown(at);
        break;
    }
    if (button == ToolButton::Right && m_style.records)
        m_host.notify(ToolNotice::MouseDown);
}

void ToolController::drawingMouseDown(ToolButton button, ToolButtons held, bool ctrl, const ToolPointer& at)
{
    const bool left = button == ToolButton::Left;
    const bool right = button == ToolButton::Right;
    const PixelPoint p = at.image;
    const int32_t zoomPct = m_engine.DCMzoomPct;
    // A right click picks the point nearest to the pointer and moves it there.
    auto pickAndMove = [p](auto& object) {
        TiPoint* nearest = object.NearestStoredPoint(p.X, p.Y);
        object.SetActivePoint(nearest);
        object.MoveStoredPoint(nearest, p.X, p.Y);
    };
    switch (Tool()) {
    case itFreehand:
        if (left) {
            CurrentFreehand->Clear();
            CurrentFreehand->SetZoom(zoomPct);
            FreehandLast = {-1, -1};
        }
        break;
    case itPolygon:
        m_host.restoreDrawing();
        if (left) {
            CurrentPolygon->SetZoom(zoomPct);
            if (ctrl)
                CurrentPolygon->InsertStoredPoint(p.X, p.Y);
            else
                CurrentPolygon->AddStoredPoint(p.X, p.Y);
        } else if (right && CurrentPolygon->GetPointCount() > 0) {
            pickAndMove(*CurrentPolygon);
        }
        drawCurrent(*CurrentPolygon);
        break;
    case itAngle:
        m_host.restoreDrawing();
        if (left) {
            CurrentAngle->SetZoom(zoomPct);
            CurrentAngle->AddStoredPoint(p.X, p.Y);
        } else if (right && CurrentAngle->GetPointCount() > 0) {
            pickAndMove(*CurrentAngle);
        }
        CurrentAngle->SetLineColor(DCMColor);
        drawCurrent(*CurrentAngle);
        break;
    case itLine2:
        if (left) {
            CurrentLine->SetZoom(zoomPct);
            CurrentLine->AddPoint(p.X, p.Y);
        } else if (right && CurrentLine->GetPointCount() > 0) {
            pickAndMove(*CurrentLine);
        } else {
            break;
        }
        CurrentLine->SetLineColor(DCMColor);
        if (CurrentLine->GetPointCount() == 2)
            measureCurrentLine();
        drawCurrent(*CurrentLine);
        break;
    case itLine:
    case itLineVer:
    case itLineHor:
        DragActive = true;
        m_engine.LiveRect = {-666, 0, p.X, p.Y}; // the start point in Right and Bottom
        MouseMove(held, at);
        break;
    case itShape:
        DragActive = true;
        if (left) {
            MaskRect = {-666, 0, p.X, p.Y};
            MouseMove(held, at);
        }
        break;
    }
}

void ToolController::contrastMouseDown(const ToolPointer& at)
{
    if (!m_engine.IsMedicalImage)
        return;
    PanStart = {-1, -1};
    m_contrastFrom = BeginContrastDrag(m_engine);
    m_contrastStart = at.pointer;
    DragActive = true;
}

bool ToolController::onAnnotation(PixelPoint canvas) const
{
    const PixelPoint corner = toCanvas({CurrentAnnotation->GetX(), CurrentAnnotation->GetY()});
    const PictureSize box = m_host.textExtent(CurrentAnnotation->GetFont(), CurrentAnnotation->GetText());
    return canvas.X >= corner.X && canvas.X <= corner.X + box.width && canvas.Y >= corner.Y &&
           canvas.Y <= corner.Y + box.height;
}

void ToolController::textMouseDown(ToolButton button, const ToolPointer& at)
{
    if (onAnnotation(at.canvas)) {
        CurrentAnnotation->SetObjectIndex(SelectedDraw);
        if (button == ToolButton::Left) {
            DragActive = true;
            TextGrab = {at.image.X - CurrentAnnotation->GetX(), at.image.Y - CurrentAnnotation->GetY()};
        }
        return;
    }
    m_host.keepDrawing();
    m_host.editTextAt(at.pointer);
}

void ToolController::rectangleMouseDown(const ToolPointer& at)
{
    m_rectStartImage = at.image;
    m_rectStartCanvas = at.canvas;
    m_focusShown = false;
    DragActive = true;
}

void ToolController::MouseMove(ToolButtons held, const ToolPointer& at)
{
    m_pointer = at.pointer;
    showPointerTexts(at.image);
    const int32_t tool = Tool();
    const bool follows = tool == itAngle || tool == itPolygon || tool == itFreehand || tool == itLine2 ||
                         tool == itLineVerAxis || tool == itLineHorAxis || tool == itText || DragActive;
    const PictureSize control = m_engine.ControlSize();
    if (!follows || control.width < m_contrastStart.X || control.height < m_contrastStart.Y)
        return;
    switch (tool) {
    case itText:
        textMouseMove(at);
        break;
    case itContrast:
    case itMagnifier:
    case itPan:
        dragMouseMove(at);
        break;
    case kWindowRectangle:
        rectangleMouseMove(at);
        break;
    default:
        drawingMouseMove(held, at);
        break;
    }
}

void ToolController::drawingMouseMove(ToolButtons held, const ToolPointer& at)
{
    PictureRect& live = m_engine.LiveRect;
    const PixelPoint p = at.image;
    // The right button drags the point a right click picked on a polygon, an angle or a two-point line.
    const bool dragsPoint = held.right;
    auto dragPicked = [&](auto& object) {
        if (!dragsPoint || object.GetPointCount() == 0)
            return false;
        m_host.restoreDrawing();
        object.MoveStoredPoint(object.GetActivePoint(), p.X, p.Y);
        return true;
    };
    switch (Tool()) {
    case itFreehand:
        if (held.left && (p.X != FreehandLast.X || p.Y != FreehandLast.Y)) {
            m_host.restoreDrawing();
            CurrentFreehand->AddStoredPoint(p.X, p.Y);
            CurrentFreehand->SetLineColor(DCMColor);
            drawCurrent(*CurrentFreehand);
            FreehandLast = p;
            showMeasured(6, "A: ", std::abs(Area()));
        }
        break;
    case itPolygon:
        if (dragPicked(*CurrentPolygon)) {
            drawCurrent(*CurrentPolygon);
            showMeasured(6, "A: ", std::abs(Area()));
        }
        break;
    case itAngle:
        if (dragPicked(*CurrentAngle)) {
            drawCurrent(*CurrentAngle); // the drawing measures the angle
            showMeasured(5, "V: ", CurrentAngle->GetAngle());
        }
        break;
    case itLine2:
        if (dragPicked(*CurrentLine)) {
            CurrentLine->SetZoom(m_engine.DCMzoomPct);
            CurrentLine->SetLineColor(DCMColor);
            measureCurrentLine();
            drawCurrent(*CurrentLine);
            showMeasured(5, "L: ", LineMM());
        }
        break;
    case itLine:
    case itLineVer:
    case itLineHor: {
        m_host.restoreDrawing();
        const int32_t pinnedX = DCMyAxis > 0 ? canvasToImage(DCMyAxis) : 0;
        const int32_t pinnedY = DCMxAxis > 0 ? canvasToImage(DCMxAxis) : 0;
        const Segment s = DragLineEnd(Tool(), live, p.X, p.Y, pinnedX, pinnedY);
        measureSegment({s.x1, s.y1}, {s.x2, s.y2});
        drawLive(Tool(), live);
        showMeasured(5, "L: ", LineMM());
        break;
    }
    case itLineVerAxis:
    case itLineHorAxis:
        m_host.restoreDrawing();
        live = Tool() == itLineVerAxis ? PictureRect{p.X, 0, p.X, m_engine.Header.YDim}
                                       : PictureRect{0, p.Y, m_engine.Header.XDim, p.Y};
        drawLive(Tool(), live);
        showMeasured(5, "L: ", LineMM());
        break;
    case itShape:
        MaskRect.Left = p.X;
        MaskRect.Top = p.Y;
        m_host.restoreDrawing();
        drawLive(itShape, MaskRect);
        break;
    }
}

void ToolController::textMouseMove(const ToolPointer& at)
{
    m_host.setToolCursor(onAnnotation(at.canvas) ? ToolCursor::TextDrag : ToolCursor::Text);
    if (!DragActive)
        return;
    CurrentAnnotation->SetXY(at.image.X - TextGrab.X, at.image.Y - TextGrab.Y);
    if (CountDrawObjectsOfFrame(m_engine.DCMslice) == 1) {
        HighlightDrawObject(SelectedDraw);
        return;
    }
    // From the surface as it was before the text went on it, so that the text does not smear along its way.
    m_host.restoreDrawing();
    drawCurrent(*CurrentAnnotation);
}

void ToolController::dragMouseMove(const ToolPointer& at)
{
    if (PanStart.X >= 0) {
        m_host.scrollBy(PanStart.X - at.screen.X, PanStart.Y - at.screen.Y);
        PanStart = at.screen;
    } else if (Tool() == itMagnifier) {
        if (m_engine.CleanPicture)
            m_host.magnify(at.pointer);
    } else if (Tool() == itContrast) {
        m_host.changeWindow([this, &at] {
            MoveContrastDrag(m_engine, m_contrastFrom, at.pointer.X - m_contrastStart.X,
                             at.pointer.Y - m_contrastStart.Y);
        });
    }
}

void ToolController::rectangleMouseMove(const ToolPointer& at)
{
    const PictureRect r{std::min(m_rectStartCanvas.X, at.canvas.X), std::min(m_rectStartCanvas.Y, at.canvas.Y),
                        std::max(m_rectStartCanvas.X, at.canvas.X), std::max(m_rectStartCanvas.Y, at.canvas.Y)};
    if (m_focusShown)
        m_host.invertFrame(m_focusRect);
    m_focusRect = r;
    m_host.invertFrame(m_focusRect);
    m_focusShown = true;
}

// A rectangle with a width and a height gives the window the values inside it show.
void ToolController::windowFromRectangle(const ToolPointer&)
{
    if (!m_focusShown)
        return;
    m_host.invertFrame(m_focusRect);
    m_focusShown = false;
    const PictureRect r = m_focusRect;
    if (r.Right - r.Left < 1 || r.Bottom - r.Top < 1)
        return;
    const RectangleWindow w = WindowOfRectangle(
        m_engine, {canvasToImage(r.Left), canvasToImage(r.Top), canvasToImage(r.Right), canvasToImage(r.Bottom)});
    m_host.changeWindow([this, &w] {
        m_engine.DCMwinWidth = w.Width;
        m_engine.DCMwinCenter = w.Centre;
        m_engine.ContrastCentre = w.Centre;
        if (m_engine.IsGrey16())
            m_engine.RefreshZoom();
        else
            m_engine.UpdatePalette(true, w.Width != 0 ? w.Width : 1);
    });
}

void ToolController::MouseUp(ToolButton button, const ToolPointer& at)
{
    const int32_t tool = Tool();
    PanStart = {-1, -1};
    if (m_style.records)
        AddDrawObject(false);
    switch (tool) {
    case itLine:
    case itLineVer:
    case itLineHor:
    case itShape:
        DragActive = false;
        m_host.keepDrawing();
        break;
    case itText: // moving a text tells the main window nothing
        if (DragActive) {
            m_host.setToolCursor(ToolCursor::Text);
            const int32_t index = CurrentAnnotation->GetObjectIndex();
            if (index >= 0 && index < GetDrawObjectCount() && DrawList[index]->Annotation)
                DrawList[index]->Annotation->SetXY(CurrentAnnotation->GetX(), CurrentAnnotation->GetY());
        }
        DragActive = false;
        return;
    case kWindowRectangle:
        if (DragActive)
            windowFromRectangle(at);
        DragActive = false;
        break;
    default:
        if (tool == itFreehand)
            m_host.keepDrawing();
        if (tool == itMagnifier) // the magnifier goes
            m_host.endMagnifier();
        DragActive = false;
        if (tool == itFreehand && button == ToolButton::Right)
            return;
        break;
    }
    if (m_style.records)
        m_host.notify(ToolNotice::MouseUp);
}

void ToolController::DeleteKey()
{
    CurrentPolygon->DeleteActivePoint();
    m_host.restoreDrawing();
    drawCurrent(*CurrentPolygon);
}

void ToolController::TextEntered(const std::string& text, PixelPoint canvas)
{
    CurrentAnnotation = std::make_shared<TiAnnotation>();
    CurrentAnnotation->SetText(text);
    CurrentAnnotation->SetXY(canvasToImage(canvas.X), canvasToImage(canvas.Y));
    CurrentAnnotation->SetZoom(m_engine.DCMzoomPct);
    CurrentAnnotation->SetFont(AnnotationFont);
    AddDrawObject(true);
    drawCurrent(*CurrentAnnotation);
}

// ---- Records ------------------------------------------------------------------------------------------------

int32_t ToolController::CountDrawObjectsOfFrame(int32_t frame) const
{
    return static_cast<int32_t>(
        std::count_if(DrawList.begin(), DrawList.end(), [frame](const auto& r) { return r->Frame == frame; }));
}

void ToolController::appendRecord(const std::shared_ptr<TDrawObject>& record)
{
    DrawList.push_back(record);
    m_host.recordAdded(record);
}

// The records of the last click are at the end of the list and at the top of the chronology.
void ToolController::dropGrowingGroup()
{
    for (const auto& weak : m_growingGroup) {
        const std::shared_ptr<TDrawObject> record = weak.lock();
        const auto at = std::find(DrawList.begin(), DrawList.end(), record);
        if (!record || at == DrawList.end())
            continue;
        DrawList.erase(at);
        m_host.topRecordRemoved();
    }
    m_growingGroup.clear();
}

void ToolController::AddDrawObject(bool force)
{
    const int32_t tool = Tool();
    const bool lineDone = tool == itLine2 && CurrentLine->GetPointCount() == 2;
    const bool recorded = lineDone || tool == itLine || tool == itPolygon || tool == itFreehand ||
                          tool == itLineVer || tool == itLineHor || tool == itLineVerAxis ||
                          tool == itLineHorAxis || tool == itShape || tool == itAngle || tool == itText;
    if ((force || DrawPending) && recorded) {
        auto record = std::make_shared<TDrawObject>();
        record->Frame = m_engine.DCMslice;
        record->Color = DCMshapeColor;
        record->Kind = tool;
        bool growing = false; // a polygon or an angle: its next click replaces this drawing
        switch (tool) {
        case itPolygon:
        case itAngle:
            growing = true;
            if (bool& first = tool == itPolygon ? PolygonFirst : AngleFirst; first)
                first = false;
            else
                dropGrowingGroup();
            if (tool == itPolygon) {
                record->Polygon = CopyOf(CurrentPolygon);
                record->Value = std::abs(Area());
            } else {
                record->Angle = CopyOf(CurrentAngle);
                record->Value = CurrentAngle->GetAngle();
            }
            break;
        case itFreehand:
            DrawPending = false;
            record->Freehand = CopyOf(CurrentFreehand);
            record->Value = std::abs(Area());
            break;
        case itLine2:
            DrawPending = false;
            record->Line2 = CopyOf(CurrentLine);
            record->Value = LineMM();
            break;
        case itShape:
            record->Shape = {MaskRect.Left, MaskRect.Top, MaskRect.Right, MaskRect.Bottom};
            break;
        case itText:
            CurrentAnnotation->SetObjectIndex(GetDrawObjectCount());
            record->Annotation = CopyOf(CurrentAnnotation);
            break;
        default: { // the line kinds
            const PictureRect& live = m_engine.LiveRect;
            *record->KindRect() = {live.Left, live.Top, live.Right, live.Bottom};
            record->Value = LineMM();
            break;
        }
        }
        // The selected record is the one of the frame shown, also when copies for the other frames follow.
        SelectedDraw = GetDrawObjectCount();
        appendRecord(record);
        std::vector<std::weak_ptr<TDrawObject>> group{record};
        if (AllFramesLayer)
            for (const auto& copy : CopyToOtherFrames(*record, m_engine.ImageSlices())) {
                appendRecord(copy);
                group.push_back(copy);
            }
        if (growing)
            m_growingGroup = std::move(group);
    }
    updateSelectedValue();
}

void ToolController::updateSelectedValue()
{
    if (SelectedDraw < 0 || SelectedDraw >= GetDrawObjectCount())
        return;
    double value = 0;
    switch (Tool()) {
    case itLine:
    case itLineVer:
    case itLineHor:
    case itLineVerAxis:
    case itLineHorAxis:
        value = LineMM();
        break;
    case itLine2:
        if (CurrentLine->GetPointCount() != 2)
            return;
        value = LineMM();
        break;
    case itPolygon:
        if (PolygonFirst)
            return;
        value = std::abs(Area());
        break;
    case itFreehand:
        value = std::abs(Area());
        break;
    case itAngle:
        value = CurrentAngle->GetAngle();
        break;
    default:
        return;
    }
    DrawList[SelectedDraw]->Value = value;
    m_host.selectedValueChanged(value);
}

void ToolController::HighlightDrawObject(int32_t index)
{
    if (index < 0 || index >= GetDrawObjectCount()) {
        m_host.clearDrawing();
        return;
    }
    const std::shared_ptr<TDrawObject> record = DrawList[index];
    SelectedDraw = index;
    DrawPending = false;
    m_host.showFrame(record->Frame);
    m_engine.DCMtool = record->Kind; // the tool without the effects of choosing it
    m_host.clearDrawing();
    m_host.keepDrawing(); // the surface the tools restore from is of this frame, also when it has no other drawing
    for (const auto& other : DrawList)
        if (other != record && other->Frame == record->Frame) {
            paint([&](DrawingCanvas& canvas) { drawRecord(canvas, *other, false); });
            m_host.keepDrawing();
        }
    // The record's own object becomes the tool's current one, so that editing it changes the record.
    switch (record->Kind) {
    case itPolygon:
        if (record->Polygon)
            CurrentPolygon = record->Polygon;
        break;
    case itFreehand:
        if (record->Freehand)
            CurrentFreehand = record->Freehand;
        break;
    case itLine2:
        if (record->Line2)
            CurrentLine = record->Line2;
        m_host.setToolCursor(ToolCursor::Sight);
        break;
    case itAngle:
        if (record->Angle)
            CurrentAngle = record->Angle;
        break;
    case itText:
        if (record->Annotation)
            CurrentAnnotation = record->Annotation;
        m_host.setToolCursor(ToolCursor::Text);
        break;
    case itShape:
        MaskRect = {record->Shape.Left, record->Shape.Top, record->Shape.Right, record->Shape.Bottom};
        break;
    default:
        if (const DrawRect* rect = record->KindRect())
            m_engine.LiveRect = {rect->Left, rect->Top, rect->Right, rect->Bottom};
        break;
    }
    paint([&](DrawingCanvas& canvas) { drawRecord(canvas, *record, false); });
    if (record->Kind == itLine)
        m_host.keepDrawing();
}

void ToolController::DeleteDrawObject(int32_t index)
{
    if (index < 0 || index >= GetDrawObjectCount())
        return;
    DrawList.erase(DrawList.begin() + index);
    // The selection stays on its record, or goes with it.
    if (index == SelectedDraw)
        SelectedDraw = -1;
    else if (index < SelectedDraw)
        --SelectedDraw;
}

void ToolController::Clear()
{
    CurrentPolygon = EmptyLike(*CurrentPolygon);
    CurrentFreehand = EmptyLike(*CurrentFreehand);
    CurrentLine = EmptyLike(*CurrentLine);
    CurrentAngle = EmptyLike(*CurrentAngle);
    CurrentAnnotation = std::make_shared<TiAnnotation>(); // no text left to pick up where one was
    CurrentAnnotation->SetFont(AnnotationFont);
    m_engine.LiveRect = {};
    MaskRect = {};
    m_host.clearDrawing();
    DrawList.clear();
    SelectedDraw = -1;
    m_growingGroup.clear();
    m_host.recordsCleared();
    // No drawing is left, so no measurement either; the tools start again from the empty surface.
    LastLineHor = LastLineVer = 0;
    m_engine.DCMlineMM = 0;
    m_host.showStatus(5, "");
    m_host.showStatus(6, "");
    ShowLineExtents();
    m_host.keepDrawing();
}

void ToolController::TransformDrawings(int32_t frame, int32_t code, int32_t width, int32_t height)
{
    if (!turnsTheImage(code))
        return;
    const Turn turn{code, width, height};
    std::set<const void*> moved; // an object a record shares with the tools moves once
    auto move = [&](auto& object) {
        if (!object || !moved.insert(object.get()).second)
            return;
        object->ForEachVertex([&turn](TiPoint& v) {
            const PixelPoint p = turn({v.GetX(), v.GetY()});
            v.SetXY(p.X, p.Y);
        });
        if (turn.quarter())
            object->SwapPixelSizes();
    };
    for (const auto& record : DrawList) {
        if (record->Frame != frame)
            continue;
        if (record->KindRect()) {
            turnRect(*record, turn);
            continue;
        }
        move(record->Polygon);
        move(record->Freehand);
        move(record->Line2);
        move(record->Angle);
        if (record->Polygon)
            record->Polygon->Recalc();
        if (record->Freehand)
            record->Freehand->Recalc();
        if (record->Angle) {
            record->Angle->Recalc();
            record->Value = record->Angle->GetAngle();
        }
        if (record->Annotation && moved.insert(record->Annotation.get()).second) {
            const PixelPoint p = turn({record->Annotation->GetX(), record->Annotation->GetY()});
            record->Annotation->SetXY(p.X, p.Y);
        }
    }
    if (frame != m_engine.DCMslice)
        return;
    move(CurrentPolygon);
    move(CurrentFreehand);
    move(CurrentLine);
    move(CurrentAngle);
    CurrentPolygon->Recalc();
    CurrentFreehand->Recalc();
    CurrentAngle->Recalc();
    if (moved.insert(CurrentAnnotation.get()).second) {
        const PixelPoint p = turn({CurrentAnnotation->GetX(), CurrentAnnotation->GetY()});
        CurrentAnnotation->SetXY(p.X, p.Y);
    }
    m_engine.LiveRect = {};
    MaskRect = {};
}

// ---- Measurements -------------------------------------------------------------------------------------------

double ToolController::Area() const
{
    return ToolArea(Objects());
}

const TiPoint* ToolController::MoreDistant(int32_t x, int32_t y) const
{
    return Tool() == itFreehand ? CurrentFreehand->FarthestPoint(x, y) : nullptr;
}

double ToolController::VolumeSimpson()
{
    m_simpson = {};
    if (CurrentLine->GetPointCount() < 2)
        return 0;
    m_simpson = ComputeSimpson({CurrentLine->GetX1(), CurrentLine->GetY1()},
                               {CurrentLine->GetX2(), CurrentLine->GetY2()}, *CurrentFreehand,
                               m_engine.Header.XDim, m_engine.Header.YDim, pixelWidth(), pixelHeight(), LineMM());
    if (DCMshowSimpson)
        paint([this](DrawingCanvas& canvas) {
            for (int i = 0; i < kSimpsonDiscs; ++i)
                if (m_simpson.Start[i] != m_simpson.End[i]) {
                    const PixelPoint a = toCanvas(m_simpson.Start[i]), b = toCanvas(m_simpson.End[i]);
                    canvas.moveTo(a.X, a.Y);
                    canvas.lineTo(b.X, b.Y);
                }
        });
    return m_simpson.Volume;
}
