// kx_netwin: the real main window without a display, working its network window as a user does.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/common/ProgramSupport.h"
#include "tests/netwindow/NetWindowTestSupport.h"

#include "platform/ProcessRunner.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using kxtest::fixture;

// Runs the kx_netwin binary as a child process over a scratch program folder, with an archive that
// holds two images of one patient, and checks its printed report for a search, a failed echo and
// wrong arguments.
TEST(KxNetwinProbe, PrintsTheJobsTheTreeAndTheLightsOfAnOperation)
{
    kxtest::bindChildrenToLoopback();
    kxtest::Archive archive;
    archive.load({fixture("net/gamma1.dcm"), fixture("net/gamma2.dcm")});
    kxtest::ScratchProgram program;
    kxtest::pointQueriesAt(archive);
    const std::string probe = kxtest::binDir() + "/kx_netwin";

    // Each query level prints one QUERY line. One patient with two studies gives one qpatient and
    // one qstudy line, then two qseries lines (one per study) and two qimages lines (one per
    // series). NODE lines follow, then the basket and archive counts, then one LIGHTS line per
    // group.
    kxtest::CommandResult r = kxtest::run({probe, program.pf.path(), "search", "--auto", "PatientID=PC3"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // Image nodes are captioned with the file's SOP Instance UID (0008,0018). It is read from the
    // fixture, so the expected text depends on no fixed UID.
    auto uid = [](const char* file) { return kxtest::dumpValue(fixture(file), "0008,0018"); };
    EXPECT_EQ(r.out, "QUERY qpatient\nQUERY qstudy\nQUERY qseries\nQUERY qseries\nQUERY qimages\nQUERY qimages\n"
                     "NODE 0 1 Paziente: GAMMA J\u00d6RG\nNODE 1 1 Studio: HEAD\nNODE 2 1 Serie: 1\n"
                     "NODE 3 1 Immagine: " + uid("net/gamma1.dcm") + "\n"
                     "NODE 1 1 Studio: CT #2 chest\nNODE 2 1 Serie: 2\n"
                     "NODE 3 1 Immagine: " + uid("net/gamma2.dcm") + "\n"
                     "BASKET 0\nARCHIVE 0\nLIGHTS verify idle\nLIGHTS send idle\nLIGHTS receive idle\n"
                     "LIGHTS query success\n");

    // Nothing listens on a fresh free port, so verification fails: exit code 1 and a failure light
    // for the verify group.
    kxtest::pointEchoAt(kxtest::freePort(), "KXARCHIVE");
    kxtest::CommandResult echo = kxtest::run({probe, program.pf.path(), "echo"});
    EXPECT_EQ(echo.exitCode, 1) << echo.out << echo.err;
    EXPECT_NE(echo.out.find("\nLIGHTS verify failure\n"), std::string::npos) << echo.out;

    // Each list is rejected with exit code 2: a word after echo, a receive argument that is not
    // taken, a filter with a key the search does not know, and an unknown command.
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"echo", "extra"}, {"receive", "soon"}, {"search", "Nobody=1"}, {"fly"}})
        EXPECT_EQ(kxtest::run(kxtest::concat({{probe, program.pf.path()}, wrong})).exitCode, 2) << wrong[0];
}

// The probe's receiving session puts the session's files on an ISO image, as the window does.
TEST(KxNetwinProbe, AReceivingSessionEndsWithItsIsoImage)
{
    kxtest::bindChildrenToLoopback();
    kxtest::ScratchProgram program;
    kxtest::TempDir isos;
    int port = kxtest::freePort();
    // The receiver's port and the per-association ISO settings are set before the probe starts.
    // The probe gets the same program folder.
    ConfFile->SetStorescpPortNumber(std::to_string(port));
    ConfFile->SetStorescpMakeIsoOnAssociation(true);
    ConfFile->SetStorescpMakeIsoOnAssociationFolder(isos.path());
    ConfFile->SetStorescpMakeIsoOnAssociationLabel("SESSION");
    ConfFile->SetStorescpMakeIsoOnAssociationJoliet(true);
    ChildProcess probe;
    // Both output streams are merged, so the read loop below collects everything the probe prints.
    ASSERT_EQ(probe.start({kxtest::binDir() + "/kx_netwin", program.pf.path(), "receive", "4"}, OutputCapture::Merged), 0);
    // storescu is sent only once the port listens; an earlier send would be refused.
    ASSERT_TRUE(kxtest::waitUntilListening(port));
    ASSERT_EQ(kxtest::run({"storescu", "127.0.0.1", std::to_string(port), fixture("net/beta.dcm")}).exitCode, 0);
    std::string out;
    char block[4096];
    // Reading continues until read returns 0, and only then does the test wait for the exit
    // status.
    while (size_t n = probe.read(block, sizeof block))
        out.append(block, n);
    std::optional<ExitStatus> status = probe.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->shellCode(), 0) << out;
    EXPECT_NE(out.find("LIGHTS receive success\n"), std::string::npos) << out;
    // The output must hold no MESSAGE line carrying language text 5080.
    EXPECT_EQ(out.find("MESSAGE: " + ConfFile->LangText(5080)), std::string::npos) << out;
    ASSERT_EQ(kxtest::namesIn(isos.path()).size(), 1u) << out;
    // isoinfo -R -f lists every path on the image. The received file sits at its root, named MR
    // plus its SOP Instance UID.
    std::string listing = kxtest::run({"isoinfo", "-R", "-f", "-i", isos.file(kxtest::namesIn(isos.path())[0])}).out;
    EXPECT_EQ(listing, "/MR." + kxtest::dumpValue(fixture("net/beta.dcm"), "0008,0018") + "\n");
}

} // namespace
