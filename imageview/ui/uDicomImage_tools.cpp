// The image window as the host of its tools: the mouse and the keys handed to the tool controller, and what the
// controller draws, shows and tells painted on the drawing layer, written in the status bar, added to the
// drawing chronology and sent to the main window.
#include "frame/core/uMessages.h"
#include "imageview/qt/QPainterCanvas.h"
#include "imageview/qt/ToolMouse.h"
#include "imageview/ui/PanelStatusBar.h"
#include "imageview/ui/uDicomImage.h"
#include "imageview/ui/uDrawingChronology.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

// ---- The mouse and the keys ----------------------------------------------------------------------------------

// The layer covers the picture control: its pixels are the control's.
ToolPointer TDicomImage::pointerAt(QPoint control) const
{
    const QPoint screen = ImageDrawing->mapToGlobal(control);
    return MakeToolPointer({control.x(), control.y()}, drawingZoom(), {control.x(), control.y()},
                           {screen.x(), screen.y()});
}

void TDicomImage::mouseDoubleClicked(QPoint p)
{
    const int shown = m_engine.DCMslice;
    m_engine.ImageDblClick(p.x(), p.y());
    showSliceText();
    if (m_engine.DCMslice != shown)
        frameChanged();
}

void TDicomImage::AnnotationEditKeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    AnnotationEdit->hide();
    m_tools.TextEntered(AnnotationEdit->text().toStdString(), {AnnotationEdit->x(), AnnotationEdit->y()});
}

// ---- The drawing layer -----------------------------------------------------------------------------------------

// The layer as DCMSaveImage kept it (a clear one when that covered another part of the picture control).
void TDicomImage::restoreDrawing()
{
    if (QRect(m_layerBackupOrigin, m_layerBackup.size()) == Image->area())
        ImageDrawing->setPicture(m_layerBackup, m_layerBackupOrigin);
    else
        ClearDrawingLayer();
}

PictureSize TDicomImage::textExtent(const FontAttributes& font, const std::string& text) const
{
    const QFontMetrics metrics(ToQFont(font), &ImageDrawing->picture());
    return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

void TDicomImage::setToolCursor(ToolCursor cursor)
{
    switch (cursor) {
    case ToolCursor::Sight: ImageDrawing->setCursor(Qt::CrossCursor); break;
    case ToolCursor::Contrast: ImageDrawing->setCursor(Qt::SizeAllCursor); break;
    case ToolCursor::Pan: ImageDrawing->setCursor(Qt::PointingHandCursor); break;
    case ToolCursor::Text: ImageDrawing->setCursor(Qt::IBeamCursor); break;
    case ToolCursor::TextDrag: ImageDrawing->setCursor(Qt::DragMoveCursor); break;
    }
}

// ---- What the tools show and tell ------------------------------------------------------------------------

void TDicomImage::showStatus(int panel, const std::string& text)
{
    StatusBar->setPanelText(panel, QString::fromStdString(text));
}

void TDicomImage::notify(ToolNotice notice)
{
    SendMessageToMain(notice == ToolNotice::MouseDown ? WM_IMAGE_MOUSE_DOWN : WM_IMAGE_MOUSE_UP);
}

void TDicomImage::editTextAt(PixelPoint pointer)
{
    AnnotationEdit->move(pointer.X, pointer.Y);
    AnnotationEdit->show();
    AnnotationEdit->raise();
    AnnotationEdit->setFocus();
}

void TDicomImage::showFrame(int32_t frame)
{
    setDCMslice(frame);
    showSliceText();
}

void TDicomImage::recordAdded(const std::shared_ptr<TDrawObject>& record)
{
    if (TDrawingChronology* chronology = TDrawingChronology::Current())
        chronology->AddRow(record);
}

void TDicomImage::topRecordRemoved()
{
    if (TDrawingChronology* chronology = TDrawingChronology::Current())
        chronology->DeleteRow(1);
}

void TDicomImage::selectedValueChanged(double value)
{
    if (TDrawingChronology* chronology = TDrawingChronology::Current())
        chronology->SetSelectedValue(value);
}

void TDicomImage::recordsCleared()
{
    if (TDrawingChronology* chronology = TDrawingChronology::Current())
        chronology->ClearGrid();
}

// ---- The drags that change the view ------------------------------------------------------------------------

// The magnifier's square shows over the picture, which stays as it is (with the frame's operations).
void TDicomImage::magnify(PixelPoint pointer)
{
    m_engine.ShowMagnifier(pointer.X, pointer.Y);
}

void TDicomImage::endMagnifier()
{
    m_engine.EndMagnifier();
    ImageDrawing->raise();
}

void TDicomImage::changeWindow(const std::function<void()>& change)
{
    change();
    showWindowValues();
}
