// The programs' build (./run.sh) makes the programs and the helpers they run, and no test, probe or benchmark.
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

kxtest::CommandResult configure(const std::string& source, const std::string& build,
                                 std::initializer_list<std::string> options = {})
{
    std::vector<std::string> argv{"cmake", "-S", source, "-B", build, "-G", "Ninja"};
    argv.insert(argv.end(), options);
    return kxtest::run(argv);
}

// The names of the executables a configured build folder links ("bin/KX_Viewer: CXX_EXECUTABLE_LINKER__..." in
// ninja's list of targets gives "KX_Viewer").
std::set<std::string> linkedPrograms(const std::string& build)
{
    const kxtest::CommandResult r = kxtest::run({"ninja", "-C", build, "-t", "targets", "all"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> names;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos && line.find("_EXECUTABLE_LINKER__", colon) != std::string::npos)
            names.insert(fs::path(line.substr(0, colon)).filename().string());
    }
    return names;
}

} // namespace

TEST(ProgramsBuild, MakesTheProgramsAndNoTestOrProbe)
{
    kxtest::TempDir dir;
    const kxtest::CommandResult r =
        configure(kxtest::sourceDir(), dir.file("build"), {"-DKX_BUILD_TESTS=OFF", "-DKX_BUILD_BENCH=OFF"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::set<std::string> programs = linkedPrograms(dir.file("build"));
    for (const char* name : {"KX_Viewer", "KX_Preview", "dcmdirreader", "jpeg2swf"})
        EXPECT_TRUE(programs.count(name)) << name;

    // The test build's own test programs and probes are the names that must not come back.
    std::set<std::string> testing;
    for (const std::string& name : kxtest::namesIn(kxtest::binDir() + "/../tests"))
        if (fs::is_regular_file(kxtest::binDir() + "/../tests/" + name) && name.starts_with("kx_tests_"))
            testing.insert(name);
    for (const std::string& name : kxtest::namesIn(kxtest::sourceDir() + "/tests/tools"))
        if (fs::is_directory(kxtest::sourceDir() + "/tests/tools/" + name))
            testing.insert(name);
    ASSERT_TRUE(testing.count("kx_tests_buildtree") && testing.count("kx_readhdr"));
    for (const std::string& name : testing)
        EXPECT_FALSE(programs.count(name)) << name << " is built by the programs' build";
}

// A small tree with the build's target rules: a target that is a test, a probe or a benchmark makes configuring
// the programs alone fail, naming it; a plain helper does not.
TEST(ProgramsBuild, ConfiguringFailsWhenATestTargetWouldBeBuilt)
{
    struct Case {
        std::string folder;  // where the target is made
        std::string target;  // the rest of its CMakeLists.txt
        bool refused;
    };
    for (const auto& c : std::initializer_list<Case>{
             {"tests/probe", "add_executable(helper main.c)", true},
             {"tools/helper", "add_executable(helper main.c)\ntarget_link_libraries(helper PRIVATE GTest::gtest)", true},
             {"tools/helper", "add_executable(helper main.c ${CMAKE_SOURCE_DIR}/bench/timing.c)", true},
             {"tools/helper", "add_executable(helper main.c)", false}}) {
        kxtest::TempDir dir;
        const std::string top = dir.file("tree");
        fs::create_directories(top + "/" + c.folder);
        fs::create_directories(top + "/bench");
        kxtest::writeFile(top + "/CMakeLists.txt",
                          "cmake_minimum_required(VERSION 3.25)\nproject(tree C)\n"
                          "include(" + kxtest::sourceDir() + "/cmake/KxTargets.cmake)\n"
                          "add_library(GTest::gtest INTERFACE IMPORTED)\n"
                          "add_subdirectory(" + c.folder + ")\nkx_check_no_test_targets()\n");
        kxtest::writeFile(top + "/" + c.folder + "/CMakeLists.txt", c.target + "\n");
        kxtest::writeFile(top + "/" + c.folder + "/main.c", "int main(void) { return 0; }\n");
        kxtest::writeFile(top + "/bench/timing.c", "int timing(void) { return 0; }\n");

        const kxtest::CommandResult r = configure(top, dir.file("build"));
        EXPECT_EQ(r.exitCode != 0, c.refused) << c.folder << ": " << c.target << "\n" << r.err;
        if (c.refused) {
            EXPECT_NE(r.err.find("helper is a test, probe or benchmark"), std::string::npos) << c.target << r.err;
        }
    }
}
