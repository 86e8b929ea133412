#include "imageview/qt/ImageControl.h"

#include <QMouseEvent>
#include <QPainter>

ImageControl::ImageControl(ImageMouseHandler& handler, QWidget* parent) : QWidget(parent), m_handler(handler)
{
    setMouseTracking(true);
}

void ImageControl::setPicture(QImage picture)
{
    m_picture = std::move(picture);
    update();
}

void ImageControl::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), m_picture);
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
