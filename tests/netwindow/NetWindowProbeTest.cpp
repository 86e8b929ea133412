// kx_netwin: the real main window without a display, working its network window as a user does.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/common/ProgramSupport.h"
#include "tests/netwindow/NetWindowTestSupport.h"

#include <gtest/gtest.h>

namespace {

using kxtest::fixture;

TEST(KxNetwinProbe, PrintsTheJobsTheTreeAndTheLightsOfAnOperation)
{
    kxtest::bindChildrenToLoopback();
    kxtest::Archive archive;
    archive.load({fixture("net/gamma1.dcm"), fixture("net/gamma2.dcm")});
    kxtest::ScratchProgram program;
    kxtest::pointQueriesAt(archive);
    const std::string probe = kxtest::binDir() + "/kx_netwin";

    kxtest::CommandResult r = kxtest::run({probe, program.pf.path(), "search", "--auto", "PatientID=PC3"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    auto uid = [](const char* file) { return kxtest::dumpValue(fixture(file), "0008,0018"); };
    EXPECT_EQ(r.out, "QUERY qpatient\nQUERY qstudy\nQUERY qseries\nQUERY qseries\nQUERY qimages\nQUERY qimages\n"
                     "NODE 0 1 Paziente: GAMMA J\u00d6RG\nNODE 1 1 Studio: HEAD\nNODE 2 1 Serie: 1\n"
                     "NODE 3 1 Immagine: " + uid("net/gamma1.dcm") + "\n"
                     "NODE 1 1 Studio: CT #2 chest\nNODE 2 1 Serie: 2\n"
                     "NODE 3 1 Immagine: " + uid("net/gamma2.dcm") + "\n"
                     "BASKET 0\nARCHIVE 0\nLIGHTS verify idle\nLIGHTS send idle\nLIGHTS receive idle\n"
                     "LIGHTS query success\n");

    kxtest::pointEchoAt(kxtest::freePort(), "KXARCHIVE");
    kxtest::CommandResult echo = kxtest::run({probe, program.pf.path(), "echo"});
    EXPECT_EQ(echo.exitCode, 1) << echo.out << echo.err;
    EXPECT_NE(echo.out.find("\nLIGHTS verify failure\n"), std::string::npos) << echo.out;

    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"echo", "extra"}, {"receive", "soon"}, {"search", "Nobody=1"}, {"fly"}})
        EXPECT_EQ(kxtest::run(kxtest::concat({{probe, program.pf.path()}, wrong})).exitCode, 2) << wrong[0];
}

} // namespace
