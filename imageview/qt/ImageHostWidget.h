#pragma once
// What the image window (TDicomImage) and KX_Preview's control (TkaDicom) share as widgets: the scroll box
// that holds the picture and, below it, the engine, the tools and their published properties
// (ImageHostProperties); the engine's and the tools' host in what the two do alike (the scroll box's client
// area, the tools readied at each load, painting on the drawing surface, the pan's scrolling), and the Delete
// key, which removes the polygon's picked vertex.
#include "imageview/engine/ImageHostProperties.h"
#include "imageview/qt/ImageControl.h"
#include "imageview/qt/QPainterCanvas.h"
#include "imageview/qt/ToolMouse.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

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
        if (PaintOn(surface->picture(), pen, paint))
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
};
