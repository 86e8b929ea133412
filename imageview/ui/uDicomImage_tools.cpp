// The image window's tools: the tool commands, the mouse over the picture (drawing, measuring, contrast,
// magnifier, pan and text), the status texts, and the measurements the tool windows read.
#include "frame/core/uMessages.h"
#include "imageview/ui/PanelStatusBar.h"
#include "imageview/ui/QPainterCanvas.h"
#include "imageview/ui/uDicomImage.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace {

constexpr ColorValue kWhite = 0xFFFFFF;
constexpr ColorValue kYellow = 0x00FFFF;

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

template <class Object>
void colourLikeALoad(Object& object)
{
    object.SetLineColor(kWhite);
    object.SetSpotColor(kYellow);
    object.SetActiveColor(kWhite);
}

} // namespace

void TDicomImage::newCurrentObjects()
{
    CurrentLine = std::make_shared<TiLine>();
    CurrentPolygon = std::make_shared<TiPolygon>();
    CurrentAngle = std::make_shared<TiAngle>();
    CurrentFreehand = std::make_shared<TiFreehand>();
    colourLikeALoad(*CurrentLine);
    colourLikeALoad(*CurrentPolygon);
    colourLikeALoad(*CurrentAngle);
    CurrentFreehand->SetLineColor(kWhite);
    CurrentPolygon->SetSx(DCMmmWid());
    CurrentPolygon->SetSy(DCMmmHt());
    CurrentFreehand->SetSx(DCMmmWid());
    CurrentFreehand->SetSy(DCMmmHt());
}

template <class Object>
void TDicomImage::drawOnLayer(Object& object)
{
    paintOnLayer([&object](QPainter& painter) {
        QPainterCanvas canvas(painter);
        object.Draw(canvas);
    });
}

// ---- Tool commands --------------------------------------------------------------------------------------

void TDicomImage::selectDrawingTool(int tool)
{
    setDCMtool(tool);
    DCMSaveImage();
    DrawPending = true;
    ImageDrawing->setCursor(kSightCursor);
}

void TDicomImage::SelectNoTool()
{
    setDCMtool(itNoTool);
    ImageDrawing->setCursor(kSightCursor);
}

void TDicomImage::SelectContrastTool()
{
    setDCMtool(itContrast);
    ImageDrawing->setCursor(kContrastCursor);
}

void TDicomImage::SelectPanTool()
{
    setDCMtool(itPan);
    ImageDrawing->setCursor(kPanCursor);
}

void TDicomImage::SelectMagnifyTool()
{
    setDCMtool(itMagnifier);
}

void TDicomImage::SelectLineTool()
{
    selectDrawingTool(itLine);
}

void TDicomImage::SelectLineVerTool()
{
    m_yAxis = -1;
    selectDrawingTool(itLineVer);
}

void TDicomImage::SelectLineHorTool()
{
    m_xAxis = -1;
    selectDrawingTool(itLineHor);
}

void TDicomImage::SelectLine2Tool()
{
    selectDrawingTool(itLine2);
}

void TDicomImage::SelectPolygonTool()
{
    selectDrawingTool(itPolygon);
    PolygonFirst = true;
}

void TDicomImage::SelectFreehandTool()
{
    selectDrawingTool(itFreehand);
}

void TDicomImage::SelectAngleTool()
{
    selectDrawingTool(itAngle);
    AngleFirst = true;
}

void TDicomImage::SelectMaskTool()
{
    selectDrawingTool(itShape);
}

// Texts are recorded by the edit's Enter alone, never by a release of the mouse.
void TDicomImage::SelectTextTool()
{
    setDCMtool(itText);
    DrawPending = false;
    ImageDrawing->setCursor(kTextCursor);
}

void TDicomImage::SelectMModeTool()
{
    setDCMtool(itLineVerAxis);
    ResetMModeAxes();
    DCMSaveImage();
    ImageDrawing->setCursor(kSightCursor);
}

void TDicomImage::ResetMModeAxes()
{
    m_xAxis = -1;
    m_yAxis = -1;
    setDCMtool(itDefault);
}

void TDicomImage::ChooseMaskColor()
{
    setDCMColor(-1);
}

void TDicomImage::ClearDrawings()
{
    DCMClear();
}

void TDicomImage::SetLayers(bool allFrames)
{
    AllFramesLayer = allFrames;
}

// ---- Measuring -----------------------------------------------------------------------------------------

void TDicomImage::measureSegment(int x1, int y1, int x2, int y2)
{
    const SegmentLength s = MeasureSegment(x1, y1, x2, y2, DCMzoomPct(), DCMmmWid(), DCMmmHt());
    LastLineHor = s.Hor;
    LastLineVer = s.Ver;
    m_engine.DCMlineMM = s.Length;
    showLineExtents();
}

// The last line's extents, in the unit of its numbers: the calibration's, else millimetres of the header's pixel
// spacing, or pixels when the spacing is 1.
void TDicomImage::showLineExtents()
{
    const std::string unitX = LengthUnit(Calibration.PhysicalUnitsX, DCMmmWid());
    const std::string unitY = LengthUnit(Calibration.PhysicalUnitsY, DCMmmHt());
    StatusBar->setPanelText(7, qs(MeasuredText("hor: ", LastLineHor, unitX)));
    StatusBar->setPanelText(8, qs(MeasuredText("ver: ", LastLineVer, unitY)));
}

void TDicomImage::measureCurrentLine()
{
    measureSegment(CurrentLine->GetX1(), CurrentLine->GetY1(), CurrentLine->GetX2(), CurrentLine->GetY2());
}

// The position counts from the calibration's origin, in image pixels times the pixel size.
void TDicomImage::showPointerTexts(QPoint p)
{
    const int zoom = DCMzoomPct();
    const double x = DCMmmWid() * (double(ControlToImagePixel(p.x(), zoom)) - Calibration.RegionMinX0);
    const double y = DCMmmHt() * (double(ControlToImagePixel(p.y(), zoom)) - Calibration.RegionMinY0);
    StatusBar->setPanelText(3, qs(MeasuredText("x: ", x)));
    StatusBar->setPanelText(4, qs(MeasuredText("y: ", y)));
    showLineExtents();
}

void TDicomImage::showMeasuredText(int panel, const char* label, double value)
{
    StatusBar->setPanelText(panel, qs(MeasuredText(label, value)));
}

void TDicomImage::DCMlineDraw(int x1, int y1, int x2, int y2)
{
    if (m_engine.picture().empty())
        return;
    measureSegment(x1, y1, x2, y2);
    paintOnLayer([&](QPainter& painter) { painter.drawLine(x1, y1, x2, y2); });
}

void TDicomImage::DCMline2Draw(int x1, int y1, int x2, int y2)
{
    setDCMtool(itLine2);
    measureSegment(x1, y1, x2, y2);
    CurrentLine->AddPoint(x1, y1);
    CurrentLine->AddPoint(x2, y2);
    CurrentLine->SetLineColor(m_color);
    CurrentLine->SetZoom(DCMzoomPct());
    drawOnLayer(*CurrentLine);
    AddDrawObject(true);
}

// ---- The mouse over the picture --------------------------------------------------------------------------

void TDicomImage::ImageMouseDown(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p)
{
    const int tool = DCMtool();
    // The polygon, freehand, two-point line, mask and angle use both buttons; every other tool needs the left.
    const bool eitherButton =
        tool == itPolygon || tool == itFreehand || tool == itLine2 || tool == itShape || tool == itAngle;
    if (!eitherButton && !held.testFlag(Qt::LeftButton))
        return;
    switch (tool) {
    case itLine:
    case itPolygon:
    case itFreehand:
    case itLineVer:
    case itLineHor:
    case itLine2:
    case itShape:
    case itAngle:
        drawingMouseDown(button, held, keys, p);
        return; // the drawing tools tell the main window nothing here
    case itPan:
        PanStart = ImageDrawing->mapToGlobal(p);
        DragActive = true;
        break;
    case itMagnifier:
        PanStart = {-1, -1};
        DragActive = true;
        m_engine.ShowMagnifier(p.x(), p.y());
        break;
    case itContrast:
        contrastMouseDown(p);
        break;
    case itText:
        textMouseDown(button, p);
        break;
    }
    if (button == Qt::RightButton)
        SendMessageToMain(WM_IMAGE_MOUSE_DOWN);
}

void TDicomImage::drawingMouseDown(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p)
{
    const bool left = button == Qt::LeftButton;
    const bool right = button == Qt::RightButton;
    const int zoom = DCMzoomPct();
    // A right click picks the point nearest to the pointer and moves it there.
    auto pickAndMove = [p](auto& object) {
        TiPoint* nearest = object.NearestPoint(p.x(), p.y());
        object.SetActivePoint(nearest);
        object.MovePoint(nearest, p.x(), p.y());
    };
    switch (DCMtool()) {
    case itFreehand:
        if (left) {
            CurrentFreehand->Clear();
            CurrentFreehand->SetZoom(zoom);
        }
        break;
    case itPolygon:
        restoreLayer();
        if (left) {
            CurrentPolygon->SetZoom(zoom);
            if (keys.testFlag(Qt::ControlModifier))
                CurrentPolygon->InsertPoint(p.x(), p.y());
            else
                CurrentPolygon->AddPoint(p.x(), p.y());
        } else if (right && CurrentPolygon->GetPointCount() > 0) {
            pickAndMove(*CurrentPolygon);
        }
        drawOnLayer(*CurrentPolygon);
        break;
    case itAngle:
        restoreLayer();
        if (left) {
            CurrentAngle->SetZoom(zoom);
            CurrentAngle->AddPoint(p.x(), p.y());
        } else if (right && CurrentAngle->GetPointCount() > 0) {
            pickAndMove(*CurrentAngle);
        }
        CurrentAngle->SetLineColor(m_color);
        drawOnLayer(*CurrentAngle);
        break;
    case itLine2:
        if (left) {
            CurrentLine->AddPoint(p.x(), p.y());
            CurrentLine->SetLineColor(m_color);
            drawOnLayer(*CurrentLine);
            if (CurrentLine->GetPointCount() == 2)
                measureCurrentLine();
        } else if (right && CurrentLine->GetPointCount() > 0) {
            pickAndMove(*CurrentLine);
            CurrentLine->SetLineColor(m_color);
            drawOnLayer(*CurrentLine);
        }
        break;
    case itLine:
    case itLineVer:
    case itLineHor:
        DragActive = true;
        m_engine.LiveRect = {-666, 0, p.x(), p.y()}; // the start point in Right and Bottom
        ImageMouseMove(held, keys, p);
        break;
    case itShape:
        DragActive = true;
        if (left) {
            MaskRect = {-666, 0, p.x(), p.y()};
            ImageMouseMove(held, keys, p);
        }
        break;
    }
}

void TDicomImage::contrastMouseDown(QPoint p)
{
    if (!m_engine.IsMedicalImage)
        return;
    PanStart = {-1, -1};
    m_contrastFrom = m_engine.IsGrey16()
                         ? ContrastStart16(DCMwinCenter(), DCMwinWidth(), m_engine.SliceMin, m_engine.SliceMax)
                         : ContrastStart8(DCMwinCenter(), DCMwinWidth());
    m_engine.ContrastAngle = m_contrastFrom.Angle;
    m_engine.ContrastCentre = m_contrastFrom.Centre;
    m_contrastStart = p;
    DragActive = true;
}

bool TDicomImage::onAnnotation(QPoint p) const
{
    const QString text = QString::fromStdString(CurrentAnnotation->GetText());
    const QFontMetrics metrics(ToQFont(CurrentAnnotation->GetFont()), &ImageDrawing->picture());
    const QRect box(CurrentAnnotation->GetX(), CurrentAnnotation->GetY(), metrics.horizontalAdvance(text),
                    metrics.height());
    return p.x() >= box.left() && p.x() <= box.left() + box.width() && p.y() >= box.top() &&
           p.y() <= box.top() + box.height();
}

void TDicomImage::textMouseDown(Qt::MouseButton button, QPoint p)
{
    if (onAnnotation(p)) {
        CurrentAnnotation->SetObjectIndex(SelectedDraw);
        if (button == Qt::LeftButton) {
            DragActive = true;
            TextGrab = p - QPoint(CurrentAnnotation->GetX(), CurrentAnnotation->GetY());
        }
        return;
    }
    DCMSaveImage();
    AnnotationEdit->move(p);
    AnnotationEdit->show();
    AnnotationEdit->raise();
    AnnotationEdit->setFocus();
}

void TDicomImage::ImageMouseMove(Qt::MouseButtons held, Qt::KeyboardModifiers, QPoint p)
{
    m_pointer = p;
    showPointerTexts(p);
    const int tool = DCMtool();
    const bool follows = tool == itAngle || tool == itPolygon || tool == itFreehand || tool == itLine2 ||
                         tool == itLineVerAxis || tool == itLineHorAxis || tool == itText || DragActive;
    if (!follows || Image->width() < m_contrastStart.x() || Image->height() < m_contrastStart.y())
        return;
    switch (tool) {
    case itText:
        textMouseMove(p);
        break;
    case itContrast:
    case itMagnifier:
    case itPan:
        dragMouseMove(p);
        break;
    default:
        drawingMouseMove(held, p);
        break;
    }
}

void TDicomImage::drawingMouseMove(Qt::MouseButtons held, QPoint p)
{
    PictureRect& live = m_engine.LiveRect;
    const int zoom = DCMzoomPct();
    auto drawLiveKind = [this](int kind, const PictureRect& r) {
        paintOnLayer([this, kind, r](QPainter& painter) { drawLive(painter, kind, r); });
    };
    // The right button drags the point a right click picked on a polygon, an angle or a two-point line.
    const bool dragsPoint = held.testFlag(Qt::RightButton);
    auto dragPicked = [&](auto& object) {
        if (!dragsPoint || object.GetPointCount() == 0)
            return false;
        restoreLayer();
        object.MovePoint(object.GetActivePoint(), p.x(), p.y());
        drawOnLayer(object);
        return true;
    };
    switch (DCMtool()) {
    case itFreehand:
        if (held.testFlag(Qt::LeftButton) && p != FreehandLast) {
            restoreLayer();
            CurrentFreehand->AddPoint(p.x(), p.y());
            CurrentFreehand->SetLineColor(m_color);
            drawOnLayer(*CurrentFreehand);
            FreehandLast = p;
            showMeasuredText(6, "A: ", std::abs(DCMarea()));
        }
        break;
    case itPolygon:
        if (dragPicked(*CurrentPolygon))
            showMeasuredText(6, "A: ", std::abs(DCMarea()));
        break;
    case itAngle:
        if (dragPicked(*CurrentAngle))
            showMeasuredText(5, "V: ", CurrentAngle->GetAngle());
        break;
    case itLine2:
        if (dragsPoint && CurrentLine->GetPointCount() > 0) {
            CurrentLine->SetZoom(zoom);
            CurrentLine->SetLineColor(m_color);
        }
        if (dragPicked(*CurrentLine)) {
            measureCurrentLine();
            showMeasuredText(5, "L: ", DCMlineMM());
        }
        break;
    case itLine:
        restoreLayer();
        live.Left = p.x();
        live.Top = p.y();
        measureSegment(live.Right, live.Bottom, live.Left, live.Top);
        drawLiveKind(itLine, live);
        showMeasuredText(5, "L: ", DCMlineMM());
        break;
    case itLineVer: // the length is the vertical part alone
        restoreLayer();
        live.Left = m_yAxis > 0 ? m_yAxis : p.x();
        live.Top = p.y();
        measureSegment(live.Left, live.Bottom, live.Left, live.Top);
        drawLiveKind(itLineVer, live);
        showMeasuredText(5, "L: ", DCMlineMM());
        break;
    case itLineHor: // the length is the horizontal part alone
        restoreLayer();
        live.Left = p.x();
        live.Top = m_xAxis > 0 ? m_xAxis : p.y();
        measureSegment(live.Right, live.Top, live.Left, live.Top);
        drawLiveKind(itLineHor, live);
        showMeasuredText(5, "L: ", DCMlineMM());
        break;
    case itLineVerAxis:
    case itLineHorAxis:
        restoreLayer();
        live = DCMtool() == itLineVerAxis
                   ? PictureRect{p.x(), 0, p.x(), ImageToControlPixel(DCMimageHt(), zoom)}
                   : PictureRect{0, p.y(), ImageToControlPixel(DCMimageWid(), zoom), p.y()};
        drawLiveKind(DCMtool(), live);
        showMeasuredText(5, "L: ", DCMlineMM());
        break;
    case itShape:
        MaskRect.Left = p.x();
        MaskRect.Top = p.y();
        restoreLayer();
        drawLiveKind(itShape, MaskRect);
        break;
    }
}

void TDicomImage::textMouseMove(QPoint p)
{
    ImageDrawing->setCursor(onAnnotation(p) ? kTextDragCursor : kTextCursor);
    if (!DragActive)
        return;
    const QPoint corner = p - TextGrab;
    CurrentAnnotation->SetXY(corner.x(), corner.y());
    if (CountDrawObjectsOfFrame(DCMslice()) == 1) {
        HighlightDrawObject(SelectedDraw);
        return;
    }
    // From the layer as it was before the text went on it, so that the text does not smear along its way.
    restoreLayer();
    drawOnLayer(*CurrentAnnotation);
}

void TDicomImage::dragMouseMove(QPoint p)
{
    if (PanStart.x() >= 0) {
        const QPoint s = ImageDrawing->mapToGlobal(p);
        QScrollBar* vertical = ScrollBox->verticalScrollBar();
        QScrollBar* horizontal = ScrollBox->horizontalScrollBar();
        vertical->setValue(vertical->value() + PanStart.y() - s.y());
        horizontal->setValue(horizontal->value() + PanStart.x() - s.x());
        PanStart = s;
    } else if (DCMtool() == itMagnifier) {
        if (m_engine.CleanPicture)
            m_engine.ShowMagnifier(p.x(), p.y());
    } else if (DCMtool() == itContrast) {
        const int dx = p.x() - m_contrastStart.x();
        const int dy = p.y() - m_contrastStart.y();
        if (m_engine.IsGrey16()) {
            const WindowCentreWidth w =
                ContrastMove16(m_contrastFrom, dx, dy, m_engine.SliceMin, m_engine.SliceMax);
            m_engine.Scale16to8bit(w.Centre, w.Width);
        } else {
            const ContrastAngleCentre c = ContrastMove8(m_contrastFrom, dx, dy);
            m_engine.ContrastAngle = c.Angle;
            m_engine.ContrastCentre = c.Centre;
            m_engine.UpdatePalette(true, 0);
        }
        showWindowValues();
    }
}

void TDicomImage::ImageMouseUp(Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)
{
    const int tool = DCMtool();
    PanStart = {-1, -1};
    AddDrawObject(false);
    switch (tool) {
    case itLine:
    case itLineVer:
    case itLineHor:
    case itShape:
        DragActive = false;
        DCMSaveImage();
        break;
    case itText: // moving a text tells the main window nothing
        if (DragActive) {
            ImageDrawing->setCursor(kTextCursor);
            const int index = CurrentAnnotation->GetObjectIndex();
            if (index >= 0 && index < GetDrawObjectCount() && DrawList[index]->Annotation)
                DrawList[index]->Annotation->SetXY(CurrentAnnotation->GetX(), CurrentAnnotation->GetY());
        }
        DragActive = false;
        return;
    default:
        if (tool == itFreehand)
            DCMSaveImage();
        if (tool == itMagnifier && m_engine.CleanPicture) { // the magnifier goes
            m_engine.SetPicture(*m_engine.CleanPicture);
            ImageDrawing->raise();
        }
        DragActive = false;
        if (tool == itFreehand && button == Qt::RightButton)
            return;
        break;
    }
    SendMessageToMain(WM_IMAGE_MOUSE_UP);
}

void TDicomImage::ImageMouseEnter()
{
    SendMessageToMain(WM_IMAGE_MOUSE_ENTER);
}

void TDicomImage::ImageMouseLeave()
{
    SendMessageToMain(WM_IMAGE_MOUSE_LEAVE);
}

void TDicomImage::ImageDblClick(QPoint p)
{
    m_engine.ImageDblClick(p.x(), p.y());
    showSliceText();
}

void TDicomImage::AnnotationEditKeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    AnnotationEdit->hide();
    CurrentAnnotation = std::make_shared<TiAnnotation>();
    CurrentAnnotation->SetText(AnnotationEdit->text().toStdString());
    CurrentAnnotation->SetXY(AnnotationEdit->x(), AnnotationEdit->y());
    CurrentAnnotation->SetFont(AnnotationFont);
    AddDrawObject(true);
    drawOnLayer(*CurrentAnnotation);
}

void TDicomImage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Delete) {
        QWidget::keyPressEvent(event);
        return;
    }
    CurrentPolygon->DeleteActivePoint();
    restoreLayer();
    drawOnLayer(*CurrentPolygon);
}

// ---- Measurements the tool windows read ----------------------------------------------------------------

double TDicomImage::DCMarea() const
{
    switch (DCMtool()) {
    case itPolygon: return CurrentPolygon->GetArea();
    case itFreehand: return CurrentFreehand->GetArea();
    default: return 0;
    }
}

const TiPoint* TDicomImage::curvePoint(CurvePick pick) const
{
    auto pickOf = [pick](const auto& curve) -> const TiPoint* {
        switch (pick) {
        case CurvePick::MinY: return curve.MinYPoint();
        case CurvePick::MaxY: return curve.MaxYPoint();
        case CurvePick::MinX: return curve.MinXPoint();
        case CurvePick::MaxX: return curve.MaxXPoint();
        case CurvePick::First: return curve.FirstPoint();
        case CurvePick::Last: return curve.LastPoint();
        }
        return nullptr;
    };
    switch (DCMtool()) {
    case itPolygon: return pickOf(*CurrentPolygon);
    case itFreehand: return pickOf(*CurrentFreehand);
    default: return nullptr;
    }
}

int TDicomImage::curveCoordinate(CurvePick pick, int32_t (TiPoint::*get)() const) const
{
    const TiPoint* point = curvePoint(pick);
    return point ? (point->*get)() : 0;
}

double TDicomImage::curveEndCoordinate(CurvePick pick, int32_t (TiPoint::*get)() const) const
{
    if (DCMtool() != itPolygon && DCMtool() != itFreehand)
        return 0;
    const TiPoint* point = curvePoint(pick);
    return point ? (point->*get)() : -1;
}

int TDicomImage::DCMxMin() const { return curveCoordinate(CurvePick::MinY, &TiPoint::GetX); }
int TDicomImage::DCMyMin() const { return curveCoordinate(CurvePick::MinY, &TiPoint::GetY); }
int TDicomImage::DCMxMax() const { return curveCoordinate(CurvePick::MaxY, &TiPoint::GetX); }
int TDicomImage::DCMyMax() const { return curveCoordinate(CurvePick::MaxY, &TiPoint::GetY); }
int TDicomImage::DCMxMostLeft() const { return curveCoordinate(CurvePick::MinX, &TiPoint::GetX); }
int TDicomImage::DCMyMostLeft() const { return curveCoordinate(CurvePick::MinX, &TiPoint::GetY); }
int TDicomImage::DCMxMostRight() const { return curveCoordinate(CurvePick::MaxX, &TiPoint::GetX); }
int TDicomImage::DCMyMostRight() const { return curveCoordinate(CurvePick::MaxX, &TiPoint::GetY); }
double TDicomImage::DCMxFirstPoint() const { return curveEndCoordinate(CurvePick::First, &TiPoint::GetX); }
double TDicomImage::DCMyFirstPoint() const { return curveEndCoordinate(CurvePick::First, &TiPoint::GetY); }
double TDicomImage::DCMxLastPoint() const { return curveEndCoordinate(CurvePick::Last, &TiPoint::GetX); }
double TDicomImage::DCMyLastPoint() const { return curveEndCoordinate(CurvePick::Last, &TiPoint::GetY); }

int TDicomImage::DCMxBetween() const
{
    return CurrentFreehand->MidX();
}

int TDicomImage::DCMyBetween() const
{
    return CurrentFreehand->MidY();
}

int TDicomImage::DCMline2x1() const
{
    return CurrentLine->GetPointCount() > 0 ? CurrentLine->GetX1() : -1;
}

int TDicomImage::DCMline2y1() const
{
    return CurrentLine->GetPointCount() > 0 ? CurrentLine->GetY1() : -1;
}

int TDicomImage::DCMline2x2() const
{
    return CurrentLine->GetPointCount() > 1 ? CurrentLine->GetX2() : -1;
}

int TDicomImage::DCMline2y2() const
{
    return CurrentLine->GetPointCount() > 1 ? CurrentLine->GetY2() : -1;
}

int TDicomImage::DCMxMoreDistant(int x, int y) const
{
    const TiPoint* far = DCMtool() == itFreehand ? CurrentFreehand->FarthestPoint(x, y) : nullptr;
    return far ? far->GetX() : 0;
}

int TDicomImage::DCMyMoreDistant(int x, int y) const
{
    const TiPoint* far = DCMtool() == itFreehand ? CurrentFreehand->FarthestPoint(x, y) : nullptr;
    return far ? far->GetY() : 0;
}

// The axis was added in control pixels; the contour keeps image pixels: both meet in image pixels.
double TDicomImage::DCMvolumeSimpson()
{
    m_simpson = {};
    if (CurrentLine->GetPointCount() < 2)
        return 0;
    const DrawRect axis = ScreenRectToImage(
        {CurrentLine->GetX1(), CurrentLine->GetY1(), CurrentLine->GetX2(), CurrentLine->GetY2()});
    m_simpson = ComputeSimpson({axis.Left, axis.Top}, {axis.Right, axis.Bottom}, *CurrentFreehand, DCMimageWid(),
                               DCMimageHt(), DCMmmWid(), DCMmmHt(), DCMlineMM());
    if (m_showSimpson) {
        const int zoom = DCMzoomPct();
        paintOnLayer([this, zoom](QPainter& painter) {
            for (int i = 0; i < kSimpsonDiscs; ++i)
                if (m_simpson.Start[i] != m_simpson.End[i])
                    painter.drawLine(ImageToControlPixel(m_simpson.Start[i].X, zoom),
                                     ImageToControlPixel(m_simpson.Start[i].Y, zoom),
                                     ImageToControlPixel(m_simpson.End[i].X, zoom),
                                     ImageToControlPixel(m_simpson.End[i].Y, zoom));
        });
    }
    return m_simpson.Volume;
}

double TDicomImage::DCMsegSimpson(int i) const
{
    return i >= 0 && i < kSimpsonDiscs ? m_simpson.Radius[i] : -1;
}

int TDicomImage::DCMsegSimpson1(int i, bool y) const
{
    if (i < 0 || i >= kSimpsonDiscs)
        return -1;
    return y ? m_simpson.Start[i].Y : m_simpson.Start[i].X;
}

int TDicomImage::DCMsegSimpson2(int i, bool y) const
{
    if (i < 0 || i >= kSimpsonDiscs)
        return -1;
    return y ? m_simpson.End[i].Y : m_simpson.End[i].X;
}
