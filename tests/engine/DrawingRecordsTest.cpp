// Drawing records: deep copies of every kind, copies for the other frames, the names and values the
// chronology lists.
#include "imageview/engine/uDrawingObject.h"
#include "tests/engine/RecordingCanvas.h"

#include <gtest/gtest.h>
#include <initializer_list>

namespace {

template <class Object>
std::shared_ptr<Object> objectWith(std::initializer_list<std::pair<int32_t, int32_t>> points)
{
    auto object = std::make_shared<Object>();
    for (auto [x, y] : points)
        object->AddPoint(x, y);
    return object;
}

// A record of the kind with a filled payload: a rectangle (1, 2, 3, 4) or an object with points.
std::shared_ptr<TDrawObject> recordOf(int32_t kind)
{
    // Every record gets Frame 3, Color 0xFF and Value 12.5, the fields the copy test compares.
    // KindRect gives a rectangle only for kinds that keep one, and that rectangle is set to (1, 2,
    // 3, 4). The switch then fills the shared object for the five object kinds. A kind matched by
    // neither leaves the record with no payload.
    auto r = std::make_shared<TDrawObject>();
    r->Kind = kind;
    r->Frame = 3;
    r->Color = 0xFF;
    r->Value = 12.5;
    if (DrawRect* rect = r->KindRect())
        *rect = {1, 2, 3, 4};
    switch (kind) {
    case itLine2: r->Line2 = objectWith<TiLine>({{1, 1}, {9, 9}}); break;
    case itPolygon: r->Polygon = objectWith<TiPolygon>({{0, 0}, {10, 0}, {10, 10}}); break;
    case itFreehand: r->Freehand = objectWith<TiFreehand>({{0, 0}, {10, 0}, {10, 10}}); break;
    case itAngle: r->Angle = objectWith<TiAngle>({{60, 40}, {50, 50}, {60, 50}}); break;
    case itText:
        r->Annotation = std::make_shared<TiAnnotation>();
        // The text "LV" is what DrawObjectValueText lists for a text record. probe reads it as its
        // length 2, and change turns that into 7 with "changed".
        r->Annotation->SetText("LV");
        break;
    }
    return r;
}

// The first point of the record's object, or the rectangle's left; changing it tells copies apart.
int32_t probe(const TDrawObject& r)
{
    // The rectangle is tried first, then each object pointer in turn; -1 means no payload at all.
    // The value read is left 1 or a first x of 1, 0 or 60, so change's 99 always moves it.
    if (const DrawRect* rect = r.KindRect())
        return rect->Left;
    if (r.Line2) return r.Line2->GetX1();
    if (r.Polygon) return r.Polygon->GetPoint(0)->GetX();
    if (r.Freehand) return r.Freehand->GetPoint(0)->GetX();
    if (r.Angle) return r.Angle->GetPoint(0)->GetX();
    return r.Annotation ? static_cast<int32_t>(r.Annotation->GetText().size()) : -1;
}

void change(TDrawObject& r)
{
    // Each branch sets the value probe reads to 99. The freehand point is set directly rather than
    // moved through its object.
    if (DrawRect* rect = r.KindRect())
        rect->Left = 99;
    if (r.Line2) r.Line2->MovePoint(r.Line2->GetPoint(0), 99, 0);
    if (r.Polygon) r.Polygon->MovePoint(r.Polygon->GetPoint(0), 99, 0);
    if (r.Freehand) r.Freehand->GetPoint(0)->SetX(99);
    if (r.Angle) r.Angle->MovePoint(r.Angle->GetPoint(0), 99, 0);
    if (r.Annotation) r.Annotation->SetText("changed");
}

int filledPayloads(const TDrawObject& r)
{
    // Counts the six rectangle fields that differ from an empty DrawRect, plus the five object
    // pointers that are not null. A copy holding only its own kind's payload gives exactly 1.
    int n = 0;
    for (const DrawRect* rect : {&r.Line, &r.LineVer, &r.LineHor, &r.Shape, &r.LineVerAxis, &r.LineHorAxis})
        n += *rect != DrawRect{};
    return n + !!r.Line2 + !!r.Polygon + !!r.Freehand + !!r.Angle + !!r.Annotation;
}

} // namespace

TEST(DrawingRecords, CopyOfEveryKindIsIndependentOfItsSource)
{
    // Each integer from itLine to itText is tried as a kind, with a trace naming it so a failure
    // shows which one.
    for (int32_t kind = itLine; kind <= itText; ++kind) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        auto source = recordOf(kind);
        TDrawObject copy;
        copy.Polygon = std::make_shared<TiPolygon>(); // whatever the copy held before goes
        // Together with the polygon above, a copy that kept its old contents would count 2 or 3
        // payloads rather than 1.
        copy.Shape = {5, 5, 5, 5};
        copy.Assign(*source);
        EXPECT_EQ(copy.Kind, kind);
        EXPECT_EQ(copy.Frame, 3);
        EXPECT_EQ(copy.Color, 0xFF);
        EXPECT_DOUBLE_EQ(copy.Value, 12.5);
        EXPECT_EQ(filledPayloads(copy), 1);
        // probe is read before and after change(*source): the source must move and the copy must
        // not, which shows Assign copied the object rather than sharing its pointer.
        int32_t before = probe(*source);
        EXPECT_EQ(probe(copy), before);
        change(*source);
        EXPECT_NE(probe(*source), before);
        EXPECT_EQ(probe(copy), before);
    }
}

TEST(DrawingRecords, CopiedAngleDrawsLikeItsSource)
{
    auto source = recordOf(itAngle);
    TDrawObject copy;
    copy.Assign(*source);
    // Both canvases record each drawing call. Equal lists mean the copied angle draws the same
    // calls in the same order.
    RecordingCanvas a, b;
    source->Angle->Draw(a);
    copy.Angle->Draw(b);
    EXPECT_EQ(b.calls, a.calls);
    // At least one pixel call must be recorded, so the equality above is not between two empty
    // lists.
    EXPECT_FALSE(b.only("pixel").empty());
}

TEST(DrawingRecords, CopiesGoToEveryOtherFrameInOrder)
{
    auto record = recordOf(itLine);
    record->Frame = 2;
    // With the record on frame 2 of 5, one copy goes to each of frames 1, 3, 4 and 5 in ascending
    // order. The record's own frame is skipped, and each copy keeps its rectangle.
    DrawObjectList copies = CopyToOtherFrames(*record, 5);
    ASSERT_EQ(copies.size(), 4u);
    std::vector<int32_t> frames;
    for (const auto& c : copies) {
        frames.push_back(c->Frame);
        EXPECT_EQ(c->Line, (DrawRect{1, 2, 3, 4}));
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 3, 4, 5}));
    record->Frame = 1;
    // A single frame leaves no other frame to copy to, and a count of 0 gives no copies either.
    EXPECT_TRUE(CopyToOtherFrames(*record, 1).empty());
    EXPECT_TRUE(CopyToOtherFrames(*record, 0).empty());
}

TEST(DrawingRecords, EachKindIsListedUnderItsName)
{
    struct Case { int32_t kind; int32_t text; };
    // Drawing kinds map to text ids 810 to 820 in this order. Tool kinds, and the raw values 2 and
    // 16, give id 0.
    for (auto c : std::initializer_list<Case>{{itLine, 810}, {itLine2, 811}, {itPolygon, 812}, {itFreehand, 813},
                                              {itLineVer, 814}, {itLineHor, 815}, {itShape, 816}, {itLineVerAxis, 817},
                                              {itLineHorAxis, 818}, {itAngle, 819}, {itText, 820}, {itNoTool, 0},
                                              {itDefault, 0}, {itPan, 0}, {2, 0}, {16, 0}})
        EXPECT_EQ(DrawingNameOf(c.kind).id, c.text) << c.kind;
}

TEST(DrawingRecords, ListedValueIsTheMeasurementOrTheText)
{
    // Without a unit of its own (loaded from the archive, which keeps none) an angle still has its degree sign.
    struct Case { int32_t kind; double value; const char* text; };
    // As expected here, 123.456 is listed as 123.50 and 359.996 as 360.00, so the value is cut to
    // four significant digits before two decimals are shown. 12345.6 appears in exponent form as
    // 1.235E4, and a text record lists its annotation whatever its value.
    for (auto c : std::initializer_list<Case>{{itPolygon, 123.456, "123.50"}, {itLine, 2.5, "2.50"}, {itShape, 0, "0.00"},
                                              {itAngle, 359.996, "360.00°"}, {itFreehand, 12345.6, "1.235E4"},
                                              {itText, 7, "LV"}}) {
        auto r = recordOf(c.kind);
        r->Value = c.value;
        EXPECT_EQ(DrawObjectValueText(*r), c.text) << c.kind;
    }
    // A text record with no annotation lists an empty string.
    TDrawObject textWithoutAnnotation;
    textWithoutAnnotation.Kind = itText;
    EXPECT_EQ(DrawObjectValueText(textWithoutAnnotation), "");
}

TEST(DrawingRecords, ListedValueHasTheUnitOfItsRecordAndCopiesKeepIt)
{
    struct Case { int32_t kind; double value; const char* unit; const char* text; };
    // Units are joined with a space, but "°" is joined without one. A text record ignores its
    // unit.
    for (auto c : std::initializer_list<Case>{{itLine, 2.5, "mm", "2.50 mm"}, {itPolygon, 123.456, "cm²", "123.50 cm²"},
                                              {itLineVer, 10, "cm/sec", "10.00 cm/sec"}, {itAngle, 45, "°", "45.00°"},
                                              {itText, 0, "", "LV"}}) {
        auto r = recordOf(c.kind);
        r->Value = c.value;
        r->Unit = c.unit;
        EXPECT_EQ(DrawObjectValueText(*r), c.text) << c.kind;
        TDrawObject copy;
        // Checking the copy as well shows that Assign carries Unit over.
        copy.Assign(*r);
        EXPECT_EQ(DrawObjectValueText(copy), c.text) << c.kind;
    }
}

TEST(DrawingRecords, RecordObjectInUseOutlivesItsRemovalFromTheList)
{
    DrawObjectList list{recordOf(itPolygon)};
    // The list holds the record's only owner, so clearing it must expire this weak pointer.
    std::weak_ptr<TDrawObject> listed = list.front();
    std::shared_ptr<TiPolygon> current = list.front()->Polygon; // the window edits the highlighted record's polygon
    list.clear();
    EXPECT_TRUE(listed.expired());
    // The polygon pointer taken before the clear keeps the polygon alive. Adding (0, 10) to (0,0),
    // (10,0), (10,10) closes a 10 by 10 square, so the area is 100.
    current->AddPoint(0, 10);
    EXPECT_DOUBLE_EQ(current->GetArea(), 100);
}
