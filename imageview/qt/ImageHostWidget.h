#pragma once
// What the image window (TDicomImage) and KX_Preview's control (TkaDicom) share as widgets: the scroll box
// that holds the picture and, below it, the engine, the tools and their published properties
// (ImageHostProperties); the engine's and the tools' host in what the two do alike (the scroll box's client
// area, the tools readied at each load, painting on the drawing surface, the pan's scrolling), the part of the
// picture control that is made (all of it, or for a picture zoomed far the part in view), and the Delete key,
// which removes the polygon's picked vertex.
#include "imageview/engine/ImageHostProperties.h"
#include "imageview/qt/ImageControl.h"
#include "imageview/qt/QPainterCanvas.h"
#include "imageview/qt/ToolMouse.h"

#include <QKeyEvent>
#include <QPointF>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <functional>

template <class Interface = NoHostInterface>
class ImageHostWidget : public QWidget, public ImageHostProperties<Interface>, protected EngineHost, protected ToolHost {
public:
    QScrollArea* ScrollBox = nullptr;

    int DCMhorzScrollPosition() const { return ScrollBox->horizontalScrollBar()->value(); }
    int DCMvertScrollPosition() const { return ScrollBox->verticalScrollBar()->value(); }

protected:
    ImageHostWidget(MessageSink& messages, ToolStyle style, QWidget* parent)
        : QWidget(parent), ImageHostProperties<Interface>(*this, *this, messages, style)
    {
    }

    // The control the tools draw on: the image window's transparent layer, KX_Preview's picture itself.
    virtual ImageControl* drawingSurface() const = 0;

    // A picture control of at most this many pixels is made whole.
    static constexpr int64_t kWholeControlPixels = int64_t(1) << 22;
    // The part of a picture control of `control` pixels to make: all of it when it is small, else the part in
    // view of the scroll box with an eighth of a view more on every side (so that small scrolls need nothing new).
    QRect areaToShow(PictureSize control) const
    {
        const QRect whole(0, 0, control.width, control.height);
        if (int64_t(control.width) * control.height <= kWholeControlPixels)
            return whole;
        const QSize view = ScrollBox->viewport()->size();
        return inView().adjusted(-view.width() / 8, -view.height() / 8, view.width() / 8, view.height() / 8) & whole;
    }
    // Whether `shown` (control pixels) holds all that is in view.
    bool showsTheView(const QRect& shown) const { return shown.contains(inView()); }
    // The part of the picture control in the scroll box's view, in control pixels.
    QRect inView() const
    {
        const QWidget* content = ScrollBox->widget();
        const QRect view(content ? -content->pos() : QPoint(), ScrollBox->viewport()->size());
        return content ? view & QRect(QPoint(), content->size()) : view;
    }
    // The part `area` of what the picture control `control` shows, made at the zoom, in 32-bit RGB: in the
    // control's own picture when that is of the size and held nowhere else. Null for an empty area or no picture.
    QImage RenderedArea(ImageControl& control, const QRect& area) const
    {
        if (this->m_engine.picture().empty() || area.isEmpty())
            return {};
        QImage image = std::move(control.picture());
        if (image.size() != area.size() || image.format() != QImage::Format_RGB32 || !image.isDetached())
            image = QImage(area.size(), QImage::Format_RGB32);
        renderInto(image, area.topLeft());
        return image;
    }
    // All that the picture control `control` shows: its picture when it covers the control, else the whole made at
    // once at the zoom and given what the host draws on it (`decorate`); null, after the engine's message, when
    // that would take more memory than it gives a picture.
    QImage WholeShown(ImageControl& control, const std::function<void(QImage&)>& decorate)
    {
        const PictureSize size = this->m_engine.ControlSize();
        if (control.area() == QRect(0, 0, size.width, size.height))
            return control.picture();
        if (this->m_engine.picture().empty() || !this->m_engine.WholeShownPictureFits())
            return {};
        QImage image(size.width, size.height, QImage::Format_RGB32);
        renderInto(image, {});
        decorate(image);
        return image;
    }
    // Control pixels per surface pixel: the control's size over the picture's as drawn on at the zoom.
    static QPointF SurfaceScale(PictureSize control, PictureSize surface)
    {
        return {double(control.width) / std::max(surface.width, 1), double(control.height) / std::max(surface.height, 1)};
    }

    // EngineHost
    PictureSize clientSize() const override
    {
        const QSize client = ScrollBox->viewport()->size();
        return {client.width(), client.height()};
    }
    void prepareTools() override { this->m_tools.PrepareForLoad(); }

    // ToolHost
    void paintDrawing(ColorValue pen, const std::function<void(DrawingCanvas&)>& paint) override
    {
        ImageControl* surface = drawingSurface();
        if (PaintOn(surface->picture(), pen, paint, [surface](QPainter& painter) { surface->toSurface(painter); }))
            surface->update();
    }
    void scrollBy(int32_t dx, int32_t dy) override { ScrollBy(*ScrollBox, dx, dy); }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Delete)
            this->m_tools.DeleteKey();
        else
            QWidget::keyPressEvent(event);
    }

private:
    void renderInto(QImage& image, QPoint origin) const
    {
        this->m_engine.RenderShownArea({origin.x(), origin.y(), origin.x() + image.width(), origin.y() + image.height()},
                                       reinterpret_cast<uint32_t*>(image.bits()),
                                       static_cast<size_t>(image.bytesPerLine() / 4));
    }
};
