/*
 * Tests how DICOM ultrasound region rows become a TCalibration, and how the "calib" probe prints
 * that result for real files. Each in-process test builds synthetic header rows with headerWith
 * and a calibration over them with calibrationOf. It then calls SelectLargestRegion or
 * SelectRegion with the same rows, which copies one region's fields into the calibration. printed
 * renders those fields in the probe's line form, so in-process and probe results compare against
 * the same expected lists. The last tests cover the length-calibration delta command and
 * ApplyManualCalibration.
 */
#include "frame/core/ShippedTexts.h"
#include "platform/UiText.h"
#include "imageview/engine/LengthCalibration.h"
#include "imageview/engine/uCalibration.h"
#include "platform/ConversionError.h"
#include "tests/calibration/CalibrationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kxtest;

namespace {

// The calibration's fields in the probe's form, for comparing with its output.
std::vector<std::string> printed(const TCalibration& c)
{
    // 128 bytes holds the prefix and two %.15g numbers. %.15g turns 0.0012345678899999999 into
    // 0.00123456789, which is how the probe prints it.
    char delta[128];
    std::snprintf(delta, sizeof delta, "delta: %.15g %.15g", c.PhysicalDeltaX, c.PhysicalDeltaY);
    return {"count: " + std::to_string(c.GetRegionCount()), "region: " + std::to_string(c.Region),
            "format: " + c.RegionSpatialFormat, "type: " + c.RegionDataType,
            "bounds: " + std::to_string(c.RegionMinX0) + " " + std::to_string(c.RegionMinY0) + " " +
                std::to_string(c.RegionMaxX1) + " " + std::to_string(c.RegionMaxY1),
            "units: " + c.PhysicalUnitsX + "|" + c.PhysicalUnitsY, delta};
}

// The state with no region chosen: region 0, empty names, zero bounds, "px" units and unit deltas.
void expectNoRegion(const TCalibration& c, const std::string& what)
{
    EXPECT_EQ(c.Region, 0) << what;
    EXPECT_EQ(c.RegionSpatialFormat, "") << what;
    EXPECT_EQ(c.RegionDataType, "") << what;
    // The bitwise OR is zero only when all four bounds are zero, so one check covers the whole
    // rectangle.
    EXPECT_EQ(c.RegionMinX0 | c.RegionMinY0 | c.RegionMaxX1 | c.RegionMaxY1, 0) << what;
    EXPECT_EQ(c.PhysicalUnitsX, "px") << what;
    EXPECT_EQ(c.PhysicalUnitsY, "px") << what;
    EXPECT_EQ(c.PhysicalDeltaX, 1.0) << what;
    EXPECT_EQ(c.PhysicalDeltaY, 1.0) << what;
}

// Elements by index as the tests use them: 0 spatial format code, 1 data type code, 2 to 5 the
// bounds x0 y0 x1 y1, 6 and 7 the unit codes, 8 and 9 the X and Y deltas. This region's area is
// (100 - 0) * (80 - 0) = 8000.
const RegionValues k2D = {"1", "1", "0", "0", "100", "80", "3", "3", "0.05", "0.05"};
// Area (640 - 0) * (400 - 90) = 198400, larger than k2D's. The long X delta checks print precision
// and the Y delta is negative.
const RegionValues kDoppler = {"3", "3", "0", "90", "640", "400", "4", "7", "0.0012345678899999999", "-1.5e-05"};

} // namespace

// Find* functions match names exactly, including case, and return -1 when a name is absent. *Name
// functions return "" for any code their table does not name.
TEST(RegionNames, LookupsAreExactAndCodesOutsideTheTablesHaveNoName)
{
    EXPECT_EQ(FindRegionSpatialFormat("Graphics"), 6);
    EXPECT_EQ(FindRegionSpatialFormat("graphics"), -1);
    EXPECT_EQ(FindRegionSpatialFormat("None or not applicable"), 1);
    EXPECT_EQ(FindPhysicalUnits("degrees"), 13);
    EXPECT_EQ(FindPhysicalUnits(""), -1);
    EXPECT_EQ(FindRegionDataType("None or not applicable"), 1);
    EXPECT_EQ(FindRegionDataType("Other Physiological (Amplitude vs. Time) input"), 19);
    // A function pointer in each case lets one loop check all three name tables. 1LL << 40 is a
    // code far outside int range.
    struct Case { std::string (*name)(int64_t); int64_t code; std::string want; };
    for (const Case& c : std::initializer_list<Case>{{RegionSpatialFormatName, 3, "Spectral (CW or PW Doppler)"},
             {RegionSpatialFormatName, 6, ""}, {RegionSpatialFormatName, -1, ""}, {RegionDataTypeName, 18,
             "Other Physiological (Amplitude vs. Time) input"}, {RegionDataTypeName, 19, ""},
             {PhysicalUnitsName, 12, "degrees"}, {PhysicalUnitsName, 13, ""}, {PhysicalUnitsName, 1LL << 40, ""}})
        EXPECT_EQ(c.name(c.code), c.want) << c.code;
}

TEST(RegionCalibration, TheLargestRegionWinsUnlessItHasNoSpatialFormat)
{
    HeaderTagRows header = headerWith({k2D, kDoppler});
    TCalibration c = calibrationOf(header);
    // kDoppler (198400) beats k2D (8000), so region 2's codes, bounds, units and deltas are
    // copied.
    c.SelectLargestRegion(header);
    EXPECT_EQ(printed(c), (std::vector<std::string>{"count: 2", "region: 2", "format: Spectral (CW or PW Doppler)",
                              "type: PW Spectral Doppler", "bounds: 0 90 640 400", "units: seconds|cm/sec",
                              "delta: 0.00123456789 -1.5e-05"}));
    EXPECT_EQ(c.LargestRegion, 2);
    // 640 * 310 is (x1 - x0) * (y1 - y0) of region 2.
    EXPECT_EQ(c.LargestArea, 640 * 310);

    RegionValues none = kDoppler;
    // Format code 0 disqualifies the larger region, so the smaller k2D region is chosen and its
    // 0.05 delta is taken.
    none[0] = "0";
    header = headerWith({k2D, none});
    c = calibrationOf(header);
    c.SelectLargestRegion(header);
    EXPECT_EQ(c.Region, 1);
    EXPECT_EQ(c.RegionSpatialFormat, "2D (tissue or flow)");
    EXPECT_EQ(c.PhysicalDeltaY, 0.05);

    // Equal areas: the first one.
    header = headerWith({k2D, k2D});
    c = calibrationOf(header);
    // Two equal areas of 8000: the first region, numbered from 1, is kept.
    c.SelectLargestRegion(header);
    EXPECT_EQ(c.Region, 1);
}

TEST(RegionCalibration, OnlyARegionWithoutSpatialFormatOrNoRegionLeavesNoRegion)
{
    RegionValues none = k2D;
    none[0] = "0";
    HeaderTagRows header = headerWith({none});
    TCalibration c = calibrationOf(header);
    c.SelectLargestRegion(header);
    expectNoRegion(c, "only a region of format 0");

    // A default calibration with no rows at all also ends with no region.
    TCalibration empty;
    empty.SelectLargestRegion(headerWith({}));
    expectNoRegion(empty, "no region");
}

TEST(RegionCalibration, SelectingOutsideTheRegionsGivesNoRegion)
{
    HeaderTagRows header = headerWith({k2D, kDoppler});
    // 0, one past the last region (3), and -1 are all out of range for two regions.
    for (int n : {0, 3, -1}) {
        TCalibration c = calibrationOf(header);
        c.SelectRegion(2, header);
        // Selecting a valid region first makes the reset to no region an observable change.
        ASSERT_EQ(c.Region, 2);
        c.SelectRegion(n, header);
        expectNoRegion(c, "region " + std::to_string(n));
        // Only the selection is cleared; the region list read from the header stays.
        EXPECT_EQ(c.GetRegionCount(), 2) << "the region list stays";
    }
}

TEST(RegionCalibration, AnElementTheRegionLacksKeepsItsValue)
{
    RegionValues noDeltaY = kDoppler;
    // An empty value stands for a region that lacks its Y delta element.
    noDeltaY[9] = "";
    HeaderTagRows header = headerWith({k2D, noDeltaY});
    TCalibration c = calibrationOf(header);
    c.SelectRegion(1, header);
    // Selecting region 1 first loads deltaY 0.05, which region 2 then leaves in place because it
    // lacks that element.
    c.SelectRegion(2, header);
    EXPECT_EQ(c.PhysicalDeltaY, 0.05);
    EXPECT_EQ(c.PhysicalDeltaX, 0.0012345678899999999);
}

TEST(RegionCalibration, LowerCaseHexadecimalIsReadToo)
{
    HeaderTagRows header = headerWith({kDoppler});
    // Only the rows passed to SelectRegion get lowercased tags. The calibration itself is built
    // from unaltered rows.
    for (HeaderTagRow& row : header)
        for (char& ch : row.element)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    TCalibration c = calibrationOf(headerWith({kDoppler}));
    c.SelectRegion(1, header);
    EXPECT_EQ(c.RegionMinY0, 90);
    EXPECT_EQ(c.PhysicalDeltaY, -1.5e-05);
}

TEST(RegionCalibration, AValueThatIsNoNumberIsAConversionErrorAfterTheFieldsBeforeIt)
{
    struct Case { size_t element; std::string value; std::string message; };
    // Element 2 holds a multi-value string, 4 exceeds the 32-bit signed range and 5 falls below
    // it. Element 8 is a multi-value float.
    for (const Case& k : std::initializer_list<Case>{{2, "1\\2", "'1\\2' is not a valid integer value"},
             {4, "4294967295", "'4294967295' is not a valid integer value"},
             {5, "-2147483649", "'-2147483649' is not a valid integer value"},
             {8, "0.1\\0.2", "'0.1\\0.2' is not a valid floating point value"}}) {
        RegionValues bad = kDoppler;
        bad[k.element] = k.value;
        HeaderTagRows header = headerWith({bad});
        TCalibration c = calibrationOf(header);
        try {
            c.SelectRegion(1, header);
            ADD_FAILURE() << k.value << " was read";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), k.message);
        }
        // The format is read before any bounds or deltas, so it is already set when the conversion
        // throws.
        EXPECT_EQ(c.RegionSpatialFormat, "Spectral (CW or PW Doppler)") << "read before " << k.value;
        // Units (elements 6 and 7) are read after the bounds and before the deltas. Only the delta
        // failure at element 8 sees "seconds".
        EXPECT_EQ(c.PhysicalUnitsX, k.element > 6 ? "seconds" : "px") << k.value;
    }
}

TEST(RegionCalibration, TheHeaderEditorsReadingOfRealUltrasoundFiles)
{
    struct Case { std::string file, region; std::vector<std::string> want; };
    // With no region argument the probe picks the largest region. Region 2 spans 79 * 34 = 2686
    // pixels, against region 1's 79 * 24 = 1896. A region number beyond the count prints the
    // no-region state. "us-codes.dcm" holds codes the tables do not name, so it prints empty names
    // and units.
    for (const Case& k : std::initializer_list<Case>{
             {"us-regions.dcm", "", {"count: 2", "region: 2", "format: Spectral (CW or PW Doppler)",
                                      "type: PW Spectral Doppler", "bounds: 0 25 79 59", "units: seconds|cm/sec",
                                      "delta: 0.01 -1.5e-05"}},
             {"us-regions.dcm", "1", {"count: 2", "region: 1", "format: 2D (tissue or flow)", "type: Tissue",
                                       "bounds: 0 0 79 24", "units: cm|cm", "delta: 0.0271 0.0271"}},
             {"us-regions.dcm", "3", {"count: 2", "region: 0", "format: ", "type: ", "bounds: 0 0 0 0",
                                       "units: px|px", "delta: 1 1"}},
             {"us-format0.dcm", "", {"count: 2", "region: 1", "format: 2D (tissue or flow)", "type: Tissue",
                                      "bounds: 0 0 79 24", "units: cm|cm", "delta: 0.0271 0.0271"}},
             {"us-nodeltay.dcm", "", {"count: 2", "region: 2", "format: Spectral (CW or PW Doppler)",
                                       "type: PW Spectral Doppler", "bounds: 0 25 79 59", "units: seconds|cm/sec",
                                       "delta: 0.01 0.0271"}},
             {"us-codes.dcm", "", {"count: 2", "region: 2", "format: ", "type: ", "bounds: 0 25 79 59",
                                    "units: |", "delta: 0.01 -1.5e-05"}}}) {
        std::vector<std::string> args{"regions", usFixture(k.file)};
        if (!k.region.empty())
            args.push_back(k.region);
        CommandResult r = calib(args);
        EXPECT_EQ(r.exitCode, 0) << k.file << " " << r.err;
        EXPECT_EQ(lines(r.out), k.want) << k.file << " " << k.region;
    }
}

TEST(RegionCalibration, RealFilesWithValuesThatAreNoNumbersFailWithTheConversionError)
{
    struct Case { std::string file, message; };
    // The probe speaks the program's language.
    auto text = [](const char* id, const char* value) { return FillTextArgs(ShippedTexts("Lang01").at(id), {value}); };
    for (const Case& k : std::initializer_list<Case>{{"us-baddelta.dcm", text("9551", "0.1\\0.2")},
             {"us-huge.dcm", text("9550", "4294967295")}}) {
        CommandResult r = calib({"regions", usFixture(k.file)});
        // A conversion failure exits with 1, writes the message to the error stream and prints
        // nothing on standard output.
        EXPECT_EQ(r.exitCode, 1) << k.file;
        EXPECT_NE(r.err.find(k.message), std::string::npos) << k.file << ": " << r.err;
        EXPECT_EQ(r.out, "") << k.file;
    }
}

TEST(LengthCalibration, TheDeltaOfTwoDistancesHasSevenSignificantDigits)
{
    struct Case { std::string pixels, real, want; };
    // Delta = real / pixels, rounded to seven significant digits and printed with seven decimals.
    // 1 / 123.456789 gives 123.4568000, and 0.00001 / 7 = 1.428571e-06 gives 0.0000014. A zero
    // real distance, or negative or empty pixels, print "unchanged".
    for (const Case& k : std::initializer_list<Case>{{"200", "50", "0.2500000"}, {"1", "123.456789", "123.4568000"},
             {"3", "1", "0.3333333"}, {"200", "0", "unchanged"}, {"-5", "2", "unchanged"}, {"", "2", "unchanged"},
             {"7", "0.00001", "0.0000014"}}) {
        CommandResult r = calib({"delta", k.pixels, k.real});
        EXPECT_EQ(r.exitCode, 0) << k.pixels << "/" << k.real;
        EXPECT_EQ(r.out, k.want + "\n") << k.pixels << "/" << k.real;
    }
    // A distance that is not a number fails with exit code 1 and the float conversion message.
    CommandResult bad = calib({"delta", "12a", "5"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("'12a' is not a valid floating point value"), std::string::npos) << bad.err;
}

TEST(LengthCalibration, ApplyingSetsTheAxesOfItsDirectionAndOneForTheOther)
{
    const ManualCalibration manual{0.25, "cm", "2D (tissue or flow)", "Tissue"};
    struct Case { CalibrationDirection direction; std::optional<double> width, height; std::string ux, uy; double dx, dy; };
    // The chosen direction's axes take the manual delta and unit. The other axis gets delta 1 and
    // an empty unit, and the returned size is empty for it.
    for (const Case& k : std::initializer_list<Case>{{CalibrationDirection::X, 0.25, {}, "cm", "", 0.25, 1.0},
             {CalibrationDirection::Y, {}, 0.25, "", "cm", 1.0, 0.25},
             {CalibrationDirection::XY, 0.25, 0.25, "cm", "cm", 0.25, 0.25}}) {
        TCalibration c;
        // 7 on both axes shows that the unused axis is reset to 1, not left as it was.
        c.PhysicalDeltaX = c.PhysicalDeltaY = 7;
        CalibratedPixelSize size = ApplyManualCalibration(c, k.direction, manual);
        const int d = static_cast<int>(k.direction);
        EXPECT_EQ(size.width, k.width) << d;
        EXPECT_EQ(size.height, k.height) << d;
        EXPECT_EQ(c.PhysicalUnitsX, k.ux) << d;
        EXPECT_EQ(c.PhysicalUnitsY, k.uy) << d;
        EXPECT_EQ(c.PhysicalDeltaX, k.dx) << d;
        EXPECT_EQ(c.PhysicalDeltaY, k.dy) << d;
        EXPECT_EQ(c.RegionSpatialFormat, "2D (tissue or flow)") << d;
        EXPECT_EQ(c.RegionDataType, "Tissue") << d;
    }
}
