// The image window's rulers and calibration: the scale button, the calibration shown on the drawing layer,
// rulers and status bar, and the manual calibration stored in the archive for the image.
#include "archive/core/CalibrationStore.h"
#include "frame/core/uFunctions.h"
#include "imageview/engine/ImageTools.h"
#include "imageview/ui/CustomRuler.h"
#include "imageview/qt/ImageControl.h"
#include "imageview/ui/PanelStatusBar.h"
#include "imageview/ui/uDicomImage.h"

#include <QPainter>

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// The division after `division`, back to pixels after `last`.
TDivType nextDivision(TDivType division, TDivType last)
{
    return division >= last ? dvPixels : static_cast<TDivType>(division + 1);
}

} // namespace

QString TDicomImage::StatusText(int panel) const
{
    return StatusBar->panelText(panel);
}

void TDicomImage::SetStatusText(int panel, const QString& text)
{
    StatusBar->setPanelText(panel, text);
}

void TDicomImage::btnRulerScaleClick()
{
    const TDivType last = Calibration.PhysicalDeltaX != 0 ? dvCustom : dvPicas;
    if (GraphicRulerHor->Divisions() == dvPicas) {
        GraphicRulerHor->setDelta(Calibration.PhysicalDeltaX);
        GraphicRulerVer->setDelta(Calibration.PhysicalDeltaY);
    }
    for (TGraphicRuler* ruler : {GraphicRulerHor, GraphicRulerVer})
        ruler->setDivisions(nextDivision(ruler->Divisions(), last));
    StatusBar->setPanelText(0, GraphicRulerHor->GetDivisionsName());
}

void TDicomImage::ShowCalibration()
{
    const TCalibration& c = Calibration;
    m_regionShown.reset();
    if (c.Region > 0)
        m_regionShown = PictureRect{c.RegionMinX0, c.RegionMinY0, c.RegionMaxX1, c.RegionMaxY1};
    DCMClear(); // the layer, cleared, shows the region's outline; the tools start again from it
    if (c.Region <= 0) {
        GraphicRulerHor->setX0(0);
        GraphicRulerVer->setY0(0);
        for (TGraphicRuler* ruler : {GraphicRulerHor, GraphicRulerVer}) {
            ruler->setDelta(1);
            ruler->setDivisions(dvPixels);
        }
        StatusBar->setPanelText(0, GraphicRulerHor->GetDivisionsName());
        StatusBar->setPanelText(7, "hor: ");
        StatusBar->setPanelText(8, "ver: ");
        Calibration.PhysicalUnitsX = Calibration.PhysicalUnitsY = "px";
        return;
    }
    GraphicRulerHor->setX0(c.RegionMinX0);
    GraphicRulerVer->setY0(c.RegionMinY0);
    GraphicRulerHor->setDelta(c.PhysicalDeltaX);
    GraphicRulerVer->setDelta(c.PhysicalDeltaY);
    for (TGraphicRuler* ruler : {GraphicRulerHor, GraphicRulerVer}) {
        ruler->setDivisions(dvCustom);
        ruler->update(); // a new origin shows even when the division and delta stay
    }
    StatusBar->setPanelText(0, GraphicRulerHor->GetDivisionsName());
    // The last line went with the drawings: its extents read 0 in the region's units.
    m_tools.ShowLineExtents();
    // The drawing layer stays above the picture: behind it, it would hide the rectangle and the drawings.
}

// The region's rectangle, its bounds in image pixels shown at the window's zoom, in the hot-track colour: part of
// every layer made while the region is shown, so that it stays through zooms, frames and the cine.
void TDicomImage::drawRegionOutline()
{
    if (!m_regionShown || ImageDrawing->picture().isNull())
        return;
    const PictureRect& region = *m_regionShown;
    const PictureRect r =
        ImageRectToScreen({region.Left, region.Top, region.Right, region.Bottom}, m_engine.DCMzoomPct);
    QPainter painter(&ImageDrawing->picture());
    ImageDrawing->toSurface(painter);
    painter.setPen(QPen(palette().color(QPalette::Link), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.Left, r.Top, r.Right - 1 - r.Left, r.Bottom - 1 - r.Top); // the corner (x1, y1) is outside
    painter.end();
    ImageDrawing->update();
}

void TDicomImage::LoadStoredCalibration(const std::string& sopInstanceUid)
{
    if (sopInstanceUid.empty())
        return;
    CalibrationStore store(AppFolder + "KX_Viewer.s3db");
    const std::optional<StoredCalibration> stored = store.FindForImage(sopInstanceUid);
    if (!stored)
        return;
    ApplyStoredCalibration(*stored, Calibration);
    if (stored->deltaX)
        setDCMmmWid(*stored->deltaX);
    if (stored->deltaY)
        setDCMmmHt(*stored->deltaY);
    StatusBar->setPanelText(9, qs(Calibration.RegionDataType));
}
