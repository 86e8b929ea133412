/*
 * Turns typed distances into the size of one pixel and writes a manual calibration into a
 * TCalibration. realOf converts a text to a double or throws ConversionError.
 * PhysicalDeltaFromDistances divides the real distance by the pixel distance.
 * ApplyManualCalibration copies the chosen names to the calibration and the units and delta to the
 * axes the direction names.
 */
#include "imageview/engine/LengthCalibration.h"

#include "platform/ConversionError.h"
#include "platform/Numbers.h"

namespace {

double realOf(std::string_view text)
{
    double v = 0;
    if (!TryParseDouble(text, v))
        throw ConversionError::notFloat(text);
    return v;
}

} // namespace

std::optional<std::string> PhysicalDeltaFromDistances(std::string_view pixels, std::string_view real)
{
    // Empty text gives no delta without throwing; only non-empty text reaches realOf.
    if (pixels.empty() || real.empty())
        return std::nullopt;
    const double p = realOf(pixels);
    const double r = realOf(real);
    // Negated test, so a NaN value also fails it. For example, 200 pixels over 50 real units gives
    // 0.25.
    if (!(p > 0 && r > 0))
        return std::nullopt;
    return FormatSevenDigits(r / p);
}

CalibratedPixelSize ApplyManualCalibration(TCalibration& c, CalibrationDirection direction,
                                           const ManualCalibration& manual)
{
    CalibratedPixelSize size;
    c.RegionSpatialFormat = manual.spatialFormat;
    c.RegionDataType = manual.dataType;
    switch (direction) {
    case CalibrationDirection::XY:
        c.PhysicalUnitsX = c.PhysicalUnitsY = manual.units;
        c.PhysicalDeltaX = c.PhysicalDeltaY = manual.delta;
        size.width = size.height = manual.delta;
        break;
    case CalibrationDirection::X:
        c.PhysicalUnitsX = manual.units;
        c.PhysicalUnitsY.clear();
        c.PhysicalDeltaX = manual.delta;
        // The axis left out gets an empty unit and delta 1.0, while its side of the returned size
        // stays absent.
        c.PhysicalDeltaY = 1.0;
        size.width = manual.delta;
        break;
    case CalibrationDirection::Y:
        c.PhysicalUnitsX.clear();
        c.PhysicalUnitsY = manual.units;
        c.PhysicalDeltaX = 1.0;
        c.PhysicalDeltaY = manual.delta;
        size.height = manual.delta;
        break;
    }
    return size;
}
