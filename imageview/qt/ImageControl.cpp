/*
 * Paints the picture pixel for pixel at its origin and passes every mouse, enter and leave event
 * to the ImageMouseHandler, with positions rounded to whole control pixels. The scale from
 * setScale is used only by painters that toSurface prepares, never by paintEvent.
 */
#include "imageview/qt/ImageControl.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

ImageControl::ImageControl(ImageMouseHandler& handler, QWidget* parent) : QWidget(parent), m_handler(handler)
{
    // With tracking on, moves with no button held still reach ImageMouseMove.
    setMouseTracking(true);
}

void ImageControl::setPicture(QImage picture, QPoint origin)
{
    m_picture = std::move(picture);
    m_blank = false;
    m_origin = origin;
    // The new picture may cover a different area, so the whole control is repainted.
    update();
}

void ImageControl::setScale(double x, double y)
{
    m_scaleX = x;
    // Nothing is repainted here; the scale only affects painters set up later by toSurface.
    m_scaleY = y;
}

void ImageControl::toSurface(QPainter& painter) const
{
    // A surface point is scaled first and then shifted: with scale 2 and origin (100,0), surface
    // point (60,10) becomes control (120,20), which is picture pixel (20,20).
    painter.translate(-m_origin);
    painter.scale(m_scaleX, m_scaleY);
}

void ImageControl::paintEvent(QPaintEvent* event)
{
    if (m_picture.isNull() || m_blank)
        return;
    QPainter painter(this);
    // Only the exposed part that the picture covers is drawn. The source rectangle is shifted by
    // the origin into picture pixels, one to one.
    const QRect exposed = event->rect() & area();
    if (!exposed.isEmpty())
        painter.drawImage(exposed, m_picture, exposed.translated(-m_origin));
}

void ImageControl::mousePressEvent(QMouseEvent* event)
{
    m_handler.ImageMouseDown(event->button(), event->buttons(), event->modifiers(), event->position().toPoint());
}

void ImageControl::mouseMoveEvent(QMouseEvent* event)
{
    m_handler.ImageMouseMove(event->buttons(), event->modifiers(), event->position().toPoint());
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event)
{
    m_handler.ImageMouseUp(event->button(), event->buttons(), event->modifiers(), event->position().toPoint());
}

void ImageControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_handler.ImageDblClick(event->position().toPoint());
}

void ImageControl::enterEvent(QEnterEvent*)
{
    m_handler.ImageMouseEnter();
}

void ImageControl::leaveEvent(QEvent*)
{
    m_handler.ImageMouseLeave();
}
