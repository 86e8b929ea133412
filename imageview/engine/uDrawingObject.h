#pragma once
// Drawing records: every finished drawing on an image becomes a TDrawObject in the image window's drawing
// list, tagged with the tool code that made it. The list holds the records of all frames in creation order.
//
// Ownership: the drawing list (DrawObjectList) is the only strong holder of its records; a window that only
// shows them (the drawing chronology) keeps weak references and finds a removed record gone rather than
// freed under it. A record owns its object payload; the image window may share that object as its current
// object while the user edits a highlighted record, so removing the record never frees an object in use.
#include "imageview/engine/DrawingCanvas.h"
#include "imageview/engine/iAngle.h"
#include "imageview/engine/iAnnotation.h"
#include "imageview/engine/iFreehand.h"
#include "imageview/engine/iLine.h"
#include "imageview/engine/iPolygon.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The tool codes: the image window's current tool, the kind of a drawing record and the archive's tool column.
enum TImageTool : int32_t {
    itNoTool = -1, // the sight cursor; makes no record
    itDefault = 0, // set after loading a file
    itContrast = 1,
    itMagnifier = 3,
    itPan = 4,
    itLine = 5,         // distance line: Line
    itPolygon = 6,      // Polygon
    itFreehand = 7,     // Freehand
    itLineVer = 8,      // vertical line: LineVer
    itLineHor = 9,      // horizontal line: LineHor
    itLine2 = 10,       // two-point line: Line2
    itLineVerAxis = 11, // M-mode vertical axis: LineVerAxis
    itLineHorAxis = 12, // M-mode horizontal axis: LineHorAxis
    itShape = 13,       // mask: Shape
    itAngle = 14,       // Angle
    itText = 15,        // Annotation
};

// The name a drawing of this kind is listed under: its text id with the English beside it; id 0 and no text for a
// kind that makes no record.
struct DrawingName {
    int32_t id = 0;
    const char* english = "";
};
DrawingName DrawingNameOf(int32_t kind);

// Four integers in image pixels: the two end points of a line kind, the corners of a mask.
struct DrawRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const DrawRect&) const = default;
};

class TDrawObject {
public:
    TDrawObject() = default;
    TDrawObject(const TDrawObject&) = delete;
    TDrawObject& operator=(const TDrawObject&) = delete;

    // Deep copy: the scalar fields and the payload of the source's kind, its object as a new object of its own.
    void Assign(const TDrawObject& source);
    // The four-integer field of the record's kind (line kinds and mask); nullptr for the other kinds.
    DrawRect* KindRect();
    const DrawRect* KindRect() const;

    // Only the payload of the record's own kind is filled; the others stay 0 or none.
    int32_t Frame = 0; // from 1
    ColorValue Color = 0;
    int32_t Kind = itDefault;
    DrawRect Line;
    std::shared_ptr<TiLine> Line2;
    DrawRect LineVer;
    DrawRect LineHor;
    std::shared_ptr<TiPolygon> Polygon;
    std::shared_ptr<TiFreehand> Freehand;
    DrawRect Shape;
    DrawRect LineVerAxis;
    DrawRect LineHorAxis;
    std::shared_ptr<TiAngle> Angle;
    std::shared_ptr<TiAnnotation> Annotation;
    double Value = 0; // length, absolute area or angle; 0 for masks and texts
    // The unit of Value as the image's calibration gave it when the drawing was measured ("mm", "mm²", "°"); none
    // for masks and texts. The archive keeps only the value: a record loaded from it has none.
    std::string Unit;
};

using DrawObjectList = std::vector<std::shared_ptr<TDrawObject>>;

// A drawing object of its own with everything of the source (its Assign); none for none.
template <class Object>
std::shared_ptr<Object> CopyOf(const std::shared_ptr<Object>& source)
{
    if (!source)
        return nullptr;
    auto copy = std::make_shared<Object>();
    copy->Assign(*source);
    return copy;
}

// Copies of the record for every other frame of an image with frameCount frames, in frame order, each with
// its own Frame: what the all-frames layer appends after the record itself.
DrawObjectList CopyToOtherFrames(const TDrawObject& record, int32_t frameCount);

// Measured values as the chronology and the status bar show them: four significant digits, two decimals.
std::string FormatMeasuredValue(double value);
// The value a record is listed with: a text drawing's text, otherwise its measured value with its unit (an
// angle's degree sign also without one).
std::string DrawObjectValueText(const TDrawObject& record);
