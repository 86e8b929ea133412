// The drawings and image operations of archived images: stored, loaded and deleted on a scratch archive, rows
// written by sqlite3 itself, a save that fails half-way, and the kx_archive probe's forms.
#include "archive/core/ColorText.h"
#include "archive/core/uLocalDB.h"
#include "tests/archive/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Image id under which every row is stored; rows() counts by it by default.
constexpr int32_t kImage = 7;

// Fills only the fields every drawing shares; the caller attaches the kind's own geometry.
std::shared_ptr<TDrawObject> record(int32_t kind, int32_t frame, ColorValue color, double value)
{
    auto r = std::make_shared<TDrawObject>();
    r->Kind = kind;
    r->Frame = frame;
    r->Color = color;
    r->Value = value;
    return r;
}

// With closed set the final point is left out, so both sides of a comparison skip a closing point;
// an empty object gives an empty list instead of a count of -1.
std::vector<std::pair<int, int>> pointsOf(const PointObject& object, bool closed)
{
    std::vector<std::pair<int, int>> points;
    const int32_t count = object.GetPointCount() - (closed && object.GetPointCount() > 0 ? 1 : 0);
    for (int32_t i = 0; i < count; ++i)
        points.emplace_back(object.GetPoint(i)->GetX(), object.GetPoint(i)->GetY());
    return points;
}

// One drawing of every kind that makes one, 5 to 15, in that order.
DrawObjectList everyKind()
{
    DrawObjectList list;
    // Adds a drawing whose geometry is a rectangle reached through KindRect(); only the plain line
    // gets a nonzero value, 12.5.
    auto rect = [&](int32_t kind, DrawRect r) {
        auto d = record(kind, 1, 0x0000FF, kind == itLine ? 12.5 : 0);
        *d->KindRect() = r;
        list.push_back(d);
    };
    rect(itLine, {1, 2, 3, 4});
    // A 30 by 20 rectangle with spacings of 0.5 and 0.25, so its area should load as
    // 30*20*0.5*0.25 = 75; its zoom of 150 is stored as 1.5 in the polygon row.
    auto polygon = record(itPolygon, 2, 0x00FF00, 55.25);
    polygon->Polygon = std::make_shared<TiPolygon>();
    for (auto [x, y] : {std::pair{10, 10}, {40, 10}, {40, 30}, {10, 30}})
        polygon->Polygon->AddPoint(x, y);
    polygon->Polygon->SetSx(0.5);
    polygon->Polygon->SetSy(0.25);
    polygon->Polygon->SetZoom(150);
    polygon->Polygon->SetCoordsVisible(true);
    // Both an active index and an active point are set; the checks show that only the index is
    // stored, and the point loads back as null.
    polygon->Polygon->SetActiveIndex(2);
    polygon->Polygon->SetActivePoint(polygon->Polygon->GetPoint(2));
    polygon->Polygon->SetLineColor(0x00FF8000);
    list.push_back(polygon);
    auto freehand = record(itFreehand, 1, 0xFFFFFF, 3.75);
    freehand->Freehand = std::make_shared<TiFreehand>();
    for (auto [x, y] : {std::pair{5, 5}, {9, 6}, {7, 9}})
        freehand->Freehand->AddPoint(x, y);
    freehand->Freehand->SetSx(0.3);
    freehand->Freehand->SetSy(0.6);
    list.push_back(freehand);
    rect(itLineVer, {5, 0, 5, 99});
    rect(itLineHor, {0, 6, 99, 6});
    // The two-point line's zoom of 150 is stored as 150.0 in the line table but loads back as 1.5.
    auto line = record(itLine2, 3, 0xF0CAA6, 1.5);
    line->Line2 = std::make_shared<TiLine>();
    line->Line2->AddPoint(2, 3);
    line->Line2->AddPoint(20, 30);
    line->Line2->SetZoom(150);
    line->Line2->SetSx(0.7);
    line->Line2->SetSy(0.9);
    list.push_back(line);
    rect(itLineVerAxis, {11, 0, 11, 50});
    rect(itLineHorAxis, {0, 12, 50, 12});
    rect(itShape, {20, 21, 60, 61});
    auto angle = record(itAngle, 1, 0x808080, 90);
    angle->Angle = std::make_shared<TiAngle>();
    for (auto [x, y] : {std::pair{10, 0}, {0, 0}, {0, 10}})
        angle->Angle->AddPoint(x, y);
    // Recalc derives the angle from the three points, so the loaded angle can be compared with the
    // saved one.
    angle->Angle->Recalc();
    list.push_back(angle);
    // The text comes last, so leaving it out on load keeps the first ten loaded entries in step
    // with saved.
    list.push_back(record(itText, 1, 0x00FFFF, 0));
    return list;
}

class DrawingsArchiveTest : public kxtest::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // The TLocalDB under test and sql() work on the same KX_Viewer.s3db in the program folder.
        db = std::make_unique<TLocalDB>(conf->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
    }
    // sqlite3 itself on the archive.
    std::string sql(const std::string& statements)
    {
        // Running the sqlite3 shell on the same file lets tests check or write rows outside
        // TLocalDB; it prints one line per row with fields joined by '|'.
        const auto r = kxtest::run({"sqlite3", folder.file("KX_Viewer.s3db"), statements});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }
    int rows(const std::string& table, int32_t image = kImage)
    {
        // std::stoi reads the single count that sqlite3 prints; a failed query gives no number,
        // and stoi throws.
        return std::stoi(sql("SELECT COUNT(*) FROM " + table + " WHERE id_iod = " + std::to_string(image) + ";"));
    }
    std::unique_ptr<TLocalDB> db;
};

} // namespace

// The table shows the byte order: clRed is 0x0000FF and clBlue is 0xFF0000. A value with no name
// is written as $ plus eight hex digits, and every text reads back to its value.
TEST(ColorText, NamedColoursAndHexadecimalOnesBothWays)
{
    struct Case {
        ColorValue color;
        const char* text;
    };
    for (const Case c : {Case{0x000000, "clBlack"}, {0x000080, "clMaroon"}, {0x008000, "clGreen"}, {0x008080, "clOlive"},
             {0x800000, "clNavy"}, {0x800080, "clPurple"}, {0x808000, "clTeal"}, {0x808080, "clGray"},
             {0xC0C0C0, "clSilver"}, {0x0000FF, "clRed"}, {0x00FF00, "clLime"}, {0x00FFFF, "clYellow"},
             {0xFF0000, "clBlue"}, {0xFF00FF, "clFuchsia"}, {0xFFFF00, "clAqua"}, {0xFFFFFF, "clWhite"},
             {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"}, {0xF0FBFF, "clCream"}, {0xA4A0A0, "clMedGray"},
             {0x00FF8000, "$00FF8000"}, {0x123456, "$00123456"}, {static_cast<ColorValue>(0xFF00000F), "$FF00000F"}}) {
        EXPECT_EQ(ColorToText(c.color), c.text);
        EXPECT_EQ(ColorFromText(c.text), c.color) << c.text;
    }
    // Reading also takes plain decimal, negative decimal as a signed 32-bit value (-16777201 is
    // 0xFF00000F) and names in any letter case.
    EXPECT_EQ(ColorFromText("255"), 0x0000FF);
    EXPECT_EQ(ColorFromText("-16777201"), static_cast<ColorValue>(0xFF00000F));
    EXPECT_EQ(ColorFromText("clred"), 0x0000FF);
    // Empty text, an unknown name, a bare $, trailing junk and a decimal too large for 32 bits
    // each give no value.
    for (const char* bad : {"", "clPink", "$", "12x", "99999999999"})
        EXPECT_FALSE(ColorFromText(bad)) << bad;
}

TEST_F(DrawingsArchiveTest, EveryKindComesBackAsItWasSavedButTheText)
{
    const DrawObjectList saved = everyKind();
    ASSERT_TRUE(db->SaveDrawObjects(kImage, saved));
    // A text is a main row only; a polygon's four vertices are four point rows (no closing entry, no row for
    // its selected point); the two-point line keeps its zoom in percent.
    EXPECT_EQ(sql("SELECT id_text, id_line, id_shape FROM tbl_draw_objects WHERE tool = 15;"), "0|0|0\n");
    // Eleven main rows, one per drawing including the text; six rectangle rows, one for each of
    // the six kinds built through rect().
    EXPECT_EQ(rows("tbl_draw_objects"), 11);
    EXPECT_EQ(rows("tbl_draw_objects_rect"), 6);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM tbl_draw_objects_point WHERE obj_index = 1;"), "4\n");
    // Point rows: 4 polygon vertices, 3 freehand points, 2 for the two-point line and 3 for the
    // angle, 12 in all.
    EXPECT_EQ(rows("tbl_draw_objects_point"), 4 + 3 + 2 + 3);
    EXPECT_EQ(sql("SELECT zoom FROM tbl_draw_objects_line;"), "150.0\n");
    // The active point is stored as 0 and the colours as text; the spot colour, never set, comes
    // out as clBlack.
    EXPECT_EQ(sql("SELECT zoom, activepoint, activeindex, linecolor, spotcolor, coordsvisible "
                  "FROM tbl_draw_objects_polygon;"), "1.5|0|2|$00FF8000|clBlack|1\n");
    EXPECT_EQ(sql("SELECT typeof(value), value FROM tbl_draw_objects WHERE tool = 6;"), "real|55.25\n");

    DrawObjectList loaded;
    ASSERT_TRUE(db->LoadDrawObjects(kImage, loaded));
    // Ten come back in saved order, since the text is not restored; loaded[i] therefore pairs with
    // saved[i].
    ASSERT_EQ(loaded.size(), 10u);
    for (size_t i = 0; i < loaded.size(); ++i) {
        const TDrawObject &a = *loaded[i], &b = *saved[i];
        EXPECT_EQ(a.Kind, b.Kind) << i;
        EXPECT_EQ(a.Frame, b.Frame) << i;
        EXPECT_EQ(a.Color, b.Color) << i;
        EXPECT_DOUBLE_EQ(a.Value, b.Value) << i;
        // A rectangle kind other than the plain line must come back in its own field and leave
        // Line empty.
        if (const DrawRect* r = a.KindRect()) {
            EXPECT_EQ(*r, *b.KindRect()) << i;
            if (a.Kind != itLine) {
                EXPECT_EQ(a.Line, DrawRect{}) << "kind " << a.Kind << " in its own field";
            }
        }
    }
    const TiPolygon& polygon = *loaded[1]->Polygon;
    EXPECT_EQ(pointsOf(polygon, true), pointsOf(*saved[1]->Polygon, true));
    EXPECT_DOUBLE_EQ(polygon.GetSx(), 0.5);
    EXPECT_DOUBLE_EQ(polygon.GetSy(), 0.25);
    EXPECT_DOUBLE_EQ(polygon.GetZoom(), 1.5);
    EXPECT_EQ(polygon.GetActivePoint(), nullptr);
    EXPECT_EQ(polygon.GetActiveIndex(), 2);
    EXPECT_TRUE(polygon.GetCoordsVisible());
    EXPECT_EQ(polygon.GetLineColor(), 0x00FF8000);
    // The area is derived from the loaded vertices and spacings: 600 times 0.5 times 0.25 is 75.
    EXPECT_DOUBLE_EQ(polygon.GetArea(), 30 * 20 * 0.5 * 0.25);
    const TiFreehand& freehand = *loaded[2]->Freehand;
    EXPECT_EQ(pointsOf(freehand, true), pointsOf(*saved[2]->Freehand, true));
    EXPECT_DOUBLE_EQ(freehand.GetSx(), 0.3);
    EXPECT_DOUBLE_EQ(freehand.GetSy(), 0.6);
    const TiLine& line = *loaded[5]->Line2;
    EXPECT_EQ(pointsOf(line, false), (std::vector<std::pair<int, int>>{{2, 3}, {20, 30}}));
    EXPECT_DOUBLE_EQ(line.GetZoom(), 1.5);
    EXPECT_DOUBLE_EQ(line.GetSx(), 0.7);
    EXPECT_DOUBLE_EQ(line.GetSy(), 0.9);
    EXPECT_EQ(pointsOf(*loaded[9]->Angle, false), pointsOf(*saved[9]->Angle, false));
    EXPECT_DOUBLE_EQ(loaded[9]->Angle->GetAngle(), saved[9]->Angle->GetAngle());

    // Saving again leaves one set; deleting leaves none.
    ASSERT_TRUE(db->SaveDrawObjects(kImage, saved));
    EXPECT_EQ(rows("tbl_draw_objects"), 11);
    EXPECT_EQ(rows("tbl_draw_objects_point"), 12);
    EXPECT_EQ(rows("tbl_draw_objects_angle"), 1);
    db->DeleteDrawObjects(kImage);
    for (const char* table : {"tbl_draw_objects", "tbl_draw_objects_point", "tbl_draw_objects_rect",
             "tbl_draw_objects_line", "tbl_draw_objects_polygon", "tbl_draw_objects_angle", "tbl_draw_objects_freehand"})
        EXPECT_EQ(rows(table), 0) << table;
    // With nothing stored, loading reports false and leaves the list empty.
    EXPECT_FALSE(db->LoadDrawObjects(kImage, loaded));
    EXPECT_TRUE(loaded.empty());
}

// Loading orders drawings by obj_index and points by pos, whatever the insert order; detail ids
// that point nowhere (9999) or are 0 give empty rectangles.
TEST_F(DrawingsArchiveTest, RowsWrittenOutOfOrderLoadInTheirListOrder)
{
    // Three drawings written by sqlite3 from the last to the first; a polygon whose last point row repeats
    // the first (the closing entry); a mask and a line whose detail rows are missing.
    sql("INSERT INTO tbl_draw_objects_polygon (id, id_iod, obj_index, coordsvisible, numbersvisible, activepoint, "
        "activeindex, linecolor, spotcolor, activecolor, sx, sy, zoom) "
        "VALUES (500, 7, 2, 0, 1, 0, 1, 'clRed', '$00FF8000', '16711680', '0.5000000', '2.0000000', '1.0000000');"
        "INSERT INTO tbl_draw_objects_point (id_iod, obj_index, pos, x, y) VALUES (7, 2, 3, 1, 1), (7, 2, 1, 9, 1),"
        " (7, 2, 0, 1, 1), (7, 2, 2, 9, 9);"
        "INSERT INTO tbl_draw_objects (id_iod, obj_index, frame, color, tool, value, id_polygon) "
        "VALUES (7, 2, 3, 255, 6, '1.5000000', 500);"
        "INSERT INTO tbl_draw_objects (id_iod, obj_index, frame, color, tool, value, id_shape) "
        "VALUES (7, 1, 2, 65280, 13, 0, 9999);"
        "INSERT INTO tbl_draw_objects (id_iod, obj_index, frame, color, tool, value, id_line) "
        "VALUES (7, 0, 1, 16711680, 5, '7.2500000', 0);");
    DrawObjectList loaded;
    ASSERT_TRUE(db->LoadDrawObjects(kImage, loaded));
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0]->Kind, itLine);
    EXPECT_EQ(loaded[0]->Color, 0xFF0000);
    EXPECT_DOUBLE_EQ(loaded[0]->Value, 7.25);
    EXPECT_EQ(loaded[0]->Line, DrawRect{});
    EXPECT_EQ(loaded[1]->Kind, itShape);
    EXPECT_EQ(loaded[1]->Shape, DrawRect{});
    EXPECT_EQ(loaded[1]->Frame, 2);
    ASSERT_EQ(loaded[2]->Kind, itPolygon);
    const TiPolygon& p = *loaded[2]->Polygon;
    // Sorted by pos, the rows give (1,1), (9,1), (9,9), (1,1); leaving out the final closing point
    // leaves the three expected.
    EXPECT_EQ(pointsOf(p, true), (std::vector<std::pair<int, int>>{{1, 1}, {9, 1}, {9, 9}}));
    // The three colour columns were written as a name, a $ hex value and a decimal string, and
    // each form reads back as a colour.
    EXPECT_EQ(p.GetLineColor(), 0x0000FF);
    EXPECT_EQ(p.GetSpotColor(), 0x00FF8000);
    EXPECT_EQ(p.GetActiveColor(), 0xFF0000);
    EXPECT_TRUE(p.GetNumbersVisible());
    EXPECT_DOUBLE_EQ(p.GetSy(), 2.0);
    EXPECT_DOUBLE_EQ(loaded[2]->Value, 1.5);
}

TEST_F(DrawingsArchiveTest, OperationsComeBackInTheirOrderWithTheirValues)
{
    FilterObjectList ops;
    // Four operations with different frames, values and channels; they are saved twice to show
    // that the second save replaces the first.
    for (auto [code, frame, value, channel] : {std::tuple{36, 1, 40.0f, 0}, {34, 2, 1.5f, 0}, {42, 1, 0.0f, 2},
             {21, 2, 0.0f, 0}})
        ops.push_back(std::make_shared<TFilterObject>(TFilterObject{code, frame, "op " + std::to_string(code), value, channel}));
    ASSERT_TRUE(db->SaveGraphicFilters(kImage, ops));
    ASSERT_TRUE(db->SaveGraphicFilters(kImage, ops));
    EXPECT_EQ(rows("tbl_graphic_filters"), 4);
    // index is quoted because it is an SQL keyword; ORDER BY id shows the rows were written in
    // list order, with 40.0 kept in valued.
    EXPECT_EQ(sql("SELECT \"index\", frame, descr, valued, valuei FROM tbl_graphic_filters ORDER BY id LIMIT 2;"),
              "36|1|op 36|40.0|0\n34|2|op 34|1.5|0\n");
    FilterObjectList loaded;
    ASSERT_TRUE(db->LoadGraphicFilters(kImage, loaded));
    ASSERT_EQ(loaded.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(loaded[i]->Code, ops[i]->Code);
        EXPECT_EQ(loaded[i]->Frame, ops[i]->Frame);
        EXPECT_EQ(loaded[i]->Text, ops[i]->Text);
        EXPECT_EQ(loaded[i]->Value, ops[i]->Value);
        EXPECT_EQ(loaded[i]->Channel, ops[i]->Channel);
    }
    db->DeleteGraphicFilters(kImage);
    EXPECT_FALSE(db->LoadGraphicFilters(kImage, loaded));
    EXPECT_TRUE(loaded.empty());
}

TEST_F(DrawingsArchiveTest, ASaveThatFailsHalfWayKeepsTheOldSet)
{
    const DrawObjectList first = everyKind();
    ASSERT_TRUE(db->SaveDrawObjects(kImage, first));
    FilterObjectList ops{std::make_shared<TFilterObject>(TFilterObject{1, 1, "a", 0, 0}),
        std::make_shared<TFilterObject>(TFilterObject{2, 1, "b", 0, 0})};
    ASSERT_TRUE(db->SaveGraphicFilters(kImage, ops));
    // The triggers make a save fail after part of its rows are written: the drawing with obj_index
    // 3 and the operation with text 'd' are refused.
    sql("CREATE TRIGGER refuse_drawing BEFORE INSERT ON tbl_draw_objects WHEN NEW.obj_index = 3 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
        "CREATE TRIGGER refuse_operation BEFORE INSERT ON tbl_graphic_filters WHEN NEW.descr = 'd' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // shorter starts at the sixth drawing, so obj_index 3 is its fourth entry and three rows go in
    // before the trigger fires.
    DrawObjectList shorter(first.begin() + 5, first.end());
    EXPECT_THROW(db->SaveDrawObjects(kImage, shorter), SqliteError);
    FilterObjectList other{std::make_shared<TFilterObject>(TFilterObject{3, 1, "c", 0, 0}),
        std::make_shared<TFilterObject>(TFilterObject{4, 1, "d", 0, 0})};
    EXPECT_THROW(db->SaveGraphicFilters(kImage, other), SqliteError);

    DrawObjectList loaded;
    ASSERT_TRUE(db->LoadDrawObjects(kImage, loaded));
    // The earlier ten drawings, twelve point rows and two operations are all still there, so a
    // failed save undoes its own deletes and inserts together.
    EXPECT_EQ(loaded.size(), 10u);
    EXPECT_EQ(rows("tbl_draw_objects_point"), 12);
    FilterObjectList loadedOps;
    ASSERT_TRUE(db->LoadGraphicFilters(kImage, loadedOps));
    ASSERT_EQ(loadedOps.size(), 2u);
    EXPECT_EQ(loadedOps[1]->Text, "b");
}

TEST_F(DrawingsArchiveTest, TheProbeListsAndCopiesAnImagesDrawingsAndOperations)
{
    DrawObjectList list = everyKind();
    // Four drawings (the plain line, polygon, two-point line and shape) are saved under image 7,
    // and the probe copies them to image 8.
    ASSERT_TRUE(db->SaveDrawObjects(kImage, {list[0], list[1], list[5], list[8]}));
    ASSERT_TRUE(db->SaveGraphicFilters(kImage, {std::make_shared<TFilterObject>(TFilterObject{34, 2, "Gamma", 1.5f, 0})}));
    const std::string probe = kxtest::binDir() + "/kx_archive";
    auto r = kxtest::run({probe, folder.folder(), "copy", "7", "8"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = kxtest::run({probe, folder.folder(), "drawings", "8"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each listed drawing shows kind, frame, colour name and value, then its geometry: rectangle
    // corners, or spacings, zoom in percent and points; the polygon shows no closing point.
    EXPECT_EQ(r.out, "5 1 clRed 12.5 1 2 3 4\n"
                     "6 2 clLime 55.25 0.5 0.25 150 10,10 40,10 40,30 10,30\n"
                     "10 3 clSkyBlue 1.5 0.7 0.9 150 2,3 20,30\n"
                     "13 1 clRed 0 20 21 60 61\n");
    r = kxtest::run({probe, folder.folder(), "operations", "8"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // An operation line shows code, frame, value and channel, then its text.
    EXPECT_EQ(r.out, "34 2 1.5 0 Gamma\n");
}
