/*
 * Names drawing kinds and copies and lists drawing records. A record's payload is chosen by its
 * Kind: line kinds and masks keep a four-integer rectangle reached through KindRect, and the other
 * kinds keep an object pointer. Assign and CopyToOtherFrames rely on that choice to copy only the
 * payload of the record's kind.
 */
#include "imageview/engine/uDrawingObject.h"

#include "imageview/engine/ImageTools.h"
#include "platform/Numbers.h"

#include <utility>

DrawingName DrawingNameOf(int32_t kind)
{
    switch (kind) {
    case itLine: return {810, "Distance"};
    case itLine2: return {811, "Two-point line"};
    case itPolygon: return {812, "Polygon"};
    case itFreehand: return {813, "Freehand"};
    case itLineVer: return {814, "Vertical line"};
    case itLineHor: return {815, "Horizontal line"};
    case itShape: return {816, "Mask"};
    case itLineVerAxis: return {817, "M-mode vertical axis"};
    case itLineHorAxis: return {818, "M-mode horizontal axis"};
    case itAngle: return {819, "Angle"};
    case itText: return {820, "Text"};
    // Tool codes that make no record, and any other number, give id 0 and empty English.
    default: return {};
    }
}

DrawRect* TDrawObject::KindRect()
{
    // The const version does the switch; the cast removes only the const that was added for the
    // call.
    return const_cast<DrawRect*>(std::as_const(*this).KindRect());
}

const DrawRect* TDrawObject::KindRect() const
{
    switch (Kind) {
    case itLine: return &Line;
    case itLineVer: return &LineVer;
    case itLineHor: return &LineHor;
    case itLineVerAxis: return &LineVerAxis;
    case itLineHorAxis: return &LineHorAxis;
    case itShape: return &Shape;
    default: return nullptr;
    }
}

void TDrawObject::Assign(const TDrawObject& source)
{
    if (&source == this)
        return;
    // All rectangles are zeroed first, so a record that changes kind keeps none of its old
    // rectangle payload.
    Line = LineVer = LineHor = Shape = LineVerAxis = LineHorAxis = DrawRect{};
    Frame = source.Frame;
    Color = source.Color;
    Kind = source.Kind;
    Value = source.Value;
    Unit = source.Unit;
    if (const DrawRect* rect = source.KindRect())
        *KindRect() = *rect;
    // Object payloads of other kinds become none, which drops this record's hold on any object it
    // had.
    Line2 = Kind == itLine2 ? CopyOf(source.Line2) : nullptr;
    Polygon = Kind == itPolygon ? CopyOf(source.Polygon) : nullptr;
    Freehand = Kind == itFreehand ? CopyOf(source.Freehand) : nullptr;
    Angle = Kind == itAngle ? CopyOf(source.Angle) : nullptr;
    Annotation = Kind == itText ? CopyOf(source.Annotation) : nullptr;
}

DrawObjectList CopyToOtherFrames(const TDrawObject& record, int32_t frameCount)
{
    DrawObjectList copies;
    for (int32_t frame = 1; frame <= frameCount; ++frame) {
        // Frames run from 1. With Frame 2 and three frames, copies go to frames 1 and 3; a count
        // of 0 gives none.
        if (frame == record.Frame)
            continue;
        auto copy = std::make_shared<TDrawObject>();
        copy->Assign(record);
        copy->Frame = frame;
        copies.push_back(std::move(copy));
    }
    return copies;
}

std::string FormatMeasuredValue(double value)
{
    return FormatFixedPrecision(value, 4, 2);
}

std::string DrawObjectValueText(const TDrawObject& record)
{
    if (record.Kind == itText)
        return record.Annotation ? record.Annotation->GetText() : std::string();
    if (record.Unit.empty() && record.Kind == itAngle)
        return MeasuredText("", record.Value, kDegreeSign);
    return MeasuredText("", record.Value, record.Unit);
}
