// The drawings and image operations stored for an archived image: tbl_draw_objects with its detail tables, and
// tbl_graphic_filters.
#include "archive/core/ColorText.h"
#include "archive/core/uLocalDB.h"
#include "platform/Numbers.h"

#include <cmath>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// The id column of tbl_draw_objects that points to a kind's detail row; none for kinds without one.
const char* idColumnOfKind(int32_t kind)
{
    switch (kind) {
    case itLine: return "id_line";
    case itPolygon: return "id_polygon";
    case itFreehand: return "id_freehand";
    case itLineVer: return "id_linever";
    case itLineHor: return "id_linehor";
    case itLine2: return "id_line2";
    case itLineVerAxis: return "id_lineveraxis";
    case itLineHorAxis: return "id_linehoraxis";
    case itShape: return "id_shape";
    case itAngle: return "id_angle";
    default: return nullptr;
    }
}

// The id columns of tbl_draw_objects, in the order of the table.
constexpr std::string_view kIdColumns[] = {"id_line", "id_line2", "id_linever", "id_linehor", "id_polygon",
    "id_freehand", "id_angle", "id_shape", "id_lineveraxis", "id_linehoraxis", "id_text"};

// DeleteDrawObjects clears every detail table named here by id_iod. A detail table left out of
// this list would keep rows of an image's old drawings after each save.
constexpr const char* kDetailTables[] = {"tbl_draw_objects_point", "tbl_draw_objects_rect",
    "tbl_draw_objects_line", "tbl_draw_objects_polygon", "tbl_draw_objects_angle", "tbl_draw_objects_freehand"};

// A real as the archive stores it: seven significant digits, seven decimals.
std::string realText(double x)
{
    // Each real saved below passes through here, so the values that come back are the values after
    // this rounding, not the exact doubles that were drawn.
    return FormatSevenDigits(x);
}

const char* flagText(bool on)
{
    // The loaders read these flags back with intAt and test for nonzero, so any nonzero integer
    // stored by other means also counts as on.
    return on ? "1" : "0";
}

ColorValue colorAt(const SqliteStatement& q, const char* column)
{
    // A colour text that ColorFromText cannot read loads as colour 0 instead of failing the whole
    // load.
    return ColorFromText(q.textAt(column)).value_or(0);
}

// The stored vertices of a point object: a closed curve's closing entry is vertex 0 again and is left out.
std::vector<TiPoint> verticesOf(const PointObject& object, bool closed)
{
    // For example, a closed polygon reporting 5 points, the fifth being the closing entry, stores
    // 4 vertices; an empty object stores none, since the decrement needs count > 0.
    int32_t count = object.GetPointCount();
    if (closed && count > 0)
        --count;
    std::vector<TiPoint> points;
    for (int32_t i = 0; i < count; ++i)
        points.push_back(*object.GetPoint(i));
    return points;
}

// A stored zoom in percent; an object keeps its own for one that is missing, 0 or less (the object divides by it).
void setStoredZoom(PointObject& object, double percent)
{
    // NaN, infinity, 0 and negative percents are skipped, so the object keeps the zoom it was
    // built with.
    if (std::isfinite(percent) && percent > 0)
        object.SetZoom(percent);
}

} // namespace

void TLocalDB::SaveDrawPoints(int32_t imageId, int32_t drawingIndex, int32_t position, const TiPoint& point)
{
    // A new statement is prepared for each point; within SaveDrawObjects all of them fall inside
    // its one transaction.
    SqliteStatement insert =
        m_db.prepare("INSERT INTO tbl_draw_objects_point (id_iod, obj_index, pos, x, y) VALUES (?, ?, ?, ?, ?)");
    insert.bind(1, imageId).bind(2, drawingIndex).bind(3, position).bind(4, point.GetX()).bind(5, point.GetY());
    insert.run();
}

void TLocalDB::DeleteDrawObjects(int32_t imageId)
{
    // There is no transaction of its own here. SaveDrawObjects calls this inside its transaction,
    // so a failed save there restores these rows too.
    m_db.prepare("DELETE FROM tbl_draw_objects WHERE id_iod = ?").bind(1, imageId).run();
    for (const char* table : kDetailTables)
        m_db.prepare(std::string("DELETE FROM ") + table + " WHERE id_iod = ?").bind(1, imageId).run();
}

void TLocalDB::saveDrawObject(int32_t imageId, int32_t index, const TDrawObject& record)
{
    // This stays 0 when the kind has no detail or its object pointer is empty; the main row then
    // gets 0 in every id column.
    int64_t detailId = 0;
    auto points = [&](const std::vector<TiPoint>& vertices) {
        // Points are inserted from the last position down to 0. Loading orders by pos, so a
        // 3-vertex shape stored as pos 2, 1, 0 still loads as 0, 1, 2.
        for (int32_t pos = int32_t(vertices.size()) - 1; pos >= 0; --pos)
            SaveDrawPoints(imageId, index, pos, vertices[pos]);
    };
    // When KindRect gives a rectangle, the rect row wins over the kind checks below.
    if (const DrawRect* r = record.KindRect()) {
        SqliteStatement insert = m_db.prepare("INSERT INTO tbl_draw_objects_rect "
                                              "(id_iod, obj_index, \"left\", \"top\", \"right\", \"bottom\") "
                                              "VALUES (?, ?, ?, ?, ?, ?)");
        insert.bind(1, imageId).bind(2, index).bind(3, r->Left).bind(4, r->Top).bind(5, r->Right).bind(6, r->Bottom);
        insert.run();
        detailId = m_db.lastInsertRowId();
    } else if (record.Kind == itPolygon || record.Kind == itAngle) {
        const TiPolygon* polygon = record.Kind == itPolygon ? record.Polygon.get() : nullptr;
        const TiAngle* angle = record.Kind == itAngle ? record.Angle.get() : nullptr;
        // Polygon and angle share the pick-point and flag interfaces, so one insert serves both
        // tables. An empty shared pointer leaves object null and writes no detail row.
        const PickablePointObject* object = polygon ? static_cast<const PickablePointObject*>(polygon) : angle;
        const CoordsNumbersFlags* flags = polygon ? static_cast<const CoordsNumbersFlags*>(polygon) : angle;
        if (object) {
            // Only the polygon is closed; an angle's last point is a real vertex and is kept.
            points(verticesOf(*object, polygon != nullptr));
            // activepoint is written as the literal 0, so the selected point is never saved;
            // activeindex is bound from the object.
            SqliteStatement insert = m_db.prepare(std::string("INSERT INTO ") +
                (polygon ? "tbl_draw_objects_polygon" : "tbl_draw_objects_angle") +
                " (id_iod, obj_index, coordsvisible, numbersvisible, activepoint, activeindex, linecolor, "
                "spotcolor, activecolor, sx, sy, zoom) VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?)");
            insert.bind(1, imageId).bind(2, index).bind(3, flagText(flags->GetCoordsVisible()));
            insert.bind(4, flagText(flags->GetNumbersVisible())).bind(5, object->GetActiveIndex());
            insert.bind(6, ColorToText(object->GetLineColor())).bind(7, ColorToText(object->GetSpotColor()));
            insert.bind(8, ColorToText(object->GetActiveColor())).bind(9, realText(object->GetSx()));
            insert.bind(10, realText(object->GetSy())).bind(11, realText(object->GetZoom()));
            insert.run();
            detailId = m_db.lastInsertRowId();
        }
    } else if (record.Kind == itFreehand && record.Freehand) {
        const TiFreehand& curve = *record.Freehand;
        points(verticesOf(curve, true));
        SqliteStatement insert = m_db.prepare("INSERT INTO tbl_draw_objects_freehand "
                                              "(id_iod, obj_index, linecolor, sx, sy, zoom) VALUES (?, ?, ?, ?, ?, ?)");
        insert.bind(1, imageId).bind(2, index).bind(3, ColorToText(curve.GetLineColor()));
        insert.bind(4, realText(curve.GetSx())).bind(5, realText(curve.GetSy())).bind(6, realText(curve.GetZoom()));
        insert.run();
        detailId = m_db.lastInsertRowId();
    } else if (record.Kind == itLine2 && record.Line2) {
        const TiLine& line = *record.Line2;
        points(verticesOf(line, false));
        SqliteStatement insert = m_db.prepare("INSERT INTO tbl_draw_objects_line (id_iod, obj_index, linecolor, sx, "
                                              "sy, activepoint, activeindex, spotcolor, activecolor, zoom) "
                                              "VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, ?)");
        insert.bind(1, imageId).bind(2, index).bind(3, ColorToText(line.GetLineColor()));
        insert.bind(4, realText(line.GetSx())).bind(5, realText(line.GetSy())).bind(6, line.GetActiveIndex());
        insert.bind(7, ColorToText(line.GetSpotColor())).bind(8, ColorToText(line.GetActiveColor()));
        // This column holds GetZoom times 100, and loading hands it to SetZoom unchanged. The
        // polygon, angle and freehand columns hold GetZoom and are multiplied by 100 on load, so
        // all four give SetZoom the same number.
        insert.bind(9, realText(line.GetZoom() * 100));
        insert.run();
        detailId = m_db.lastInsertRowId();
    }

    // The main row is written after its detail row because it needs the detail's row id.
    SqliteStatement insert = m_db.prepare("INSERT INTO tbl_draw_objects (id_iod, obj_index, frame, color, tool, "
                                          "value, id_line, id_line2, id_linever, id_linehor, id_polygon, "
                                          "id_freehand, id_angle, id_shape, id_lineveraxis, id_linehoraxis, "
                                          "id_text) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, imageId).bind(2, index).bind(3, record.Frame).bind(4, record.Color).bind(5, record.Kind);
    insert.bind(6, realText(record.Value));
    const char* kindColumn = idColumnOfKind(record.Kind);
    for (size_t c = 0; c < std::size(kIdColumns); ++c)
        insert.bind(7 + int(c), kindColumn && std::string_view(kindColumn) == kIdColumns[c] ? detailId : 0);
    insert.run();
}

bool TLocalDB::SaveDrawObjects(int32_t imageId, const DrawObjectList& drawings)
{
    // If any insert throws before commit, the old stored set remains, as the header promises.
    SqliteTransaction transaction(m_db);
    DeleteDrawObjects(imageId);
    for (size_t i = 0; i < drawings.size(); ++i)
        if (drawings[i])
            saveDrawObject(imageId, static_cast<int32_t>(i), *drawings[i]);
    transaction.commit();
    return true;
}

void TLocalDB::loadDetail(int32_t imageId, int32_t index, int64_t detailId, TDrawObject& record)
{
    // The drawing's points in pos order; for a closed curve a last point repeating the first is its closing
    // entry, which the curve makes itself.
    auto storedPoints = [&](bool closed) {
        SqliteStatement q = m_db.prepare(
            "SELECT x, y FROM tbl_draw_objects_point WHERE id_iod = ? AND obj_index = ? ORDER BY pos, id");
        q.bind(1, imageId).bind(2, index);
        std::vector<TiPoint> points;
        while (q.step())
            points.emplace_back(q.intAt("x"), q.intAt("y"));
        // A closing entry is only recognised with at least two points; a single point equal to
        // itself is kept.
        if (closed && points.size() > 1 && points.back().GetX() == points.front().GetX() &&
            points.back().GetY() == points.front().GetY())
            points.pop_back();
        return points;
    };
    auto detailRow = [&](const char* table) {
        // A detailId of 0, written for kinds with no detail or an empty object, normally finds no
        // row. The branches below then leave the detail as freshly made.
        SqliteStatement q = m_db.prepare(std::string("SELECT * FROM ") + table + " WHERE id = ?");
        q.bind(1, detailId);
        return q;
    };
    // A polygon or angle, when its row exists: its vertices, flags, selection, colours, scales and zoom.
    auto pickable = [&](auto& object, const char* table, bool closed) {
        SqliteStatement q = detailRow(table);
        // With no detail row the newly made object stays empty, with no points and its default
        // settings.
        if (!q.step())
            return;
        for (const TiPoint& p : storedPoints(closed))
            object.AddStoredPoint(p.GetX(), p.GetY());
        object.SetCoordsVisible(q.intAt("coordsvisible") != 0);
        object.SetNumbersVisible(q.intAt("numbersvisible") != 0);
        object.SetActiveIndex(q.intAt("activeindex"));
        object.SetLineColor(colorAt(q, "linecolor"));
        object.SetSpotColor(colorAt(q, "spotcolor"));
        object.SetActiveColor(colorAt(q, "activecolor"));
        object.SetSx(q.doubleAt("sx"));
        object.SetSy(q.doubleAt("sy"));
        setStoredZoom(object, q.doubleAt("zoom") * 100);
        // Recalc runs once all points and settings are in, so it sees the final state.
        object.Recalc();
    };

    if (DrawRect* r = record.KindRect()) {
        SqliteStatement q = detailRow("tbl_draw_objects_rect");
        if (q.step())
            *r = {q.intAt("left"), q.intAt("top"), q.intAt("right"), q.intAt("bottom")};
    } else if (record.Kind == itPolygon) {
        record.Polygon = std::make_shared<TiPolygon>();
        pickable(*record.Polygon, "tbl_draw_objects_polygon", true);
    } else if (record.Kind == itAngle) {
        record.Angle = std::make_shared<TiAngle>();
        pickable(*record.Angle, "tbl_draw_objects_angle", false);
    } else if (record.Kind == itFreehand) {
        record.Freehand = std::make_shared<TiFreehand>();
        SqliteStatement q = detailRow("tbl_draw_objects_freehand");
        if (q.step()) {
            for (const TiPoint& p : storedPoints(true))
                record.Freehand->AddStoredPoint(p.GetX(), p.GetY());
            record.Freehand->SetLineColor(colorAt(q, "linecolor"));
            record.Freehand->SetSx(q.doubleAt("sx"));
            record.Freehand->SetSy(q.doubleAt("sy"));
            // The zoom the curve was drawn at comes back with it, as the other objects' does.
            setStoredZoom(*record.Freehand, q.doubleAt("zoom") * 100);
            record.Freehand->Recalc();
        }
    } else if (record.Kind == itLine2) {
        record.Line2 = std::make_shared<TiLine>();
        SqliteStatement q = detailRow("tbl_draw_objects_line");
        if (q.step()) {
            TiLine& line = *record.Line2;
            line.SetLineColor(colorAt(q, "linecolor"));
            line.SetSx(q.doubleAt("sx"));
            line.SetSy(q.doubleAt("sy"));
            line.SetActiveIndex(q.intAt("activeindex"));
            line.SetSpotColor(colorAt(q, "spotcolor"));
            line.SetActiveColor(colorAt(q, "activecolor"));
            // Unlike the other objects, the line gets its settings before its points and takes
            // them through AddPoint, not AddStoredPoint.
            setStoredZoom(line, q.doubleAt("zoom"));
            for (const TiPoint& p : storedPoints(false))
                line.AddPoint(p.GetX(), p.GetY());
        }
    }
}

bool TLocalDB::LoadDrawObjects(int32_t imageId, DrawObjectList& drawings)
{
    drawings.clear();
    struct Row {
        int32_t index, frame, kind;
        ColorValue color;
        double value;
        int64_t detailId;
    };
    // All main rows are read and the query is released before loadDetail prepares its own queries
    // for each row.
    std::vector<Row> rows;
    {
        SqliteStatement q = m_db.prepare("SELECT * FROM tbl_draw_objects WHERE id_iod = ? ORDER BY obj_index, id");
        q.bind(1, imageId);
        while (q.step()) {
            const int32_t kind = q.intAt("tool");
            const char* idColumn = idColumnOfKind(kind);
            rows.push_back({q.intAt("obj_index"), q.intAt("frame"), kind, colorAt(q, "color"), q.doubleAt("value"),
                idColumn ? q.int64At(idColumn) : 0});
        }
    }
    for (const Row& row : rows) {
        // The row was still collected, so an image whose only drawings are texts returns true with
        // an empty list.
        if (row.kind == itText)
            continue; // a text keeps no detail: its annotation cannot come back
        auto record = std::make_shared<TDrawObject>();
        record->Kind = row.kind;
        record->Frame = row.frame;
        record->Color = row.color;
        record->Value = row.value;
        loadDetail(imageId, row.index, row.detailId, *record);
        drawings.push_back(std::move(record));
    }
    return !rows.empty();
}

bool TLocalDB::SaveGraphicFilters(int32_t imageId, const FilterObjectList& operations)
{
    SqliteTransaction transaction(m_db);
    DeleteGraphicFilters(imageId);
    // One prepared statement serves every operation, reset before each new set of bindings.
    SqliteStatement insert = m_db.prepare(
        "INSERT INTO tbl_graphic_filters (id_iod, \"index\", frame, descr, valued, valuei) VALUES (?, ?, ?, ?, ?, ?)");
    for (const auto& op : operations) {
        // A null operation is skipped, so a later load returns a list without it, one entry
        // shorter.
        if (!op)
            continue;
        insert.reset();
        insert.bind(1, imageId).bind(2, op->Code).bind(3, op->Frame).bind(4, op->Text);
        // Value goes through the seven-digit text and comes back as a float. Channel is stored in
        // valuei and Code in the quoted "index" column.
        insert.bind(5, realText(op->Value)).bind(6, op->Channel);
        insert.run();
    }
    transaction.commit();
    return true;
}

void TLocalDB::DeleteGraphicFilters(int32_t imageId)
{
    m_db.prepare("DELETE FROM tbl_graphic_filters WHERE id_iod = ?").bind(1, imageId).run();
}

bool TLocalDB::LoadGraphicFilters(int32_t imageId, FilterObjectList& operations)
{
    operations.clear();
    // Ordering by id gives back the insertion order, which is the order of the saved list.
    SqliteStatement q = m_db.prepare("SELECT * FROM tbl_graphic_filters WHERE id_iod = ? ORDER BY id");
    q.bind(1, imageId);
    while (q.step()) {
        auto op = std::make_shared<TFilterObject>();
        op->Frame = q.intAt("frame");
        op->Code = q.intAt("index");
        op->Text = q.textAt("descr");
        op->Channel = q.intAt("valuei");
        // The stored real is narrowed to float here, matching the float that was saved.
        op->Value = static_cast<float>(q.doubleAt("valued"));
        operations.push_back(std::move(op));
    }
    return !operations.empty();
}
