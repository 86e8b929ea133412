// The disc the network window makes of a receiving session, with storescu sending on 127.0.0.1.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/netwindow/NetWindowTestSupport.h"

#include <QAction>

#include <gtest/gtest.h>

namespace {

// An instance sent twice in one association and once more in another: storescp writes it over its file each time
// and the session lists the file three times; the disc holds it once.
TEST(ReceivedDisc, AnInstanceReceivedThreeTimesIsOnTheDiscOnce)
{
    kxtest::NetProgram p;
    ASSERT_NE(p.window, nullptr);
    kxtest::TempDir isos;
    const int port = kxtest::freePort();
    ConfFile->SetStorescpPortNumber(std::to_string(port));
    ConfFile->SetStorescpMakeIsoOnAssociation(true);
    ConfFile->SetStorescpMakeIsoOnAssociationFolder(isos.path());
    ConfFile->SetStorescpMakeIsoOnAssociationLabel("RECEIVED");
    ConfFile->SetStorescpMakeIsoOnAssociationIncludeDicomdir(false);
    ConfFile->SetStorescpMakeIsoOnAssociationAutorun(false);
    // No recorder: a run that writes no disc needs none.
    p.form->SetRecorderRunner([](const std::vector<std::string>&, std::string&) { return 255; });

    p.window->actStorescp->trigger();
    ASSERT_TRUE(kxtest::waitListening(port));
    const std::string sent = kxtest::fixture("net/beta.dcm");
    ASSERT_EQ(kxtest::run({"storescu", "127.0.0.1", std::to_string(port), sent, sent}).exitCode, 0);
    ASSERT_EQ(kxtest::run({"storescu", "127.0.0.1", std::to_string(port), sent}).exitCode, 0);
    p.window->actStorescp->trigger();
    ASSERT_TRUE(p.waitIdle());
    ASSERT_TRUE(kxtest::waitWhileServing([&] { return !p.form->MediaBurnWindow(); }, 120));

    EXPECT_EQ(p.window->ReceivedFiles().size(), 3u);
    const std::string listing = kxtest::run({"isoinfo", "-R", "-f", "-i", isos.file("RECEIVED.iso")}).out;
    EXPECT_EQ(listing, "/MR." + kxtest::dumpValue(sent, "0008,0018") + "\n");
    EXPECT_TRUE(p.messages.texts().empty()) << p.messages.texts().front();
}

} // namespace
