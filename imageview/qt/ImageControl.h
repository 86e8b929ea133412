#pragma once
// A control that shows a picture stretched over its whole area (nearest pixel, as a bitmap stretch) and hands
// its mouse events to its owner. The image window stacks two of them: the picture and, on top, the
// transparent drawing layer.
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
    QImage& picture() { return m_picture; }
    void setPicture(QImage picture);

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
};
