/*
 * Handles press, move and release for the view tools and for the rectangle-window tool. press
 * records the drag's start in the ToolDrag shared through drag(). move turns each pointer position
 * into a scroll, a magnifier update or a window change. release closes the magnifier or applies
 * the rectangle's window, then defers to MouseTool::release. The rectangle tool keeps a single
 * inverted frame on screen: it inverts the previous frame again before inverting the new one, and
 * release turns the last frame into a window centre and width.
 */
#include "imageview/engine/ViewTools.h"

#include <algorithm>

// ---- Contrast, magnifier, pan ---------------------------------------------------------------------------------

void ViewTools::press(ToolButton, ToolButtons, bool, const ToolPointer& at)
{
    ToolDrag& d = drag();
    switch (tools().Tool()) {
    case itPan:
        // Screen coordinates are kept here; each move scrolls by the difference from this point
        // and then stores the new screen position.
        d.panFrom = at.screen;
        d.active = true;
        break;
    case itMagnifier:
        // {-1, -1} marks no pan, which move tests through panFrom.X >= 0.
        d.panFrom = {-1, -1};
        d.active = true;
        host().magnify(at.pointer);
        break;
    case itContrast:
        // For a non-medical image nothing is recorded, and active is left as it was.
        if (!engine().IsMedicalImage)
            return;
        d.panFrom = {-1, -1};
        // The window is captured once at the drag's start, and each move applies the total offset
        // from contrastFrom to it, so the offsets do not accumulate step by step.
        m_contrast = BeginContrastDrag(engine());
        d.contrastFrom = at.pointer;
        d.active = true;
        break;
    }
}

void ViewTools::move(ToolButtons, const ToolPointer& at)
{
    ToolDrag& d = drag();
    if (d.panFrom.X >= 0) {
        // The scroll is the old position minus the new one; dragging 5 pixels to the right scrolls
        // by -5 in X.
        host().scrollBy(d.panFrom.X - at.screen.X, d.panFrom.Y - at.screen.Y);
        d.panFrom = at.screen;
    } else if (tools().Tool() == itMagnifier) {
        // The magnifier follows the pointer only while the engine has a CleanPicture.
        if (engine().CleanPicture)
            host().magnify(at.pointer);
    } else if (tools().Tool() == itContrast) {
        const int32_t dx = at.pointer.X - d.contrastFrom.X, dy = at.pointer.Y - d.contrastFrom.Y;
        host().changeWindow([this, dx, dy] { MoveContrastDrag(engine(), m_contrast, dx, dy); });
    }
}

bool ViewTools::release(ToolButton button, const ToolPointer& at)
{
    if (tools().Tool() == itMagnifier)
        host().endMagnifier();
    return MouseTool::release(button, at);
}

// ---- The window of a rectangle --------------------------------------------------------------------------------

void WindowRectangleTool::press(ToolButton, ToolButtons, bool, const ToolPointer& at)
{
    m_start = at.canvas;
    m_frameShown = false;
    drag().active = true;
}

void WindowRectangleTool::move(ToolButtons, const ToolPointer& at)
{
    const PictureRect r{std::min(m_start.X, at.canvas.X), std::min(m_start.Y, at.canvas.Y),
                        std::max(m_start.X, at.canvas.X), std::max(m_start.Y, at.canvas.Y)};
    // Inverting the old frame again erases it, so only the newest frame stays visible.
    if (m_frameShown)
        host().invertFrame(m_frame);
    m_frame = r;
    host().invertFrame(m_frame);
    m_frameShown = true;
}

bool WindowRectangleTool::release(ToolButton button, const ToolPointer& at)
{
    // A window is applied only when press started a drag.
    if (drag().active)
        applyWindow();
    return MouseTool::release(button, at);
}

// A rectangle with a width and a height gives the window the values inside it show.
void WindowRectangleTool::applyWindow()
{
    // Nothing was dragged, so there is no frame to erase and no window to change.
    if (!m_frameShown)
        return;
    host().invertFrame(m_frame);
    m_frameShown = false;
    const PictureRect r = m_frame;
    // A frame less than one pixel wide or high, such as a click without movement, changes nothing.
    if (r.Right - r.Left < 1 || r.Bottom - r.Top < 1)
        return;
    DisplayEngine& e = engine();
    // The corners are converted from surface pixels to image pixels before the values inside are
    // measured.
    const RectangleWindow w = WindowOfRectangle(
        e, {canvasToImage(r.Left), canvasToImage(r.Top), canvasToImage(r.Right), canvasToImage(r.Bottom)});
    host().changeWindow([&e, &w] {
        e.DCMwinWidth = w.Width;
        e.DCMwinCenter = w.Centre;
        e.ContrastCentre = w.Centre;
        // A 16-bit grey image is redrawn through RefreshZoom; any other image gets a new palette,
        // with a width of 0 passed as 1.
        if (e.IsGrey16())
            e.RefreshZoom();
        else
            e.UpdatePalette(true, w.Width != 0 ? w.Width : 1);
    });
}
