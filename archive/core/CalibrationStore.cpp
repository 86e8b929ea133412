/*
 * Reads and writes the archive database's length calibrations (tbl_calibration) and their links to
 * images (tbl_calibration_image), each call preparing its own statement on the store's one
 * connection. Reads pass every row through rowOf, which turns a null delta into an absent one.
 * Insert and Update build their column lists from columnsOf and bind them with bindColumns, so the
 * names and the values stay in one order and only the direction's axis is written, with both
 * region names. Every delta goes through StoredDelta before it is written or compared, so
 * FindEqual looks for the value the table holds, not the unrounded one.
 */
#include "archive/core/CalibrationStore.h"

#include "archive/core/DicomEditorModel.h"
#include "frame/core/SqliteDb.h"
#include "frame/core/uFunctions.h"
#include "platform/Numbers.h"

namespace {

StoredCalibration rowOf(const SqliteStatement& q)
{
    // A null delta column leaves the optional empty, which ApplyStoredCalibration reads as an axis
    // to keep.
    StoredCalibration row;
    row.id = q.intAt("id");
    if (!q.isNull("physical_delta_x"))
        row.deltaX = q.doubleAt("physical_delta_x");
    if (!q.isNull("physical_delta_y"))
        row.deltaY = q.doubleAt("physical_delta_y");
    row.unitsX = q.textAt("physical_units_x");
    row.unitsY = q.textAt("physical_units_y");
    row.spatialFormat = q.textAt("region_spatial_format");
    row.dataType = q.textAt("region_data_type");
    return row;
}

// The columns a direction writes, as "column = ?" pairs and their values in order.
struct Column {
    const char* name;
    // Which field of the calibration bindColumns binds for this column.
    enum { DeltaX, DeltaY, UnitsX, UnitsY, Format, Type } value;
};
std::vector<Column> columnsOf(CalibrationDirection direction)
{
    // X gives the x pair, Y the y pair, any other direction both pairs; the region names always
    // come last. For X: physical_delta_x, physical_units_x, region_spatial_format,
    // region_data_type.
    std::vector<Column> columns;
    if (direction != CalibrationDirection::Y)
        columns.insert(columns.end(), {{"physical_delta_x", Column::DeltaX}, {"physical_units_x", Column::UnitsX}});
    if (direction != CalibrationDirection::X)
        columns.insert(columns.end(), {{"physical_delta_y", Column::DeltaY}, {"physical_units_y", Column::UnitsY}});
    columns.insert(columns.end(), {{"region_spatial_format", Column::Format}, {"region_data_type", Column::Type}});
    return columns;
}

void bindColumns(SqliteStatement& q, const std::vector<Column>& columns, const TCalibration& c)
{
    // Parameters are numbered from 1 in the list's order, the order in which Insert and Update
    // write the names; Update binds its id after them.
    int i = 1;
    for (const Column& column : columns) {
        switch (column.value) {
        case Column::DeltaX: q.bind(i, StoredDelta(c.PhysicalDeltaX)); break;
        case Column::DeltaY: q.bind(i, StoredDelta(c.PhysicalDeltaY)); break;
        case Column::UnitsX: q.bind(i, c.PhysicalUnitsX); break;
        case Column::UnitsY: q.bind(i, c.PhysicalUnitsY); break;
        case Column::Format: q.bind(i, c.RegionSpatialFormat); break;
        case Column::Type: q.bind(i, c.RegionDataType); break;
        }
        ++i;
    }
}

} // namespace

HeaderTagRows HeaderTagRowsOf(const DicomEditorModel& editor)
{
    HeaderTagRows rows;
    // One region row per editor row, copied as group, element and value.
    rows.reserve(editor.Rows().size());
    for (const DicomEditorRow& row : editor.Rows())
        rows.push_back({row.group, row.element, row.value});
    return rows;
}

double StoredDelta(double delta)
{
    double stored = delta;
    // The seven-digit text is parsed back; when the parse fails, the delta comes back unchanged.
    return TryParseDouble(FormatSevenDigits(delta), stored) ? stored : delta;
}

void ApplyStoredCalibration(const StoredCalibration& stored, TCalibration& calibration)
{
    // A unit is taken only with its delta: a row without the x delta leaves the x unit too.
    if (stored.deltaX) {
        calibration.PhysicalDeltaX = *stored.deltaX;
        calibration.PhysicalUnitsX = stored.unitsX;
    }
    if (stored.deltaY) {
        calibration.PhysicalDeltaY = *stored.deltaY;
        calibration.PhysicalUnitsY = stored.unitsY;
    }
    calibration.RegionSpatialFormat = stored.spatialFormat;
    calibration.RegionDataType = stored.dataType;
}

CalibrationStore::CalibrationStore(const std::string& databasePath) : m_db(std::make_unique<SqliteDb>(databasePath)) {}

CalibrationStore::~CalibrationStore() = default;

std::vector<StoredCalibration> CalibrationStore::All()
{
    std::vector<StoredCalibration> rows;
    SqliteStatement q = m_db->prepare("SELECT * FROM tbl_calibration");
    while (q.step())
        rows.push_back(rowOf(q));
    return rows;
}

std::optional<StoredCalibration> CalibrationStore::Find(int32_t id)
{
    SqliteStatement q = m_db->prepare("SELECT * FROM tbl_calibration WHERE id = ?");
    q.bind(1, id);
    if (!q.step())
        return std::nullopt;
    return rowOf(q);
}

std::optional<StoredCalibration> CalibrationStore::FindForImage(std::string_view sopInstanceUid)
{
    // An empty UID is never looked up.
    if (sopInstanceUid.empty())
        return std::nullopt;
    // ORDER BY rowid makes the earliest link the one used when a UID has several.
    SqliteStatement link = m_db->prepare("SELECT id_calibration FROM tbl_calibration_image WHERE sop_instance_uid = ? ORDER BY rowid");
    link.bind(1, sopInstanceUid);
    if (!link.step())
        return std::nullopt;
    // A link whose row is gone gives none, as Find finds nothing.
    return Find(link.intAt(0));
}

int32_t CalibrationStore::FindEqual(const TCalibration& c)
{
    SqliteStatement q = m_db->prepare(
        "SELECT id FROM tbl_calibration WHERE physical_delta_x = ? AND physical_delta_y = ? AND physical_units_x = ?"
        " AND physical_units_y = ? AND region_spatial_format = ? AND region_data_type = ?");
    // Deltas are bound as StoredDelta rounds them, so a calibration matches the row written from
    // it; an empty column never matches because = with NULL is never true in SQL.
    q.bind(1, StoredDelta(c.PhysicalDeltaX)).bind(2, StoredDelta(c.PhysicalDeltaY));
    q.bind(3, c.PhysicalUnitsX).bind(4, c.PhysicalUnitsY).bind(5, c.RegionSpatialFormat).bind(6, c.RegionDataType);
    return q.step() ? q.intAt(0) : 0;
}

int32_t CalibrationStore::Insert(const TCalibration& calibration, CalibrationDirection direction)
{
    const std::vector<Column> columns = columnsOf(direction);
    // For X this builds INSERT INTO tbl_calibration (physical_delta_x, physical_units_x,
    // region_spatial_format, region_data_type) VALUES (?, ?, ?, ?).
    std::string names, marks;
    for (const Column& column : columns) {
        names += std::string(names.empty() ? "" : ", ") + column.name;
        marks += marks.empty() ? "?" : ", ?";
    }
    SqliteStatement q = m_db->prepare("INSERT INTO tbl_calibration (" + names + ") VALUES (" + marks + ")");
    bindColumns(q, columns, calibration);
    q.run();
    // Read right after run, on the same connection.
    return GetLastInsertId(*m_db, "tbl_calibration");
}

void CalibrationStore::Update(int32_t id, const TCalibration& calibration, CalibrationDirection direction)
{
    const std::vector<Column> columns = columnsOf(direction);
    std::string assignments;
    for (const Column& column : columns)
        assignments += std::string(assignments.empty() ? "" : ", ") + column.name + " = ?";
    SqliteStatement q = m_db->prepare("UPDATE tbl_calibration SET " + assignments + " WHERE id = ?");
    bindColumns(q, columns, calibration);
    // The id's parameter follows the columns: with four columns set it is parameter 5.
    q.bind(static_cast<int>(columns.size()) + 1, id);
    q.run();
}

void CalibrationStore::Delete(int32_t id)
{
    SqliteStatement q = m_db->prepare("DELETE FROM tbl_calibration WHERE id = ?");
    q.bind(1, id);
    q.run();
}

void CalibrationStore::LinkImage(int32_t id, std::string_view sopInstanceUid)
{
    // Dropping every link of the UID first leaves exactly one after the insert, the one
    // FindForImage then finds.
    SqliteStatement drop = m_db->prepare("DELETE FROM tbl_calibration_image WHERE sop_instance_uid = ?");
    drop.bind(1, sopInstanceUid);
    drop.run();
    SqliteStatement add = m_db->prepare("INSERT INTO tbl_calibration_image (id_calibration, sop_instance_uid) VALUES (?, ?)");
    add.bind(1, id).bind(2, sopInstanceUid);
    add.run();
}
