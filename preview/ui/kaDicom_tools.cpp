// The image control's tools, for a host that connects the picture's mouse: contrast, window from a rectangle,
// magnifier, pan, the line tools, the polygon, the freehand curve, the two-point line, the M-mode axes and the
// mask, drawn on the picture itself; the Delete key; and the measurements read from the tools' objects.
#include "imageview/engine/iFreehand.h"
#include "imageview/engine/iLine.h"
#include "imageview/engine/iPolygon.h"
#include "imageview/engine/uDrawingObject.h"
#include "imageview/qt/QPainterCanvas.h"
#include "imageview/qt/ToolShapes.h"
#include "platform/Numbers.h"
#include "preview/core/ToolGeometry.h"
#include "preview/ui/kaDicom.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr ColorValue kWhite = 0xFFFFFF;
// What the window-from-a-rectangle tool is: its code has no name among the image window's tools.
constexpr int kWindowRectangle = 2;

} // namespace

// ---- Drawing on the picture ------------------------------------------------------------------------------

QPoint TkaDicom::toPicture(QPoint p) const
{
    const QSize picture = Image->picture().size(), control = Image->size();
    return {PointerToPicture(p.x(), picture.width(), control.width()),
            PointerToPicture(p.y(), picture.height(), control.height())};
}

void TkaDicom::measureSegment(int x1, int y1, int x2, int y2)
{
    const SegmentLength s = MeasureSegment(x1, y1, x2, y2, MeasuringZoom(DCMzoomPct(), DCMsmoothOn()), m_loadMmWid,
                                           m_loadMmHt);
    m_engine.DCMlineMM = s.Length;
}

void TkaDicom::paintPicture(const std::function<void(QPainter&)>& paint)
{
    QImage& picture = Image->picture();
    if (picture.isNull())
        return;
    {
        QPainter painter(&picture);
        painter.setPen(QPen(ToQColor(kWhite), 1, Qt::SolidLine));
        painter.setBrush(Qt::NoBrush);
        paint(painter);
    }
    Image->update();
}

void TkaDicom::restorePicture()
{
    if (!m_layerBackup)
        return;
    if (m_layerBackup->size() == Image->picture().size())
        Image->setPicture(*m_layerBackup);
    else // the picture was rebuilt at another size: it is the new starting point
        m_layerBackup = Image->picture();
}

void TkaDicom::DCMSaveImage()
{
    if (m_layerBackup)
        m_layerBackup = Image->picture();
}

void TkaDicom::followBackup(bool refresh)
{
    if (!m_engine.LayerBackup)
        m_layerBackup.reset();
    else if (refresh || !m_layerBackup)
        m_layerBackup = Image->picture();
}

// The polygon's drawing covers its points and their 2 x 2 handles.
void TkaDicom::drawPolygon()
{
    QRect covered;
    for (int i = 0; i < m_polygon->GetPointCount(); ++i)
        if (const TiPoint* point = m_polygon->GetPoint(i))
            covered |= QRect(point->GetX() - 2, point->GetY() - 2, 6, 6);
    m_polygonDamage = covered;
    paintPicture([this](QPainter& painter) {
        QPainterCanvas canvas(painter);
        m_polygon->Draw(canvas);
    });
}

void TkaDicom::drawLine2()
{
    paintPicture([this](QPainter& painter) {
        QPainterCanvas canvas(painter);
        m_line->Draw(canvas);
    });
    if (m_line->GetPointCount() == 2)
        lengthLabel(m_line->GetX2(), m_line->GetY2());
}

void TkaDicom::drawLive(int kind, const PictureRect& r)
{
    paintPicture([&](QPainter& painter) { DrawToolShape(painter, kind, r, kWhite, m_shapeColor, m_shapeType); });
    if (kind == itLine || kind == itLineVer || kind == itLineHor)
        lengthLabel(r.Left, r.Top);
}

// The measured length beside the end the pointer holds, in the block's colour.
void TkaDicom::lengthLabel(int x, int y)
{
    const QString text = QString::fromStdString(FormatFixedPrecision(m_engine.DCMlineMM, 4, 2));
    paintPicture([&](QPainter& painter) {
        painter.setPen(ToQColor(m_engine.DCMoverlayColor));
        painter.drawText(QPoint(x + 4, y + 4 + QFontMetrics(painter.font()).ascent()), text);
    });
}

// The rectangle of the window tool, inverted on the picture: drawn twice it is gone.
void TkaDicom::toggleFocusRect(const QRect& r)
{
    if (r.isNull())
        return;
    paintPicture([&](QPainter& painter) {
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
        painter.drawRect(r);
    });
}

// ---- The mouse over the picture --------------------------------------------------------------------------

void TkaDicom::ImageMouseDown(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p)
{
    const int tool = DCMtool();
    // The polygon, freehand, two-point line and mask use both buttons; every other tool needs the left.
    const bool eitherButton = tool == itPolygon || tool == itFreehand || tool == itLine2 || tool == itShape;
    if (!eitherButton && !held.testFlag(Qt::LeftButton))
        return;
    switch (tool) {
    case itPan:
        m_panStart = Image->mapToGlobal(p);
        m_dragActive = true;
        break;
    case itMagnifier:
        m_panStart = {-1, -1};
        m_dragActive = true;
        if (!m_layerBackup)
            m_layerBackup = Image->picture();
        ShowMagnifier(p.x(), p.y());
        break;
    case itContrast:
        if (!m_engine.IsMedicalImage)
            break;
        m_panStart = {-1, -1};
        m_contrastFrom = BeginContrastDrag(m_engine);
        m_contrastStart = p;
        m_dragActive = true;
        break;
    case kWindowRectangle:
        m_rectStart = toPicture(p);
        m_focusRect = {};
        m_dragActive = true;
        break;
    default:
        drawingMouseDown(button, held, keys, p);
        break;
    }
}

void TkaDicom::drawingMouseDown(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p)
{
    const QPoint q = toPicture(p);
    const bool left = button == Qt::LeftButton;
    const bool right = button == Qt::RightButton;
    // A right click picks the point nearest to the pointer and moves it there.
    auto pickAndMove = [q](auto& object) {
        TiPoint* nearest = object.NearestPoint(q.x(), q.y());
        object.SetActivePoint(nearest);
        object.MovePoint(nearest, q.x(), q.y());
    };
    switch (DCMtool()) {
    case itFreehand:
        if (left)
            m_freehand->Clear();
        break;
    case itPolygon:
        restorePicture();
        if (left) {
            if (keys.testFlag(Qt::ControlModifier))
                m_polygon->InsertPoint(q.x(), q.y());
            else
                m_polygon->AddPoint(q.x(), q.y());
        } else if (right && m_polygon->GetPointCount() > 0) {
            pickAndMove(*m_polygon);
        }
        drawPolygon();
        break;
    case itLine2:
        if (left) {
            m_line->AddPoint(q.x(), q.y());
            if (m_line->GetPointCount() == 2)
                measureSegment(m_line->GetX1(), m_line->GetY1(), m_line->GetX2(), m_line->GetY2());
            drawLine2();
        } else if (right && m_line->GetPointCount() > 0) {
            pickAndMove(*m_line);
            drawLine2();
        }
        break;
    case itLine:
    case itLineVer:
    case itLineHor:
        m_dragActive = true;
        m_engine.LiveRect = {-666, 0, q.x(), q.y()}; // the start point in Right and Bottom
        ImageMouseMove(held, keys, p);
        break;
    case itShape:
        m_dragActive = true;
        if (left) {
            m_maskRect = {-666, 0, q.x(), q.y()};
            ImageMouseMove(held, keys, p);
        }
        break;
    default:
        break;
    }
}

void TkaDicom::ImageMouseMove(Qt::MouseButtons held, Qt::KeyboardModifiers, QPoint p)
{
    m_pointer = p;
    const int tool = DCMtool();
    const bool follows = tool == itPolygon || tool == itFreehand || tool == itLine2 || tool == itLineVerAxis ||
                         tool == itLineHorAxis || m_dragActive;
    if (!follows || Image->width() < m_contrastStart.x() || Image->height() < m_contrastStart.y())
        return;
    switch (tool) {
    case itContrast:
    case itMagnifier:
    case itPan:
        dragMouseMove(p);
        break;
    case kWindowRectangle: {
        const QPoint to = toPicture(p);
        const QRect r(QPoint(std::min(m_rectStart.x(), to.x()), std::min(m_rectStart.y(), to.y())),
                      QPoint(std::max(m_rectStart.x(), to.x()), std::max(m_rectStart.y(), to.y())));
        toggleFocusRect(m_focusRect);
        m_focusRect = r;
        toggleFocusRect(m_focusRect);
        break;
    }
    default:
        drawingMouseMove(held, toPicture(p));
        break;
    }
}

void TkaDicom::drawingMouseMove(Qt::MouseButtons held, QPoint q)
{
    PictureRect& live = m_engine.LiveRect;
    // The right button drags the point a right click picked on the polygon or the two-point line.
    const bool dragsPoint = held.testFlag(Qt::RightButton);
    switch (DCMtool()) {
    case itFreehand:
        if (held.testFlag(Qt::LeftButton) && q != m_freehandLast) {
            restorePicture();
            m_freehand->AddPoint(q.x(), q.y());
            paintPicture([this](QPainter& painter) {
                QPainterCanvas canvas(painter);
                m_freehand->Draw(canvas);
            });
            m_freehandLast = q;
        }
        break;
    case itPolygon:
        if (dragsPoint && m_polygon->GetPointCount() > 0) {
            restorePicture();
            m_polygon->MovePoint(m_polygon->GetActivePoint(), q.x(), q.y());
            drawPolygon();
        }
        break;
    case itLine2:
        if (dragsPoint && m_line->GetPointCount() > 0) {
            restorePicture();
            m_line->MovePoint(m_line->GetActivePoint(), q.x(), q.y());
            measureSegment(m_line->GetX1(), m_line->GetY1(), m_line->GetX2(), m_line->GetY2());
            drawLine2();
        }
        break;
    case itLine:
    case itLineVer:
    case itLineHor: {
        restorePicture();
        const Segment s = DragLineEnd(DCMtool(), live, q.x(), q.y(), m_yAxis, m_xAxis);
        measureSegment(s.x1, s.y1, s.x2, s.y2);
        drawLive(DCMtool(), live);
        break;
    }
    case itLineVerAxis:
    case itLineHorAxis: {
        restorePicture();
        const QSize picture = Image->picture().size();
        live = DCMtool() == itLineVerAxis ? PictureRect{q.x(), 0, q.x(), picture.height()}
                                          : PictureRect{0, q.y(), picture.width(), q.y()};
        drawLive(DCMtool(), live);
        break;
    }
    case itShape:
        m_maskRect.Left = q.x();
        m_maskRect.Top = q.y();
        restorePicture();
        drawLive(itShape, m_maskRect);
        break;
    default:
        break;
    }
}

void TkaDicom::dragMouseMove(QPoint p)
{
    if (m_panStart.x() >= 0) {
        const QPoint s = Image->mapToGlobal(p);
        QScrollBar* vertical = ScrollBox->verticalScrollBar();
        QScrollBar* horizontal = ScrollBox->horizontalScrollBar();
        vertical->setValue(vertical->value() + m_panStart.y() - s.y());
        horizontal->setValue(horizontal->value() + m_panStart.x() - s.x());
        m_panStart = s;
    } else if (DCMtool() == itMagnifier) {
        if (m_engine.CleanPicture)
            ShowMagnifier(p.x(), p.y());
    } else if (DCMtool() == itContrast) {
        frozen([&] {
            MoveContrastDrag(m_engine, m_contrastFrom, p.x() - m_contrastStart.x(), p.y() - m_contrastStart.y());
        });
    }
}

void TkaDicom::ImageMouseUp(Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)
{
    const int tool = DCMtool();
    m_panStart = {-1, -1};
    switch (tool) {
    case itLine:
    case itLineVer:
    case itLineHor:
    case itShape:
        m_dragActive = false;
        DCMSaveImage();
        break;
    case kWindowRectangle:
        if (m_dragActive)
            windowFromRectangle();
        m_dragActive = false;
        break;
    default:
        if (tool == itFreehand)
            DCMSaveImage();
        if (tool == itMagnifier && m_layerBackup) { // the magnifier goes, and the copy with it
            Image->setPicture(*m_layerBackup);
            m_layerBackup.reset();
            m_engine.LayerBackup.reset();
        }
        m_dragActive = false;
        break;
    }
}

// A rectangle with a width and a height gives the window the values inside it show.
void TkaDicom::windowFromRectangle()
{
    const QRect r = m_focusRect;
    toggleFocusRect(m_focusRect);
    m_focusRect = {};
    if (r.width() < 2 || r.height() < 2) // QRect's width counts both edges: 1 is a line
        return;
    const int zoom = DCMzoomPct();
    const bool smooth = DCMsmoothOn();
    const RectangleWindow w = WindowOfRectangle(
        m_engine, {PictureToImage(r.left(), zoom, smooth), PictureToImage(r.top(), zoom, smooth),
                   PictureToImage(r.right(), zoom, smooth), PictureToImage(r.bottom(), zoom, smooth)});
    m_engine.DCMwinWidth = w.Width;
    m_engine.DCMwinCenter = w.Centre;
    m_engine.ContrastCentre = w.Centre;
    if (m_engine.IsGrey16())
        RefreshZoom();
    else
        UpdatePalette(true, w.Width != 0 ? w.Width : 1);
}

void TkaDicom::ImageDblClick(QPoint p)
{
    frozen([&] { m_engine.ImageDblClick(p.x(), p.y()); });
}

void TkaDicom::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Delete) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (!m_polygonDamage.isNull() && m_layerBackup && m_layerBackup->size() == Image->picture().size())
        paintPicture([&](QPainter& painter) {
            painter.drawImage(m_polygonDamage.topLeft(), *m_layerBackup, m_polygonDamage);
        });
    m_polygon->DeleteActivePoint();
    drawPolygon();
}

// ---- The measurements ------------------------------------------------------------------------------------

ToolObjects TkaDicom::toolObjects() const
{
    return {DCMtool(), *m_polygon, *m_freehand, *m_line};
}

double TkaDicom::DCMarea() const { return ToolArea(toolObjects()); }
int TkaDicom::DCMxMin() const { return CurveCoordinate(toolObjects(), CurvePick::MinY, false); }
int TkaDicom::DCMyMin() const { return CurveCoordinate(toolObjects(), CurvePick::MinY, true); }
int TkaDicom::DCMxMax() const { return CurveCoordinate(toolObjects(), CurvePick::MaxY, false); }
int TkaDicom::DCMyMax() const { return CurveCoordinate(toolObjects(), CurvePick::MaxY, true); }
int TkaDicom::DCMxMostLeft() const { return CurveCoordinate(toolObjects(), CurvePick::MinX, false); }
int TkaDicom::DCMyMostLeft() const { return CurveCoordinate(toolObjects(), CurvePick::MinX, true); }
int TkaDicom::DCMxMostRight() const { return CurveCoordinate(toolObjects(), CurvePick::MaxX, false); }
int TkaDicom::DCMyMostRight() const { return CurveCoordinate(toolObjects(), CurvePick::MaxX, true); }
double TkaDicom::DCMxFirstPoint() const { return CurveEndCoordinate(toolObjects(), CurvePick::First, false); }
double TkaDicom::DCMyFirstPoint() const { return CurveEndCoordinate(toolObjects(), CurvePick::First, true); }
double TkaDicom::DCMxLastPoint() const { return CurveEndCoordinate(toolObjects(), CurvePick::Last, false); }
double TkaDicom::DCMyLastPoint() const { return CurveEndCoordinate(toolObjects(), CurvePick::Last, true); }
int TkaDicom::DCMline2x1() const { return LineEndCoordinate(*m_line, 0, false); }
int TkaDicom::DCMline2y1() const { return LineEndCoordinate(*m_line, 0, true); }
int TkaDicom::DCMline2x2() const { return LineEndCoordinate(*m_line, 1, false); }
int TkaDicom::DCMline2y2() const { return LineEndCoordinate(*m_line, 1, true); }

// The axis and the contour are both kept in picture pixels; the discs are scanned across the picture.
double TkaDicom::DCMvolumeSimpson()
{
    m_simpson = {};
    if (m_line->GetPointCount() < 2)
        return 0;
    const QSize picture = Image->picture().size();
    m_simpson = ComputeSimpson({m_line->GetX1(), m_line->GetY1()}, {m_line->GetX2(), m_line->GetY2()}, *m_freehand,
                               picture.width(), picture.height(), m_loadMmWid, m_loadMmHt, DCMlineMM());
    if (m_showSimpson)
        paintPicture([this](QPainter& painter) {
            for (int i = 0; i < kSimpsonDiscs; ++i)
                if (m_simpson.Start[i] != m_simpson.End[i])
                    painter.drawLine(m_simpson.Start[i].X, m_simpson.Start[i].Y, m_simpson.End[i].X,
                                     m_simpson.End[i].Y);
        });
    return m_simpson.Volume;
}
