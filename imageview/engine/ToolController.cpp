/*
 * Dispatches the host's mouse, key and text input to one tool object per tool code, and keeps what
 * those tools share: the current drawing objects, the record list, the drag and the status
 * readings. The constructor builds each tool once and maps every code it claims to that tool.
 * toolOf falls back to the first-built no-tool for an unmapped code, so there is always a current
 * tool to call. Presses, moves and releases reach the current tool through MouseDown, MouseMove
 * and MouseUp. AddDrawObject has that tool fill a TDrawObject record, and the host's chronology
 * mirrors the list through appendRecord and dropGrowingGroup. Points pass between image pixels and
 * surface pixels at the host's drawing zoom, and readings go to fixed status panels 3 to 8.
 */
#include "imageview/engine/ToolController.h"

#include "imageview/engine/AngleTool.h"
#include "imageview/engine/AreaTools.h"
#include "imageview/engine/EchoAxisTool.h"
#include "imageview/engine/LineTools.h"
#include "imageview/engine/MaskTool.h"
#include "imageview/engine/MouseTool.h"
#include "imageview/engine/TextTool.h"
#include "imageview/engine/ToolShapes.h"
#include "imageview/engine/ViewTools.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace {

constexpr ColorValue kWhite = 0xFFFFFF;
constexpr ColorValue kYellow = 0x00FFFF;

// Gives a fresh tool object the load's line colour and the style's handle colours; the freehand
// curve takes only the line colour (see newCurrentObjects).
template <class Object>
void colourLikeALoad(Object& object, const ToolStyle& style)
{
    object.SetLineColor(kWhite);
    object.SetSpotColor(style.spotColor);
    object.SetActiveColor(style.activeColor);
}

} // namespace

// A drawing zoom of 0 or below counts as 1 percent, so the factor is never zero; e.g. canvas (300,
// 150) at zoom 200 gives factor 2.0 and image pixel (150, 75).
ToolPointer MakeToolPointer(PixelPoint canvas, int32_t drawingZoom, PixelPoint pointer, PixelPoint screen)
{
    const double factor = std::max(drawingZoom, 1) / 100.0;
    return {{canvasToStored(canvas.X, factor), canvasToStored(canvas.Y, factor)}, canvas, pointer, screen};
}

ToolController::ToolController(DisplayEngine& engine, ToolHost& host, ToolStyle style)
    : m_engine(engine), m_host(host), m_style(style)
{
    // The no-tool must be pushed first, because the front of the set becomes the fallback below; a
    // code claimed by two tools maps to the later one, since its map entry is overwritten.
    m_toolSet.push_back(std::make_unique<NoTool>(*this));
    m_toolSet.push_back(std::make_unique<ViewTools>(*this));
    m_toolSet.push_back(std::make_unique<WindowRectangleTool>(*this));
    m_toolSet.push_back(std::make_unique<LineTools>(*this));
    m_toolSet.push_back(std::make_unique<TwoPointLineTool>(*this));
    m_toolSet.push_back(std::make_unique<PolygonTool>(*this));
    m_toolSet.push_back(std::make_unique<FreehandTool>(*this));
    m_toolSet.push_back(std::make_unique<EchoAxisTool>(*this));
    m_toolSet.push_back(std::make_unique<MaskTool>(*this));
    m_toolSet.push_back(std::make_unique<AngleTool>(*this));
    m_toolSet.push_back(std::make_unique<TextTool>(*this));
    for (const auto& tool : m_toolSet)
        for (int32_t code : tool->traits().codes)
            m_toolOfCode[code] = tool.get();
    m_noTool = m_toolSet.front().get();

    // newCurrentObjects does not make the annotation, so it is created here with the yellow font;
    // Clear later makes a fresh one with the same font.
    newCurrentObjects();
    AnnotationFont.Color = kYellow;
    CurrentAnnotation = std::make_shared<TiAnnotation>();
    CurrentAnnotation->SetFont(AnnotationFont);
}

ToolController::~ToolController() = default;

// find rather than operator[] keeps the map unchanged for a code no tool serves.
MouseTool& ToolController::toolOf(int32_t code) const
{
    const auto found = m_toolOfCode.find(code);
    return found != m_toolOfCode.end() ? *found->second : *m_noTool;
}

// ---- Coordinates ------------------------------------------------------------------------------------------

PixelPoint ToolController::toCanvas(PixelPoint image) const
{
    // Each axis is converted on its own at the current drawing zoom, the reverse of canvasToImage.
    return {ImageToControlPixel(image.X, zoom()), ImageToControlPixel(image.Y, zoom())};
}

PictureRect ToolController::rectToCanvas(const PictureRect& r) const
{
    return ImageRectToScreen({r.Left, r.Top, r.Right, r.Bottom}, zoom());
}

int32_t ToolController::canvasToImage(int32_t canvas) const
{
    // Same clamp as MakeToolPointer: e.g. canvas x 250 at zoom 50 gives factor 0.5 and image x
    // 500.
    return canvasToStored(canvas, std::max(zoom(), 1) / 100.0);
}

// The absolute value makes a negative pixel size still give positive lengths and areas.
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
    // Fresh objects rather than cleared ones: a record may share the old object
    // (HighlightDrawObject hands a record's object to its tool), and clearing that object would
    // empty the record.
    CurrentLine = std::make_shared<TiLine>();
    CurrentPolygon = std::make_shared<TiPolygon>();
    CurrentAngle = std::make_shared<TiAngle>();
    CurrentFreehand = std::make_shared<TiFreehand>();
    colourLikeALoad(*CurrentLine, m_style);
    colourLikeALoad(*CurrentPolygon, m_style);
    colourLikeALoad(*CurrentAngle, m_style);
    CurrentFreehand->SetLineColor(kWhite);
    // Only the polygon and the freehand curve get the header's pixel size; these are the two
    // objects Area reads.
    for (PointObject* curve : {static_cast<PointObject*>(CurrentPolygon.get()), static_cast<PointObject*>(CurrentFreehand.get())}) {
        curve->SetSx(m_engine.Header.XMm);
        curve->SetSy(m_engine.Header.YMm);
    }
}

void ToolController::PrepareForLoad()
{
    DCMColor = kWhite;
    DCMshapeColor = m_style.records ? kWhite : 0; // KX_Preview's mask is black after a load
    // Shape type 2 is the rectangle, per DCMshapeType's own values.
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
    // Only a change of tool forgets the magnifier and live rectangles; choosing the same tool
    // again keeps them, but its chosen() still runs.
    if (tool != m_engine.DCMtool) {
        m_engine.MagnifierRect = {};
        m_engine.LiveRect = {};
    }
    m_engine.DCMtool = tool;
    toolOf(tool).chosen();
}

// keepDrawing makes the surface as it is now the one the tool restores from, and DrawPending makes
// the next finished drawing a record.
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
    // -1 drops any fixed x of vertical lines, since only values above 0 fix an axis.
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
    // Set after the selection: the polygon's first click makes its record, and later clicks
    // replace it.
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
    // With nothing pending, MouseUp's AddDrawObject(false) records nothing; TextEntered forces the
    // text's record.
    DrawPending = false;
    m_host.setToolCursor(ToolCursor::Text);
}

void ToolController::SelectMModeTool()
{
    // The axis tool's chosen() runs first; ResetMModeAxes then clears both axes and ends by
    // setting itDefault as the tool.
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
    // Zoom 100 is passed because a and b are already image pixels; the extents and the length are
    // stored where LineMM and the length label read them.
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

std::string ToolController::unitX() const
{
    // Without a calibration, only the header's pixel width decides the unit.
    return LengthUnit(m_calibration ? m_calibration->PhysicalUnitsX : "", pixelWidth());
}

std::string ToolController::unitY() const
{
    return LengthUnit(m_calibration ? m_calibration->PhysicalUnitsY : "", pixelHeight());
}

// A line's unit follows from its extents as the status bar's length does (a vertical line measures only down, a
// horizontal one only across); an area's is the square of the one unit.
std::string ToolController::valueUnit(const TDrawObject& record, const std::string& unitX, const std::string& unitY)
{
    // A two-point line record with no object gets no unit, and kinds not listed here, such as the
    // text and the mask, get an empty one.
    switch (record.Kind) {
    case itAngle: return std::string(kDegreeSign);
    case itPolygon:
    case itFreehand: return AreaUnit(unitX, unitY);
    case itLineVer:
    case itLineVerAxis: return unitY;
    case itLineHor:
    case itLineHorAxis: return unitX;
    case itLine: return SegmentUnit(unitX, unitY, record.Line.Right - record.Line.Left, record.Line.Bottom - record.Line.Top);
    case itLine2:
        return record.Line2 ? SegmentUnit(unitX, unitY, record.Line2->GetX2() - record.Line2->GetX1(),
                                  record.Line2->GetY2() - record.Line2->GetY1())
                            : std::string();
    default: return {};
    }
}

void ToolController::ShowLineExtents()
{
    ShowLineExtents(unitX(), unitY());
}

void ToolController::ShowLineExtents(const std::string& unitX, const std::string& unitY)
{
    // Panels 7 and 8 hold the extents; 5 and 6 hold the readings (showReading), and 3 and 4 the
    // position.
    m_host.showStatus(7, MeasuredText("hor: ", LastLineHor, unitX));
    m_host.showStatus(8, MeasuredText("ver: ", LastLineVer, unitY));
}

void ToolController::showReading(Reading reading, double value)
{
    switch (reading) {
    case Reading::Length:
        // A length's unit comes from the last line's extents, so measureSegment must already have
        // run for this line.
        m_host.showStatus(5, MeasuredText("L: ", value, SegmentUnit(unitX(), unitY(), LastLineHor, LastLineVer)));
        break;
    case Reading::Area: m_host.showStatus(6, MeasuredText("A: ", value, AreaUnit(unitX(), unitY()))); break;
    case Reading::Angle: m_host.showStatus(5, MeasuredText("V: ", value, kDegreeSign)); break;
    }
}

// The position counts from the calibration's origin.
void ToolController::showPointerTexts(PixelPoint image)
{
    // Example: with origin x0 = 10 and a pixel width of 0.5, image x 30 reads 0.5 x 20 = 10 in the
    // x unit.
    const double x0 = m_calibration ? m_calibration->RegionMinX0 : 0;
    const double y0 = m_calibration ? m_calibration->RegionMinY0 : 0;
    // Worked out once for each move of the pointer.
    const std::string x = unitX(), y = unitY();
    m_host.showStatus(3, MeasuredText("x: ", pixelWidth() * (image.X - x0), x));
    m_host.showStatus(4, MeasuredText("y: ", pixelHeight() * (image.Y - y0), y));
    ShowLineExtents(x, y);
}

// ---- Painting -----------------------------------------------------------------------------------------------

void ToolController::paint(const std::function<void(DrawingCanvas&)>& paint)
{
    // Every drawing goes through the host with DCMColor as its pen, so DCMColor at the moment of
    // the paint decides the colour.
    m_host.paintDrawing(DCMColor, paint);
}

template <class Object>
void ToolController::drawCurrent(Object& object)
{
    // The ShownAt guards live only for the Draw call and hand it the surface zoom, plus the
    // object's line colour for everything but a text.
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

// The tools' current objects.
template void ToolController::drawCurrent(TiLine&);
// The template is defined in this file, so each object type the tools draw is instantiated here
// for other files to link against.
template void ToolController::drawCurrent(TiPolygon&);
template void ToolController::drawCurrent(TiFreehand&);
template void ToolController::drawCurrent(TiAngle&);
template void ToolController::drawCurrent(TiAnnotation&);

void ToolController::drawLive(int32_t kind, const PictureRect& image)
{
    paint([this, kind, &image](DrawingCanvas& canvas) {
        // The live shape's image rectangle is converted to surface pixels at paint time; for
        // lines, its Left/Top corner is passed as the end that gets the label.
        DrawToolShape(canvas, kind, rectToCanvas(image), DCMColor, DCMshapeColor, DCMshapeType);
        if (m_style.lengthLabels && (kind == itLine || kind == itLineVer || kind == itLineHor))
            lengthLabel(canvas, {image.Left, image.Top});
    });
}

// The measured length with its unit beside the end the pointer holds, in the colour of KX_Preview's patient block.
void ToolController::lengthLabel(DrawingCanvas& canvas, PixelPoint imageEnd) const
{
    // The label sits 4 surface pixels right of and below the end, with a clear brush so the
    // picture shows through.
    const PixelPoint end = toCanvas(imageEnd);
    FontAttributes font;
    font.Size = 0; // the surface's own size
    font.Color = m_engine.DCMoverlayColor;
    canvas.setBrushClear();
    canvas.setFont(font);
    canvas.textOut(end.X + 4, end.Y + 4,
        MeasuredText("", m_engine.DCMlineMM, SegmentUnit(unitX(), unitY(), LastLineHor, LastLineVer)));
}

void ToolController::drawRecord(DrawingCanvas& canvas, const TDrawObject& record, bool offscreen) const
{
    // Dispatch goes by the record's kind, not the current tool, so each record draws with its own
    // tool; an unserved kind falls to the no-tool.
    toolOf(record.Kind).drawRecord(canvas, record, offscreen);
}

void ToolController::DrawObjects()
{
    paint([this](DrawingCanvas& canvas) {
        // Only the shown frame's records are drawn; DrawRecords does the same for any frame, with
        // the off-screen drawing.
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
    // Without a picture nothing is measured or drawn, and the readings keep their old values.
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
    // SetTool comes first so that AddDrawObject below sees the two-point tool as current; force
    // records the line even with no drawing pending.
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
    MouseTool& tool = current();
    // A tool that takes only the left button hears a press only while the left button is held; the
    // main window hears of right presses only for non-drawing tools, and only with records.
    if (!tool.traits().eitherButton && !held.left)
        return;
    tool.press(button, held, ctrl, at);
    if (!tool.traits().draws && button == ToolButton::Right && m_style.records)
        m_host.notify(ToolNotice::MouseDown);
}

void ToolController::MouseMove(ToolButtons held, const ToolPointer& at)
{
    m_pointer = at.pointer;
    // The position readings update on every move, even when no tool hears it.
    showPointerTexts(at.image);
    MouseTool& tool = current();
    // A tool hears of moves when it follows the pointer or a drag runs; no tool does while the picture control
    // is smaller than where the last contrast drag began.
    const PictureSize control = m_engine.ControlSize();
    if (!(tool.traits().followsPointer || m_drag.active) || control.width < m_drag.contrastFrom.X ||
        control.height < m_drag.contrastFrom.Y)
        return;
    tool.move(held, at);
}

void ToolController::MouseUp(ToolButton button, const ToolPointer& at)
{
    MouseTool& tool = current();
    // Any pan ends (x -1) first; the pending drawing is recorded before the tool's release, and
    // the main window hears of the release only when that release returns true.
    m_drag.panFrom = {-1, -1};
    if (m_style.records)
        AddDrawObject(false);
    if (tool.release(button, at) && m_style.records)
        m_host.notify(ToolNotice::MouseUp);
}

void ToolController::DeleteKey()
{
    // The kept surface comes back first, so the polygon is drawn once more without its picked
    // vertex and the old outline is gone.
    CurrentPolygon->DeleteActivePoint();
    m_host.restoreDrawing();
    drawCurrent(*CurrentPolygon);
}

void ToolController::TextEntered(const std::string& text, PixelPoint canvas)
{
    // A fresh annotation each time, so the previous text's record keeps its own object; the record
    // is forced because the text tool keeps DrawPending false.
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
    // A record added at the end of the list is announced to the host, whose chronology shows it at
    // the top.
    DrawList.push_back(record);
    m_host.recordAdded(record);
}

// The records of the last click are at the end of the list and at the top of the chronology.
void ToolController::dropGrowingGroup()
{
    // Records already gone (expired, or no longer in the list) are skipped, so the chronology
    // loses one top entry for each record actually erased.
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
    MouseTool& tool = current();
    // A record is made only when the tool is recordable and a drawing is pending or forced;
    // updateSelectedValue runs either way.
    if ((force || DrawPending) && tool.recordable()) {
        auto record = std::make_shared<TDrawObject>();
        record->Frame = m_engine.DCMslice;
        record->Color = DCMshapeColor;
        // Kind is the current tool code, which valueUnit and drawRecord later dispatch on.
        record->Kind = Tool();
        // fillRecord reports whether the drawing may still grow; only then do this call's records
        // become the group that dropGrowingGroup can remove.
        const bool growing = tool.fillRecord(*record);
        record->Unit = valueUnit(*record, unitX(), unitY());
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
    // Nothing changes without a selection inside the list or when the current tool has no
    // measurement.
    if (SelectedDraw < 0 || SelectedDraw >= GetDrawObjectCount())
        return;
    const std::optional<double> value = current().measuredValue();
    if (!value)
        return;
    TDrawObject& record = *DrawList[SelectedDraw];
    record.Value = *value;
    record.Unit = valueUnit(record, unitX(), unitY());
    m_host.selectedValueChanged(*value);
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
    // Each other record of the frame is drawn and kept at once, so the kept surface holds them all
    // before the selected record goes on top.
    for (const auto& other : DrawList)
        if (other != record && other->Frame == record->Frame) {
            paint([&](DrawingCanvas& canvas) { drawRecord(canvas, *other, false); });
            m_host.keepDrawing();
        }
    // The record's own object becomes the tool's current one, so that editing it changes the record.
    const bool keep = current().takeRecord(*record);
    paint([&](DrawingCanvas& canvas) { drawRecord(canvas, *record, false); });
    // The surface is kept with the selected record drawn only when takeRecord says so; otherwise
    // the kept surface holds just the other records.
    if (keep)
        m_host.keepDrawing();
}

void ToolController::DeleteDrawObject(int32_t index)
{
    if (index < 0 || index >= GetDrawObjectCount())
        return;
    // Example: deleting index 2 with SelectedDraw 5 moves the selection to 4; deleting index 5
    // clears it.
    DrawList.erase(DrawList.begin() + index);
    // The selection stays on its record, or goes with it.
    if (index == SelectedDraw)
        SelectedDraw = -1;
    else if (index < SelectedDraw)
        --SelectedDraw;
}

void ToolController::Clear()
{
    // Each current object is replaced rather than emptied in place, so a record that shares an old
    // object keeps it.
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
    // The zeroed extents are shown, and the empty surface becomes the one the tools restore from.
    ShowLineExtents();
    m_host.keepDrawing();
}

void ToolController::TransformDrawings(int32_t frame, int32_t code, int32_t width, int32_t height)
{
    // Codes that neither turn nor reflect return before anything changes.
    if (!ImageTurn::Turns(code))
        return;
    const ImageTurn turn{code, width, height};
    std::set<const void*> moved; // an object a record shares with the tools moves once
    auto move = [&](auto& object) {
        // A null object or one already moved is skipped: a record and a current object may share
        // one, and moving it twice would turn it twice.
        if (!object || !moved.insert(object.get()).second)
            return;
        object->ForEachVertex([&turn](TiPoint& v) {
            const PixelPoint p = turn({v.GetX(), v.GetY()});
            v.SetXY(p.X, p.Y);
        });
        // After a quarter turn the pixel's width and height trade places, so the pixel sizes are
        // swapped.
        if (turn.quarter())
            object->SwapPixelSizes();
    };
    for (const auto& record : DrawList) {
        if (record->Frame != frame)
            continue;
        // Rectangle-kind records have their rectangle reset and the old one handed to their tool,
        // which writes the turned one.
        if (DrawRect* rect = record->KindRect()) {
            const DrawRect was = std::exchange(*rect, DrawRect{});
            toolOf(record->Kind).turnRecord(*record, was, turn);
            continue;
        }
        move(record->Polygon);
        move(record->Freehand);
        move(record->Line2);
        move(record->Angle);
        // Recalc refreshes what the moved vertices determine; an angle record's value is read
        // again from the turned angle.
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
    // The current objects belong to the shown frame, so they follow only when that frame turns.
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
    // The live rectangle and the mask are dropped, not turned.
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
    // Only the freehand tool answers; every other tool gets null.
    return Tool() == itFreehand ? CurrentFreehand->FarthestPoint(x, y) : nullptr;
}

double ToolController::VolumeSimpson()
{
    // The old discs are cleared first, so an axis with fewer than 2 points leaves no discs and
    // returns 0.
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
