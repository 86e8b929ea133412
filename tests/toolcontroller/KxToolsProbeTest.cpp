// The kx_tools probe: strokes drawn with the mouse in a real image window over a scratch program folder, their
// readings, and the drawings as the archive gives them back after the archived copy is opened again.
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.push_back(line);
    return out;
}

std::vector<std::string> probe(const kxtest::ScratchProgramFolder& folder, const std::vector<std::string>& args)
{
    std::vector<std::string> command{kxtest::binDir() + "/kx_tools", folder.folder(),
                                     kxtest::fixture("calibration/us-two-regions.dcm")};
    command.insert(command.end(), args.begin(), args.end());
    const kxtest::CommandResult r = kxtest::run(command);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return linesOf(r.out);
}

} // namespace

TEST(KxToolsProbe, DrawingsComeBackFromTheArchiveOnTheirPixelsWithTheirZoom)
{
    kxtest::ScratchProgramFolder folder;
    // The two-point line of 80 pixels at 190 % in the 2D region of 0.05 cm.
    EXPECT_EQ(probe(folder, {"--zoom", "190", "--region", "1", "line", "20", "60", "100", "60", "--archive"}),
              (std::vector<std::string>{"hor: 4.00 cm", "ver: 0.00 cm", "line frame 1 zoom 190 points 20,60 100,60 value 4.00"}));
    // A vertical line of 40 pixels at 50 % in the Doppler region: a positive velocity, on archiving again the
    // message that the stored drawings are replaced.
    const std::vector<std::string> doppler =
        probe(folder, {"--zoom", "50", "--region", "2", "vertical", "20", "110", "20", "150", "--archive"});
    ASSERT_EQ(doppler.size(), 5u);
    EXPECT_EQ(doppler[0], "L: 10.00 cm/sec");
    EXPECT_EQ(doppler[1], "hor: 0.00 seconds");
    EXPECT_EQ(doppler[2], "ver: 10.00 cm/sec");
    EXPECT_EQ(doppler[3].rfind("MESSAGE: ", 0), 0u) << doppler[3];
    EXPECT_EQ(doppler[4], "vertical frame 1 zoom - points 20,150 20,110 value 10.00");
}
