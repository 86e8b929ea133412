// The image control as the host of its tools, for a host window that connects the picture's mouse: the picture
// itself is the surface the tools draw on, kept and brought back through LayerBackup; the drags scroll the box,
// magnify and set the window with the control's painting held.
#include "imageview/qt/QPainterCanvas.h"
#include "imageview/qt/ToolMouse.h"
#include "preview/core/ToolGeometry.h"
#include "preview/ui/kaDicom.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

// ---- The mouse and the keys ----------------------------------------------------------------------------------

void TkaDicom::ConnectImageMouse(bool on)
{
    m_pictureMouse->Enabled = on;
}

// The picture is the image at the zoom while smoothing, else the image itself stretched by the control.
ToolPointer TkaDicom::pointerAt(QPoint control) const
{
    const PictureSize picture = m_engine.ZoomedPictureSize();
    const QSize size = Image->size();
    const PixelPoint onPicture{PointerToPicture(control.x(), picture.width, size.width()),
                               PointerToPicture(control.y(), picture.height, size.height())};
    const QPoint screen = Image->mapToGlobal(control);
    return MakeToolPointer(onPicture, drawingZoom(), {control.x(), control.y()}, {screen.x(), screen.y()});
}

void TkaDicom::ImageMouseDown(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p)
{
    m_handlers->ImageMouseDown(button, held, keys, p);
}

void TkaDicom::ImageMouseMove(Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p)
{
    m_handlers->ImageMouseMove(held, keys, p);
}

void TkaDicom::ImageMouseUp(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p)
{
    m_handlers->ImageMouseUp(button, held, keys, p);
}

void TkaDicom::ImageDblClick(QPoint p)
{
    frozen([&] { m_engine.ImageDblClick(p.x(), p.y()); });
}

// ---- The picture as the drawing surface ----------------------------------------------------------------------

int32_t TkaDicom::drawingZoom() const
{
    return MeasuringZoom(m_engine.DCMzoomPct, m_engine.DCMsmoothOn);
}

void TkaDicom::keepDrawing()
{
    if (m_layerBackup)
        keepShown();
}

// The picture back from LayerBackup; a picture made again over another part is the new starting point.
void TkaDicom::restoreDrawing()
{
    if (!m_layerBackup)
        return;
    if (QRect(m_layerBackupOrigin, m_layerBackup->size()) == Image->area())
        Image->setPicture(*m_layerBackup, m_layerBackupOrigin);
    else
        keepShown();
}

// The picture without any drawing: the frame as last built, with the block.
void TkaDicom::clearDrawing()
{
    if (m_engine.CleanPicture)
        frozen([&] { m_engine.SetPicture(*m_engine.CleanPicture); });
}

void TkaDicom::followBackup(bool refresh)
{
    if (!m_engine.LayerBackup)
        m_layerBackup.reset();
    else if (refresh || !m_layerBackup)
        keepShown();
}

// The rectangle of the window tool, inverted on the picture: drawn twice it is gone.
void TkaDicom::invertFrame(const PictureRect& corners)
{
    QImage& picture = Image->picture();
    if (picture.isNull())
        return;
    {
        QPainter painter(&picture);
        Image->toSurface(painter);
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
        painter.drawRect(QRect(QPoint(corners.Left, corners.Top), QPoint(corners.Right, corners.Bottom)));
    }
    Image->update();
}

// ---- The drags that change the view ------------------------------------------------------------------------

// The magnifier works on a copy of the picture, which its release puts back and drops.
void TkaDicom::magnify(PixelPoint pointer)
{
    if (!m_layerBackup)
        keepShown();
    frozen([&] { m_engine.ShowMagnifier(pointer.X, pointer.Y); });
}

// The picture as it was before the magnifier; its square is gone from what is made next.
void TkaDicom::endMagnifier()
{
    m_engine.MagnifierRect = {};
    if (!m_layerBackup)
        return;
    Image->setPicture(*m_layerBackup, m_layerBackupOrigin);
    m_layerBackup.reset();
    m_engine.LayerBackup.reset();
}

void TkaDicom::changeWindow(const std::function<void()>& change)
{
    frozen(change);
}
