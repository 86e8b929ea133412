#pragma once
// Where an image's calibration comes from outside the image window: the ultrasound regions of its header, as
// the header editor lists them, and the length calibrations stored in the archive database (tbl_calibration)
// with their links to images by SOP Instance UID (tbl_calibration_image).
//
// Every store holds a connection of its own to the database file; values are always bound. Database errors
// throw SqliteError.
#include "imageview/engine/LengthCalibration.h"
#include "imageview/engine/uCalibration.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DicomEditorModel;
class SqliteDb;

// The header editor's rows (every element, deleted ones included, in the grid's order) as region rows.
HeaderTagRows HeaderTagRowsOf(const DicomEditorModel& editor);

// A delta as the archive stores it: at most seven significant digits and seven decimals.
double StoredDelta(double delta);

// One row of tbl_calibration; a delta is absent where the column holds no value.
struct StoredCalibration {
    int32_t id = 0;
    std::optional<double> deltaX;
    std::optional<double> deltaY;
    std::string unitsX, unitsY, spatialFormat, dataType;
};

// The stored calibration into an image's calibration: both names, and for each axis whose delta the row has,
// the delta and the unit. An axis without a delta keeps its delta and unit.
void ApplyStoredCalibration(const StoredCalibration& stored, TCalibration& calibration);

class CalibrationStore {
public:
    // Opens the database file (the program folder's KX_Viewer.s3db); throws SqliteError when it cannot.
    explicit CalibrationStore(const std::string& databasePath);
    ~CalibrationStore();
    CalibrationStore(const CalibrationStore&) = delete;
    CalibrationStore& operator=(const CalibrationStore&) = delete;

    // Every row, in the table's order.
    std::vector<StoredCalibration> All();
    std::optional<StoredCalibration> Find(int32_t id);
    // The row linked to the image: the first link of the UID and the row it names; none when either is missing.
    std::optional<StoredCalibration> FindForImage(std::string_view sopInstanceUid);
    // The id of a row whose deltas equal the calibration's stored deltas and whose units and names equal its
    // own; 0 when none does (a row with an axis left empty never matches).
    int32_t FindEqual(const TCalibration& calibration);
    // A new row with the columns of the direction (the others stay empty): its id.
    int32_t Insert(const TCalibration& calibration, CalibrationDirection direction);
    // The columns of the direction in row `id`; the others keep their values.
    void Update(int32_t id, const TCalibration& calibration, CalibrationDirection direction);
    void Delete(int32_t id);
    // The image's links replaced by one to row `id`.
    void LinkImage(int32_t id, std::string_view sopInstanceUid);

private:
    std::unique_ptr<SqliteDb> m_db;
};
