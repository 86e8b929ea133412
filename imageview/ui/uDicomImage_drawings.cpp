// The image window's drawings: the transparent drawing layer over the picture, the drawing records of all
// frames (made, drawn, highlighted, deleted and cleared) with the drawing chronology kept in step, and the
// imaging copy of the image operations.
#include "imageview/qt/QPainterCanvas.h"
#include "imageview/qt/ToolShapes.h"
#include "imageview/ui/uDicomImage.h"
#include "imageview/ui/uDrawingChronology.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

// ---- The drawing layer ----------------------------------------------------------------------------------

void TDicomImage::ClearDrawingLayer()
{
    QImage layer(Image->size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    ImageDrawing->setPicture(std::move(layer));
}

void TDicomImage::DCMSaveImage()
{
    if (m_engine.LayerBackup)
        m_layerBackup = ImageDrawing->picture();
}

void TDicomImage::DCMrestoreImage()
{
    ClearDrawingLayer();
}

void TDicomImage::DCMBlockImage()
{
    if (m_engine.LayerBackup)
        m_engine.CleanPicture = *m_engine.LayerBackup;
}

void TDicomImage::restoreLayer()
{
    if (m_layerBackup.size() == Image->size())
        ImageDrawing->setPicture(m_layerBackup);
    else
        ClearDrawingLayer();
}

void TDicomImage::paintOnLayer(const std::function<void(QPainter&)>& paint)
{
    QImage& layer = ImageDrawing->picture();
    if (layer.isNull())
        return;
    {
        QPainter painter(&layer);
        painter.setPen(QPen(ToQColor(m_color), 1, Qt::SolidLine));
        painter.setBrush(Qt::NoBrush);
        paint(painter);
    }
    ImageDrawing->update();
}

void TDicomImage::drawLive(QPainter& painter, int kind, const PictureRect& r) const
{
    DrawToolShape(painter, kind, r, m_color, m_shapeColor, m_shapeType);
}

// The distance line keeps the colour it was drawn in; masks always show as rectangles (a record keeps no
// shape); the objects take the window's zoom and drawing colour.
void TDicomImage::drawRecord(QPainter& painter, const TDrawObject& record, bool offscreen) const
{
    const int zoom = DCMzoomPct();
    QPainterCanvas canvas(painter);
    auto drawObject = [&](auto& object) {
        object.SetZoom(zoom);
        object.SetLineColor(m_color);
        object.Draw(canvas);
    };
    if (const DrawRect* rect = record.KindRect()) {
        const ColorValue pen = record.Kind == itLine ? record.Color : m_color;
        DrawToolShape(painter, record.Kind, ImageRectToScreen(*rect, zoom), pen, m_shapeColor, 2);
        return;
    }
    switch (record.Kind) {
    case itPolygon:
        if (record.Polygon)
            drawObject(*record.Polygon);
        break;
    case itFreehand:
        if (record.Freehand)
            drawObject(*record.Freehand);
        break;
    case itLine2:
        if (record.Line2)
            drawObject(*record.Line2);
        break;
    case itAngle:
        if (!record.Angle)
            break;
        record.Angle->SetZoom(zoom);
        record.Angle->SetLineColor(m_color);
        if (offscreen)
            record.Angle->DrawOffscreen(canvas);
        else
            record.Angle->Draw(canvas);
        break;
    case itText:
        if (record.Annotation)
            record.Annotation->Draw(canvas);
        break;
    }
    painter.setPen(QPen(ToQColor(m_color), 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
}

void TDicomImage::DrawObjects()
{
    paintOnLayer([this](QPainter& painter) {
        for (const auto& record : DrawList)
            if (record->Frame == DCMslice())
                drawRecord(painter, *record, false);
    });
}

void TDicomImage::DrawObjectsOnBitmap(QImage& bitmap, int frame) const
{
    if (bitmap.isNull())
        return;
    QPainter painter(&bitmap);
    painter.setPen(QPen(ToQColor(m_color), 1, Qt::SolidLine));
    for (const auto& record : DrawList)
        if (record->Frame == frame)
            drawRecord(painter, *record, true);
}

void TDicomImage::RedrawDrawingLayer()
{
    ClearDrawingLayer();
    ImageDrawing->resize(Image->size());
    DrawObjects();
}

// ---- Drawing records ------------------------------------------------------------------------------------

DrawRect TDicomImage::ScreenRectToImage(const PictureRect& r) const
{
    return ::ScreenRectToImage(r, DCMzoomPct());
}

int TDicomImage::GetDrawObjectCount() const
{
    return static_cast<int>(DrawList.size());
}

int TDicomImage::CountDrawObjectsOfFrame(int frame) const
{
    return static_cast<int>(
        std::count_if(DrawList.begin(), DrawList.end(), [frame](const auto& r) { return r->Frame == frame; }));
}

void TDicomImage::appendRecord(const std::shared_ptr<TDrawObject>& record)
{
    DrawList.push_back(record);
    if (TDrawingChronology* chronology = TDrawingChronology::Current())
        chronology->AddRow(record);
}

// The records of the last click are at the end of the list and at the top of the chronology.
void TDicomImage::dropGrowingGroup()
{
    TDrawingChronology* chronology = TDrawingChronology::Current();
    for (const auto& weak : m_growingGroup) {
        const std::shared_ptr<TDrawObject> record = weak.lock();
        const auto at = std::find(DrawList.begin(), DrawList.end(), record);
        if (!record || at == DrawList.end())
            continue;
        DrawList.erase(at);
        if (chronology)
            chronology->DeleteRow(1);
    }
    m_growingGroup.clear();
}

void TDicomImage::AddDrawObject(bool force)
{
    const int tool = DCMtool();
    const bool lineDone = tool == itLine2 && CurrentLine->GetPointCount() == 2;
    const bool recorded = lineDone || tool == itLine || tool == itPolygon || tool == itFreehand ||
                          tool == itLineVer || tool == itLineHor || tool == itLineVerAxis ||
                          tool == itLineHorAxis || tool == itShape || tool == itAngle || tool == itText;
    if ((force || DrawPending) && recorded) {
        auto record = std::make_shared<TDrawObject>();
        record->Frame = DCMslice();
        record->Color = m_shapeColor;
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
                record->Value = std::abs(DCMarea());
            } else {
                record->Angle = CopyOf(CurrentAngle);
                record->Value = CurrentAngle->GetAngle();
            }
            break;
        case itFreehand:
            DrawPending = false;
            record->Freehand = CopyOf(CurrentFreehand);
            record->Value = std::abs(DCMarea());
            break;
        case itLine2:
            DrawPending = false;
            record->Line2 = CopyOf(CurrentLine);
            record->Value = DCMlineMM();
            break;
        case itShape:
            record->Shape = ScreenRectToImage(MaskRect);
            break;
        case itText:
            CurrentAnnotation->SetObjectIndex(GetDrawObjectCount());
            record->Annotation = CopyOf(CurrentAnnotation);
            break;
        default: // the line kinds
            *record->KindRect() = ScreenRectToImage(m_engine.LiveRect);
            record->Value = DCMlineMM();
            break;
        }
        // The selected record is the one of the frame shown, also when copies for the other frames follow.
        SelectedDraw = GetDrawObjectCount();
        appendRecord(record);
        std::vector<std::weak_ptr<TDrawObject>> group{record};
        if (AllFramesLayer)
            for (const auto& copy : CopyToOtherFrames(*record, DCMimageSlices())) {
                appendRecord(copy);
                group.push_back(copy);
            }
        if (growing)
            m_growingGroup = std::move(group);
    }
    updateSelectedValue();
}

void TDicomImage::updateSelectedValue()
{
    if (SelectedDraw < 0 || SelectedDraw >= GetDrawObjectCount())
        return;
    double value = 0;
    switch (DCMtool()) {
    case itLine:
    case itLineVer:
    case itLineHor:
    case itLineVerAxis:
    case itLineHorAxis:
        value = DCMlineMM();
        break;
    case itLine2:
        if (CurrentLine->GetPointCount() != 2)
            return;
        value = DCMlineMM();
        break;
    case itPolygon:
        if (PolygonFirst)
            return;
        value = std::abs(DCMarea());
        break;
    case itFreehand:
        value = std::abs(DCMarea());
        break;
    case itAngle:
        value = CurrentAngle->GetAngle();
        break;
    default:
        return;
    }
    DrawList[SelectedDraw]->Value = value;
    if (TDrawingChronology* chronology = TDrawingChronology::Current())
        chronology->SetSelectedValue(value);
}

void TDicomImage::HighlightDrawObject(int index)
{
    if (index < 0 || index >= GetDrawObjectCount()) {
        ClearDrawingLayer();
        return;
    }
    const std::shared_ptr<TDrawObject> record = DrawList[index];
    SelectedDraw = index;
    DrawPending = false;
    setDCMslice(record->Frame);
    m_engine.DCMtool = record->Kind; // the tool without the effects of choosing it
    showSliceText();
    ClearDrawingLayer();
    DCMSaveImage(); // the layer the tools restore from is of this frame, also when it has no other drawing
    for (const auto& other : DrawList)
        if (other != record && other->Frame == record->Frame) {
            paintOnLayer([&](QPainter& painter) { drawRecord(painter, *other, false); });
            DCMSaveImage();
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
        ImageDrawing->setCursor(kSightCursor);
        break;
    case itAngle:
        if (record->Angle)
            CurrentAngle = record->Angle;
        break;
    case itText:
        if (record->Annotation)
            CurrentAnnotation = record->Annotation;
        ImageDrawing->setCursor(kTextCursor);
        break;
    case itShape:
        MaskRect = ImageRectToScreen(record->Shape, DCMzoomPct());
        break;
    default:
        if (const DrawRect* rect = record->KindRect())
            m_engine.LiveRect = ImageRectToScreen(*rect, DCMzoomPct());
        break;
    }
    paintOnLayer([&](QPainter& painter) { drawRecord(painter, *record, false); });
    if (record->Kind == itLine)
        DCMSaveImage();
}

void TDicomImage::DeleteDrawObject(int index)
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

void TDicomImage::DCMClear()
{
    if (m_engine.CleanPicture)
        m_engine.SetPicture(*m_engine.CleanPicture);
    CurrentPolygon = EmptyLike(*CurrentPolygon);
    CurrentFreehand = EmptyLike(*CurrentFreehand);
    CurrentLine = EmptyLike(*CurrentLine);
    CurrentAngle = EmptyLike(*CurrentAngle);
    m_engine.LiveRect = {};
    MaskRect = {};
    ClearDrawingLayer();
    ImageDrawing->resize(Image->size());
    DrawList.clear();
    SelectedDraw = -1;
    m_growingGroup.clear();
    if (TDrawingChronology* chronology = TDrawingChronology::Current())
        chronology->ClearGrid();
    ImageDrawing->raise();
}

// ---- Imaging copy ---------------------------------------------------------------------------------------

void TDicomImage::PictureToImaging()
{
    m_engine.ImagingCopy = ImagingFromPicture(m_engine.picture());
}

void TDicomImage::ImagingToPicture()
{
    m_engine.SetPicture(PictureFromImaging(m_engine.ImagingCopy));
    if (m_engine.IsGrey16())
        ConvertToGrey16(m_engine.ImagingCopy);
}

void TDicomImage::CalculateHistogram()
{
    PictureToImaging();
    if (m_engine.DCMCalculateHistogram)
        m_engine.Histograms = HistogramsOf(m_engine.ImagingCopy.picture);
}

void TDicomImage::ClearFilterObjects()
{
    FilterList.clear();
}

void TDicomImage::DCMReset()
{
    if (m_engine.CleanPicture)
        m_engine.SetPicture(*m_engine.CleanPicture);
    PictureToImaging();
}
