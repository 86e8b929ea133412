#pragma once
// A control that shows a picture and hands its mouse events to its owner. The picture covers the part of the
// control it was given for (all of it, or the part in view of a picture zoomed far), pixel for pixel. The image
// window stacks two of them: the picture and, on top, the transparent drawing layer.
//
// What is drawn on the picture is drawn in the coordinates of the surface the owner draws on: control pixels, or
// pixels the control shows `scale` times larger (KX_Preview's picture stretched without smoothing).
#include <QImage>
#include <QWidget>

class ImageControl;

// What the image window does with the mouse over either control; positions are in control pixels.
class ImageMouseHandler {
public:
    virtual ~ImageMouseHandler() = default;
    virtual void ImageMouseDown(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p) = 0;
    virtual void ImageMouseMove(Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p) = 0;
    virtual void ImageMouseUp(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p) = 0;
    virtual void ImageMouseEnter() = 0;
    virtual void ImageMouseLeave() = 0;
    virtual void ImageDblClick(QPoint p) = 0;
};

class ImageControl final : public QWidget {
    Q_OBJECT
public:
    ImageControl(ImageMouseHandler& handler, QWidget* parent);

    const QImage& picture() const { return m_picture; }
    // The picture to be drawn on: no longer known to be blank.
    QImage& picture()
    {
        m_blank = false;
        return m_picture;
    }
    // The picture is known to be all transparent: the control paints nothing (until it is drawn on or replaced).
    void setBlank() { m_blank = true; }
    // Shows `picture` with its top-left corner at `origin` of the control.
    void setPicture(QImage picture, QPoint origin = {});
    // Where the picture lies in the control.
    QPoint origin() const { return m_origin; }
    QRect area() const { return {m_origin, m_picture.size()}; }
    // Surface pixels shown `x` by `y` control pixels each (1 by 1 when not set).
    void setScale(double x, double y);
    // A painter of the picture in surface coordinates.
    void toSurface(class QPainter& painter) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ImageMouseHandler& m_handler;
    QImage m_picture;
    bool m_blank = false;
    QPoint m_origin;
    double m_scaleX = 1;
    double m_scaleY = 1;
};
