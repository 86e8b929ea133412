/*
 * Tests CalibrationStore against a fresh archive database. The rows it writes are read back with
 * the sqlite3 program, separately from the store. Insert and Update write only the columns of
 * their direction, and FindEqual compares values as StoredDelta rounds them. LinkImage ties an
 * image UID to a row, and FindForImage and the probe's "stored" command read that link back.
 * ApplyStoredCalibration copies a row onto a calibration.
 */
#include "archive/core/CalibrationStore.h"
#include "tests/calibration/CalibrationTestSupport.h"

#include <gtest/gtest.h>

using namespace kxtest;

namespace {

// A fresh archive database, read back with the sqlite3 program.
struct Archive {
    // pf must come before db. Members initialise in declaration order, and db's path comes from
    // pf.
    ScratchProgramFolder pf;
    std::string db = pf.file("KX_Viewer.s3db");
    std::vector<std::string> query(const std::string& sql) const
    {
        // sqlite3 prints one row per line with columns separated by "|". A failing query fails the
        // test.
        CommandResult r = run({"sqlite3", db, sql});
        EXPECT_EQ(r.exitCode, 0) << sql << ": " << r.err;
        return lines(r.out);
    }
};

// Fixed names, so rows differ only in deltas and units.
TCalibration made(double dx, double dy, std::string ux, std::string uy)
{
    TCalibration c;
    c.PhysicalDeltaX = dx;
    c.PhysicalDeltaY = dy;
    c.PhysicalUnitsX = std::move(ux);
    c.PhysicalUnitsY = std::move(uy);
    c.RegionSpatialFormat = "2D (tissue or flow)";
    c.RegionDataType = "Tissue";
    return c;
}

// quote() tells an empty column, printed as NULL, from a text value, printed in single quotes.
const char* const kRows = "SELECT id, quote(physical_delta_x), quote(physical_delta_y), quote(physical_units_x), "
                          "quote(physical_units_y), region_spatial_format, region_data_type FROM tbl_calibration";

} // namespace

TEST(StoredCalibration, DeltasAreStoredWithSevenSignificantDigits)
{
    struct Case { double delta, want; };
    // Values as the store keeps them: 123.456789 becomes 123.4568, 1/3 becomes 0.3333333, and
    // 1.23456789e-9 becomes 0.
    for (const Case& k : std::initializer_list<Case>{{0.0271, 0.0271}, {123.456789, 123.4568}, {1.0 / 3, 0.3333333},
             {0.25, 0.25}, {-1.5e-05, -0.000015}, {1.23456789e-9, 0}})
        EXPECT_EQ(StoredDelta(k.delta), k.want) << k.delta;
}

TEST(StoredCalibration, OneDirectionRowsLeaveTheOtherColumnsEmptyAndNeverMatch)
{
    Archive a;
    CalibrationStore store(a.db);
    TCalibration x = made(1.0 / 3, 1.0, "cm", "");
    int32_t idX = store.Insert(x, CalibrationDirection::X);
    TCalibration y = made(1.0, 0.5, "", "mm");
    int32_t idY = store.Insert(y, CalibrationDirection::Y);
    TCalibration xy = made(0.0271, 0.0271, "cm", "cm");
    int32_t idXY = store.Insert(xy, CalibrationDirection::XY);
    // An X row keeps its X delta and unit and stores NULL in the Y columns, and a Y row the
    // reverse.
    EXPECT_EQ(a.query(kRows), (std::vector<std::string>{
                                  std::to_string(idX) + "|0.3333333|NULL|'cm'|NULL|2D (tissue or flow)|Tissue",
                                  std::to_string(idY) + "|NULL|0.5|NULL|'mm'|2D (tissue or flow)|Tissue",
                                  std::to_string(idXY) + "|0.0271|0.0271|'cm'|'cm'|2D (tissue or flow)|Tissue"}));
    EXPECT_EQ(idY, idX + 1);
    // FindEqual returns 0 when no row matches. A row with an empty axis is never matched.
    EXPECT_EQ(store.FindEqual(x), 0) << "an X-only row never matches";
    EXPECT_EQ(store.FindEqual(y), 0);
    // 0.02710000001 rounds to 0.0271, so it matches the stored X=Y row.
    EXPECT_EQ(store.FindEqual(made(0.02710000001, 0.0271, "cm", "cm")), idXY) << "compared as stored";
    EXPECT_EQ(store.FindEqual(made(0.0271, 0.0271, "cm", "mm")), 0);

    // An update writes the columns of its direction only.
    store.Update(idXY, made(0.5, 9, "mm", "ignored"), CalibrationDirection::X);
    // An X update changes delta_x to 0.5 and units_x to 'mm', while the Y columns keep 0.0271 and
    // 'cm'.
    EXPECT_EQ(a.query(std::string(kRows) + " WHERE id = " + std::to_string(idXY)),
              (std::vector<std::string>{std::to_string(idXY) + "|0.5|0.0271|'mm'|'cm'|2D (tissue or flow)|Tissue"}));
    ASSERT_EQ(store.All().size(), 3u);
    // All() lists rows in id order, so index 0 is the X-only row with no Y delta.
    EXPECT_EQ(store.All()[0].deltaY, std::nullopt);
    EXPECT_EQ(store.All()[1].deltaY, 0.5);
}

TEST(StoredCalibration, ImagesAreLinkedByTheirUidWhateverItHolds)
{
    Archive a;
    // The UID holds quotes and SQL text. The test checks it is stored and matched verbatim.
    const std::string uid = "1.2.3'); DROP TABLE tbl_calibration; --";
    int32_t first, second;
    {
        CalibrationStore store(a.db);
        first = store.Insert(made(0.1, 0.2, "cm", "cm/sec"), CalibrationDirection::XY);
        second = store.Insert(made(0.3, 1, "mm", ""), CalibrationDirection::X);
        store.LinkImage(first, uid);
        store.LinkImage(first, "9.9");
        store.LinkImage(second, uid); // replaces the first link of the UID
    }
    // The UID's second link replaced its first, so only the "9.9" row and one row for the UID
    // remain, the UID's now pointing at the second calibration.
    EXPECT_EQ(a.query("SELECT id_calibration, sop_instance_uid FROM tbl_calibration_image ORDER BY id"),
              (std::vector<std::string>{std::to_string(first) + "|9.9", std::to_string(second) + "|" + uid}));

    // The probe loads the calibration linked to the UID into a calibration with no region and
    // prints it.
    CommandResult r = calib({"stored", a.pf.path(), uid});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The X-only calibration leaves Y as it is.
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"count: 0", "region: 0", "format: 2D (tissue or flow)",
                                 "type: Tissue", "bounds: 0 0 0 0", "units: mm|px", "delta: 0.3 1"}));
    r = calib({"stored", a.pf.path(), "9.9"});
    EXPECT_EQ(lines(r.out)[5], "units: cm|cm/sec");
    EXPECT_EQ(lines(r.out)[6], "delta: 0.1 0.2");
    // A prefix of a stored UID and the empty UID both print "none".
    for (const char* unknown : {"1.2.3", ""})
        EXPECT_EQ(calib({"stored", a.pf.path(), unknown}).out, "none\n") << unknown;
}

TEST(StoredCalibration, ALinkToADeletedRowFindsNothing)
{
    Archive a;
    CalibrationStore store(a.db);
    int32_t id = store.Insert(made(0.1, 0.1, "cm", "cm"), CalibrationDirection::XY);
    store.LinkImage(id, "4.5.6");
    ASSERT_TRUE(store.FindForImage("4.5.6"));
    // Delete removes the calibration row but not its link, as the count of 1 below shows.
    store.Delete(id);
    EXPECT_TRUE(store.All().empty());
    EXPECT_EQ(a.query("SELECT count(*) FROM tbl_calibration_image"), (std::vector<std::string>{"1"}));
    // A link whose calibration row is gone finds nothing.
    EXPECT_FALSE(store.FindForImage("4.5.6"));
    EXPECT_EQ(calib({"stored", a.pf.path(), "4.5.6"}).out, "none\n");
}

TEST(StoredCalibration, ApplyingKeepsTheAxisTheRowLacks)
{
    TCalibration c = made(0.0271, 0.04, "cm", "cm/sec");
    // Fields in order: id, X delta, Y delta, X unit, Y unit, spatial format, data type. An empty X
    // delta marks a Y-only row.
    StoredCalibration yOnly{7, std::nullopt, 0.5, "", "mm", "Graphics", "Color bar"};
    ApplyStoredCalibration(yOnly, c);
    EXPECT_EQ(c.PhysicalDeltaX, 0.0271);
    EXPECT_EQ(c.PhysicalUnitsX, "cm");
    EXPECT_EQ(c.PhysicalDeltaY, 0.5);
    EXPECT_EQ(c.PhysicalUnitsY, "mm");
    EXPECT_EQ(c.RegionSpatialFormat, "Graphics");
    EXPECT_EQ(c.RegionDataType, "Color bar");
}
