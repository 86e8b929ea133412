// What the echocardiography steps need of the image window beyond its DCM members: the file, the units of
// its calibration, the wheel switch and bringing the window back to the front.
#include "imageview/ui/uDicomImage.h"

#include <QMdiArea>
#include <QMdiSubWindow>

std::string TDicomImage::EchoFileName() const
{
    return m_engine.FileName;
}

std::string TDicomImage::CalibrationUnitsX() const
{
    return Calibration.PhysicalUnitsX;
}

std::string TDicomImage::CalibrationUnitsY() const
{
    return Calibration.PhysicalUnitsY;
}

void TDicomImage::BringToFront()
{
    QMdiSubWindow* f = frame();
    if (!f || m_closed)
        return;
    if (QMdiArea* area = f->mdiArea())
        area->setActiveSubWindow(f);
    f->raise();
}
