// The tool controller driven directly with strokes at image pixels shown at zooms of 50, 100, 150 and 190 %, in
// both regions of a two-region ultrasound file made by pydicom: what each tool stores (image pixels and the zoom
// it was drawn at), what it measures against the values worked out by hand from the regions' deltas, what the
// status bar reads, and that all of it comes back the same from the archive.
#include "archive/core/uLocalDB.h"
#include "tests/toolcontroller/ToolControllerSupport.h"

#include <cmath>

using namespace tooltest;

namespace {

struct RegionValues {
    int region;
    PixelPoint origin;
    double dx, dy;       // the magnitudes of the region's deltas
    std::string ux, uy;  // its units
};
// As the fixture script writes them: region 2's delta Y is -0.25, read as a magnitude.
const RegionValues kRegions[] = {{1, {0, 0}, 0.05, 0.05, "cm", "cm"},
                                 {2, {0, 100}, 0.01, 0.25, "seconds", "cm/sec"}};
const int kZooms[] = {50, 100, 150, 190};

PixelPoint operator+(PixelPoint a, PixelPoint b)
{
    return {a.X + b.X, a.Y + b.Y};
}

std::vector<PixelPoint> verticesOf(const PointObject& object, bool closed)
{
    std::vector<PixelPoint> points;
    const int32_t count = object.GetPointCount() - (closed && object.GetPointCount() > 0 ? 1 : 0);
    for (int32_t i = 0; i < count; ++i)
        points.push_back({object.GetPoint(i)->GetX(), object.GetPoint(i)->GetY()});
    return points;
}

// A record's geometry: a line kind's or the mask's four integers as two points, or its object's vertices.
std::vector<PixelPoint> geometryOf(const TDrawObject& r)
{
    if (const DrawRect* d = r.KindRect())
        return {{d->Left, d->Top}, {d->Right, d->Bottom}};
    if (r.Polygon)
        return verticesOf(*r.Polygon, true);
    if (r.Freehand)
        return verticesOf(*r.Freehand, true);
    if (r.Line2)
        return verticesOf(*r.Line2, false);
    if (r.Angle)
        return verticesOf(*r.Angle, false);
    if (r.Annotation)
        return {{r.Annotation->GetX(), r.Annotation->GetY()}};
    return {};
}

// The zoom an object keeps, in percent; 0 for the kinds that keep none.
double zoomOf(const TDrawObject& r)
{
    if (r.Polygon)
        return r.Polygon->GetZoom() * 100;
    if (r.Freehand)
        return r.Freehand->GetZoom() * 100;
    if (r.Line2)
        return r.Line2->GetZoom() * 100;
    if (r.Angle)
        return r.Angle->GetZoom() * 100;
    if (r.Annotation)
        return r.Annotation->GetZoom() * 100;
    return 0;
}

struct Want {
    const char* what;
    int kind;
    std::vector<PixelPoint> points; // from the region's origin
    double value;
    bool keepsZoom;
};

// Every tool once, at points given from the region's origin (even numbers: at 50 % each shows on a pixel of
// its own), and what it must leave.
std::vector<Want> drawEveryTool(ToolBench& b, const RegionValues& r)
{
    const PixelPoint o = r.origin;
    std::vector<Want> want;
    b.tools.SelectLineTool();
    b.stroke({o + PixelPoint{20, 10}, o + PixelPoint{50, 30}, o + PixelPoint{80, 50}});
    want.push_back({"distance", itLine, {{80, 50}, {20, 10}}, std::hypot(60 * r.dx, 40 * r.dy), false});
    EXPECT_EQ(b.host.status[7], MeasuredText("hor: ", 60 * r.dx, r.ux)) << r.region;
    EXPECT_EQ(b.host.status[8], MeasuredText("ver: ", 40 * r.dy, r.uy)) << r.region;
    // A length across two units (seconds and cm/sec) has none.
    const std::string both = r.ux == r.uy ? r.ux : "";
    EXPECT_EQ(b.host.status[5], MeasuredText("L: ", std::hypot(60 * r.dx, 40 * r.dy), both)) << r.region;

    b.tools.SelectLineVerTool();
    b.stroke({o + PixelPoint{30, 10}, o + PixelPoint{50, 50}});
    want.push_back({"vertical", itLineVer, {{50, 50}, {30, 10}}, 40 * r.dy, false});
    EXPECT_EQ(b.host.status[8], MeasuredText("ver: ", 40 * r.dy, r.uy)) << "a magnitude, region " << r.region;
    EXPECT_EQ(b.host.status[5], MeasuredText("L: ", 40 * r.dy, r.uy)) << "the vertical part's unit, region " << r.region;

    b.tools.SelectLineHorTool();
    b.stroke({o + PixelPoint{30, 10}, o + PixelPoint{70, 40}});
    want.push_back({"horizontal", itLineHor, {{70, 40}, {30, 10}}, 40 * r.dx, false});

    b.tools.SelectLine2Tool();
    b.click(o + PixelPoint{20, 60});
    b.click(o + PixelPoint{100, 60});
    want.push_back({"two-point line", itLine2, {{20, 60}, {100, 60}}, 80 * r.dx, true});
    EXPECT_EQ(b.host.status[7], MeasuredText("hor: ", 80 * r.dx, r.ux)) << r.region;

    b.tools.SelectPolygonTool();
    for (PixelPoint p : {PixelPoint{20, 20}, PixelPoint{60, 20}, PixelPoint{60, 60}, PixelPoint{20, 60}})
        b.click(o + p);
    want.push_back({"polygon", itPolygon, {{20, 20}, {60, 20}, {60, 60}, {20, 60}}, 1600 * r.dx * r.dy, true});

    b.tools.SelectFreehandTool();
    b.stroke({o + PixelPoint{20, 20}, o + PixelPoint{60, 20}, o + PixelPoint{60, 60}, o + PixelPoint{20, 60}});
    want.push_back({"freehand", itFreehand, {{20, 20}, {60, 20}, {60, 60}, {20, 60}}, 1600 * r.dx * r.dy, true});
    EXPECT_EQ(b.host.status[6], MeasuredText("A: ", 1600 * r.dx * r.dy, both.empty() ? "" : both + "²")) << r.region;

    b.tools.SelectAngleTool();
    for (PixelPoint p : {PixelPoint{50, 30}, PixelPoint{50, 50}, PixelPoint{70, 50}})
        b.click(o + p);
    want.push_back({"angle", itAngle, {{50, 30}, {50, 50}, {70, 50}}, 90, true});

    b.tools.SelectMaskTool();
    b.stroke({o + PixelPoint{10, 10}, o + PixelPoint{30, 40}});
    want.push_back({"mask", itShape, {{30, 40}, {10, 10}}, 0, false});

    b.tools.SelectTextTool();
    b.click(o + PixelPoint{20, 30});
    const PixelPoint edit = b.host.editAt;
    b.tools.TextEntered("Apex", edit);
    want.push_back({"text", itText, {{20, 30}}, 0, true});

    b.tools.SelectLineTool(); // a drawing pending for the axis
    b.tools.SetTool(itLineVerAxis);
    b.move(o + PixelPoint{34, 20});
    b.click(o + PixelPoint{34, 20});
    want.push_back({"M-mode axis", itLineVerAxis, {{34, -o.Y}, {34, 240 - o.Y}}, -1, false});
    return want;
}

// The unit a record of the kind drawn by drawEveryTool is listed with: a length's as the status bar reads it, an
// area's the square of the one unit, none across two units.
std::string unitOf(int kind, const RegionValues& r)
{
    const std::string both = r.ux == r.uy ? r.ux : "";
    switch (kind) {
    case itLine: return both;
    case itLineVer: return r.uy;
    case itLineHor:
    case itLine2: return r.ux;
    case itPolygon:
    case itFreehand: return both.empty() ? "" : both + "²";
    case itAngle: return "°";
    default: return "";
    }
}

void expectRecords(const DrawObjectList& list, const std::vector<Want>& want, const RegionValues& r, int zoom,
                   const std::string& where, double tolerance, bool withUnits = true)
{
    ASSERT_EQ(list.size(), want.size()) << where;
    for (size_t i = 0; i < want.size(); ++i) {
        const TDrawObject& got = *list[i];
        const Want& w = want[i];
        const std::string what = where + " " + w.what;
        EXPECT_EQ(got.Kind, w.kind) << what;
        EXPECT_EQ(got.Frame, 1) << what;
        std::vector<PixelPoint> points;
        for (PixelPoint p : w.points)
            points.push_back(r.origin + p);
        EXPECT_EQ(geometryOf(got), points) << what;
        if (w.value >= 0) {
            EXPECT_NEAR(got.Value, w.value, tolerance * std::max(1.0, w.value)) << what;
            EXPECT_EQ(got.Unit, withUnits ? unitOf(w.kind, r) : "") << what;
        }
        if (w.keepsZoom) {
            EXPECT_NEAR(zoomOf(got), zoom, 1e-9) << what;
        }
    }
}

} // namespace

TEST(ToolController, EveryToolStoresImagePixelsAndMeasuresRightAtEveryZoomInBothRegions)
{
    ToolBench b;
    TLocalDB archive("images", "KX_Viewer.s3db");
    int32_t imageId = 0;
    for (const RegionValues& r : kRegions)
        for (int zoom : kZooms) {
            const std::string where = "region " + std::to_string(r.region) + " at " + std::to_string(zoom) + "%";
            b.tools.Clear();
            b.region(r.region);
            b.zoom(zoom);
            const std::vector<Want> want = drawEveryTool(b, r);
            expectRecords(b.tools.DrawList, want, r, zoom, where, 1e-12);
            EXPECT_EQ(b.host.rows, int(want.size())) << where << ": one chronology row each";

            // The archive gives the same drawings back (values to its seven significant digits), but for the
            // text, which it does not keep, and the units.
            ++imageId;
            ASSERT_TRUE(archive.SaveDrawObjects(imageId, b.tools.DrawList));
            DrawObjectList loaded;
            ASSERT_TRUE(archive.LoadDrawObjects(imageId, loaded));
            std::vector<Want> stored = want;
            stored.erase(stored.begin() + 8);
            expectRecords(loaded, stored, r, zoom, where + " from the archive", 1e-6, false);
        }
}

TEST(ToolController, ALineDrawnAtOneZoomStaysOnItsPixelsAtAnother)
{
    // Drawn at 190 % from image pixel (20, 60) to (100, 60): kept as those pixels and 190 %, measured as 80
    // pixels, and drawn at 100 % where they are.
    ToolBench b;
    b.zoom(190);
    b.tools.SelectLine2Tool();
    b.click({20, 60});
    b.click({100, 60});
    ASSERT_EQ(b.tools.GetDrawObjectCount(), 1);
    const TiLine& line = *b.tools.DrawList[0]->Line2;
    EXPECT_EQ(geometryOf(*b.tools.DrawList[0]), (std::vector<PixelPoint>{{20, 60}, {100, 60}}));
    EXPECT_DOUBLE_EQ(line.GetZoom(), 1.9);
    EXPECT_DOUBLE_EQ(b.tools.LineMM(), 80 * b.engine.Header.XMm);
    b.zoom(100);
    b.tools.RedrawDrawingLayer();
    const std::vector<std::string> lines = b.host.canvas.only("line");
    const std::vector<std::string> moves = b.host.canvas.only("move");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(moves.back(), "move 20 60");
    EXPECT_EQ(lines[0], "line 100 60");
    EXPECT_DOUBLE_EQ(line.GetZoom(), 1.9) << "drawing at another zoom keeps the drawing's own";
}

TEST(ToolController, AClearLeavesNoDrawingNoLineAndAnEmptyLayerToStartFrom)
{
    ToolBench b;
    b.region(2);
    b.tools.SelectLineTool();
    b.stroke({{20, 110}, {20, 150}});
    EXPECT_EQ(b.host.status[8], "ver: 10.00 cm/sec");
    const int kept = b.host.kept;
    b.tools.Clear();
    EXPECT_TRUE(b.tools.DrawList.empty());
    EXPECT_EQ(b.tools.LineMM(), 0);
    EXPECT_EQ(b.host.rows, 0);
    EXPECT_EQ(b.host.status[7], "hor: 0.00 seconds");
    EXPECT_EQ(b.host.status[8], "ver: 0.00 cm/sec");
    EXPECT_EQ(b.host.status[5], "");
    EXPECT_GT(b.host.kept, kept) << "the cleared layer is the one the tools start again from";
}

TEST(ToolController, ATurnOrReflectionOfTheFrameTakesItsDrawingsAlong)
{
    // The image is 256 x 240. A distance line from (10, 20) to (50, 20), a vertical line at x 30 from y 5 to
    // y 45, a triangle, a mask over (10, 20)-(40, 60) (right and bottom outside).
    struct Case {
        int code;
        std::vector<PixelPoint> line, triangle, mask;
        int verticalKind;
        std::vector<PixelPoint> vertical;
    };
    const int w = 256, h = 240;
    for (const Case& c : std::initializer_list<Case>{
             {foMirror, {{w - 1 - 50, 20}, {w - 1 - 10, 20}}, {{w - 1 - 10, 10}, {w - 1 - 40, 10}, {w - 1 - 10, 70}},
              {{w - 40, 60}, {w - 10, 20}}, itLineVer, {{w - 1 - 30, 5}, {w - 1 - 30, 45}}},
             {foFlip, {{50, h - 1 - 20}, {10, h - 1 - 20}}, {{10, h - 1 - 10}, {40, h - 1 - 10}, {10, h - 1 - 70}},
              {{40, h - 60}, {10, h - 20}}, itLineVer, {{30, h - 1 - 5}, {30, h - 1 - 45}}},
             {foClock90, {{h - 1 - 20, 50}, {h - 1 - 20, 10}}, {{h - 1 - 10, 10}, {h - 1 - 10, 40}, {h - 1 - 70, 10}},
              {{h - 60, 40}, {h - 20, 10}}, itLineHor, {{h - 1 - 5, 30}, {h - 1 - 45, 30}}},
             {foClockwise90, {{20, w - 1 - 50}, {20, w - 1 - 10}}, {{10, w - 1 - 10}, {10, w - 1 - 40}, {70, w - 1 - 10}},
              {{60, w - 40}, {20, w - 10}}, itLineHor, {{5, w - 1 - 30}, {45, w - 1 - 30}}},
             {foClock180, {{w - 1 - 50, h - 1 - 20}, {w - 1 - 10, h - 1 - 20}},
              {{w - 1 - 10, h - 1 - 10}, {w - 1 - 40, h - 1 - 10}, {w - 1 - 10, h - 1 - 70}},
              {{w - 40, h - 60}, {w - 10, h - 20}}, itLineVer, {{w - 1 - 30, h - 1 - 5}, {w - 1 - 30, h - 1 - 45}}}}) {
        ToolBench b;
        b.tools.SelectLineTool();
        b.stroke({{10, 20}, {50, 20}});
        b.tools.SelectPolygonTool();
        for (PixelPoint p : {PixelPoint{10, 10}, PixelPoint{40, 10}, PixelPoint{10, 70}})
            b.click(p);
        b.tools.SelectMaskTool();
        b.stroke({{10, 20}, {40, 60}});
        b.tools.SelectLineVerTool();
        b.stroke({{30, 5}, {30, 45}});
        const double area = b.tools.DrawList[1]->Value;
        b.tools.TransformDrawings(1, c.code, w, h);
        const DrawObjectList& list = b.tools.DrawList;
        EXPECT_EQ(geometryOf(*list[0]), c.line) << c.code;
        EXPECT_EQ(geometryOf(*list[1]), c.triangle) << c.code;
        EXPECT_DOUBLE_EQ(std::abs(list[1]->Polygon->GetArea()), area) << c.code;
        EXPECT_EQ(geometryOf(*list[2]), c.mask) << c.code;
        EXPECT_EQ(list[3]->Kind, c.verticalKind) << c.code;
        // The ends it draws: (Left, Bottom) and (Left, Top) of a vertical line, (Right, Top) and (Left, Top) of a
        // horizontal one.
        const DrawRect& d = *list[3]->KindRect();
        const std::vector<PixelPoint> ends = list[3]->Kind == itLineVer ? std::vector<PixelPoint>{{d.Left, d.Bottom}, {d.Left, d.Top}}
                                                                        : std::vector<PixelPoint>{{d.Right, d.Top}, {d.Left, d.Top}};
        EXPECT_EQ(ends, c.vertical) << c.code;
        // Turned back, everything is where it was.
        const int back = c.code == foClock90 ? foClock270 : c.code == foClockwise90 ? foClockwise270 : c.code;
        const bool quarter = c.code == foClock90 || c.code == foClockwise90;
        b.tools.TransformDrawings(1, back, quarter ? h : w, quarter ? w : h);
        EXPECT_EQ(geometryOf(*list[0]), (std::vector<PixelPoint>{{50, 20}, {10, 20}})) << c.code;
        EXPECT_EQ(geometryOf(*list[1]), (std::vector<PixelPoint>{{10, 10}, {40, 10}, {10, 70}})) << c.code;
        EXPECT_EQ(list[3]->Kind, itLineVer) << c.code;
    }
}

TEST(ToolController, KxPreviewsToolsKeepNoRecordAndTellNoOne)
{
    tooltest::EngineHostStub engineHost;
    kxtest::RecordingMessageSink messages;
    DisplayEngine engine(engineHost, messages);
    ASSERT_TRUE(engine.LoadData(twoRegions()));
    RecordingToolHost host(engine);
    ToolController tools(engine, host, ToolStyle{.records = false, .lengthLabels = true});
    tools.PrepareForLoad();
    tools.SetTool(itLine2);
    for (PixelPoint p : {PixelPoint{10, 10}, PixelPoint{40, 50}}) {
        const ToolPointer at = MakeToolPointer(p, 100, p, p);
        tools.MouseDown(ToolButton::Left, {true, false}, false, at);
        tools.MouseUp(ToolButton::Left, at);
    }
    EXPECT_TRUE(tools.DrawList.empty());
    EXPECT_TRUE(host.notices.empty());
    EXPECT_EQ(host.rows, 0);
    // The length with its unit beside the line's end, in the colour of the patient block: the unit of its
    // extents across and down, as the status bar reads them.
    const std::string hor = host.status[7], ver = host.status[8];
    const std::string unit = hor.substr(hor.rfind(' ') + 1);
    ASSERT_EQ(hor, MeasuredText("hor: ", tools.LastLineHor, unit));
    ASSERT_EQ(ver, MeasuredText("ver: ", tools.LastLineVer, unit));
    EXPECT_EQ(host.canvas.only("text"), std::vector<std::string>{"text 44 54 " + MeasuredText("", tools.LineMM(), unit)});
}
