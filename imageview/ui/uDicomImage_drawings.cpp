// The image window's transparent drawing layer over the picture: made, kept, cleared and drawn again; the
// drawings of a frame on a saved picture; and clearing the drawings, which leaves the frame with its image
// operations.
#include "imageview/qt/QPainterCanvas.h"
#include "imageview/ui/uDicomImage.h"

#include <QPainter>

// The layer covers the part of the picture control that is made. The outline of the ultrasound region shown is
// part of it: no drawing is left, but the region still calibrates the measurements.
void TDicomImage::ClearDrawingLayer()
{
    QImage layer = std::move(ImageDrawing->picture());
    if (layer.size() != Image->area().size() || !layer.isDetached()) // kept elsewhere (DCMSaveImage): a new one
        layer = QImage(Image->area().size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    ImageDrawing->setPicture(std::move(layer), Image->origin());
    ImageDrawing->setBlank();
    m_layerZoom = m_engine.DCMzoomPct;
    drawRegionOutline();
}

void TDicomImage::DCMSaveImage()
{
    if (!m_engine.LayerBackup)
        return;
    m_layerBackup = ImageDrawing->picture();
    m_layerBackupOrigin = ImageDrawing->origin();
}

// A fresh layer: the frame's drawings alone, without what a tool drew there meanwhile.
void TDicomImage::DCMrestoreImage()
{
    RedrawDrawingLayer();
}

void TDicomImage::DrawObjectsOnBitmap(QImage& bitmap, int frame) const
{
    if (bitmap.isNull())
        return;
    QPainter painter(&bitmap);
    painter.setPen(QPen(ToQColor(m_tools.DCMColor), 1, Qt::SolidLine));
    QPainterCanvas canvas(painter);
    m_tools.DrawRecords(canvas, frame);
}

void TDicomImage::RedrawDrawingLayer()
{
    ImageDrawing->resize(Image->size());
    m_tools.RedrawDrawingLayer();
}

// The frame's picture without magnifier or drawings is its clean picture with its operations again, so that
// the picture, the operation list and the archive agree.
void TDicomImage::DCMClear()
{
    if (m_engine.CleanPicture)
        m_operations.RemakeShownFrame();
    m_tools.Clear();
    ImageDrawing->resize(Image->size());
    ImageDrawing->raise();
}

void TDicomImage::DCMReset()
{
    m_operations.Reset();
}
