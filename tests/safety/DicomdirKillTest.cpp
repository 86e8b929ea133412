// A DICOMDIR rebuilt over a folder (kx_dicomdir over: what the main window's Create DICOMDIR and the organizer
// run, dcmmkdir included) is killed at moments spread over the rebuild. Whatever the moment, the folder holds a
// DICOMDIR that another reader reads whole, every file it names opening: the one of before, or a whole new one.
// The next rebuild leaves no temporary file behind.
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The files below the folder that look like temporary ones: ours (".kx-...") and dcmmkdir's ("....tmp").
std::vector<std::string> temporaryFilesBelow(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".kx-") || name.ends_with(".tmp"))
            found.push_back(entry.path().string());
    }
    return found;
}

} // namespace

TEST(DicomdirKill, ARebuildKilledAtAnyMomentLeavesTheDicomdirOfBeforeOrAWholeNewOne)
{
    kxtest::ScratchProgramFolder pf;
    kxtest::TempDir top;
    // Ten images: under names that are file IDs (A/IM000001 ...) and, for the second disc, under names that are
    // none, which go in through links beside the DICOMDIR.
    const std::string folder = top.file("disc");
    fs::create_directories(folder + "/A");
    fs::create_directories(folder + "/b files");
    size_t count = 0;
    for (const char* name : {"IM000001", "IM000002", "IM000003", "IM000004", "IM000005"}) {
        fs::copy_file(kxtest::fixture(std::string("safety/import/a/") + name), folder + "/A/" + name);
        fs::copy_file(kxtest::fixture(std::string("safety/import/b/") + name), folder + "/b files/" + name + ".dcm");
        count += 2;
    }
    const std::string dicomdir = folder + "/DICOMDIR";
    const std::vector<std::string> rebuild = {kxtest::binDir() + "/kx_dicomdir", pf.path(), "over", dicomdir, folder};

    auto expectWhole = [&](const std::string& when) {
        const kxtest::FileSetRead read = kxtest::pydicomFileSet(dicomdir);
        EXPECT_EQ(read.error, "") << when;
        EXPECT_EQ(read.paths.size(), count) << when;
        EXPECT_EQ(read.missing, std::vector<std::string>{}) << when;
    };
    const kxtest::KilledRun first = kxtest::runKilledAfter(rebuild, 600s);
    ASSERT_EQ(first.exitCode, 0) << first.out;
    ASSERT_NE(first.out.find("RESULT 0\n"), std::string::npos) << first.out;
    expectWhole("the first build");
    std::string before = kxtest::readFile(dicomdir);

    int replaced = 0; // rebuilds that ended before their kill, or were killed after the new DICOMDIR took its place
    for (const auto moment : kxtest::killMoments(first.ran, 20)) {
        const std::string when = "killed after " + std::to_string(moment.count() / 1000) + " ms of " +
                                 std::to_string(first.ran.count());
        kxtest::runKilledAfter(rebuild, moment);
        ASSERT_TRUE(fs::is_regular_file(dicomdir)) << when << ": the DICOMDIR is gone";
        const std::string now = kxtest::readFile(dicomdir);
        replaced += now != before;
        expectWhole(when);
        before = now;
    }
    EXPECT_GE(replaced, 1) << "a rebuild came to its end";

    const kxtest::KilledRun last = kxtest::runKilledAfter(rebuild, 600s);
    EXPECT_EQ(last.exitCode, 0) << last.out;
    expectWhole("the last build");
    EXPECT_EQ(temporaryFilesBelow(folder), std::vector<std::string>{});
}
