/*
 * Runs the kx_calib probe and splits its output into lines. It also builds ultrasound header rows
 * from per-region values. calibrationOf reads those rows back into a TCalibration, adding one
 * region for each (0018,6012) row.
 */
#include "tests/calibration/CalibrationTestSupport.h"

#include "platform/Numbers.h"

#include <sstream>

namespace kxtest {

CommandResult calib(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{binDir() + "/kx_calib"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

HeaderTagRows headerWith(const std::vector<RegionValues>& regions)
{
    static const char* const elements[] = {"6012", "6014", "6018", "601A", "601C", "601E", "6024", "6026", "602C", "602E"};
    HeaderTagRows rows{{"0008", "0060", "US"}, {"0018", "6011", ""}};
    // Values past the tenth element are ignored, and an empty value drops its element, so a region
    // given only a code yields a single 6012 row.
    for (const RegionValues& region : regions)
        for (size_t i = 0; i < region.size() && i < std::size(elements); ++i)
            if (!region[i].empty())
                rows.push_back({"0018", elements[i], region[i]});
    rows.push_back({"0020", "000D", "1.2.3"});
    return rows;
}

TCalibration calibrationOf(const HeaderTagRows& header)
{
    TCalibration c;
    for (const HeaderTagRow& row : header)
        if (row.group == "0018" && row.element == "6012") {
            int32_t code = 0;
            TryParseInt32(row.value, code);
            c.AddRegion(code);
        }
    return c;
}

} // namespace kxtest
